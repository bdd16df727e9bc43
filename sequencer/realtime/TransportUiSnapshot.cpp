/*
 * Turns a transport snapshot into a playhead position for drawing, and falls back to the plain
 * tick, or to 0, when an input cannot carry an extrapolation.
 */
#include "sequencer/realtime/TransportUiSnapshot.h"

#include <algorithm>
#include <cmath>

namespace nolk::sequencer
{

double visualTickForSnapshot(const TransportUiSnapshot& snapshot, double now) noexcept
{
    if (! snapshot.valid || ! std::isfinite(snapshot.tickExact))
        return 0.0;

    // A NaN limit counts as no extrapolation.
    const double limit = snapshot.maxExtrapolationSeconds > 0.0 ? snapshot.maxExtrapolationSeconds : 0.0;
    const bool moving = std::isfinite(snapshot.ticksPerSecond) && snapshot.ticksPerSecond > 0.0;
    if (! snapshot.playing || ! moving || limit == 0.0 || ! std::isfinite(snapshot.timestampSeconds)
        || ! std::isfinite(now))
        return snapshot.tickExact;

    // At 192 ticks per second and a limit of 0.1 s, a snapshot 0.5 s old moves by 19.2 ticks.
    const double elapsed = std::clamp(now - snapshot.timestampSeconds, -limit, limit);
    return snapshot.tickExact + elapsed * snapshot.ticksPerSecond;
}

} // namespace nolk::sequencer
