/*
 * Writes MP3 files into a temporary folder, opens them again and compares length and samples with
 * the audio they were made from. Apart from one test that hands a stream to Mpg123AudioFormat
 * directly, opening goes through sharedAudioFormatRegistry(), so picking the format is tested
 * along with the decoding. Intact files come first, then input that is no MP3, then damaged and
 * joined files. The thread through them is that lengthInSamples must equal what read() delivers,
 * since decode buffers are sized from it, and that AudioFileProbe must report the same figure.
 */
#include "audio/samples/Mpg123AudioFormatReader.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/samples/Mpg123AudioFormat.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>

namespace nolk::audio
{
namespace
{

using nolk::test::DamagedAudioFiles;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// The loudest sample of the first channel in frames [from, to).
float peakBetween(const juce::AudioBuffer<float>& buffer, int from, int to)
{
    // getMagnitude takes a start and a count, hence to - from: (4410, 22050) scans 17640 samples
    // from 4410 on.
    return buffer.getMagnitude(0, from, to - from);
}

// A row holds both what is encoded and what the reader must report back. frames counts samples per
// channel, so a stereo row is not doubled.
struct VersionCase
{
    const char* label;
    double rate;
    int channels;
    std::int64_t frames;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in VersionCase's
// namespace; without it a failure would print the row's raw bytes.
void PrintTo(const VersionCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class Mpg123VersionTest : public testing::TestWithParam<VersionCase>
{
protected:
    // The reader is a local of the test body, so it is gone before this folder is destroyed.
    nolk::test::TemporaryFolder folder;
};

// Below 32 kHz an MP3 is MPEG-2 or 2.5, whose Layer III frames hold 576 samples, not 1152: the
// file decodes to exactly the frames it was made of (the encoder's delay and padding cut), and
// sounds to its end.
TEST_P(Mpg123VersionTest, DecodesToTheLengthItWasMadeOfAndSoundsToItsEnd)
{
    const auto& testCase = GetParam();
    const auto file = folder.file("tone.mp3");
    ASSERT_TRUE(GeneratedAudioFiles::writeMp3(file, GeneratedAudioFiles::tone(testCase.rate, testCase.channels, testCase.frames)));

    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getFormatName(), "MP3 file");
    EXPECT_EQ(reader->sampleRate, testCase.rate);
    EXPECT_EQ(static_cast<int>(reader->numChannels), testCase.channels);
    // No length in the table is a multiple of its frame size, so a reader counting whole frames
    // fails here: 44100 samples need 39 frames of 1152, which hold 44928.
    EXPECT_EQ(reader->lengthInSamples, testCase.frames);

    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> decoded(testCase.channels, length);
    ASSERT_TRUE(reader->read(&decoded, 0, length, 0, true, true));
    EXPECT_GT(peakBetween(decoded, length / 10, length / 2), 0.4f);
    // The last tenth is checked apart from the middle, because a decoder that stops early could
    // have the right length and still end in silence.
    EXPECT_GT(peakBetween(decoded, length - length / 10, length), 0.4f);
    // Without a channel argument getMagnitude covers all channels, so this upper bound also holds
    // for the second channel, which peakBetween leaves out.
    EXPECT_LT(decoded.getMagnitude(0, length), 0.6f);
}

const VersionCase versionCases[] = {
    { "mpeg1At44100Stereo", 44100.0, 2, 44100 },
    { "mpeg1At48000Mono", 48000.0, 1, 30000 },
    { "mpeg2At22050Stereo", 22050.0, 2, 22050 },
    { "mpeg2At16000Mono", 16000.0, 1, 16000 },
    { "mpeg25At8000Mono", 8000.0, 1, 12000 },
};

// The labels become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, Mpg123VersionTest, testing::ValuesIn(versionCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A Layer III frame leans on the frames before it (bit reservoir and overlap), so a jump has to
// rebuild that state. One reader serves the full pass and all the jumps, back as well as forward.
TEST(Mpg123AudioFormatReaderTest, ReadsAtAnyPositionWhatOneSequentialPassReads)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("tone.mp3");
    auto audio = GeneratedAudioFiles::tone(22050.0, 2, 40000);
    // Noise rather than the tone: a periodic signal read a whole period off its place would still
    // match.
    audio.sample = GeneratedAudioFiles::noise(0.5f, 3);
    ASSERT_TRUE(GeneratedAudioFiles::writeMp3(file, audio));
    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    ASSERT_NE(reader, nullptr);
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> whole(2, length);
    ASSERT_TRUE(reader->read(&whole, 0, length, 0, true, true));

    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round)
    {
        // The distribution includes its upper bound, and length - 1000 is the last start with a
        // full part behind it: with 40000 samples, 39000 reads up to 39999.
        const int start = std::uniform_int_distribution<int>(0, length - 1000)(random);
        juce::AudioBuffer<float> part(2, 1000);
        ASSERT_TRUE(reader->read(&part, 0, 1000, start, true, true));
        // Steps of 97 compare 11 frames per channel, from 0 to 970.
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < 1000; frame += 97)
                ASSERT_NEAR(part.getSample(channel, frame), whole.getSample(channel, start + frame), 1.0e-4f)
                    << "at " << start + frame;
    }
}

// The reader decodes from the stream it is handed; the library never opens a path.
TEST(Mpg123AudioFormatReaderTest, DecodesFromAStreamInMemory)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("tone.mp3");
    ASSERT_TRUE(GeneratedAudioFiles::writeMp3(file, GeneratedAudioFiles::tone(44100.0, 2, 5000)));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    // With the file gone, the bytes in memory are the one source left to decode from.
    ASSERT_TRUE(file.deleteFile());

    Mpg123AudioFormat format;
    // The memory stream does not copy the block (false), so bytes must outlive the reader; being
    // declared first, it does. The true has the stream deleted if opening fails; otherwise the
    // reader owns it.
    const std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 5000);
}

// All three files carry the .mp3 extension, so the refusal has to come from their content. The WAV
// is valid audio and is still refused under that name.
TEST(Mpg123AudioFormatReaderTest, WhatIsNoMpegAudioIsRefused)
{
    nolk::test::TemporaryFolder folder;
    const auto text = folder.file("text.mp3");
    ASSERT_TRUE(text.replaceWithText(juce::String::repeatedString("not audio at all ", 500)));
    const auto wav = folder.file("wave.mp3");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(wav, GeneratedAudioFiles::tone(44100.0, 2, 4410)));
    const auto empty = folder.file("empty.mp3");
    ASSERT_TRUE(empty.replaceWithText(""));

    for (const auto& file : { text, wav, empty })
        EXPECT_EQ(sharedAudioFormatRegistry().createReaderFor(file), nullptr) << file.getFileName();
}

// A frame count an Info header declares is only compared with the frames that are there.
TEST(Mpg123AudioFormatReaderTest, TheInfoHeadersFrameCountIsOnlyAHint)
{
    nolk::test::TemporaryFolder folder;
    const auto audio = GeneratedAudioFiles::tone(8000.0, 1, 8000);
    struct
    {
        const char* name;
        std::function<bool(const juce::File&)> write;
        // True where fewer frames are present than the header declares. A surplus does not count:
        // 8000 samples fill more than the one declared frame of 576, and joined files hold more
        // than the first header covers.
        bool holdsLessThanDeclared;
    } cases[] = {
        { "declaring 2^31 frames",
          [&](const juce::File& f) { return DamagedAudioFiles::writeMp3DeclaringFrames(f, audio, 0x80000000u); },
          true },
        { "declaring one frame", [&](const juce::File& f) { return DamagedAudioFiles::writeMp3DeclaringFrames(f, audio, 1); },
          false },
        { "cut in half", [&](const juce::File& f) { return DamagedAudioFiles::writeTruncatedMp3(f, audio); }, true },
        { "two files joined", [&](const juce::File& f) { return DamagedAudioFiles::writeJoinedMp3s(f, audio, audio); },
          false },
    };
    // Each round writes over the same file; the reader is local to the round, so it is closed by
    // then.
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.file("damaged.mp3");
        ASSERT_TRUE(testCase.write(file));

        const auto opened = sharedAudioFormatRegistry().open(file);
        ASSERT_NE(opened.reader, nullptr);
        EXPECT_EQ(opened.holdsLessThanDeclared(), testCase.holdsLessThanDeclared);
        const auto length = opened.reader->lengthInSamples;
        EXPECT_GT(length, 0);
        // What the reader says it holds is what it decodes, to the last frame.
        juce::AudioBuffer<float> decoded(1, static_cast<int>(length));
        EXPECT_TRUE(opened.reader->read(&decoded, 0, static_cast<int>(length), 0, true, true));
        // Checked again after reading, so that a reader which corrects its length on reaching the
        // end does not pass.
        EXPECT_EQ(opened.reader->lengthInSamples, length);
        const auto probed = AudioFileProbe().probe(file);
        ASSERT_TRUE(probed.has_value());
        EXPECT_EQ(probed->truncated, testCase.holdsLessThanDeclared);
        EXPECT_EQ(probed->lengthInSamples, length);
    }
}

// The framework's decoder wrote out of bounds on this frame (caught by the sanitizer tree) and
// counted 1152 samples for it; an MPEG-2 frame holds 576, and this one decodes within bounds,
// or is refused.
TEST(Mpg123AudioFormatReaderTest, TheIntensityStereoOverflowFrameDecodesWithinBounds)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("overflow.mp3");
    ASSERT_TRUE(DamagedAudioFiles::writeIntensityStereoOverflowFrame(file));
    // Makes sure the helper wrote the lone short frame this test is about.
    ASSERT_EQ(file.getSize(), 16);

    const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
    // Refusing the file is an accepted outcome, so the test passes here.
    if (reader == nullptr)
        return;
    EXPECT_LE(reader->lengthInSamples, 576);
    // Room for twice the 576 samples allowed, so the read below also asks past the end of the
    // stream.
    juce::AudioBuffer<float> decoded(2, 1152);
    reader->read(&decoded, 0, 1152, 0, true, true);
    EXPECT_LE(decoded.getMagnitude(0, 1152), 1.0f);
}

// A stream whose rate changes part way (files of two rates joined) decodes up to the change: the
// reader's length, and the probe's, is what decodes before it, read whole as well as block by
// block, and sounding to its end.
TEST(Mpg123AudioFormatReaderTest, AStreamWhoseRateChangesHoldsWhatDecodesBeforeTheChange)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("joined.mp3");
    ASSERT_TRUE(DamagedAudioFiles::writeJoinedMp3s(file, GeneratedAudioFiles::tone(44100.0, 1, 44100), GeneratedAudioFiles::tone(22050.0, 1, 22050)));

    const auto probed = AudioFileProbe().probe(file);
    ASSERT_TRUE(probed.has_value());
    EXPECT_FALSE(probed->truncated);
    // One MPEG-1 frame of slack either way, 42948 to 45252. Counting the second file too would
    // give about 66150 and fail.
    EXPECT_NEAR(probed->lengthInSamples, 44100, 1152);

    // 45252 is the longest length accepted above, so the first pass is a single read; 4096 takes
    // 11 reads for 44100 samples, the last one shortened to 3140.
    for (const int blockFrames : { 44100 + 1152, 4096 })
    {
        SCOPED_TRACE(blockFrames);
        const auto reader = sharedAudioFormatRegistry().createReaderFor(file);
        ASSERT_NE(reader, nullptr);
        const auto length = static_cast<int>(reader->lengthInSamples);
        EXPECT_EQ(length, probed->lengthInSamples);
        juce::AudioBuffer<float> decoded(1, length);
        for (int start = 0; start < length; start += blockFrames)
        {
            const auto frames = std::min(blockFrames, length - start);
            ASSERT_TRUE(reader->read(&decoded, start, frames, start, true, true)) << start;
        }
        EXPECT_EQ(reader->lengthInSamples, length);
        // The window stops 1000 samples short of the end, so a quiet stretch right at the join
        // does not fail it.
        EXPECT_GT(peakBetween(decoded, length - 2000, length - 1000), 0.4f);
    }
}

} // namespace
} // namespace nolk::audio
