/*
 * Writes WAV files with known content for tests: sines, single impulses and noise as 32-bit float,
 * files whose header claims a different length than they hold, and silent files with a free choice
 * of channel count. The first three pair a generator with a format description and leave the
 * writing to GeneratedAudioFiles. The length-changing writer patches the bytes of a finished file,
 * while the silent one lays out header and data itself. Each returns false when the file could not
 * be written.
 */
#include "tests/support/GeneratedSampleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nolk::test
{

namespace
{
// At this depth the WAV holds floats, so generated values are stored without rounding to integer
// steps.
constexpr int floatBits = 32;

GeneratedAudio floatAudio(double sampleRate, int numChannels, std::int64_t numFrames, SampleGenerator generator)
{
    GeneratedAudio audio;
    audio.sampleRate = sampleRate;
    audio.numChannels = numChannels;
    audio.numFrames = numFrames;
    audio.bitsPerSample = floatBits;
    audio.sample = std::move(generator);
    return audio;
}

int findChunk(const juce::MemoryBlock& data, const char* id)
{
    const auto* bytes = static_cast<const char*>(data.getData());
    // Tests every byte position after the 12-byte RIFF header and returns the first match.
    // Requiring 8 bytes from there on guarantees that the caller can overwrite the length field
    // behind the id.
    for (std::size_t position = 12; position + 8 <= data.getSize(); ++position)
        if (std::equal(id, id + 4, bytes + position))
            return static_cast<int>(position);
    return -1;
}
} // namespace

bool GeneratedSampleFiles::writeSineWav(const juce::File& file, double sampleRate, int numChannels,
                                        std::int64_t numFrames, double frequencyHz, float amplitude)
{
    return GeneratedAudioFiles::writeWav(
        file, floatAudio(sampleRate, numChannels, numFrames, GeneratedAudioFiles::sine(frequencyHz, sampleRate, amplitude)));
}

bool GeneratedSampleFiles::writeImpulseWav(const juce::File& file, double sampleRate, int numChannels,
                                           std::int64_t numFrames, std::int64_t impulseFrame, float amplitude)
{
    return GeneratedAudioFiles::writeWav(file,
                                         floatAudio(sampleRate, numChannels, numFrames, impulse(impulseFrame, amplitude)));
}

bool GeneratedSampleFiles::writeNoiseWav(const juce::File& file, double sampleRate, int numChannels,
                                         std::int64_t numFrames, float amplitude, std::int64_t seed)
{
    return GeneratedAudioFiles::writeWav(
        file, floatAudio(sampleRate, numChannels, numFrames, GeneratedAudioFiles::noise(amplitude, seed)));
}

bool GeneratedSampleFiles::writeWavDeclaringFrames(const juce::File& file, const GeneratedAudio& audio,
                                                   std::uint32_t declaredFrames)
{
    if (! GeneratedAudioFiles::writeWav(file, audio))
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData(data))
    {
        ADD_FAILURE() << "Could not read back " << file.getFullPathName();
        return false;
    }
    const int dataChunk = findChunk(data, "data");
    if (dataChunk < 0)
    {
        ADD_FAILURE() << "No data chunk in " << file.getFullPathName();
        return false;
    }

    const auto bytesPerFrame = static_cast<std::uint64_t>(audio.numChannels) * static_cast<std::uint64_t>(audio.bitsPerSample / 8);
    // Multiplied in 64 bits and capped at what the field can hold. For 16-bit stereo, 1000
    // declared frames claim 4000 bytes, while 0xFFFFFFFF frames claim 0xFFFFFFFF bytes instead of
    // a wrapped value.
    const auto claimed = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t { declaredFrames } * bytesPerFrame, 0xFFFFFFFFull));
    // The length follows the 4-byte id, lowest byte first. The RIFF length and the audio itself
    // stay as written.
    auto* size = static_cast<std::uint8_t*>(data.getData()) + dataChunk + 4;
    for (int byte = 0; byte < 4; ++byte)
        size[byte] = static_cast<std::uint8_t>(claimed >> (8 * byte));

    if (! file.replaceWithData(data.getData(), data.getSize()))
    {
        ADD_FAILURE() << "Could not rewrite " << file.getFullPathName();
        return false;
    }
    return true;
}

bool GeneratedSampleFiles::writeSilentWavWithChannels(const juce::File& file, int numChannels, int numFrames,
                                                      double sampleRate)
{
    const auto channels = static_cast<std::uint32_t>(numChannels);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    // Four bytes per float sample. The header stores this in 16 bits, which holds for up to 16383
    // channels.
    const std::uint32_t blockAlign = channels * 4;
    // Channels times 4 times frames must stay below 2^32, the limit of the header's length field.
    const std::uint32_t dataBytes = blockAlign * static_cast<std::uint32_t>(numFrames);

    juce::MemoryOutputStream out;
    out.write("RIFF", 4);
    // Counts everything after this field: "WAVE", the format chunk with its header, the data
    // chunk's header and the samples. Two channels of 100 frames make 800 data bytes, so 836 is
    // written and the file has 844 bytes.
    out.writeInt(static_cast<int>(4 + 8 + 16 + 8 + dataBytes));
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    out.writeInt(16);
    out.writeShort(3); // IEEE float
    out.writeShort(static_cast<short>(channels));
    out.writeInt(static_cast<int>(rate));
    out.writeInt(static_cast<int>(rate * blockAlign));
    out.writeShort(static_cast<short>(blockAlign));
    out.writeShort(32);
    out.write("data", 4);
    out.writeInt(static_cast<int>(dataBytes));
    // A float whose bytes are all zero is 0.0, so zero bytes are silence.
    out.writeRepeatedByte(0, dataBytes);

    if (! file.replaceWithData(out.getData(), out.getDataSize()))
    {
        ADD_FAILURE() << "Could not write " << file.getFullPathName();
        return false;
    }
    return true;
}

SampleGenerator GeneratedSampleFiles::impulse(std::int64_t frame, float amplitude)
{
    // The channel is ignored, so the impulse appears in all channels at once. A frame outside the
    // file's range leaves it silent.
    return [frame, amplitude](int, std::int64_t position) { return position == frame ? amplitude : 0.0f; };
}

} // namespace nolk::test
