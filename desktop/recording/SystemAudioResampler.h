#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

namespace nolk::desktop
{

// Brings system audio captured at one rate to the recording rate, block by block: one
// five-point Lagrange interpolator per side, stepping together. Input that was read but not
// used yet waits for the next block, so the stream stays continuous however the blocks fall.
class SystemAudioResampler
{
public:
    // Moves up to destination's length of captured frames into its two channels; the count.
    using Reader = std::function<int(juce::AudioBuffer<float>&)>;

    // Forgets the capture rate, the history and the waiting input.
    void restart() noexcept;
    // A capture rate 1 Hz or more away from the last one starts the interpolation afresh.
    void followCaptureRate(double captureRate) noexcept;

    // Writes up to `frames` frames at speed `ratio` (capture rate / recording rate) to the
    // start of output's two channels, reading what it lacks; the frames written. It reads no
    // more than ceil(frames × ratio) + 2 frames for one call.
    int process(double ratio, juce::AudioBuffer<float>& output, int frames, const Reader& read);

    // Reads and discards what the capture queued, at most 16 blocks of 8192 frames, and the
    // input that waits.
    void discardQueued(const Reader& read);

    int waitingFrames() const noexcept { return pending; }

private:
    using Weights = std::array<float, 5>;

    struct Interpolator
    {
        std::array<float, 5> history {}; // oldest first

        void push(float sample) noexcept;
        float valueWith(const Weights& weights) const noexcept;
    };

    static Weights weightsAt(double position) noexcept;

    void reserveInput(int frames);
    int readInto(const Reader& read, int offset, int frames);

    std::array<Interpolator, 2> sides {};
    double position { 1.0 };
    double captureRate { 0.0 };
    juce::AudioBuffer<float> input { 2, 0 };
    int pending { 0 };
};

} // namespace nolk::desktop
