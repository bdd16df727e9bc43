#include "audio/samples/Mp3FileWriter.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <lame.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::audio
{
namespace
{
constexpr int framesPerBlock = 8192;
constexpr int outputBufferBytes = 32768;

class LameEncoderSession final : public Mp3EncoderSession
{
public:
    explicit LameEncoderSession(lame_global_flags* flagsToOwn) : flags(flagsToOwn) {}
    ~LameEncoderSession() override { lame_close(flags); }

    LameEncoderSession(const LameEncoderSession&) = delete;
    LameEncoderSession& operator=(const LameEncoderSession&) = delete;

    int encode(const float* left, const float* right, int frames, unsigned char* out, int capacity) override
    {
        return lame_encode_buffer_ieee_float(flags, left, right != nullptr ? right : left, frames, out, capacity);
    }

    int flush(unsigned char* out, int capacity) override { return lame_encode_flush(flags, out, capacity); }

private:
    lame_global_flags* flags;
};

// LAME's worst case for a block: 1.25 x frames + 7200 bytes.
int outputCapacityFor(int frames)
{
    return frames + frames / 4 + 7200;
}

bool decodes(const juce::File& file)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    return reader != nullptr && reader->lengthInSamples > 0;
}

enum class Encoding
{
    done,
    failed,
    stopped
};

Encoding encodeInto(juce::FileOutputStream& stream, Mp3EncoderSession& encoder, const juce::AudioBuffer<float>& audio,
                    int numFrames, const std::function<bool()>& stopRequested)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max(outputCapacityFor(framesPerBlock),
                                                                       outputBufferBytes)));
    const int capacity = static_cast<int>(bytes.size());
    const float* left = audio.getReadPointer(0);
    const float* right = audio.getNumChannels() > 1 ? audio.getReadPointer(1) : nullptr;

    for (int start = 0; start < numFrames; start += framesPerBlock)
    {
        if (stopRequested && stopRequested())
            return Encoding::stopped;
        const int frames = std::min(framesPerBlock, numFrames - start);
        const int written = encoder.encode(left + start, right != nullptr ? right + start : nullptr, frames,
                                           bytes.data(), capacity);
        if (written < 0 || (written > 0 && ! stream.write(bytes.data(), static_cast<std::size_t>(written))))
            return Encoding::failed;
    }

    const int flushed = encoder.flush(bytes.data(), capacity);
    if (flushed < 0 || (flushed > 0 && ! stream.write(bytes.data(), static_cast<std::size_t>(flushed))))
        return Encoding::failed;

    stream.flush();
    return stream.getStatus().wasOk() ? Encoding::done : Encoding::failed;
}
} // namespace

std::unique_ptr<Mp3EncoderSession> makeLameMp3Encoder(int channels, double sampleRate, int bitRateKbps)
{
    if (channels < 1 || channels > 2 || ! (sampleRate > 0.0) || sampleRate > 192000.0)
        return nullptr;

    auto* flags = lame_init();
    if (flags == nullptr)
        return nullptr;

    const int rate = static_cast<int>(std::lround(sampleRate));
    const bool configured = lame_set_num_channels(flags, channels) == 0 && lame_set_in_samplerate(flags, rate) == 0
                            && lame_set_out_samplerate(flags, rate) == 0 && lame_set_VBR(flags, vbr_off) == 0
                            && lame_set_brate(flags, bitRateKbps) == 0
                            && lame_set_mode(flags, channels == 1 ? MONO : JOINT_STEREO) == 0
                            // A plain frame stream: no tag frame to patch in after the flush.
                            && lame_set_bWriteVbrTag(flags, 0) == 0 && lame_init_params(flags) == 0;
    if (! configured)
    {
        lame_close(flags);
        return nullptr;
    }
    return std::make_unique<LameEncoderSession>(flags);
}

Mp3WriteOutcome writeMp3File(const juce::File& destination, const juce::AudioBuffer<float>& audio, int numFrames,
                             double sampleRate, int bitRateKbps, const Mp3EncoderFactory& makeEncoder,
                             const std::function<bool()>& stopRequested)
{
    if (audio.getNumChannels() < 1 || numFrames < 0 || numFrames > audio.getNumSamples())
        return Mp3WriteOutcome::writeFailed;

    auto encoding = Encoding::failed;
    {
        juce::FileOutputStream stream(destination, outputBufferBytes);
        // The stream appends to an existing file; the file is written whole.
        if (! stream.openedOk() || ! stream.setPosition(0) || stream.truncate().failed())
            return Mp3WriteOutcome::fileNotCreated;

        const auto encoder = makeEncoder ? makeEncoder(std::min(audio.getNumChannels(), 2), sampleRate, bitRateKbps)
                                         : nullptr;
        if (encoder != nullptr)
            encoding = encodeInto(stream, *encoder, audio, numFrames, stopRequested);
    }

    if (encoding == Encoding::done && destination.getSize() > 0 && decodes(destination))
        return Mp3WriteOutcome::written;

    const bool empty = destination.getSize() == 0;
    destination.deleteFile();
    if (encoding == Encoding::stopped)
        return Mp3WriteOutcome::stopped;
    return encoding == Encoding::done && empty ? Mp3WriteOutcome::nothingWritten : Mp3WriteOutcome::writeFailed;
}

} // namespace nolk::audio
