#pragma once

// A mixer insert target that names only its kind, and the group or audio track the kind needs.
#include "domain/GroupId.h"
#include "runtime/MixerInsertTarget.h"

#include <cstdint>

namespace nolk::test
{

inline runtime::MixerInsertTarget kindOnly(runtime::MixerInsertTarget::Kind kind, std::uint16_t group = 0,
                                           std::uint64_t track = 0)
{
    runtime::MixerInsertTarget target;
    target.kind = kind;
    target.groupId = domain::GroupId { group };
    target.audioTrackId = track;
    return target;
}

} // namespace nolk::test
