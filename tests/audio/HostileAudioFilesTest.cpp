/*
 * Sends damaged and unusual audio files through the probe, the import, the sample decoder and the
 * waveform decoder, and checks that all of them reach the same verdict. A table of cases holds,
 * for each file, how to write it and what is expected of it; one parameterized test writes the
 * file, runs every reader under two allocation counters and then compares. A case with an import
 * refusal must fail everywhere past the probe, and the other cases must agree on frame count and
 * rate. The counters have to start after the file is written and be read before the checks.
 */
#include "audio/engine/PreparedAudioCacheSettings.h"
#include "audio/engine/SampleFileDecoder.h"
#include "audio/samples/AudioAssetImporter.h"
#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "audio/waveform/WaveformPeakDecoder.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/MallocCounter.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>

namespace nolk::audio
{
namespace
{

using nolk::test::DamagedAudioFiles;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// Far below what the hostile headers used to make the readers ask for (10 GiB for the 2 GHz WAV,
// 512 MiB of silence for the FLAC declaring 10^9 frames), far above what these small files need.
constexpr std::size_t boundedAllocationBytes = std::size_t { 32 } << 20;

// The tone generator takes no bit depth here, so the depth is set on its result before a writer
// sees it.
GeneratedAudio toneOf(double rate, int channels, std::int64_t frames, int bits)
{
    auto audio = GeneratedAudioFiles::tone(rate, channels, frames);
    audio.bitsPerSample = bits;
    return audio;
}

// One row of the table. The test chooses its branch by importRefusal alone: when it is null the
// file has to be accepted, and the fields below it come into use.
struct HostileCase
{
    const char* label;
    const char* fileName;
    // Returns whether the file could be written; the test stops at once if it was not.
    std::function<bool(const juce::File&)> write;
    // Refused files: what the probe and the import say (the probe says nothing of a file whose
    // header it reads but of which nothing decodes: it reports 0 frames, cut short).
    const char* probeRefusal;
    const char* importRefusal;
    // Accepted files: the frames they decode to (0: whatever the probe reports), and how close
    // their samples come to what was written (0: not compared).
    std::int64_t frames;
    // A rate of 0 means that the probed rate is not compared with a fixed number.
    double rate;
    // For integer formats this is a few quantization steps. One step of 8-bit audio is 1/128, so
    // the 1/64 used for it allows two.
    float sampleTolerance;
    // Read only when sampleTolerance is above 0, so other rows may leave it empty.
    GeneratedAudio written;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in its messages; without
// it a failing case would be shown as raw bytes.
void PrintTo(const HostileCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

// Fills the accepted-file fields with zeros, because the test returns before it would read them.
HostileCase refused(const char* label, const char* fileName, std::function<bool(const juce::File&)> write,
                    const char* probeRefusal, const char* importRefusal)
{
    return { label, fileName, std::move(write), probeRefusal, importRefusal, 0, 0.0, 0.0f, {} };
}

// Uses the same audio twice: the lambda keeps a copy to write the file from, and the row keeps one
// to compare the decoded samples with. The null refusals mark the file as accepted, and the
// expected frames and rate come from the audio itself.
HostileCase decoded(const char* label, const char* fileName,
                    std::function<bool(const juce::File&, const GeneratedAudio&)> write, GeneratedAudio audio,
                    float sampleTolerance)
{
    return { label,
             fileName,
             [write, audio](const juce::File& file) { return write(file, audio); },
             nullptr,
             nullptr,
             audio.numFrames,
             audio.sampleRate,
             sampleTolerance,
             audio };
}

// GoogleTest builds a new fixture for each row, so every case gets its own folder object.
class HostileAudioFileTest : public testing::TestWithParam<HostileCase>
{
protected:
    nolk::test::TemporaryFolder folder;
};

// Each file goes the whole way a file from outside goes: the probe, the import (with and without
// conversion), the engine's decode for pads, clips and previews, and the waveform. A file is
// refused with the sentence that says what is wrong, or plays exactly the frames that decode, and
// nothing on the way allocates from a header's claim.
TEST_P(HostileAudioFileTest, IsRefusedWithItsReasonOrDecodesExactlyWhatItHolds)
{
    const auto& testCase = GetParam();
    const auto file = folder.file(testCase.fileName);
    ASSERT_TRUE(testCase.write(file));

    // Started only now, so that what the generator allocates while writing the file does not count
    // against the readers.
    nolk::test::AllocationCounter allocations(nolk::test::AllocationCounter::Scope::allThreads);
    nolk::test::MallocCounter mallocs(nolk::test::MallocCounter::Scope::allThreads);

    const auto probed = AudioFileProbe().probeWithReason(file);
    // Asks for 48 kHz and 24-bit output, which takes the converting path; the empty options
    // further down take the path that keeps the file's own format.
    const auto converted = AudioAssetImporter().prepare(file, { 48000.0, AudioAssetImportOptions::integer24 });
    // Discarding comes before the checks, which later read only the verdict, the message and the
    // metadata of the result.
    converted.discard();
    const auto kept = AudioAssetImporter().prepare(file, {});
    kept.discard();
    const auto played = decodeWholeSampleFile(file, PreparedAudioCacheSettings::defaultMaximumDecodedFrames);
    const auto drawn = WaveformPeakDecoder::decode(file, 256, {});

    // The limit applies to the largest single request that either counter saw, not to the sum. It
    // is checked before the branches so that it covers refused and accepted files alike.
    EXPECT_LT(std::max(allocations.largestAllocation(), mallocs.largestAllocation()), boundedAllocationBytes);

    if (testCase.importRefusal != nullptr)
    {
        // A null probe refusal beside an import refusal is the case of a readable header with
        // nothing decodable behind it. The probe then still gives a result, and the import is the
        // one that refuses.
        if (testCase.probeRefusal != nullptr)
        {
            EXPECT_FALSE(probed.result.has_value());
            EXPECT_EQ(probed.refusal, testCase.probeRefusal);
        }
        else
        {
            ASSERT_TRUE(probed.result.has_value());
            EXPECT_TRUE(probed.result->truncated);
            EXPECT_EQ(probed.result->lengthInSamples, 0);
        }
        EXPECT_FALSE(converted.succeeded);
        EXPECT_EQ(converted.errorMessage, testCase.importRefusal);
        EXPECT_FALSE(kept.succeeded);
        EXPECT_EQ(kept.errorMessage, testCase.importRefusal);
        EXPECT_EQ(played.audio, nullptr);
        // Any reason will do here; the waveform decoder's wording is not compared with the table.
        EXPECT_FALSE(drawn.errorReason.isEmpty());
        return;
    }

    ASSERT_TRUE(probed.result.has_value()) << probed.refusal;
    EXPECT_FALSE(probed.result->truncated);
    // When the row gives no count, the probe's number becomes the expectation. The next check is
    // then trivially true, but the import, the decoder and the waveform must still arrive at that
    // same number.
    const auto frames = testCase.frames > 0 ? testCase.frames : probed.result->lengthInSamples;
    EXPECT_EQ(probed.result->lengthInSamples, frames);
    EXPECT_EQ(probed.result->sampleRate, testCase.rate > 0.0 ? testCase.rate : probed.result->sampleRate);

    ASSERT_TRUE(kept.succeeded) << kept.errorMessage;
    EXPECT_EQ(kept.metadata.lengthInSamples, frames);
    ASSERT_TRUE(converted.succeeded) << converted.errorMessage;
    // Conversion scales the length by the ratio of the rates and rounds to the nearest frame: 3000
    // frames at 44100 Hz give 3265.3, so 3265 are expected.
    EXPECT_EQ(converted.metadata.lengthInSamples,
              std::llround(static_cast<double>(frames) * 48000.0 / probed.result->sampleRate));

    ASSERT_NE(played.audio, nullptr);
    EXPECT_EQ(played.audio->getNumSamples(), frames);
    EXPECT_EQ(drawn.sourceLengthSamples, frames);
    EXPECT_TRUE(drawn.errorReason.isEmpty()) << drawn.errorReason;

    // Samples the start, a point a third of the way in and the very last frame: 0, 1000 and 2999
    // for a file of 3000 frames. The last one would show a tail that was lost or shifted.
    if (testCase.sampleTolerance > 0.0f)
        for (const std::int64_t frame : { std::int64_t { 0 }, frames / 3, frames - 1 })
            for (int channel = 0; channel < played.audio->getNumChannels(); ++channel)
                EXPECT_NEAR(played.audio->getSample(channel, static_cast<int>(frame)),
                            testCase.written.sample(channel, frame), testCase.sampleTolerance)
                    << "channel " << channel << " frame " << frame;
}

// The tolerances follow the formats. Float files come back almost exactly, 16-bit files within
// about three steps of 1/32768, and the Ogg Vorbis row has 0 because lossy coding does not give
// the written samples back.
const HostileCase hostileCases[] = {
    refused("zeroBitAiffWithoutSoundData", "zero-bit.aiff", DamagedAudioFiles::writeZeroBitAiff,
            "The audio file declares 0 bits per sample, which its format does not define.",
            "The audio file declares 0 bits per sample, which its format does not define."),
    refused("wavAtTwoGigahertz", "2GHz.wav",
            [](const juce::File& file) { return DamagedAudioFiles::writeWavDeclaringRate(file, 2000000000u); },
            "The audio file declares a sample rate of 2000000000 Hz, which no audio file has.",
            "The audio file declares a sample rate of 2000000000 Hz, which no audio file has."),
    refused("wavAtOneHertz", "1Hz.wav",
            [](const juce::File& file) { return DamagedAudioFiles::writeWavDeclaringRate(file, 1u); },
            "The audio file declares a sample rate of 1 Hz, which no audio file has.",
            "The audio file declares a sample rate of 1 Hz, which no audio file has."),
    refused("undecodableFlacDeclaringAMillionFrames", "million.flac",
            [](const juce::File& file) { return DamagedAudioFiles::writeUndecodableFlac(file, 1000000); }, nullptr,
            AudioFileProbe::nothingDecodesMessage),
    refused("undecodableFlacDeclaringABillionFrames", "billion.flac",
            [](const juce::File& file) { return DamagedAudioFiles::writeUndecodableFlac(file, 1000000000); },
            nullptr, AudioFileProbe::nothingDecodesMessage),
    refused("aiffDeclaringMoreCommentsThanItHolds", "comments.aiff", DamagedAudioFiles::writeCommentFloodAiff,
            "The audio file is damaged: its comment chunk declares 65523 comments, more than its 32 bytes can hold.",
            "The audio file is damaged: its comment chunk declares 65523 comments, more than its 32 bytes can hold."),
    // What decodes of two MP3s of other rates joined: up to the change of rate.
    { "mp3OfTwoRatesJoined", "joined.mp3",
      [](const juce::File& file) {
          // Only the rate of the first part is fixed, at 44100 Hz; the frame count is left to the
          // probe.
          return DamagedAudioFiles::writeJoinedMp3s(file, GeneratedAudioFiles::tone(44100.0, 2, 30000),
                                                    GeneratedAudioFiles::tone(22050.0, 2, 20000));
      },
      nullptr, nullptr, 0, 44100.0, 0.0f, {} },
    decoded("eightBitWav", "8-bit.wav", GeneratedAudioFiles::writeWav, toneOf(44100.0, 2, 3000, 8), 1.0f / 64),
    decoded("twentyFourBitWav", "24-bit.wav", GeneratedAudioFiles::writeWav, toneOf(48000.0, 2, 3000, 24), 1.0e-6f),
    decoded("floatWav", "float.wav", GeneratedAudioFiles::writeWav, toneOf(22050.0, 1, 3000, 32), 1.0e-7f),
    decoded("aifcOfLittleEndianSamples", "sowt.aifc.aif", GeneratedAudioFiles::writeAifc,
            toneOf(44100.0, 2, 3000, 16), 1.0e-4f),
    decoded("aifcOfFloats", "fl32.aifc.aiff", GeneratedAudioFiles::writeAifc, toneOf(48000.0, 1, 3000, 32), 1.0e-7f),
    decoded("oggVorbisAt96kHz", "96k.ogg", GeneratedAudioFiles::writeOggVorbis, toneOf(96000.0, 2, 96000, 32), 0.0f),
    decoded("flacAt96kHz", "96k.flac", GeneratedAudioFiles::writeFlac, toneOf(96000.0, 2, 96000, 24), 1.0e-6f),
};

// The labels become parts of test names, so each has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, HostileAudioFileTest, testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace nolk::audio
