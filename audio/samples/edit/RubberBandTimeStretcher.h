#pragma once

#include "audio/samples/edit/TimeStretcher.h"

namespace nolk::audio
{

// The time stretcher over the Rubber Band library, run offline with its finer engine: the
// whole input is studied first and then stretched, so the start and the end of the output
// line up with the input. Rubber Band pads and trims internally and has no seek length of
// its own; the refusal of too-short inputs uses half a block of look-ahead and the other
// half as output delay, so a stretch never starts from less than one analysis block.
class RubberBandTimeStretcher final : public TimeStretcher
{
public:
    bool configure(int numChannels, int blockSamples, int intervalSamples, double sampleRate) override;
    std::int64_t seekLength(std::int64_t inFrames, std::int64_t outFrames) const override;
    bool exact(const float* const* input, int inFrames, float* const* output, int outFrames) override;

private:
    bool isConfigured() const noexcept { return channels > 0; }
    bool stretchInto(const float* const* input, int inFrames, float* const* output, int outFrames) const;

    int channels { 0 };
    int block { 0 };
    int interval { 0 };
    double rate { 0.0 };
};

} // namespace nolk::audio
