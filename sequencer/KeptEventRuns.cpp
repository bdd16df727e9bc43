#include "sequencer/KeptEventRuns.h"

namespace nolk::sequencer
{

bool eventEndsRun(std::uint64_t eventId) noexcept
{
    // The ids are handed out in order; mixed first, so that runs of consecutive ids are not all
    // cut alike.
    auto mixed = eventId * 0x9E3779B97F4A7C15ull;
    mixed ^= mixed >> 29;
    return (mixed & 15u) == 15u;
}

} // namespace nolk::sequencer
