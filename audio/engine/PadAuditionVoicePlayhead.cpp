/*
 * Turns the voice's read head, which counts samples inside the played region, into a place in the
 * whole sample between 0 and 1. One function returns just that place; the other fills a snapshot
 * with it, the loop bounds and a signed speed. Both are const and leave the voice unchanged.
 */
#include "audio/engine/PadAuditionVoice.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

double PadAuditionVoice::normalizedSourcePosition() const noexcept
{
    const double regionStart = region.startNormalized;
    const int length = playableLength();
    // An empty region reports its start, which also keeps the division below from dividing by
    // zero.
    if (length <= 0)
        return regionStart;
    double fraction = std::clamp(readAt(0) / length, 0.0, 1.0);
    // A reversed voice starts at the region's end: a region of 0.2 to 0.6, a quarter played, gives
    // 0.2 + 0.4 x 0.75 = 0.5.
    if (reverse)
        fraction = 1.0 - fraction;
    return regionStart + (region.endNormalized - regionStart) * fraction;
}

PadPlayheadSnapshot PadAuditionVoice::playheadSnapshot(double referenceTime, double horizon) const noexcept
{
    PadPlayheadSnapshot snapshot;
    snapshot.active = active;
    snapshot.time = std::isfinite(referenceTime) ? referenceTime : 0.0;
    snapshot.horizon = std::isfinite(horizon) ? horizon : 0.1;
    snapshot.triggerSerial = sequence;
    snapshot.key = key;
    snapshot.velocity = velocity;
    snapshot.sliceNumber = chopSlice;
    snapshot.triggerKey = trigger;

    const int length = playableLength();
    if (! active || audio == nullptr || length <= 0)
    {
        snapshot.position = normalizedSourcePosition();
        return snapshot;
    }

    const double regionStart = region.startNormalized;
    const double regionSpan = region.endNormalized - regionStart;
    // Region samples to a fraction of the whole sample, as the read head moves through it.
    const auto toSampleFraction = [&](double regionSamples) {
        double fraction = std::clamp(regionSamples / length, 0.0, 1.0);
        if (reverse)
            fraction = 1.0 - fraction;
        return regionStart + regionSpan * fraction;
    };

    const double position = readAt(0);
    double shownAt = std::isfinite(position) ? position : 0.0;
    if (loopEnabled && ! released && loopEnd - loopStart > 1.0 && loopEnd <= length)
    {
        // Rendering wraps the head only before the next frame, so between blocks it can stand at
        // or past loopEnd.
        shownAt = wrappedLoopPosition(shownAt);
        const double first = toSampleFraction(loopStart);
        const double second = toSampleFraction(loopEnd);
        snapshot.loopActive = true;
        // Reversal swaps the order of the two bounds, hence min and max.
        snapshot.loopStart = std::clamp(std::min(first, second), 0.0, 1.0);
        snapshot.loopEnd = std::clamp(std::max(first, second), 0.0, 1.0);
    }
    snapshot.position = std::clamp(toSampleFraction(shownAt), 0.0, 1.0);

    // Fraction of the whole sample per second: span 0.5, 48000 Hz, increment 1 and length 24000
    // give 1.0.
    double rate = regionSpan * hostSampleRate * increment / length;
    if (reverse)
        rate = -rate;
    snapshot.rate = hostSampleRate > 0.0 && std::isfinite(rate) ? rate : 0.0;
    return snapshot;
}

} // namespace nolk::audio
