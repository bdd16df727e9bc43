// Onset detection over rendered pad files: gates, spacing, ranking and cue positions.
#include "mcp/McpPadTransientAnalysis.h"
#include "mcp/ToolError.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolk::mcp
{
namespace
{
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// Every time in these tests turns into frames through this rate, but the block length below is a
// literal, so a change of rate has to change both.
constexpr double rate = 44100.0;
constexpr std::int64_t block = 221; // llround(0.005 x 44100), 220.5 rounding up

// Truncates towards zero: 4.5 s gives 198450 frames.
std::int64_t seconds(double value)
{
    return static_cast<std::int64_t>(value * rate);
}

struct Hit
{
    std::int64_t frame;
    float amplitude;
    // The default of 2000 frames is about 45 ms, or nine blocks, shorter than the 80 ms minimum
    // slice used below.
    std::int64_t frames { 2000 };
};

// Constant bursts (a square level is easy to reason about in dB) over a floor, zeros elsewhere.
GeneratedAudio hits(std::int64_t length, std::vector<Hit> bursts, float floor = 0.0f)
{
    GeneratedAudio audio;
    audio.sampleRate = rate;
    audio.numFrames = length;
    audio.bitsPerSample = 32;
    // The bursts are captured by copy because the callback outlives this call. A burst covers its
    // first frame but not its end frame, the first match wins where two overlap, and the channel
    // is ignored, so all channels carry the same signal.
    audio.sample = [bursts, floor](int, std::int64_t frame) {
        for (const auto& hit : bursts)
            if (frame >= hit.frame && frame < hit.frame + hit.frames)
                return hit.amplitude;
        return floor;
    };
    return audio;
}

float fromDb(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

class McpPadTransientAnalysisTest : public ::testing::Test
{
protected:
    PadTransientAnalysis analyze(const GeneratedAudio& audio, PadTransientSettings settings = {})
    {
        // The counter gives each call a file name of its own, so one test can analyze several
        // times without writing over an earlier file.
        const auto file = folder.file("pad" + juce::String(++files) + ".wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        // Zero stands for a length not given, and the file then counts as its own whole source.
        // The region test passes a different length, which stays.
        if (settings.sourceLengthSamples == 0)
            settings.sourceLengthSamples = audio.numFrames;
        return analyzeRenderedPadTransients(file, settings);
    }

    static std::vector<std::int64_t> framesOf(const PadTransientAnalysis& analysis)
    {
        std::vector<std::int64_t> frames;
        for (const auto& transient : analysis.transients)
            frames.push_back(transient.frame);
        return frames;
    }

    nolk::test::TemporaryFolder folder;
    int files { 0 };
};

TEST_F(McpPadTransientAnalysisTest, HitsAfterSilenceAreAcceptedOnBlockStartsButNeverTheFirstBlock)
{
    // A loud start, then a hit at 0.5 s that does not start on a block boundary.
    const auto analysis = analyze(hits(seconds(1.0), { { 0, 0.9f }, { 22100, 0.5f } }));

    ASSERT_EQ(analysis.transients.size(), 1u);
    const auto frame = analysis.transients[0].frame;
    EXPECT_EQ(frame % block, 0);
    EXPECT_GE(frame, 22100 - block);
    EXPECT_LE(frame, 22100 + block);
    EXPECT_EQ(analysis.recommendedCuePositions.size(), 2u);
    EXPECT_DOUBLE_EQ(analysis.recommendedCuePositions[0], 0.0);
    // The peak is that of the burst at frame 0, about -0.92 dB, so the first block counts towards
    // the level even though it yields no transient.
    EXPECT_NEAR(analysis.peakDb, 20.0 * std::log10(0.9), 0.01);
}

TEST_F(McpPadTransientAnalysisTest, HitsCloserThanTheMinimumSliceKeepOnlyTheEarlier)
{
    // 30 ms apart, the later one louder; 80 ms minimum.
    const auto analysis = analyze(hits(seconds(1.0), { { 11000, 0.2f, 600 }, { 11000 + 1323, 0.9f, 2000 } }));

    // The first burst ends at frame 11600 and the next starts at 12323, so silence lies between
    // them and the later one is a rise of its own. It is 13 dB louder but falls inside the 3528
    // frames of the minimum slice, so spacing goes by time and not by strength.
    ASSERT_EQ(analysis.transients.size(), 1u);
    EXPECT_LE(analysis.transients[0].frame, 11000 + block);
}

TEST_F(McpPadTransientAnalysisTest, MaxSlicesKeepsTheStrongestInTimeOrder)
{
    // 40 hits, 100 ms apart, louder the later they come (the last 31 are the strongest).
    std::vector<Hit> bursts;
    // Levels run from -40 dB to -1 dB in steps of 1 dB. The 100 ms spacing exceeds the 80 ms
    // minimum, so only the slice limit can drop a hit.
    for (int index = 0; index < 40; ++index)
        bursts.push_back({ 2205 + index * 4410, fromDb(-40.0 + index), 1000 });
    const auto audio = hits(seconds(4.5), bursts);

    const auto all = analyze(audio, { 0.55, 80.0, 64 });
    ASSERT_EQ(all.transients.size(), 40u);

    // The cue at 0.0 takes one of the 32 slices, which leaves 31 for transients.
    const auto limited = analyze(audio, { 0.55, 80.0, 32 });
    ASSERT_EQ(limited.transients.size(), 31u);
    const auto frames = framesOf(limited);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    const auto allFrames = framesOf(all);
    // The nine dropped are the quietest, from -40 to -32 dB, and here also the earliest.
    EXPECT_EQ(std::vector<std::int64_t>(allFrames.begin() + 9, allFrames.end()), frames);
    EXPECT_EQ(limited.recommendedCuePositions.size(), 32u);

    const auto single = analyze(audio, { 0.55, 80.0, 1 });
    EXPECT_TRUE(single.transients.empty());
    EXPECT_EQ(single.recommendedCuePositions, std::vector<double> { 0.0 });
}

TEST_F(McpPadTransientAnalysisTest, SensitivitySetsTheRiseAndPeakGates)
{
    // A steady floor, then from a block start a rise of `rise` dB to the level `peakDb`.
    struct Case
    {
        double sensitivity;
        double rise;
        double peakDb;
        bool accepted;
    };
    const Case cases[] = {
        { 1.0, 5.5, -53.5, true },   { 1.0, 4.5, -53.5, false },  { 1.0, 5.5, -55.0, false },
        { 0.0, 18.5, -23.5, true },  { 0.0, 17.0, -23.5, false }, { 0.0, 18.5, -25.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << " rise " << c.rise << " peak " << c.peakDb);
        const auto floor = fromDb(c.peakDb - c.rise);
        // Starting on block 100 keeps floor and burst out of the same block, so the measured rise
        // is the whole of `rise`. In the first case the floor is at -59 dB.
        const auto analysis = analyze(hits(seconds(1.0), { { 100 * block, fromDb(c.peakDb), 20 * block } }, floor),
                                      { c.sensitivity, 80.0, 32 });
        EXPECT_EQ(analysis.transients.size(), c.accepted ? 1u : 0u);
    }
}

TEST_F(McpPadTransientAnalysisTest, PositionsMapOntoTheRegionAndSilenceHasOnlyTheFirstCue)
{
    // The region from 0.25 to 0.75 of a source of 88400 frames spans 44200, the length of this
    // file. Its middle, frame 22100, is therefore 0.5 of the region and of the source alike.
    const std::int64_t length = 200 * block;
    PadTransientSettings region { 0.55, 80.0, 32, 0.25, 0.75, length * 2 };
    // The block at L/2 is a hit.
    const auto analysis = analyze(hits(length, { { length / 2, 0.5f } }), region);
    ASSERT_EQ(analysis.transients.size(), 1u);
    ASSERT_EQ(analysis.transients[0].frame, length / 2);
    EXPECT_DOUBLE_EQ(analysis.transients[0].positionNormalized, 0.5);
    EXPECT_EQ(analysis.recommendedCuePositions, (std::vector<double> { 0.0, 0.5 }));

    const auto silent = analyze(hits(length, {}));
    // Digital silence has no finite level in dB, so the result is held at -120.
    EXPECT_DOUBLE_EQ(silent.peakDb, -120.0);
    EXPECT_TRUE(silent.transients.empty());
    EXPECT_EQ(silent.recommendedCuePositions, std::vector<double> { 0.0 });
}

TEST_F(McpPadTransientAnalysisTest, AnUnreadableFileIsRefused)
{
    // The file exists and has an audio extension, so the refusal comes from its content. The
    // analysis is called directly because the fixture's helper would write a valid file first.
    const auto notAudio = folder.file("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not audio"));
    EXPECT_THROW(analyzeRenderedPadTransients(notAudio, {}), ToolError);
}

} // namespace
} // namespace nolk::mcp
