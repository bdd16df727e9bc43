/*
 * Resamples stereo input by sliding a five-sample window over it. process tops up input through
 * the reader, pushes samples into both windows until position falls below 1, then weighs each
 * window into one output frame. position, the windows and the unused input carry over between
 * calls, so a block boundary leaves no seam. A changed capture rate clears all three.
 */
#include "desktop/recording/SystemAudioResampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::desktop
{

namespace
{
constexpr double rateTolerance = 1.0;
constexpr int readMargin = 2;
constexpr int discardBlockFrames = 8192;
constexpr int discardBlocks = 16;
} // namespace

void SystemAudioResampler::Interpolator::push(float sample) noexcept
{
    history = { history[1], history[2], history[3], history[4], sample };
}

// The five samples sit at -2 .. 2, oldest first; position 0 is the middle one, 1 the next.
// Both sides share the weights of one position.
SystemAudioResampler::Weights SystemAudioResampler::weightsAt(double position) noexcept
{
    // Lagrange weights, which add up to 1. Position 0 gives 0, 0, 1, 0, 0, the middle sample
    // itself; 0.5 gives about 0.023, -0.156, 0.703, 0.469, -0.039. The output therefore lags two
    // samples behind the newest input.
    const double d0 = position + 2.0, d1 = position + 1.0, d2 = position, d3 = position - 1.0,
                 d4 = position - 2.0;
    return {
        static_cast<float>(d1 * d2 * d3 * d4 / 24.0),
        static_cast<float>(d0 * d2 * d3 * d4 / -6.0),
        static_cast<float>(d0 * d1 * d3 * d4 / 4.0),
        static_cast<float>(d0 * d1 * d2 * d4 / -6.0),
        static_cast<float>(d0 * d1 * d2 * d3 / 24.0),
    };
}

float SystemAudioResampler::Interpolator::valueWith(const Weights& weights) const noexcept
{
    float value = 0.0f;
    for (std::size_t k = 0; k < 5; ++k)
        value += weights[k] * history[k];
    return value;
}

void SystemAudioResampler::restart() noexcept
{
    captureRate = 0.0;
    sides = {};
    // At 1 the first output has to pull a sample before it is computed.
    position = 1.0;
    pending = 0;
}

void SystemAudioResampler::followCaptureRate(double rate) noexcept
{
    if (std::abs(captureRate - rate) < rateTolerance)
        return;
    restart();
    captureRate = rate;
}

void SystemAudioResampler::reserveInput(int frames)
{
    if (frames > input.getNumSamples())
        input.setSize(2, frames, true, false, true);
}

int SystemAudioResampler::readInto(const Reader& read, int offset, int frames)
{
    if (frames <= 0 || ! read)
        return 0;
    // This buffer refers to the memory of input from offset on, so the reader writes there
    // directly.
    juce::AudioBuffer<float> view(input.getArrayOfWritePointers(), 2, offset, frames);
    // The clamp keeps a reader's odd count from pushing pending below zero or past the buffer.
    return std::clamp(read(view), 0, frames);
}

int SystemAudioResampler::process(double ratio, juce::AudioBuffer<float>& output, int frames, const Reader& read)
{
    frames = std::min(frames, output.getNumSamples());
    if (frames <= 0 || output.getNumChannels() < 2 || ! std::isfinite(ratio) || ratio <= 0.0)
        return 0;

    // What `frames` outputs can consume at most, from any position below 1 + ratio.
    const double most = std::ceil(static_cast<double>(frames) * ratio) + readMargin;
    const int wanted = static_cast<int>(std::min(most, static_cast<double>(std::numeric_limits<int>::max() / 2)));
    reserveInput(wanted);
    // New frames go behind the waiting ones. If enough already wait, nothing is read.
    pending += readInto(read, pending, wanted - pending);

    const float* inputs[2] = { input.getReadPointer(0), input.getReadPointer(1) };
    float* outputs[2] = { output.getWritePointer(0), output.getWritePointer(1) };
    int used = 0;
    int made = 0;
    for (; made < frames; ++made)
    {
        bool starved = false;
        // At ratio 2.5 position runs 1, 2.5, 3, so the outputs pull one, two and three samples and
        // are taken at 0, 0.5 and 0.
        while (position >= 1.0)
        {
            if (used == pending)
            {
                // position stays at 1 or more, so the next call resumes with the very sample that
                // was lacking.
                starved = true;
                break;
            }
            sides[0].push(inputs[0][used]);
            sides[1].push(inputs[1][used]);
            ++used;
            position -= 1.0;
        }
        if (starved)
            break;
        const auto weights = weightsAt(position);
        outputs[0][made] = sides[0].valueWith(weights);
        outputs[1][made] = sides[1].valueWith(weights);
        position += ratio;
    }

    pending -= used;
    if (pending > 0 && used > 0)
        for (int channel = 0; channel < 2; ++channel)
        {
            float* samples = input.getWritePointer(channel);
            // Moves the rest to the front. The ranges may overlap, which std::copy allows when it
            // copies towards the start.
            std::copy(samples + used, samples + used + pending, samples);
        }
    return made;
}

void SystemAudioResampler::discardQueued(const Reader& read)
{
    reserveInput(discardBlockFrames);
    // The limit of 131072 frames ends the loop even if the capture keeps delivering.
    for (int block = 0; block < discardBlocks; ++block)
        if (readInto(read, 0, discardBlockFrames) <= 0)
            break;
    pending = 0;
}

} // namespace nolk::desktop
