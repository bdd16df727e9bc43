#pragma once

namespace nolk::domain
{
class PadTrackId;
}

namespace nolk::runtime
{

// The sequencer's global index 0..127 of a pad, from its group and pad numbers; -1 when either
// lies outside 1..8 and 1..16.
int globalPadIndexFor(const domain::PadTrackId& id);

} // namespace nolk::runtime
