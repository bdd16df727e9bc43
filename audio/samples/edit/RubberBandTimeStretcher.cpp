/*
 * Stretches a complete block of audio to a given number of frames with the Rubber Band library in
 * offline mode. configure has to succeed first and stores the format; exact then checks the
 * lengths, silences the output and hands over to stretchInto. That builds a fresh stretcher per
 * call, feeds the input once for study and again for processing, and collects output as it
 * appears. A library exception becomes a false return, with the output silenced again.
 */
#include "audio/samples/edit/RubberBandTimeStretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace nolk::audio
{

namespace
{
void clearOutput(float* const* output, int numChannels, int outFrames)
{
    if (output == nullptr || outFrames <= 0)
        return;

    for (int channel = 0; channel < numChannels; ++channel)
        if (output[channel] != nullptr)
            std::fill(output[channel], output[channel] + outFrames, 0.0f);
}
} // namespace

bool RubberBandTimeStretcher::configure(int numChannels, int blockSamples, int intervalSamples, double sampleRate)
{
    // Cleared before the checks, so a rejected setup does not leave the channel count of an
    // earlier one in force.
    channels = 0;

    // The finite test is needed because a NaN rate would pass the comparison with 1.0.
    if (numChannels < 1 || numChannels > maxChannels || blockSamples < 2 || intervalSamples < 1
        || ! std::isfinite(sampleRate) || sampleRate < 1.0)
        return false;

    channels = numChannels;
    block = blockSamples;
    interval = intervalSamples;
    rate = sampleRate;
    return true;
}

std::int64_t RubberBandTimeStretcher::seekLength(std::int64_t inFrames, std::int64_t outFrames) const
{
    const std::int64_t inputLatency = block / 2;
    const std::int64_t outputLatency = block - inputLatency;

    if (inFrames <= 0 || outFrames <= 0)
        return inputLatency + outputLatency;

    // The output half of the block is converted to input frames. With a block of 4096, 1000 frames
    // in and 2000 out, it is 2048 * 1000 / 2000 = 1024, so the method returns 3072 and exact
    // refuses that input as too short.
    const auto scaled = std::ceil(static_cast<double>(outputLatency) * static_cast<double>(inFrames)
                                  / static_cast<double>(outFrames));
    // The cap lies just below the largest 64-bit integer, because casting a larger double would be
    // undefined.
    return inputLatency + static_cast<std::int64_t>(std::min(scaled, 9.0e18));
}

bool RubberBandTimeStretcher::exact(const float* const* input, int inFrames, float* const* output, int outFrames)
{
    clearOutput(output, channels, outFrames);

    if (! isConfigured() || input == nullptr || output == nullptr || inFrames <= 0 || outFrames <= 0
        || inFrames < seekLength(inFrames, outFrames))
        return false;

    try
    {
        if (stretchInto(input, inFrames, output, outFrames))
            return true;
    }
    catch (const std::exception&)
    {
    }

    // A failed attempt may have written some frames already, so they are wiped before returning
    // false.
    clearOutput(output, channels, outFrames);
    return false;
}

bool RubberBandTimeStretcher::stretchInto(const float* const* input, int inFrames, float* const* output,
                                          int outFrames) const
{
    using Stretcher = RubberBand::RubberBandStretcher;
    const auto options = Stretcher::OptionProcessOffline | Stretcher::OptionEngineFiner
                         | Stretcher::OptionThreadingNever | Stretcher::OptionChannelsTogether;
    // Output over input: 48000 frames stretched to 72000 give 1.5. The 1.0 passed after it keeps
    // the pitch unchanged.
    const double ratio = static_cast<double>(outFrames) / static_cast<double>(inFrames);

    Stretcher stretcher(static_cast<std::size_t>(std::lround(rate)), static_cast<std::size_t>(channels), options,
                        ratio, 1.0);
    stretcher.setExpectedInputDuration(static_cast<std::size_t>(inFrames));
    // The input goes in one interval at a time; the block size only sets the seek length.
    stretcher.setMaxProcessSize(static_cast<std::size_t>(interval));

    std::array<const float*, maxChannels> in {};
    auto feed = [&](auto&& pass)
    {
        // With 2500 frames and an interval of 1000, the chunks are 1000, 1000 and 500, and only
        // the third is flagged as final. The pointers are set before done advances, so they mark
        // the start of the chunk.
        for (int done = 0; done < inFrames;)
        {
            const int n = std::min(interval, inFrames - done);
            for (int channel = 0; channel < channels; ++channel)
                in[static_cast<std::size_t>(channel)] = input[channel] + done;
            done += n;
            pass(in.data(), n, done >= inFrames);
        }
    };

    // Offline mode has to study the whole input before the first process call, hence two full
    // passes over the same chunks.
    feed([&](const float* const* chunk, int n, bool final)
         { stretcher.study(chunk, static_cast<std::size_t>(n), final); });

    // Anything beyond outFrames (the library may round its length by a frame or two) is read
    // into a scratch buffer and dropped; a shorter result leaves the cleared tail silent.
    std::vector<float> scratch(static_cast<std::size_t>(channels) * static_cast<std::size_t>(block));
    std::array<float*, maxChannels> out {};
    int written = 0;
    auto drain = [&]
    {
        for (int available = stretcher.available(); available > 0; available = stretcher.available())
        {
            const int room = outFrames - written;
            // With 100 frames of room and 300 available, 100 go to the output and the other 200 to
            // scratch, at most one block at a time because that is its size per channel.
            const int n = room > 0 ? std::min(available, room) : std::min(available, block);
            for (int channel = 0; channel < channels; ++channel)
                out[static_cast<std::size_t>(channel)] = room > 0 ? output[channel] + written
                                                                  : scratch.data() + channel * block;
            const auto got = static_cast<int>(stretcher.retrieve(out.data(), static_cast<std::size_t>(n)));
            // Without this exit, a retrieve that yields nothing while frames are still reported
            // would loop forever.
            if (got <= 0)
                break;
            if (room > 0)
                written += got;
        }
    };

    feed([&](const float* const* chunk, int n, bool final)
         {
             stretcher.process(chunk, static_cast<std::size_t>(n), final);
             drain();
         });
    drain();

    // A result shorter than outFrames still counts as success; only one with no frames at all
    // fails.
    return written > 0;
}

} // namespace nolk::audio
