// Transient detection of chop cues: its parameters, its envelope of real files, and the cue sets
// it gives for silent, tiny, long and steadily rising material.
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/padeditor/ChopTransientDetection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nolk;

// Only the first `cueCount` slots of the position array are compared; the rest is ignored.
std::vector<double> positionsOf(const domain::ChopCuePoints& cues)
{
    return { cues.cuePositionsNormalized.begin(), cues.cuePositionsNormalized.begin() + cues.cueCount };
}

// With 4096 blocks the spacing is the block count divided by the cuts, rounded down: 4096 / 33
// gives 124. The factor is the square of the remaining share: at 75 it is 0.25 x 0.25 = 0.0625. A
// sensitivity of 150 gives the same row as 100.
TEST(ChopTransientDetectionTest, SensitivitySetsCutsSpacingAndThreshold)
{
    const struct
    {
        int sensitivity, cuts, spacing;
        float factor;
    } rows[] = {
        { 1, 2, 2048, 0.9801f }, { 10, 7, 585, 0.81f },  { 25, 17, 240, 0.5625f },  { 50, 33, 124, 0.25f },
        { 75, 48, 85, 0.0625f }, { 99, 63, 65, 0.0001f }, { 100, 63, 65, 0.0f }, { 150, 63, 65, 0.0f },
    };
    for (const auto& row : rows)
    {
        const auto p = ui::chopDetectParameters(row.sensitivity, 4096);
        EXPECT_EQ(p.maximumCuts, row.cuts) << row.sensitivity;
        EXPECT_EQ(p.minimumSpacing, row.spacing) << row.sensitivity;
        EXPECT_FLOAT_EQ(p.thresholdFactor, row.factor) << row.sensitivity;
    }
}

// Writes generated 32-bit WAV files into a folder owned by the fixture, so that detection runs on
// real files.
class ChopDetectFileTest : public ::testing::Test
{
protected:
    juce::File write(const juce::String& name, std::int64_t frames, test::SampleGenerator sample, int channels = 1)
    {
        test::GeneratedAudio audio;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = std::move(sample);
        const auto file = folder.file(name);
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded and the test goes on.
        EXPECT_TRUE(test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    test::TemporaryFolder folder;
};

// At 100 the two-sample file gets a second cue at sample 1, which is 1 / 2 = 0.5 of its length. At
// 99 the same falling pair yields only the cue at 0, and silence stays at one cue even at 100.
TEST_F(ChopDetectFileTest, SilentAndTwoSampleFilesGiveOneCueExceptTheSpacingFallbackAt100)
{
    const auto silent = write("silent.wav", 48000, {});
    const auto tiny = write("tiny.wav", 2, [](int, std::int64_t frame) { return frame == 0 ? 0.5f : 0.25f; });
    const struct
    {
        juce::File file;
        int sensitivity;
        std::vector<double> cues;
    } rows[] = {
        { silent, 50, { 0.0 } }, { silent, 100, { 0.0 } }, { tiny, 50, { 0.0 } },
        { tiny, 99, { 0.0 } },   { tiny, 100, { 0.0, 0.5 } },
    };
    for (const auto& row : rows)
    {
        const auto length = row.file == tiny ? 2 : 48000;
        const auto result = ui::detectChopCuePoints(row.file, row.sensitivity, length);
        // Stops here on failure, because the cues mean nothing without a detected outcome.
        ASSERT_EQ(result.outcome, ui::ChopDetectOutcome::detected) << row.file.getFileName();
        EXPECT_EQ(positionsOf(result.cuePoints), row.cues) << row.file.getFileName() << " " << row.sensitivity;
        EXPECT_EQ(result.cuePoints.creationMode, domain::ChopCreationMode::detect);
    }
}

TEST_F(ChopDetectFileTest, MissingUnreadableAndZeroSensitivity)
{
    const auto missing = folder.file("missing.wav");
    EXPECT_EQ(ui::detectChopCuePoints(missing, 50, 100).outcome, ui::ChopDetectOutcome::fileMissing);
    // The same missing file as above, so only the sensitivity explains the different outcome.
    const auto zero = ui::detectChopCuePoints(missing, 0, 100);
    EXPECT_EQ(zero.outcome, ui::ChopDetectOutcome::detected) << "0 % never opens the file";
    EXPECT_EQ(positionsOf(zero.cuePoints), std::vector<double> { 0.0 });

    const auto garbage = folder.file("garbage.wav");
    ASSERT_TRUE(garbage.replaceWithText("not audio"));
    EXPECT_EQ(ui::detectChopCuePoints(garbage, 50, 100).outcome, ui::ChopDetectOutcome::readFailed);
    // One frame is too short to analyse and counts as a failed read, while the two-frame file of
    // the test above is accepted.
    const auto single = write("single.wav", 1, [](int, std::int64_t) { return 0.5f; });
    EXPECT_EQ(ui::detectChopCuePoints(single, 50, 1).outcome, ui::ChopDetectOutcome::readFailed);
}

// The 34 is 33 cuts for sensitivity 50 plus the cue at 0. The length of 4096 x 12 frames makes
// each block exactly 12 frames long.
TEST_F(ChopDetectFileTest, ALongBusyFileAt50GivesAtMost34CuesAtLeast124BlocksApart)
{
    // Clicks of varying height every 100 frames over a quiet bed, in stereo.
    const std::int64_t frames = 4096 * 12;
    const auto file = write(
        "busy.wav", frames,
        [](int channel, std::int64_t frame) {
            // Channel 0 clicks on frames 0, 100, 200 and channel 1 one frame later. Heights run
            // from 0.3 to 1.0: at frame 100 the remainder is 60, so the click is 0.3 + 0.7 x 0.6 =
            // 0.72.
            if (frame % 100 == channel)
                return 0.3f + 0.7f * static_cast<float>((frame * 7919) % 101) / 100.0f;
            return 0.01f;
        },
        2);
    const auto result = ui::detectChopCuePoints(file, 50, frames);
    ASSERT_EQ(result.outcome, ui::ChopDetectOutcome::detected);
    const auto cues = positionsOf(result.cuePoints);
    // The lower limit keeps a nearly empty result from passing the checks on count and spacing.
    EXPECT_GT(cues.size(), 10u);
    EXPECT_LE(cues.size(), 34u);
    const auto blockLength = 12.0;
    // Starts at 2 because the gap between the fixed cue at 0 and the first cut is not held to the
    // minimum. Normalised gaps are turned back into blocks, with a little slack for rounding.
    for (std::size_t i = 2; i < cues.size(); ++i)
        EXPECT_GE((cues[i] - cues[i - 1]) * static_cast<double>(frames) / blockLength, 124.0 - 1e-6) << i;
}

TEST(ChopTransientDetectionTest, ASteadyRiseAt100PlacesCuesEveryMinimumSpacing)
{
    ui::ChopEnvelope envelope;
    envelope.lengthInSamples = 4096 * 2;
    envelope.blockLength = 2;
    // Each block is higher than the one before, so no block stands above both its neighbours.
    for (int block = 0; block < 4096; ++block)
        envelope.values.push_back(static_cast<float>(block + 1) / 4096.0f);
    // The 63rd cut falls on block 63 x 65 = 4095, the last of the 4096, so all the cuts just fit.
    const auto positions = ui::chopDetectRawPositions(envelope, 100);
    ASSERT_EQ(positions.size(), 64u) << "63 cuts at blocks 65, 130, ... plus the cue at 0";
    EXPECT_DOUBLE_EQ(positions[1], 65.0 * 2 / 8192.0);
    EXPECT_DOUBLE_EQ(positions[63], 65.0 * 63 * 2 / 8192.0);
    EXPECT_EQ(ui::chopDetectRawPositions(envelope, 99), std::vector<double> { 0.0 }) << "no peak, no fallback";
}

} // namespace
