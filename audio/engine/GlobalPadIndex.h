#pragma once

#include "domain/PadTrackId.h"

namespace nolk::audio
{

// The global pad index 0..127 of a pad id (group-major), or -1 for an id that names no pad.
int globalPadIndexOf(const domain::PadTrackId& padTrackId) noexcept;

} // namespace nolk::audio
