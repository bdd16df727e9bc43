/*
 * Works in a loop with its caller: nextBlockFrames gives the size of the next block, the caller
 * renders it and append stores it, until the size comes back as 0. append moves both counters, the
 * stored frames and the silence at their end, and keptFrames works out from them how much is worth
 * writing.
 */
#include "audio/engine/OfflineEffectTail.h"

#include "audio/engine/OfflineRenderLength.h"

#include <algorithm>
#include <limits>
#include <new>

namespace nolk::audio
{

namespace
{
constexpr int channels = 2;

float blockPeak(const juce::AudioBuffer<float>& block, int frames)
{
    float peak = 0.0f;
    for (int channel = 0; channel < std::min(channels, block.getNumChannels()); ++channel)
        peak = std::max(peak, block.getMagnitude(channel, 0, frames));
    return peak;
}
} // namespace

// The maximum is held within int because AudioBuffer counts in int, so the later casts lose
// nothing. The ending silence is at least 1, or a silent run of 0 would end the tail before its
// first block.
OfflineEffectTail::OfflineEffectTail(double sampleRate, std::int64_t maximumFrames)
    : maximum(std::clamp<std::int64_t>(maximumFrames, 0, std::numeric_limits<int>::max())),
      endingSilence(std::max<std::int64_t>(1, OfflineRenderLength::secondsFrames(endingSilenceSeconds, sampleRate))),
      keptSilence(OfflineRenderLength::secondsFrames(keptSilenceSeconds, sampleRate))
{
}

int OfflineEffectTail::nextBlockFrames(int blockSize) const noexcept
{
    if (rendered >= maximum || silentRun >= endingSilence || blockSize < 1)
        return 0;
    return static_cast<int>(std::min<std::int64_t>(blockSize, maximum - rendered));
}

bool OfflineEffectTail::append(const juce::AudioBuffer<float>& block, int frames)
{
    frames = std::min({ frames, block.getNumSamples(), static_cast<int>(maximum - rendered) });
    if (frames <= 0)
        return true;

    const auto needed = rendered + frames;
    if (needed > buffer.getNumSamples())
    {
        try
        {
            const auto size = grownSize(buffer.getNumSamples(), needed, maximum);
            // Keeps the frames already stored and clears the added space.
            buffer.setSize(channels, static_cast<int>(size), true, true, false);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }

    const auto start = static_cast<int>(rendered);
    for (int channel = 0; channel < channels; ++channel)
    {
        if (channel < block.getNumChannels())
            buffer.copyFrom(channel, start, block, channel, 0, frames);
        else
            buffer.clear(channel, start, frames);
    }
    rendered = needed;
    // Silence is counted in whole blocks: one audible sample anywhere in a block sets the run back
    // to 0.
    silentRun = blockPeak(block, frames) > audiblePeak ? 0 : silentRun + frames;
    return true;
}

std::int64_t OfflineEffectTail::keptFrames() const noexcept
{
    // At 48000 Hz and 512-frame blocks the run passes one second at 48128 frames; 7200 stay and
    // 40928 are cut.
    const auto cut = silentRun > keptSilence ? silentRun - keptSilence : 0;
    return std::clamp<std::int64_t>(rendered - cut, 0, buffer.getNumSamples());
}

std::int64_t OfflineEffectTail::grownSize(std::int64_t currentSize, std::int64_t neededSize,
                                          std::int64_t maximumSize) noexcept
{
    // From 4096 frames a need of 4608 gives 6144; from an empty buffer a need of 512 gives 512.
    const auto grown = currentSize + std::max<std::int64_t>(currentSize / 2, smallestGrowthFrames);
    return std::min(std::max(grown, neededSize), maximumSize);
}

} // namespace nolk::audio
