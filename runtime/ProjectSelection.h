#pragma once

#include "domain/GroupId.h"
#include "domain/PadTrackId.h"

namespace nolk::runtime
{

// The selected group and pad. The pad id need not name an existing pad.
struct ProjectSelection
{
    domain::GroupId groupId { 1 };
    domain::PadTrackId padTrackId { domain::GroupId { 1 }, 1 };
};

} // namespace nolk::runtime
