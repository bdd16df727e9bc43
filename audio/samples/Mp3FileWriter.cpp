/*
 * Encodes float audio to MP3 through LAME and leaves a file on disk only if it proves readable.
 * The stream writer opens the destination, then the encoder; each write passes blocks through the
 * encoder into one reused byte buffer and on to the file, and finish flushes, closes and
 * test-decodes the result. A shared failure state starts as written, and the first error stored in
 * it stops all further encoding. Callers end with finish or abandon; otherwise the destructor
 * abandons the file.
 */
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

// Owns the LAME handle from construction on and closes it exactly once, which is why copying is
// disabled.
class LameEncoderSession final : public Mp3EncoderSession
{
public:
    explicit LameEncoderSession(lame_global_flags* flagsToOwn) : flags(flagsToOwn) {}
    ~LameEncoderSession() override { lame_close(flags); }

    LameEncoderSession(const LameEncoderSession&) = delete;
    LameEncoderSession& operator=(const LameEncoderSession&) = delete;

    int encode(const float* left, const float* right, int frames, unsigned char* out, int capacity) override
    {
        // Mono input has no right channel, so the left pointer is passed twice to give LAME two
        // valid pointers.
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

// Opening a reader is not enough: a file whose reader reports no samples counts as undecodable
// too.
bool decodes(const juce::File& file)
{
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    return reader != nullptr && reader->lengthInSamples > 0;
}

} // namespace

std::unique_ptr<Mp3EncoderSession> makeLameMp3Encoder(int channels, double sampleRate, int bitRateKbps)
{
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (channels < 1 || channels > 2 || ! (sampleRate > 0.0) || sampleRate > 192000.0)
        return nullptr;

    auto* flags = lame_init();
    if (flags == nullptr)
        return nullptr;

    const int rate = static_cast<int>(std::lround(sampleRate));
    // Equal input and output rates keep LAME from resampling. The chain stops at the first
    // refusal, and lame_init_params must come last because it applies the settings made before it.
    const bool configured = lame_set_num_channels(flags, channels) == 0 && lame_set_in_samplerate(flags, rate) == 0
                            && lame_set_out_samplerate(flags, rate) == 0 && lame_set_VBR(flags, vbr_off) == 0
                            && lame_set_brate(flags, bitRateKbps) == 0
                            && lame_set_mode(flags, channels == 1 ? MONO : JOINT_STEREO) == 0
                            // A plain frame stream: no tag frame to patch in after the flush.
                            && lame_set_bWriteVbrTag(flags, 0) == 0 && lame_init_params(flags) == 0;
    if (! configured)
    {
        // No session owns the handle yet, so it has to be closed here.
        lame_close(flags);
        return nullptr;
    }
    return std::make_unique<LameEncoderSession>(flags);
}

Mp3StreamWriter::Mp3StreamWriter(const juce::File& destinationToWrite, int channels, double sampleRate,
                                 int bitRateKbps, const Mp3EncoderFactory& makeEncoder)
    : destination(destinationToWrite), stream(std::make_unique<juce::FileOutputStream>(destination, outputBufferBytes)),
      bytes(static_cast<std::size_t>(std::max(outputCapacityFor(framesPerBlock), outputBufferBytes)))
{
    // The stream appends to an existing file; the file is written whole.
    if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
    {
        // This outcome also tells finish and abandon to leave whatever is at the destination
        // alone.
        failure = Mp3WriteOutcome::fileNotCreated;
        stream.reset();
        return;
    }

    if (makeEncoder)
        encoder = makeEncoder(std::clamp(channels, 1, 2), sampleRate, bitRateKbps);
    // An empty factory and a refused setting both end here. The failure state is what keeps write
    // and finish from using the null encoder.
    if (encoder == nullptr)
        failure = Mp3WriteOutcome::writeFailed;
}

Mp3StreamWriter::~Mp3StreamWriter()
{
    if (! closed)
        abandon();
}

bool Mp3StreamWriter::write(const float* left, const float* right, int frames)
{
    const int capacity = static_cast<int>(bytes.size());

    // Once a failure is recorded the loop body is never entered, so later calls do nothing and
    // return false.
    for (int start = 0; start < frames && failure == Mp3WriteOutcome::written; start += framesPerBlock)
    {
        const int count = std::min(framesPerBlock, frames - start);
        const int written = encoder->encode(left + start, right != nullptr ? right + start : nullptr, count,
                                            bytes.data(), capacity);
        // Zero bytes is no error: LAME may hold samples back until a later block or the flush.
        if (written < 0 || (written > 0 && ! stream->write(bytes.data(), static_cast<std::size_t>(written))))
            failure = Mp3WriteOutcome::writeFailed;
    }

    return failure == Mp3WriteOutcome::written;
}

Mp3WriteOutcome Mp3StreamWriter::finish()
{
    if (failure == Mp3WriteOutcome::written)
    {
        const int flushed = encoder->flush(bytes.data(), static_cast<int>(bytes.size()));
        if (flushed < 0 || (flushed > 0 && ! stream->write(bytes.data(), static_cast<std::size_t>(flushed))))
            failure = Mp3WriteOutcome::writeFailed;
    }

    if (stream != nullptr)
    {
        stream->flush();
        // The status is checked after the flush, since buffered bytes may fail to reach the disk
        // only then; an earlier failure is kept.
        if (! stream->getStatus().wasOk() && failure == Mp3WriteOutcome::written)
            failure = Mp3WriteOutcome::writeFailed;
        // The file must be closed before its size is read, it is decoded or it is deleted.
        stream.reset();
    }
    closed = true;

    if (failure == Mp3WriteOutcome::fileNotCreated)
        return failure;

    const bool empty = destination.getSize() == 0;
    if (failure == Mp3WriteOutcome::written && ! empty && decodes(destination))
        return Mp3WriteOutcome::written;

    destination.deleteFile();
    // Only an empty file after an error-free run is nothingWritten; bytes that do not decode give
    // writeFailed.
    return failure == Mp3WriteOutcome::written && empty ? Mp3WriteOutcome::nothingWritten : Mp3WriteOutcome::writeFailed;
}

void Mp3StreamWriter::abandon()
{
    // Do not call this after a successful finish: the failure state still reads written then, so
    // the finished file would be deleted.
    const bool created = stream != nullptr || failure != Mp3WriteOutcome::fileNotCreated;
    stream.reset();
    closed = true;
    if (created)
        destination.deleteFile();
}

Mp3WriteOutcome writeMp3File(const juce::File& destination, const juce::AudioBuffer<float>& audio, int numFrames,
                             double sampleRate, int bitRateKbps, const Mp3EncoderFactory& makeEncoder,
                             const std::function<bool()>& stopRequested)
{
    if (audio.getNumChannels() < 1 || numFrames < 0 || numFrames > audio.getNumSamples())
        return Mp3WriteOutcome::writeFailed;

    Mp3StreamWriter writer(destination, audio.getNumChannels(), sampleRate, bitRateKbps, makeEncoder);
    const float* left = audio.getReadPointer(0);
    const float* right = audio.getNumChannels() > 1 ? audio.getReadPointer(1) : nullptr;

    // Feeding one block at a time lets a stop request take effect between blocks: 20000 frames go
    // as 8192, 8192 and 3616.
    for (int start = 0; start < numFrames; start += framesPerBlock)
    {
        if (stopRequested && stopRequested())
        {
            writer.abandon();
            return Mp3WriteOutcome::stopped;
        }
        const int frames = std::min(framesPerBlock, numFrames - start);
        if (! writer.write(left + start, right != nullptr ? right + start : nullptr, frames))
            break;
    }

    // Also reached after a failed write, where finish removes the file and returns the failure.
    return writer.finish();
}

} // namespace nolk::audio
