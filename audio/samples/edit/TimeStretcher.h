#pragma once

#include <cstdint>

namespace nolk::audio
{

// Block and interval sizes of a high-quality stretch at one sample rate.
struct TimeStretchBlockSizes
{
    int blockSamples { 0 };
    int intervalSamples { 0 };

    bool operator==(const TimeStretchBlockSizes&) const = default;
};

// Changes the length of a whole piece of audio in one call without changing its pitch.
// Offline only: it is used on worker threads, never on the audio thread.
class TimeStretcher
{
public:
    static constexpr int maxChannels = 8;

    virtual ~TimeStretcher() = default;

    // Blocks of 0.12 s and intervals of 0.03 s of the rate, which is first rounded to single
    // precision (44100 Hz gives 5292 and 1323).
    static TimeStretchBlockSizes blockSizesForSampleRate(double sampleRate) noexcept;

    // False when channels is outside 1..maxChannels or a size or the rate is not positive;
    // the stretcher then refuses every stretch until configured again.
    virtual bool configure(int numChannels, int blockSamples, int intervalSamples, double sampleRate) = 0;

    // The fewest input frames a stretch to outFrames needs: the look-ahead the stretcher reads
    // before its first output plus its output delay scaled by inFrames / outFrames.
    virtual std::int64_t seekLength(std::int64_t inFrames, std::int64_t outFrames) const = 0;

    // Stretches the whole input at once, including the seek at the start and the flush at the
    // end, into exactly outFrames frames aligned with the input. Refuses (false, output
    // zeroed) when not configured, when a length is not positive or when inFrames is shorter
    // than seekLength. Both pointer arrays hold the configured number of channels.
    virtual bool exact(const float* const* input, int inFrames, float* const* output, int outFrames) = 0;
};

} // namespace nolk::audio
