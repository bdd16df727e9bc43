/*
 * Runs AudioImportConverter on sources whose headers announce the wrong length, whose rate changes
 * part way or whose float samples are damaged, and checks what is written. A test creates the
 * output folder, writes a source beside it, converts it through the fixture and reads
 * conversion.temporaryFile back with a probe or a reader from the shared registry. Expected
 * lengths come from scaling source frames to 48000 Hz and rounding, so they do not lean on the
 * converter's own count.
 */
#include "audio/samples/AudioImportConverter.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <vector>

namespace nolk::audio
{
namespace
{

using nolk::test::DamagedAudioFiles;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;
using nolk::test::GeneratedSampleFiles;

class AudioImportConverterTest : public testing::Test
{
protected:
    // Writes into output, which is only a path at this point: the tests create the directory
    // before they call this.
    AudioImportConversion convert(const juce::File& source, AudioAssetImportOptions options)
    {
        return AudioImportConverter().convert(source, options, output, {});
    }

    nolk::test::TemporaryFolder folder;
    // Built from folder, so it must stay declared after it; members are initialised in declaration
    // order.
    juce::File output { folder.file("converted") };
};

struct LyingHeaderCase
{
    // Also the name of the source file, and the part after the dot becomes the test's name.
    const char* label;
    std::function<bool(const juce::File&)> write;
    double rate;
    std::int64_t frames;         // what the file holds
    std::int64_t encoderPadding; // what its decoder may give beyond (Vorbis's last block)
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its label instead
// of the raw bytes of the struct.
void PrintTo(const LyingHeaderCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class AudioImportConverterLyingHeaderTest : public AudioImportConverterTest,
                                            public testing::WithParamInterface<LyingHeaderCase>
{
};

// The conversion is sized from what the source decodes to: a header announcing a hundred times
// more writes no more than the file holds (the framework's readers gave silence for the rest).
TEST_P(AudioImportConverterLyingHeaderTest, WritesWhatTheSourceDecodesToAndNoMore)
{
    const auto& testCase = GetParam();
    ASSERT_TRUE(output.createDirectory());
    const auto source = folder.file(testCase.label);
    ASSERT_TRUE(testCase.write(source));

    const auto conversion = convert(source, { 48000, 2 });

    ASSERT_TRUE(conversion.succeeded) << conversion.errorMessage;
    // For liar.wav, 2000 * 48000 / 44100 = 2176.87, so 2177 samples are expected.
    const auto expected = std::llround(static_cast<double>(testCase.frames) * 48000.0 / testCase.rate);
    EXPECT_GE(conversion.lengthInSamples, expected);
    // With a padding of 0 both bounds meet and the length must be exact. For liar.ogg 2048 frames
    // of padding allow 2229 samples more.
    EXPECT_LE(conversion.lengthInSamples,
              expected + std::llround(static_cast<double>(testCase.encoderPadding) * 48000.0 / testCase.rate));
    const auto written = AudioFileProbe().probe(conversion.temporaryFile);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->lengthInSamples, conversion.lengthInSamples);
    // Bounds the size on disk as well as the reported length: for liar.wav 1024 + 2177 * 6 = 14086
    // bytes, far too few for the 200000 frames it declares.
    EXPECT_LT(conversion.temporaryFile.getSize(), 1024 + conversion.lengthInSamples * 2 * 3);
}

const LyingHeaderCase lyingHeaderCases[] = {
    { "liar.wav",
      [](const juce::File& f) { return GeneratedSampleFiles::writeWavDeclaringFrames(f, GeneratedAudioFiles::tone(44100, 2, 2000), 200000); },
      44100, 2000, 0 },
    { "liar.flac",
      [](const juce::File& f) { return DamagedAudioFiles::writeFlacDeclaringFrames(f, GeneratedAudioFiles::tone(44100, 2, 2000), 200000); },
      44100, 2000, 0 },
    { "liar.ogg",
      [](const juce::File& f) { return DamagedAudioFiles::writeOggVorbisDeclaringFrames(f, GeneratedAudioFiles::tone(44100, 2, 100000), 10000000); },
      44100, 100000, 2048 },
    { "liar.mp3",
      [](const juce::File& f) { return DamagedAudioFiles::writeMp3DeclaringFrames(f, GeneratedAudioFiles::tone(22050, 2, 2000), 400); },
      22050, 2000, 2 * 576 + 1105 },
};

// Parameter names may hold only letters, digits and underscores, so the name starts after the dot:
// liar.flac runs as flac.
INSTANTIATE_TEST_SUITE_P(Sources, AudioImportConverterLyingHeaderTest, testing::ValuesIn(lyingHeaderCases),
                         [](const auto& info) {
                             auto name = std::string(info.param.label);
                             return name.substr(name.find('.') + 1);
                         });

// A stream whose rate changes part way converts what decodes before the change, exactly the
// frames its probe reports (resampled), with no silence for the frames after it.
TEST_F(AudioImportConverterTest, AStreamWhoseRateChangesConvertsWhatDecodesBeforeTheChange)
{
    ASSERT_TRUE(output.createDirectory());
    const auto source = folder.file("joined.mp3");
    ASSERT_TRUE(DamagedAudioFiles::writeJoinedMp3s(source, GeneratedAudioFiles::tone(44100, 1, 44100), GeneratedAudioFiles::tone(22050, 1, 22050)));
    // The probe supplies the expected length, because the frame count an MP3 decodes to need not
    // equal the count that was encoded.
    const auto probed = AudioFileProbe().probe(source);
    ASSERT_TRUE(probed.has_value());

    const auto conversion = convert(source, { 48000, 2 });

    ASSERT_TRUE(conversion.succeeded) << conversion.errorMessage;
    EXPECT_EQ(conversion.lengthInSamples, std::llround(static_cast<double>(probed->lengthInSamples) * 48000.0 / 44100.0));
    const auto reader = sharedAudioFormatRegistry().createReaderFor(conversion.temporaryFile);
    ASSERT_NE(reader, nullptr);
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> converted(1, length);
    ASSERT_TRUE(reader->read(&converted, 0, length, 0, true, true));
    // Looks at 1000 samples shortly before the end, where silence added for the undecoded part
    // would show up.
    EXPECT_GT(converted.getMagnitude(0, length - 2000, 1000), 0.4f);
}

// Damaged float samples are converted to silence, counted in one line; loud audio is kept.
TEST_F(AudioImportConverterTest, DamagedFloatSamplesBecomeSilenceCountedOnce)
{
    ASSERT_TRUE(output.createDirectory());
    const auto source = folder.file("damaged.wav");
    // Interleaved stereo: index 3001 is frame 1500 of channel 1, and index 3000 the same frame of
    // channel 0.
    std::vector<float> samples(2 * 4800, 0.25f);
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    samples[201] = std::numeric_limits<float>::infinity();
    // Finite, yet counted as damaged with the NaN and the infinity, which makes three. The -3.0
    // after it is merely loud.
    samples[3000] = 2.6e38f;
    samples[3001] = -3.0f;
    ASSERT_TRUE(DamagedAudioFiles::writeFloatWav(source, 48000.0, 2, samples));
    nolk::test::CapturingLogger logger;

    const auto conversion = convert(source, { 48000, 3 });

    ASSERT_TRUE(conversion.succeeded) << conversion.errorMessage;
    const auto reader = sharedAudioFormatRegistry().createReaderFor(conversion.temporaryFile);
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> converted(2, 4800);
    ASSERT_TRUE(reader->read(&converted, 0, 4800, 0, true, true));
    // A NaN fails this comparison too, since it is not less than or equal to anything.
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 4800; ++frame)
            ASSERT_LE(std::abs(converted.getSample(channel, frame)), 3.5f) << channel << " " << frame;
    // The loud sample survives although its neighbour in the same frame was replaced.
    EXPECT_LT(converted.getSample(1, 1500), -2.0f);
    EXPECT_EQ(logger.linesStartingWith("Nolk Studio audio import: replaced 3 damaged samples").size(), 1u);
}

} // namespace
} // namespace nolk::audio
