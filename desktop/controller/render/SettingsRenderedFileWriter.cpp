/*
 * Converts a finished offline render into the file the user asked for. writeRenderedFile opens and
 * checks the source, settles sample rate and channel count, and hands the reader to the WAV or the
 * MP3 path. WAV is copied block by block with a stop check before each block, while MP3 is loaded
 * whole and passed to the encoder. Failures end in fail, which removes the target and sets the
 * message, so a false result leaves no partial file to be taken for a good one.
 */
#include "desktop/controller/render/SettingsRenderedFileWriter.h"

#include "audio/files/WavFileWriter.h"
#include "desktop/controller/render/SettingsRenderPlan.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace nolk::desktop
{
namespace
{
constexpr int framesPerBlock = 65536;
constexpr int outputBufferBytes = 32768;
// The MP3 encoder takes the audio whole: 2^27 float frames (1 GiB in stereo) at most, about
// 47 minutes at 48 kHz.
constexpr std::int64_t longestMp3Frames = std::int64_t { 1 } << 27;

constexpr const char* stoppedMessage = "The render was stopped.";

// Returns false so that a caller can clean up, report and leave in one statement. A target that
// existed before the call is deleted too.
bool fail(const juce::File& target, juce::String& message, const char* text)
{
    target.deleteFile();
    message = text;
    return false;
}

bool writeWav(juce::AudioFormatReader& reader, int channels, const juce::File& target,
              const ui::SettingsRenderRequest& request, juce::String& message,
              const std::function<bool()>& stopRequested)
{
    auto stream = std::make_unique<juce::FileOutputStream>(target, outputBufferBytes);
    // The stream appends to an existing file; the file is written whole.
    if (! stream->openedOk() || ! stream->setPosition(0) || stream->truncate().failed())
        return fail(target, message, "Could not create the render file.");

    // The stream moves into the writer, so from here on releasing the writer is what closes the
    // file.
    auto writer = audio::WavFileWriter::create(std::move(stream), reader.sampleRate, channels,
                                               renderWavBitsPerSample(request));
    if (writer == nullptr)
        return fail(target, message, "Could not write the render file.");

    juce::AudioBuffer<float> block(channels, framesPerBlock);
    for (std::int64_t position = 0; position < reader.lengthInSamples; position += framesPerBlock)
    {
        if (stopRequested && stopRequested())
        {
            // The writer is released first, here and in the failures below, because some platforms
            // refuse to delete a file that is still open.
            writer.reset();
            return fail(target, message, stoppedMessage);
        }
        // The last block is usually short: 150000 frames are copied as 65536, 65536 and 18928.
        const auto frames = static_cast<int>(std::min<std::int64_t>(framesPerBlock, reader.lengthInSamples - position));
        if (! reader.read(block.getArrayOfWritePointers(), channels, position, frames))
        {
            writer.reset();
            return fail(target, message, "Rendered audio could not be read.");
        }
        if (! writer->writeFromAudioSampleBuffer(block, 0, frames))
        {
            writer.reset();
            return fail(target, message, "Could not write the render file.");
        }
    }
    // Buffered data can still fail to reach the disk, for example when it is full, so the flush
    // result decides success. It is kept in a variable because the writer must be gone before fail
    // deletes the file.
    const bool flushed = writer->flush();
    writer.reset();
    if (! flushed)
        return fail(target, message, "Could not write the render file.");
    return true;
}

// The read of the whole render is one call without a stop check; the stop request is passed on to
// writeMp3File.
bool writeMp3(juce::AudioFormatReader& reader, int channels, const juce::File& target,
              const ui::SettingsRenderRequest& request, juce::String& message,
              const std::function<bool()>& stopRequested, const audio::Mp3EncoderFactory& makeEncoder)
{
    // Tested before the cast and the allocation below: 2^27 frames fit an int, and the limit caps
    // the size of the buffer.
    if (reader.lengthInSamples > longestMp3Frames)
        return fail(target, message, "The render is too long for an MP3 file; render WAV instead.");
    const auto frames = static_cast<int>(reader.lengthInSamples);
    juce::AudioBuffer<float> audio(channels, frames);
    if (! reader.read(audio.getArrayOfWritePointers(), channels, 0, frames))
        return fail(target, message, "Rendered audio could not be read.");

    switch (audio::writeMp3File(target, audio, frames, reader.sampleRate, renderMp3BitRateKbps(request), makeEncoder,
                                stopRequested))
    {
        case audio::Mp3WriteOutcome::written:
            return true;
        case audio::Mp3WriteOutcome::fileNotCreated:
            return fail(target, message, "Could not create the MP3 render file.");
        case audio::Mp3WriteOutcome::nothingWritten:
            return fail(target, message, "LAME did not produce an MP3 file.");
        case audio::Mp3WriteOutcome::stopped:
            return fail(target, message, stoppedMessage);
        // Leaves the switch for the general message below, which also covers an outcome that has
        // no case here.
        case audio::Mp3WriteOutcome::writeFailed:
            break;
    }
    return fail(target, message, "Could not write the MP3 render file.");
}
} // namespace

bool writeRenderedFile(const juce::File& rendered, const juce::File& target, const ui::SettingsRenderRequest& request,
                       juce::String& message, const std::function<bool()>& stopRequested,
                       const audio::Mp3EncoderFactory& makeEncoder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(rendered));
    // Frame counts must fit an int, which allows about 12 hours at 48 kHz. An empty render counts
    // as a failure, so no file without audio is written.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels < 1
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail(target, message, "Rendered audio could not be decoded.");
    // Written as a negation so that NaN is caught along with zero and negative rates. The fallback
    // is the rate the render was planned at.
    if (! (reader->sampleRate > 0.0))
        reader->sampleRate = renderTargetSampleRate(request);

    // Mono stays mono, and a source with six channels keeps its first two.
    const int channels = reader->numChannels < 2 ? 1 : 2;
    if (request.fileType == ui::SettingsRenderFileType::mp3)
        return writeMp3(*reader, channels, target, request, message, stopRequested, makeEncoder);
    return writeWav(*reader, channels, target, request, message, stopRequested);
}

} // namespace nolk::desktop
