/*
 * Checks that decoding a sample file for playback and decoding it for its waveform agree on what
 * the file really holds, even when its header overstates the length, its end is cut off or its
 * rate changes midway. Each test writes a small file into a temporary folder, runs it through the
 * decoders and compares lengths, loudness and peaks with what was written. Two further tests put
 * values into float files that are not usable audio, and check that they come back as silence
 * while their neighbours are untouched. Captured log lines show what was reported on the way.
 */
#include "audio/engine/SampleFileDecoder.h"

#include "audio/samples/AudioFileProbe.h"
#include "audio/waveform/WaveformPeakDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// 16,777,216 is far more than any file here holds, so a short result comes from the file and not
// from this limit.
constexpr std::int64_t decodeLimit = 1 << 24;

// What plays (the whole decode) and what is drawn (the waveform's peaks) of one file.
struct PlayedAndDrawn
{
    DecodedSampleFile played;
    PeakPyramidGenerationResult drawn;
};

PlayedAndDrawn playAndDraw(const juce::File& file)
{
    // The two decoders open the file independently of each other, so the equal lengths the tests
    // ask for are a real agreement and not one result used twice.
    return { decodeWholeSampleFile(file, decodeLimit), WaveformPeakDecoder::decode(file, 64, {}) };
}

struct ShortFileCase
{
    const char* label;
    std::function<bool(const juce::File&)> write;
    std::int64_t frames; // what the file really holds
    double rate;
};

// GoogleTest finds this by its name and parameter types. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const ShortFileCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class ShortFileTest : public testing::TestWithParam<ShortFileCase>
{
protected:
    nolk::test::TemporaryFolder folder;
};

// A file plays and draws the audio it really holds, whatever its header says, to the last frame.
TEST_P(ShortFileTest, PlaysAndDrawsWhatItHoldsToItsEnd)
{
    const auto& testCase = GetParam();
    // The label serves as the file name as well, so it has to carry the right extension.
    const auto file = folder.file(testCase.label);
    ASSERT_TRUE(testCase.write(file));

    const auto [played, drawn] = playAndDraw(file);
    ASSERT_NE(played.audio, nullptr);
    EXPECT_EQ(played.sampleRate, testCase.rate);
    EXPECT_EQ(played.audio->getNumSamples(), testCase.frames);
    const auto frames = static_cast<int>(testCase.frames);
    // Only the last tenth is measured, for example frames 8640 to 9599 of 9600, so a decode padded
    // with silence at the end fails even if its beginning is right.
    EXPECT_GT(played.audio->getMagnitude(0, frames - frames / 10, frames / 10), 0.4f);

    ASSERT_TRUE(drawn.errorReason.isEmpty()) << drawn.errorReason;
    EXPECT_EQ(drawn.sourceLengthSamples, played.audio->getNumSamples());
    ASSERT_FALSE(drawn.levels.empty());
    ASSERT_EQ(drawn.levels.front().size(), 64u);
    // Every one of the 64 peaks has to be loud. Had the waveform trusted a declared length of 2^35
    // frames, each peak would span 2^29 of them, and all the real audio would fall into the first.
    for (const auto& peak : drawn.levels.front())
        EXPECT_GT(peak.max, 0.3f);
}

// The MP3 lengths are no multiples of the 576 samples in an MPEG-2 or 2.5 Layer III frame, so
// matching them exactly also means that codec padding is left out. The two declared lengths,
// 2147483647 and 34359738368 frames, lie beyond decodeLimit, so a decoder that judged by the
// header would give up on files holding only 9600 and 20000 frames.
const ShortFileCase shortFileCases[] = {
    { "mpeg2.mp3", [](const juce::File& f) { return GeneratedAudioFiles::writeMp3(f, GeneratedAudioFiles::tone(22050.0, 2, 33075)); },
      33075, 22050.0 },
    { "mpeg25.mp3", [](const juce::File& f) { return GeneratedAudioFiles::writeMp3(f, GeneratedAudioFiles::tone(11025.0, 1, 11025)); },
      11025, 11025.0 },
    { "declaring2To31Frames.wav",
      [](const juce::File& f) {
          auto audio = GeneratedAudioFiles::tone(48000.0, 2, 9600);
          audio.bitsPerSample = 24;
          return GeneratedSampleFiles::writeWavDeclaringFrames(f, audio, 0x7fffffffu);
      },
      9600, 48000.0 },
    { "declaringHugeLength.flac",
      [](const juce::File& f) { return DamagedAudioFiles::writeFlacDeclaringFrames(f, GeneratedAudioFiles::tone(44100.0, 2, 20000), 1ull << 35); },
      20000, 44100.0 },
};

INSTANTIATE_TEST_SUITE_P(Files, ShortFileTest, testing::ValuesIn(shortFileCases),
                         [](const auto& info) {
                             auto name = std::string(info.param.label);
                             // GoogleTest allows only letters, digits and underscores in test
                             // names, so "mpeg2.mp3" becomes "mpeg2_mp3".
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Cut short, a file plays and draws what decodes of it: no silence where its header promised
// more, no refusal of the whole.
TEST(SampleFileDecoderTest, AFileCutShortPlaysAndDrawsWhatDecodes)
{
    nolk::test::TemporaryFolder folder;
    const struct
    {
        const char* name;
        std::function<bool(const juce::File&, const GeneratedAudio&)> write;
    } cases[] = {
        { "cut.mp3", DamagedAudioFiles::writeTruncatedMp3 },
        { "cut.flac", DamagedAudioFiles::writeTruncatedFlac },
        { "cut.wav", GeneratedAudioFiles::writeTruncatedWav },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.file(testCase.name);
        auto audio = GeneratedAudioFiles::tone(44100.0, 2, 44100);
        // A constant level replaces the tone because a sine could happen to cross zero at the cut,
        // and the check of the last frame would then mistake real audio for padding.
        audio.sample = GeneratedAudioFiles::constant(0.5f);
        ASSERT_TRUE(testCase.write(file, audio));

        const auto [played, drawn] = playAndDraw(file);
        ASSERT_NE(played.audio, nullptr);
        const auto frames = played.audio->getNumSamples();
        EXPECT_LT(frames, 44100);
        EXPECT_GT(frames, 0);
        // No frame of silence at the end stands for audio that is not there.
        EXPECT_GT(std::abs(played.audio->getSample(0, frames - 1)), 0.1f);
        EXPECT_EQ(drawn.sourceLengthSamples, frames);
    }
}

// Files of two rates joined: the decode holds what comes before the rate changes, the length the
// probe reports, with no read failing on the way.
TEST(SampleFileDecoderTest, AStreamWhoseRateChangesPlaysAndDrawsWhatDecodesBeforeTheChange)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("joined.mp3");
    ASSERT_TRUE(DamagedAudioFiles::writeJoinedMp3s(file, GeneratedAudioFiles::tone(44100.0, 1, 100000), GeneratedAudioFiles::tone(22050.0, 1, 22050)));
    // Created before the probe, so that lines logged by the probe and by both decoders are
    // captured.
    nolk::test::CapturingLogger logger;
    const auto probed = AudioFileProbe().probe(file);
    ASSERT_TRUE(probed.has_value());

    const auto [played, drawn] = playAndDraw(file);
    ASSERT_NE(played.audio, nullptr);
    const auto frames = played.audio->getNumSamples();
    EXPECT_EQ(frames, probed->lengthInSamples);
    // The change can cost up to one MPEG-1 Layer III frame, which is 1152 samples. The exact count
    // is left to the comparison with the probe above.
    EXPECT_NEAR(frames, 100000, 1152);
    // The measured stretch ends 1000 frames before the end and so stays clear of the join.
    EXPECT_GT(played.audio->getMagnitude(0, frames - 2000, 1000), 0.4f);
    EXPECT_EQ(drawn.sourceLengthSamples, frames);
    EXPECT_TRUE(logger.linesStartingWith("Nolk Studio sample decode: the file stops decoding after ").empty());
}

// A damaged float WAV cannot poison the mix: what is no audio becomes silence, said once; loud
// audio stays.
TEST(SampleFileDecoderTest, DamagedFloatSamplesBecomeSilenceCountedOnce)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("damaged.wav");
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // Interleaved stereo, so twelve values make six frames. Full scale times 65536 is about +96.3
    // dBFS and still passes, while 70000 does not. Together with the NaN, the two infinities and
    // the two values of 2.6e38 in size, that makes the six replacements the log line reports.
    const std::vector<float> written { 0.25f, nan, 2.6e38f, -3.5f, infinity, -infinity, 1000.0f, -2.6e38f,
                                       -0.5f, 65536.0f, 70000.0f, 0.0f };
    const std::vector<float> played { 0.25f, 0.0f, 0.0f, -3.5f, 0.0f, 0.0f, 1000.0f, 0.0f,
                                      -0.5f, 65536.0f, 0.0f, 0.0f };
    ASSERT_TRUE(DamagedAudioFiles::writeFloatWav(file, 48000.0, 2, written));
    nolk::test::CapturingLogger logger;

    const auto decoded = decodeWholeSampleFile(file, decodeLimit);

    ASSERT_NE(decoded.audio, nullptr);
    ASSERT_EQ(decoded.audio->getNumSamples(), 6);
    for (int frame = 0; frame < 6; ++frame)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(decoded.audio->getSample(channel, frame), played[static_cast<std::size_t>(frame * 2 + channel)])
                << "frame " << frame << " channel " << channel;
    // The prefix matches every line of the decode, so a message for each damaged sample or each
    // channel would make the count exceed one.
    const auto said = logger.linesStartingWith("Nolk Studio sample decode: ");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.front(), "Nolk Studio sample decode: replaced 6 damaged samples (not a number, infinite or "
                            "beyond +96 dBFS) with silence name=damaged.wav");
}

// A float file can carry values that are not numbers; a pad playing one would leave them in
// every filter and line after it. They decode as silence, every other sample as it was.
TEST(SampleFileDecoderTest, AFloatFileWithNaNAndInfinityDecodesThemAsSilence)
{
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("broken.wav");
    nolk::test::GeneratedAudio audio;
    audio.numChannels = 2;
    audio.numFrames = 64;
    audio.bitsPerSample = 32;
    // The return type is deduced, so each return has to give a float. The bad values differ by
    // channel in frame 5 and are the same in frame 6.
    audio.sample = [](int channel, std::int64_t frame) {
        if (frame == 5)
            return channel == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        if (frame == 6)
            return -std::numeric_limits<float>::infinity();
        return 0.25f;
    };
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));

    const auto decoded = decodeWholeSampleFile(file, 1000);
    ASSERT_NE(decoded.audio, nullptr);
    ASSERT_EQ(decoded.audio->getNumSamples(), 64);
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < 64; ++frame)
            EXPECT_EQ(decoded.audio->getSample(channel, frame), frame == 5 || frame == 6 ? 0.0f : 0.25f)
                << channel << "/" << frame;
}

} // namespace
} // namespace nolk::audio
