/*
 * Turns a description of a sound, a function from channel and frame to a sample value, into audio
 * files on disk. WAV, AIFF, FLAC and Ogg Vorbis share one path that pulls samples from the
 * function block by block into a JUCE format writer. The others build on that or bypass it: the
 * truncated WAV is a finished one cut short, MP3 goes through a temporary WAV and an external
 * encoder, and AIFF-C is assembled byte by byte. Failures are reported both as a test failure and
 * through the return value.
 */
#include "tests/support/GeneratedAudioFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace nolk::test
{

namespace
{

constexpr int blockFrames = 4096;

bool writeWith(juce::AudioFormat& format, const juce::File& file, const GeneratedAudio& audio, int qualityIndex)
{
    // The old file has to go first: a FileOutputStream on an existing file starts at its end, so
    // the new audio would be appended to the old.
    if (file.exists() && ! file.deleteFile())
    {
        ADD_FAILURE() << "Could not replace " << file.getFullPathName();
        return false;
    }
    file.getParentDirectory().createDirectory();

    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (! stream->openedOk())
    {
        ADD_FAILURE() << "Could not open " << file.getFullPathName();
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        stream.get(), audio.sampleRate, static_cast<unsigned int>(audio.numChannels), audio.bitsPerSample, {},
        qualityIndex));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "No " << format.getFormatName() << " writer for " << audio.numChannels << " channels, "
                      << audio.bitsPerSample << " bits at " << audio.sampleRate << " Hz";
        return false;
    }
    // The writer owns the stream only if it was created. Releasing after the null check lets the
    // unique_ptr free the stream on the failure path and avoids a double delete on this one.
    stream.release();

    juce::AudioBuffer<float> block(audio.numChannels, blockFrames);
    // For 10000 frames the blocks hold 4096, 4096 and 1808 frames. The generator is given the
    // frame number within the whole sound, so a waveform continues across block borders.
    for (std::int64_t written = 0; written < audio.numFrames;)
    {
        const int frames = static_cast<int>(std::min<std::int64_t>(blockFrames, audio.numFrames - written));
        for (int channel = 0; channel < audio.numChannels; ++channel)
            for (int i = 0; i < frames; ++i)
                block.setSample(channel, i, audio.sample ? audio.sample(channel, written + i) : 0.0f);

        if (! writer->writeFromAudioSampleBuffer(block, 0, frames))
        {
            ADD_FAILURE() << "Writing " << file.getFullPathName() << " failed";
            return false;
        }
        written += frames;
    }
    // Destroying the writer on return completes the header and closes the file, so callers can
    // read it back straight away.
    return true;
}

} // namespace

GeneratedAudio GeneratedAudioFiles::tone(double sampleRate, int numChannels, std::int64_t numFrames)
{
    GeneratedAudio audio;
    audio.sampleRate = sampleRate;
    audio.numChannels = numChannels;
    audio.numFrames = numFrames;
    // The generator ignores the channel, so all channels are identical. At 44100 Hz one cycle is
    // exactly 100 frames.
    audio.sample = sine(441.0, sampleRate, 0.5f);
    return audio;
}

bool GeneratedAudioFiles::writeWav(const juce::File& file, const GeneratedAudio& audio)
{
    juce::WavAudioFormat format;
    return writeWith(format, file, audio, 0);
}

bool GeneratedAudioFiles::writeTruncatedWav(const juce::File& file, const GeneratedAudio& audio)
{
    // For 16-bit stereo, at 4 bytes a frame, this keeps 14 frames. The audio must be longer than
    // this, because truncate would otherwise extend the file.
    constexpr int keptAudioBytes = 56;
    juce::MemoryBlock bytes;
    if (!writeWav(file, audio) || !file.loadFileAsData(bytes))
        return false;
    // Cut after the data chunk's header (which keeps its length) and a few bytes of audio.
    const auto* data = static_cast<const char*>(bytes.getData());
    // Starts behind the 12 bytes of "RIFF", size and "WAVE", and tries every byte position instead
    // of following chunk lengths, so chunks before the audio do not matter.
    for (size_t offset = 12; offset + 8 <= bytes.getSize(); ++offset)
        if (std::memcmp(data + offset, "data", 4) == 0)
        {
            // The 8 bytes are the chunk's id and length. With the id at offset 36, the file ends
            // up 100 bytes long.
            const auto kept = static_cast<off_t>(offset + 8 + keptAudioBytes);
            const bool cut = ::truncate(file.getFullPathName().toRawUTF8(), kept) == 0;
            if (!cut)
                ADD_FAILURE() << "cannot cut " << file.getFullPathName() << " short";
            return cut;
        }
    ADD_FAILURE() << file.getFullPathName() << " has no data chunk";
    return false;
}

bool GeneratedAudioFiles::writeAiff(const juce::File& file, const GeneratedAudio& audio)
{
    juce::AiffAudioFormat format;
    return writeWith(format, file, audio, 0);
}

bool GeneratedAudioFiles::writeAifc(const juce::File& file, const GeneratedAudio& audio)
{
    // Any depth other than 32 is written as 16-bit.
    const bool floats = audio.bitsPerSample == 32;
    juce::MemoryOutputStream samples;
    for (std::int64_t frame = 0; frame < audio.numFrames; ++frame)
        for (int channel = 0; channel < audio.numChannels; ++channel)
        {
            const auto value = audio.sample ? audio.sample(channel, frame) : 0.0f;
            // Byte order must match the compression type written below: big-endian for "fl32",
            // little-endian for "sowt". Clamping keeps integers from wrapping, so 1.0 becomes
            // 32767 and -1.0 becomes -32767; floats are stored as they are.
            if (floats)
                samples.writeFloatBigEndian(value);
            else
                samples.writeShort(static_cast<short>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f)));
        }

    juce::MemoryOutputStream out;
    out.write("FORM", 4);
    out.writeIntBigEndian(0); // set below
    out.write("AIFC", 4);
    out.write("FVER", 4);
    out.writeIntBigEndian(4);
    out.writeIntBigEndian(static_cast<int>(0xA2805140u));
    out.write("COMM", 4);
    // The length of the fields that follow: 2 for channels, 4 for frames, 2 for bits, 10 for the
    // rate, 4 for the compression type and 2 for the name.
    out.writeIntBigEndian(24);
    out.writeShortBigEndian(static_cast<short>(audio.numChannels));
    out.writeIntBigEndian(static_cast<int>(audio.numFrames));
    out.writeShortBigEndian(static_cast<short>(floats ? 32 : 16));
    // The rate as an 80-bit extended float.
    auto mantissa = static_cast<std::uint64_t>(audio.sampleRate);
    int exponent = 63;
    // Shifts until the top bit is set, as the format stores the leading one explicitly. 44100 has
    // its highest bit at 15, so it takes 48 shifts, the exponent ends at 15 and 16398 is written.
    // The rate is cut to whole hertz and must be at least 1, or there is no bit to find.
    while ((mantissa & (std::uint64_t { 1 } << 63)) == 0)
    {
        mantissa <<= 1;
        --exponent;
    }
    out.writeShortBigEndian(static_cast<short>(16383 + exponent));
    out.writeInt64BigEndian(static_cast<juce::int64>(mantissa));
    out.write(floats ? "fl32" : "sowt", 4);
    out.writeShort(0); // an empty compression name and its pad byte
    out.write("SSND", 4);
    // The extra 8 bytes are the offset and block size written next, both zero. Samples take 2 or 4
    // bytes, so the chunk's length is even and needs no padding.
    out.writeIntBigEndian(static_cast<int>(8 + samples.getDataSize()));
    out.writeIntBigEndian(0);
    out.writeIntBigEndian(0);
    out << samples.getMemoryBlock();
    auto bytes = out.getMemoryBlock();
    // The FORM length leaves out its own id and length field, 8 bytes. It is known only now, so it
    // is patched over the placeholder at bytes 4 to 7, highest byte first.
    const auto formSize = static_cast<std::uint32_t>(bytes.getSize() - 8);
    for (int byte = 0; byte < 4; ++byte)
        bytes[4 + static_cast<size_t>(byte)] = static_cast<char>(formSize >> (8 * (3 - byte)));
    if (file.replaceWithData(bytes.getData(), bytes.getSize()))
        return true;
    ADD_FAILURE() << "Could not write " << file.getFullPathName();
    return false;
}

bool GeneratedAudioFiles::writeFlac(const juce::File& file, const GeneratedAudio& audio)
{
    juce::FlacAudioFormat format;
    return writeWith(format, file, audio, 5);
}

bool GeneratedAudioFiles::writeOggVorbis(const juce::File& file, const GeneratedAudio& audio)
{
    juce::OggVorbisAudioFormat format;
    auto vorbis = audio;
    // Set on a copy: the caller's depth neither reaches the writer nor changes.
    vorbis.bitsPerSample = 32;
    return writeWith(format, file, vorbis, 4);
}

bool GeneratedAudioFiles::writeMp3(const juce::File& file, const GeneratedAudio& audio)
{
    // Deleted when this function returns, which is after the encoder has finished reading it.
    const juce::TemporaryFile pcm(".wav");
    auto sixteenBit = audio;
    sixteenBit.bitsPerSample = 16;
    if (! writeWav(pcm.getFile(), sixteenBit))
        return false;

    // With the old file gone, the existence check at the end shows that this run produced the
    // output.
    if (file.exists() && ! file.deleteFile())
    {
        ADD_FAILURE() << "Could not replace " << file.getFullPathName();
        return false;
    }

    juce::ChildProcess lame;
    // Passed as separate arguments, so paths with spaces need no quoting.
    const juce::StringArray arguments { "lame", "--quiet", "-b", "128",
                                        pcm.getFile().getFullPathName(), file.getFullPathName() };
    if (! lame.start(arguments, juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "The lame command could not be started";
        return false;
    }

    // Reading until the output closes comes before the wait; otherwise a full pipe could block the
    // encoder. The 60-second limit therefore starts only after the output has ended.
    const auto messages = lame.readAllProcessOutput();
    if (! lame.waitForProcessToFinish(60000) || lame.getExitCode() != 0 || ! file.existsAsFile())
    {
        ADD_FAILURE() << "lame failed: " << messages;
        return false;
    }
    return true;
}

SampleGenerator GeneratedAudioFiles::silence()
{
    return [](int, std::int64_t) { return 0.0f; };
}

SampleGenerator GeneratedAudioFiles::constant(float value)
{
    return [value](int, std::int64_t) { return value; };
}

SampleGenerator GeneratedAudioFiles::sine(double frequencyHz, double sampleRate, float amplitude)
{
    // Captures by value, since the generator outlives this call. The phase comes from the frame
    // number in double precision, so no rounding error builds up over a long file.
    return [=](int, std::int64_t frame) {
        return amplitude
               * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequencyHz
                                             * static_cast<double>(frame) / sampleRate));
    };
}

SampleGenerator GeneratedAudioFiles::noise(float amplitude, std::int64_t seed)
{
    return [=](int channel, std::int64_t frame) {
        // A stateless hash, so any frame can be generated in any order.
        auto x = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull
                 ^ static_cast<std::uint64_t>(frame) * 0xBF58476D1CE4E5B9ull
                 ^ static_cast<std::uint64_t>(channel + 1) * 0x94D049BB133111EBull;
        // Unsigned arithmetic wraps by definition, so the same seed, channel and frame give the
        // same bits everywhere.
        x ^= x >> 31;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        // Keeps the top 53 bits, as many as a double holds exactly, giving a value from 0 to just
        // under 1. The next line stretches that to the range around zero: 0.5 becomes 0.
        const double unit = static_cast<double>(x >> 11) / static_cast<double>(1ull << 53);
        return amplitude * static_cast<float>(unit * 2.0 - 1.0);
    };
}

} // namespace nolk::test
