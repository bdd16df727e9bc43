#pragma once

#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

#include <cstdint>

namespace nolk::runtime
{

// Names one insert chain of the mixer: a pad, a group, an audio or instrument track, one of
// the two send returns or the master. Only the id field that belongs to the kind counts.
struct MixerInsertTarget
{
    enum class Kind : std::uint32_t
    {
        Pad = 0,
        Group = 1,
        AudioTrack = 2,
        SendA = 3,
        SendB = 4,
        Master = 5,
    };

    Kind kind { Kind::Master };
    domain::PadTrackId padTrackId;
    domain::GroupId groupId {};
    std::uint64_t audioTrackId { 0 };

    static MixerInsertTarget pad(domain::PadTrackId id);
    static MixerInsertTarget master();

    // False for kinds outside the six above: such a target addresses no chain.
    bool addressesKnownChain() const noexcept;

    friend bool operator==(const MixerInsertTarget& a, const MixerInsertTarget& b) noexcept;
};

} // namespace nolk::runtime
