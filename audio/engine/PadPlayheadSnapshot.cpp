/*
 * Computes where to draw a playhead between publications, from one snapshot and the current time.
 */
#include "audio/engine/PadPlayheadSnapshot.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

double visualPadPlayheadPosition(const PadPlayheadSnapshot& snapshot, double nowSeconds) noexcept
{
    const double base = std::clamp(std::isfinite(snapshot.position) ? snapshot.position : 0.0, 0.0, 1.0);
    const double horizon = std::max(snapshot.horizon, 0.0); // NaN gives 0
    if (! snapshot.active || ! std::isfinite(snapshot.rate) || ! (horizon > 0.0) || ! std::isfinite(snapshot.time)
        || ! std::isfinite(nowSeconds))
        return base;

    // A snapshot at 0.25 with rate 0.5 and horizon 0.1, drawn 0.3 s later, moves by 0.1 s only and
    // shows 0.30.
    const double elapsed = std::clamp(nowSeconds - snapshot.time, -horizon, horizon);
    const double extrapolated = base + elapsed * snapshot.rate;

    if (snapshot.loopActive)
    {
        const double low = std::clamp(std::min(snapshot.loopStart, snapshot.loopEnd), 0.0, 1.0);
        const double high = std::clamp(std::max(snapshot.loopStart, snapshot.loopEnd), low, 1.0);
        const double length = high - low;
        if (length > 0.0)
        {
            const double offset = extrapolated - low;
            if (! std::isfinite(offset))
                return extrapolated;
            // fmod keeps the sign of the offset, so a backward overrun needs one length added. In
            // a loop from 0.25 to 0.75, 0.85 wraps to 0.35, and 0.20 has offset -0.05, which
            // becomes 0.45 and draws at 0.70.
            double wrapped = std::fmod(offset, length);
            if (wrapped < 0.0)
                wrapped += length;
            return low + wrapped;
        }
    }
    return std::clamp(extrapolated, 0.0, 1.0);
}

} // namespace nolk::audio
