/*
 * Writes small generated audio files into a temporary folder, probes them, and compares the
 * reported rate, channels, length, duration and extension with what was written. A parameterised
 * table covers one file per test, including names that must be refused. A second table runs inside
 * a single test and sets whole files against ones whose header promises more than they hold. The
 * remaining tests cover a folder, the extension helper and the wildcard, which must agree with the
 * registry's.
 */
#include "audio/samples/AudioFileProbe.h"

#include "audio/samples/AudioFormatRegistry.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace nolk::audio
{
namespace
{

using test::GeneratedAudio;
using test::GeneratedAudioFiles;

// The rate goes into both the file's settings and the sine generator, so the tone is 220 Hz in
// every row, whether it is written at 44100, 48000 or 96000 Hz.
GeneratedAudio makeAudio(double rate, int channels, std::int64_t frames, int bits = 16)
{
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numChannels = channels;
    audio.numFrames = frames;
    audio.bitsPerSample = bits;
    audio.sample = GeneratedAudioFiles::sine(220.0, rate, 0.4f);
    return audio;
}

struct ProbeCase
{
    // This also becomes the last part of the test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* label;
    const char* writtenName;  // the file is written under this name ...
    const char* probedName;   // ... and probed under this one (renamed when different)
    std::function<bool(const juce::File&, const GeneratedAudio&)> write; // null: no file
    GeneratedAudio audio;
    // When false, the test stops after checking for an empty result, so the expected values that
    // follow are unused and the rows fill them with zeros.
    bool decodable;
    double sampleRate;
    int numChannels;
    // Both bounds are equal where the exact frame count must survive. The MP3 rows leave room for
    // padding: 44100 frames may come back as up to 44100 + 3456 = 47556.
    std::int64_t minimumLength; // the length must lie in minimumLength..maximumLength
    std::int64_t maximumLength;
    // Expected in lower case and without the dot, so X.WAV must report wav.
    const char* extension;
};

// GoogleTest finds this through the namespace of ProbeCase, so it must stay beside the type.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const ProbeCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

// GoogleTest builds a new fixture for each row, so each one starts with its own folder object and
// files of one row cannot satisfy another.
class AudioFileProbeTableTest : public testing::TestWithParam<ProbeCase>
{
protected:
    test::TemporaryFolder folder;
};

TEST_P(AudioFileProbeTableTest, ReportsTheDecodersFacts)
{
    const auto& testCase = GetParam();
    const auto probed = folder.file(testCase.probedName);
    // An empty writer skips this block, so the probe is handed a path where nothing exists.
    if (testCase.write)
    {
        const auto written = folder.file(testCase.writtenName);
        ASSERT_TRUE(testCase.write(written, testCase.audio));
        // Only the row that writes c.wav and probes c.dat gets here. The bytes remain a valid WAV,
        // so its refusal can only come from the extension.
        if (written != probed)
        {
            ASSERT_TRUE(written.moveFileTo(probed));
        }
    }

    const auto result = AudioFileProbe().probe(probed);
    if (! testCase.decodable)
    {
        EXPECT_FALSE(result.has_value());
        return;
    }

    // Must be fatal, because the lines below read through result.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->sampleRate, testCase.sampleRate);
    EXPECT_EQ(result->numChannels, testCase.numChannels);
    EXPECT_GE(result->lengthInSamples, testCase.minimumLength);
    EXPECT_LE(result->lengthInSamples, testCase.maximumLength);
    // The duration has to follow from the reported length, not the requested one, which matters
    // for padded MP3. For 22050 frames at 44100 Hz it is 0.5 seconds, and for an empty file 0.
    EXPECT_DOUBLE_EQ(result->durationSeconds, static_cast<double>(result->lengthInSamples) / testCase.sampleRate);
    EXPECT_EQ(result->fileExtension, testCase.extension);
}

// A valid WAV with zero frames counts as decodable with length 0, unlike garbage text under the
// same extension, which gives no result.
const ProbeCase probeCases[] = {
    { "missingFile", "", "missing.wav", nullptr, {}, false, 0, 0, 0, 0, "" },
    { "wavStereo16", "a.wav", "a.wav", GeneratedAudioFiles::writeWav, makeAudio(44100, 2, 22050), true, 44100, 2,
      22050, 22050, "wav" },
    { "wavMono24At48k", "b.wav", "b.wav", GeneratedAudioFiles::writeWav, makeAudio(48000, 1, 4800, 24), true, 48000,
      1, 4800, 4800, "wav" },
    { "upperCaseExtension", "X.WAV", "X.WAV", GeneratedAudioFiles::writeWav, makeAudio(44100, 2, 100), true, 44100, 2,
      100, 100, "wav" },
    { "zeroFrames", "empty.wav", "empty.wav", GeneratedAudioFiles::writeWav, makeAudio(44100, 2, 0), true, 44100, 2,
      0, 0, "wav" },
    { "wavUnderUnclaimedExtension", "c.wav", "c.dat", GeneratedAudioFiles::writeWav, makeAudio(44100, 2, 100), false,
      0, 0, 0, 0, "" },
    { "aiff", "d.aif", "d.aif", GeneratedAudioFiles::writeAiff, makeAudio(44100, 2, 1000), true, 44100, 2, 1000, 1000,
      "aif" },
    { "flac", "e.flac", "e.flac", GeneratedAudioFiles::writeFlac, makeAudio(96000, 2, 9600, 24), true, 96000, 2, 9600,
      9600, "flac" },
    { "oggVorbis", "f.ogg", "f.ogg", GeneratedAudioFiles::writeOggVorbis, makeAudio(44100, 2, 44100), true, 44100, 2,
      44100, 44100, "ogg" },
    // The encoder pads with its delay and to whole frames of 1152 samples.
    { "mp3", "g.mp3", "g.mp3", GeneratedAudioFiles::writeMp3, makeAudio(44100, 2, 44100), true, 44100, 2, 44100,
      44100 + 3 * 1152, "mp3" },
    { "mp3Mono", "h.MP3", "h.MP3", GeneratedAudioFiles::writeMp3, makeAudio(48000, 1, 24000), true, 48000, 1, 24000,
      24000 + 3 * 1152, "mp3" },
    { "garbageUnderWavExtension", "i.wav", "i.wav",
      [](const juce::File& file, const GeneratedAudio&) { return file.replaceWithText("not audio at all"); }, {},
      false, 0, 0, 0, 0, "" },
};

// The label ends the test name, as in
// Files/AudioFileProbeTableTest.ReportsTheDecodersFacts/mp3Mono, so a single row can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Files, AudioFileProbeTableTest, testing::ValuesIn(probeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A header that announces more frames than the file holds, in any format: the probe says the
// file is cut short (an import refuses it) and reports what it holds. Whole files are not.
TEST(AudioFileProbeTest, AFileHoldingLessThanItsHeaderAnnouncesIsTruncated)
{
    test::TemporaryFolder folder;
    using Writer = std::function<bool(const juce::File&, const GeneratedAudio&)>;
    const struct
    {
        const char* name;
        Writer write;
        bool truncated;
        // The number of frames really written, which also bounds the reported length below. Only
        // the Ogg row overrides it.
        std::int64_t frames { 12000 };
    } cases[] = {
        { "whole.wav", GeneratedAudioFiles::writeWav, false },
        { "whole.aif", GeneratedAudioFiles::writeAiff, false },
        { "whole.flac", GeneratedAudioFiles::writeFlac, false },
        { "whole.ogg", GeneratedAudioFiles::writeOggVorbis, false },
        { "whole.mp3", GeneratedAudioFiles::writeMp3, false },
        { "cut.wav", GeneratedAudioFiles::writeTruncatedWav, true },
        { "cut.flac", test::DamagedAudioFiles::writeTruncatedFlac, true },
        { "cut.mp3", test::DamagedAudioFiles::writeTruncatedMp3, true },
        { "2^31 frames.mp3",
          [](const juce::File& f, const GeneratedAudio& a) {
              // 2^31 is one more than a signed 32-bit integer can hold, so a length kept in one
              // would turn negative.
              return test::DamagedAudioFiles::writeMp3DeclaringFrames(f, a, 0x80000000u);
          },
          true },
        { "2^35 frames.flac",
          [](const juce::File& f, const GeneratedAudio& a) {
              // The low 32 bits of 2^35 are all zero, so a count cut down to 32 bits would read as
              // 0 frames. It still fits the 36-bit field FLAC has for it.
              return test::DamagedAudioFiles::writeFlacDeclaringFrames(f, a, 1ull << 35);
          },
          true },
        { "2^33 frames.ogg",
          [](const juce::File& f, const GeneratedAudio& a) {
              return test::DamagedAudioFiles::writeOggVorbisDeclaringFrames(f, a, 1ull << 33);
          },
          true, 100000 },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto file = folder.file(testCase.name);
        ASSERT_TRUE(testCase.write(file, makeAudio(48000, 2, testCase.frames)));
        const auto result = AudioFileProbe().probe(file);
        // A cut file still yields a result. Truncation is reported by the flag, not by an empty
        // optional.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->truncated, testCase.truncated);
        EXPECT_GT(result->lengthInSamples, 0);
        // The slack covers codec padding: 12000 written frames may be reported as at most 14048. A
        // length copied from one of the huge announced counts fails here.
        EXPECT_LE(result->lengthInSamples, testCase.frames + 2048);
    }
}

TEST(AudioFileProbeTest, AFolderIsNotAFile)
{
    test::TemporaryFolder folder;
    // The folder carries an audio extension, so its name alone gives no ground for refusing it.
    const auto directory = folder.file("looks.wav");
    ASSERT_TRUE(directory.createDirectory());
    EXPECT_FALSE(AudioFileProbe().probe(directory).has_value());
}

TEST(AudioFileProbeTest, ExtensionLosesEveryLeadingDotAndItsCase)
{
    // Nothing here creates these files, as the answer comes from the name alone. Only the part
    // after the last dot counts, so take.1.FLAC gives flac, and a name without a dot gives an
    // empty string.
    EXPECT_EQ(AudioFileProbe::lowerCaseExtensionOf(juce::File("/tmp/Kick.Wav")), "wav");
    EXPECT_EQ(AudioFileProbe::lowerCaseExtensionOf(juce::File("/tmp/kick")), "");
    EXPECT_EQ(AudioFileProbe::lowerCaseExtensionOf(juce::File("/tmp/take.1.FLAC")), "flac");
}

TEST(AudioFileProbeTest, WildcardIsTheSharedRegistrys)
{
    // This compares the two answers with each other and not with a fixed list, so it holds when
    // formats are added to both.
    EXPECT_EQ(AudioFileProbe().wildcardForRegisteredFormats(),
              sharedAudioFormatRegistry().wildcardForRegisteredFormats());
}

} // namespace
} // namespace nolk::audio
