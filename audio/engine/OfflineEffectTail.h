#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace nolk::audio
{

// The effect tail of a song export: after the range, blocks go on being rendered until one
// second has passed without a sample above about -78 dBFS, or the tail reaches its longest
// length; then all but 0.15 s of that closing silence is cut off. It keeps the tail's audio
// itself, in a buffer that grows by at least half its size at a time.
class OfflineEffectTail
{
public:
    static constexpr float audiblePeak = 0.000125f;
    static constexpr double endingSilenceSeconds = 1.0;
    static constexpr double keptSilenceSeconds = 0.15;
    static constexpr double longestSeconds = 30.0;
    static constexpr int smallestGrowthFrames = 512;

    // The tail never gets longer than maximumFrames (0 or less: no tail).
    OfflineEffectTail(double sampleRate, std::int64_t maximumFrames);

    // The frames of the next tail block, at most blockSize; 0 once the tail has ended.
    int nextBlockFrames(int blockSize) const noexcept;
    // Adds the first `frames` frames of the block's first two channels. False when there is
    // no memory for them; the tail is then unchanged.
    bool append(const juce::AudioBuffer<float>& block, int frames);

    std::int64_t renderedFrames() const noexcept { return rendered; }
    std::int64_t silentRunFrames() const noexcept { return silentRun; }
    // What the file keeps of the tail: all of it, less the closing silence beyond 0.15 s.
    std::int64_t keptFrames() const noexcept;
    // The tail's audio, two channels; its first renderedFrames() frames are valid.
    const juce::AudioBuffer<float>& audio() const noexcept { return buffer; }
    // The same, for a last stage that processes it in place before it is written.
    juce::AudioBuffer<float>& audio() noexcept { return buffer; }

    // The size a buffer of currentSize frames grows to when it must hold neededSize:
    // min(max(current + max(current / 2, 512), needed), maximum).
    static std::int64_t grownSize(std::int64_t currentSize, std::int64_t neededSize, std::int64_t maximumSize) noexcept;

private:
    std::int64_t maximum;
    std::int64_t endingSilence;
    std::int64_t keptSilence;
    std::int64_t rendered { 0 };
    std::int64_t silentRun { 0 };
    juce::AudioBuffer<float> buffer;
};

} // namespace nolk::audio
