/*
 * Checks, extends, edits and builds sets of chop cues, held as fractions of the sample length. The
 * minimum slice, derived from the length in samples, is the spacing rule shared by appending,
 * moving and sanitising, while isValid looks at order and range alone. Appending and moving work
 * on a set that already starts with a cue; sanitizeChopCuePoints makes such a set from loose
 * positions.
 */
#include "domain/ChopCuePoints.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nolk::domain
{
namespace
{
// A cue may follow `previous` only when it leaves a whole slice and is strictly later; the
// second test matters for lengths so long that one frame vanishes in rounding.
bool leavesMinimumSlice(double position, double previous, double minimumSlice) noexcept
{
    // With a length of 10^17 and a previous cue at 0.5, adding 10^-17 still gives 0.5, so the
    // first test alone would accept a duplicate cue.
    return position >= previous + minimumSlice && position > previous;
}
} // namespace

bool ChopCuePoints::isValid() const noexcept
{
    if (static_cast<std::uint32_t>(creationMode) > static_cast<std::uint32_t>(ChopCreationMode::detect))
        return false;

    if (cueCount < 0 || cueCount > maximumCueCount)
        return false;

    if (cueCount == 0)
        return true;

    if (cuePositionsNormalized[0] != 0.0)
        return false;

    for (std::int32_t i = 1; i < cueCount; ++i)
    {
        const double cue = cuePositionsNormalized[static_cast<std::size_t>(i)];
        const double previous = cuePositionsNormalized[static_cast<std::size_t>(i - 1)];

        // Negated as a whole so that NaN, which fails every comparison, is rejected.
        if (! (cue >= 0.0 && cue < 1.0 && cue > previous))
            return false;
    }

    return true;
}

double chopMinimumSliceLengthNormalized(long long lengthInSamples) noexcept
{
    // 2 samples give 0.5 and 48000 about 0.0000208; zero, one or a negative length takes the fixed
    // value, which also avoids dividing by zero.
    return lengthInSamples >= 2 ? 1.0 / static_cast<double>(lengthInSamples) : 0.0001;
}

std::optional<ChopCuePoints> appendChopCuePoint(ChopCuePoints cues, double position, long long lengthInSamples)
{
    if (cues.cueCount < 1 || cues.cueCount >= ChopCuePoints::maximumCueCount)
        return std::nullopt;

    const double minimumSlice = chopMinimumSliceLengthNormalized(lengthInSamples);
    const auto count = static_cast<std::size_t>(cues.cueCount);
    const double last = cues.cuePositionsNormalized[count - 1];

    // Written as "must hold" tests so that NaN is refused too.
    const bool lastSliceLongEnough = position <= 1.0 - minimumSlice && position < 1.0;

    // With 4 samples the minimum is 0.25, so after a last cue at 0.5 only 0.75 passes both tests.
    if (! lastSliceLongEnough || ! leavesMinimumSlice(position, last, minimumSlice))
        return std::nullopt;

    cues.cuePositionsNormalized[count] = position;
    ++cues.cueCount;
    return cues;
}

bool tryMoveChopCuePoint(ChopCuePoints& cues, int index, double position, long long lengthInSamples)
{
    const int count = std::min(cues.cueCount, ChopCuePoints::maximumCueCount);

    // NaN has to be refused here: when the neighbours are tight, the position is ignored below and
    // the cue would move anyway. Infinities pass and are clamped.
    if (index <= 0 || index >= count || std::isnan(position))
        return false;

    const auto slot = static_cast<std::size_t>(index);
    const bool hasNext = index + 1 < count;
    const double previous = cues.cuePositionsNormalized[slot - 1];
    const double upperBound = hasNext ? cues.cuePositionsNormalized[slot + 1] : 1.0;

    const double minimumSlice = chopMinimumSliceLengthNormalized(lengthInSamples);
    // With 10 samples and neighbours at 0.2 and 0.6 the cue is held to about 0.3..0.5, so a
    // request for 0.9 lands at 0.5. With the next cue at 0.35, low exceeds high and the cue goes
    // to 0.3; with it at 0.25, the move is refused.
    const double low = previous + minimumSlice;
    const double high = upperBound - minimumSlice;

    // When the neighbours are closer than two slices the cue goes as far from the previous
    // one as the rule allows, but only if it still lies strictly between its neighbours.
    const double moved = high >= low ? std::clamp(position, low, high) : low;

    if (! (moved > previous && moved < upperBound))
        return false;

    cues.cuePositionsNormalized[slot] = moved;
    return true;
}

ChopCuePoints moveChopCuePoint(ChopCuePoints cues, int index, double position, long long lengthInSamples)
{
    tryMoveChopCuePoint(cues, index, position, lengthInSamples);
    return cues;
}

ChopCuePoints sanitizeChopCuePoints(std::vector<double> positions, long long lengthInSamples)
{
    // NaN must go before the sort, which needs a consistent ordering.
    std::erase_if(positions, [] (double position) { return ! (position >= 0.0 && position < 1.0); });
    std::sort(positions.begin(), positions.end());

    const double minimumSlice = chopMinimumSliceLengthNormalized(lengthInSamples);

    std::vector<double> kept;
    kept.reserve(positions.size() + 1);

    for (const double position : positions)
        if (kept.empty() || leavesMinimumSlice(position, kept.back(), minimumSlice))
            kept.push_back(position + 0.0); // + 0.0 turns a -0 into 0

    if (! kept.empty() && kept.front() != 0.0)
    {
        // The old first cue was kept without a spacing test, so it is now measured against 0: with
        // 10 samples, 0.05 and 0.3 become 0 and 0.3. Empty input skips this and gives a set
        // without cues.
        kept.insert(kept.begin(), 0.0);

        while (kept.size() > 1 && kept[1] < kept[0] + minimumSlice)
            kept.erase(kept.begin() + 1);
    }

    ChopCuePoints result;
    // Capped last, so the inserted 0 counts towards the 64 and the highest positions are the ones
    // dropped.
    const auto count = std::min(kept.size(), static_cast<std::size_t>(ChopCuePoints::maximumCueCount));
    std::copy_n(kept.begin(), count, result.cuePositionsNormalized.begin());
    result.cueCount = static_cast<std::int32_t>(count);
    result.creationMode = ChopCreationMode::manual;
    return result;
}

} // namespace nolk::domain
