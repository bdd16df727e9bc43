/*
 * Checks how the ends of a sample region are moved to nearby quiet places so that playback starts
 * and stops without a click. The lower half of the work, finding the best boundary around one
 * target, is tested on audio held in memory, where each frame can be set by hand. The full resolve
 * is tested on WAV files: it turns normalized ends into frames, enforces a minimum length, moves
 * each end and reports whether it moved and whether it still needs a fade. The last group checks
 * that each refusal has its own status and an otherwise empty result. End positions are exclusive
 * throughout, so an end of 4410 keeps frame 4409 as its last.
 */
#include "audio/samples/SampleRegionZeroCrossingResolver.h"

#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace nolk::audio
{
namespace
{

using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;

// Float audio held in memory, which also remembers how many channels were asked for.
class MemoryAudioReader final : public juce::AudioFormatReader
{
public:
    // There is no input stream behind this reader, hence the null pointer for the base class. The
    // length is taken from the first channel, so all channels have to be equally long.
    MemoryAudioReader(std::vector<std::vector<float>> channelData, double rate)
        : juce::AudioFormatReader(nullptr, "memory"), data(std::move(channelData))
    {
        sampleRate = rate;
        numChannels = static_cast<unsigned int>(data.size());
        lengthInSamples = data.empty() ? 0 : static_cast<juce::int64>(data[0].size());
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        mostChannelsRead = std::max(mostChannelsRead, numDestChannels);
        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            // JUCE passes float data through int pointers when usesFloatingPointData is set, so
            // the cast back matches what the constructor declared. A null entry stands for a
            // channel the caller does not want.
            auto* destination = reinterpret_cast<float*>(destChannels[channel]);
            if (destination == nullptr)
                continue;
            for (int i = 0; i < numSamples; ++i)
            {
                // Frames from the length onward read as silence. The start must not be negative
                // here; JUCE's own read() deals with the part before frame 0 before it calls this
                // method.
                const auto frame = startSampleInFile + i;
                destination[startOffsetInDestBuffer + i] =
                    frame < lengthInSamples ? data[static_cast<std::size_t>(channel)][static_cast<std::size_t>(frame)]
                                            : 0.0f;
            }
        }
        return true;
    }

    int mostChannelsRead { 0 };

private:
    std::vector<std::vector<float>> data;
};

std::vector<float> constantFrames(std::size_t length, float value)
{
    return std::vector<float>(length, value);
}

// ---------------------------------------------------------------------------------------------

TEST(SampleRegionZeroCrossingResolverTest, SearchHalfWidthIsOnePointFiveMillisecondsWithinLimits)
{
    struct Case
    {
        double sampleRate;
        std::int64_t halfWidth;
    };
    // 0.0015 x 44100 = 66.15 gives 66. A rate of 1000 would give 1.5 and is raised to 8, while
    // 1000000 would give 1500 and is held at 192. Rates that are zero, negative or not a number
    // get 256, which is wider than the upper limit for real rates.
    const Case cases[] = { { 44100, 66 }, { 48000, 72 }, { 96000, 144 }, { 0, 256 }, { -1, 256 },
                           { std::numeric_limits<double>::quiet_NaN(), 256 }, { 1000, 8 }, { 1000000, 192 } };
    for (const auto& testCase : cases)
        EXPECT_EQ(boundarySearchHalfWidth(testCase.sampleRate), testCase.halfWidth) << testCase.sampleRate;
}

// A loud file with one silent frame: it is found exactly when it lies within the window.
TEST(SampleRegionZeroCrossingResolverTest, FindBoundarySearchesExactlyTheWindow)
{
    struct Case
    {
        double sampleRate;
        std::int64_t offset; // of the silent frame from the target
        bool found;
    };
    // Both edges of the window belong to it. Distance cannot hide the silent frame, as even 256
    // frames away costs only 256 x 0.0002 = 0.0512, against 0.5 for any loud frame.
    const Case cases[] = { { 44100, 66, true },    { 44100, 67, false },   { 44100, -66, true },
                           { 44100, -67, false },  { 48000, 72, true },    { 48000, 73, false },
                           { 0, 256, true },       { 0, 257, false },      { 0, -256, true } };

    constexpr std::int64_t target = 1000;
    for (const auto& testCase : cases)
    {
        auto frames = constantFrames(2000, 0.5f);
        frames[static_cast<std::size_t>(target + testCase.offset)] = 0.0f;
        MemoryAudioReader reader({ frames }, testCase.sampleRate);

        const auto candidate = findBoundary(reader, target, 0, 2000, false);

        EXPECT_EQ(candidate.position == target + testCase.offset, testCase.found)
            << "rate " << testCase.sampleRate << " offset " << testCase.offset << " got " << candidate.position;
    }
}

struct CrossingCase
{
    const char* label;
    bool isEnd;
    bool withCrossing;
    std::int64_t expectedPosition;
    bool expectedCrossing;
    double expectedScore;
};

void PrintTo(const CrossingCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

class FindBoundaryCrossingTest : public testing::TestWithParam<CrossingCase>
{
};

// Around target 1000 everything is loud (0.5) except a quiet non-crossing frame 2 away and a
// quiet frame 10 away that, when asked for, forms a zero crossing with its loud neighbour.
TEST_P(FindBoundaryCrossingTest, AZeroCrossingIsWorthFifteenFramesOfDistance)
{
    const auto& testCase = GetParam();
    auto frames = constantFrames(2000, 0.5f);
    // The end boundary keeps the frame before it, the start boundary the frame after it.
    const std::size_t quietNear = testCase.isEnd ? 1001 : 1002;
    const std::size_t quietFar = testCase.isEnd ? 1009 : 1010;
    const std::size_t loudNeighbour = testCase.isEnd ? 1010 : 1009;
    // In both variants the boundary at 1010 falls between frames 1009 and 1010, which get opposite
    // signs when a crossing is asked for. The start looks at the quiet frame after the boundary,
    // the end at the quiet frame before it, so the two layouts mirror each other.
    frames[quietNear] = 0.001f;
    frames[quietFar] = 0.001f;
    if (testCase.withCrossing)
        frames[loudNeighbour] = -0.5f;
    MemoryAudioReader reader({ frames }, 44100);

    const auto candidate = findBoundary(reader, 1000, 0, 2000, testCase.isEnd);

    EXPECT_EQ(candidate.position, testCase.expectedPosition);
    EXPECT_FLOAT_EQ(candidate.amplitude, 0.001f);
    EXPECT_EQ(candidate.crossing, testCase.expectedCrossing);
    EXPECT_NEAR(candidate.score, testCase.expectedScore, 1e-9);
}

// The bonus of 0.003 equals 15 frames at 0.0002 each. The crossing is only 8 frames farther than
// the near quiet frame, so it wins with a score of about 0 against 0.0014. Without the bonus it
// scores 0.003 and loses.
const CrossingCase crossingCases[] = {
    // 10 x 0.0002 + 0.001 - 0.003 against 2 x 0.0002 + 0.001.
    { "startCrossingWins", false, true, 1010, true, 10 * 0.0002 + 0.001f - 0.003 },
    { "startWithoutCrossingNearestQuietWins", false, false, 1002, false, 2 * 0.0002 + 0.001f },
    { "endCrossingWins", true, true, 1010, true, 10 * 0.0002 + 0.001f - 0.003 },
    { "endWithoutCrossingNearestQuietWins", true, false, 1002, false, 2 * 0.0002 + 0.001f },
};

INSTANTIATE_TEST_SUITE_P(Scores, FindBoundaryCrossingTest, testing::ValuesIn(crossingCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SampleRegionZeroCrossingResolverTest, FindBoundaryPrefersTheEarlierOfEqualScores)
{
    // Silence everywhere: target - 1 and target + 1 score alike; the target itself wins, and
    // with the target out of bounds the lower of the two nearest positions does.
    MemoryAudioReader reader({ constantFrames(1000, 0.0f) }, 44100);
    EXPECT_EQ(findBoundary(reader, 500, 0, 1000, false).position, 500);

    auto frames = constantFrames(1000, 0.0f);
    // Only the target is loud now, so it scores 0.5, while 499 and 501 are equally silent and one
    // frame away. The lower position has to win the tie.
    frames[500] = 0.5f;
    MemoryAudioReader withLoudTarget({ frames }, 44100);
    EXPECT_EQ(findBoundary(withLoudTarget, 500, 0, 1000, false).position, 499);
}

TEST(SampleRegionZeroCrossingResolverTest, FindBoundaryStaysWithinItsBounds)
{
    MemoryAudioReader reader({ constantFrames(1000, 0.0f) }, 44100);
    // Both bounds are positions that may be returned. They lie 20 frames from the target, inside
    // the window of 66, and the nearest allowed position wins because everything is equally
    // silent.
    EXPECT_EQ(findBoundary(reader, 500, 520, 1000, true).position, 520);
    EXPECT_EQ(findBoundary(reader, 500, 0, 480, false).position, 480);
}

TEST(SampleRegionZeroCrossingResolverTest, FindBoundaryWithNoUsablePositionKeepsTheTargetAsTooLoud)
{
    MemoryAudioReader reader({ constantFrames(100, 0.0f) }, 44100);

    // An end boundary at 0 would keep frame -1; past the end it would keep no frame at all.
    for (const auto target : { std::int64_t { 0 }, std::int64_t { 150 } })
    {
        // Equal bounds leave the target as the sole position to try. The result is not a separate
        // kind of failure: it keeps the target and carries the largest possible amplitude and
        // score, so any real candidate compares as better.
        const auto candidate = findBoundary(reader, target, target, target, true);
        EXPECT_EQ(candidate.position, target);
        EXPECT_EQ(candidate.amplitude, std::numeric_limits<float>::max());
        EXPECT_FALSE(candidate.crossing);
        EXPECT_EQ(candidate.score, std::numeric_limits<double>::max());
    }
}

TEST(SampleRegionZeroCrossingResolverTest, FindBoundaryReadsAtMostEightChannels)
{
    // Channel 9 is loud at the target only; the first eight are silent.
    std::vector<std::vector<float>> channels(10, constantFrames(1000, 0.0f));
    // Index 9 is the tenth channel, and it is loud over its whole length. Had it been read, the
    // amplitude would be 0.9 and not 0.
    channels[9] = constantFrames(1000, 0.9f);
    MemoryAudioReader reader(channels, 44100);

    const auto candidate = findBoundary(reader, 500, 0, 1000, false);

    EXPECT_LE(reader.mostChannelsRead, 8);
    EXPECT_EQ(candidate.position, 500);
    EXPECT_EQ(candidate.amplitude, 0.0f);
}

TEST(SampleRegionZeroCrossingResolverTest, AmplitudeIsTheLoudestReadChannel)
{
    std::vector<std::vector<float>> channels { constantFrames(1000, 0.01f), constantFrames(1000, -0.02f) };
    MemoryAudioReader reader(channels, 44100);
    // The louder channel is the negative one, so this also shows that the size of a sample counts
    // and not its sign.
    EXPECT_FLOAT_EQ(findBoundary(reader, 500, 0, 1000, false).amplitude, 0.02f);
}

// ---------------------------------------------------------------------------------------------

constexpr std::int64_t fixtureLength = 4410; // 0.1 s at 44.1 kHz

// The normalized values are fractions of the file length, the sample values whole frames.
// "Requested" is the region after rounding and the minimum length but before the search for quiet
// places; "resolved" is the outcome of that search.
struct ResolveCase
{
    const char* label;
    nolk::test::SampleGenerator sample;
    int numChannels;
    double startNormalized;
    double endNormalized;
    double minimumLengthNormalized;
    std::int64_t requestedStart;
    std::int64_t requestedEnd;
    std::int64_t resolvedStart;
    std::int64_t resolvedEnd;
    bool snappedStart;
    bool snappedEnd;
    bool fadeStart;
    bool fadeEnd;
};

void PrintTo(const ResolveCase& testCase, std::ostream* stream)
{
    *stream << testCase.label;
}

// Takes a double so that a case can ask for a place between two frames, such as 441.3.
double at(double frame)
{
    return frame / static_cast<double>(fixtureLength);
}

// Silence with loud noise (0.3 to 0.6 of either sign, so no frame is quiet) from `from` up to,
// not including, `to`.
nolk::test::SampleGenerator loudNoiseBetween(std::int64_t from, std::int64_t to)
{
    const auto noise = GeneratedAudioFiles::noise(1.0f, 7);
    // The noise value is captured by copy, so the returned generator outlives this function. The
    // offset keeps the sign: 0.2 becomes 0.36 and -0.5 becomes -0.45. Sign changes therefore
    // remain in the noise, but each lies next to frames that are too loud to be chosen. The spans
    // used below cover the whole search window, for example 3903 to 4035 around an end at 3969.
    return [=](int channel, std::int64_t frame) {
        if (frame < from || frame >= to)
            return 0.0f;
        const float value = noise(channel, frame);
        return (value < 0.0f ? -0.3f : 0.3f) + 0.3f * value;
    };
}

// Loud DC of 0.5 with a quiet frame at `quiet` and, at `crossing`, a quiet frame after a loud
// negative one.
nolk::test::SampleGenerator quietSpotsInLoudAudio(std::int64_t quiet, std::int64_t crossing)
{
    // The channel is ignored, so all channels are alike. A crossing position beyond the file's
    // length, like the 99999 used below, leaves out the crossing altogether.
    return [=](int, std::int64_t frame) {
        if (frame == quiet || frame == crossing)
            return 0.001f;
        if (frame == crossing - 1)
            return -0.5f;
        return 0.5f;
    };
}

class SampleRegionResolveTest : public testing::TestWithParam<ResolveCase>
{
protected:
    nolk::test::TemporaryFolder folder;
};

TEST_P(SampleRegionResolveTest, ResolvesTheRegionEnds)
{
    const auto& testCase = GetParam();
    GeneratedAudio audio;
    audio.sampleRate = 44100;
    audio.numChannels = testCase.numChannels;
    audio.numFrames = fixtureLength;
    audio.bitsPerSample = 32;
    audio.sample = testCase.sample;
    const auto file = folder.file("sample.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, audio));

    const domain::SampleRegion requested { testCase.startNormalized, testCase.endNormalized };
    const auto resolution =
        SampleRegionZeroCrossingResolver().resolve({ file, requested, testCase.minimumLengthNormalized });

    // Stops here on any other status, since a refused request carries only zeros and the checks
    // below would add nothing but noise.
    ASSERT_EQ(resolution.status, ZeroCrossingResolutionStatus::resolved);
    EXPECT_EQ(resolution.requestedStartSample, testCase.requestedStart);
    EXPECT_EQ(resolution.requestedEndSample, testCase.requestedEnd);
    EXPECT_EQ(resolution.resolvedStartSample, testCase.resolvedStart);
    EXPECT_EQ(resolution.resolvedEndSample, testCase.resolvedEnd);
    // Compared exactly and not within a tolerance: the region handed back has to be the very
    // quotient of frame and file length that at() computes.
    EXPECT_EQ(resolution.region.startNormalized, at(static_cast<double>(testCase.resolvedStart)));
    EXPECT_EQ(resolution.region.endNormalized, at(static_cast<double>(testCase.resolvedEnd)));
    EXPECT_EQ(resolution.lengthInSamples, fixtureLength);
    EXPECT_EQ(resolution.sampleRate, 44100.0);
    EXPECT_EQ(resolution.numChannels, testCase.numChannels);
    // Snapped is measured against the fraction asked for and not against the rounded frame. An end
    // at 441.3 is requested as 441 and resolved to 441, and still counts as snapped.
    EXPECT_EQ(resolution.snappedStart, testCase.snappedStart);
    EXPECT_EQ(resolution.snappedEnd, testCase.snappedEnd);
    EXPECT_EQ(resolution.fadeStart, testCase.fadeStart);
    EXPECT_EQ(resolution.fadeEnd, testCase.fadeEnd);
}

const double oneFrame = 1.0 / static_cast<double>(fixtureLength);

const ResolveCase resolveCases[] = {
    { "exactFramesInSilenceStayPut", GeneratedAudioFiles::silence(), 1, at(441), at(3969), oneFrame, 441, 3969, 441,
      3969, false, false, false, false },
    { "endsOffAFrameMoveOntoFrames", GeneratedAudioFiles::silence(), 2, at(441.3), at(3968.6), oneFrame, 441, 3969,
      441, 3969, true, true, false, false },
    { "loudNoiseAroundTheEndKeepsItAndAsksForAFade", loudNoiseBetween(3800, 4200), 1, at(441), at(3969), oneFrame,
      441, 3969, 441, 3969, false, false, false, true },
    { "loudNoiseAroundTheStartKeepsItAndAsksForAFade", loudNoiseBetween(300, 600), 2, at(441), at(3969), oneFrame,
      441, 3969, 441, 3969, false, false, true, false },
    { "endsRoundingToOneFrameGiveMinimumLength", GeneratedAudioFiles::silence(), 1, at(2205.2), at(2205.4), oneFrame,
      2205, 2206, 2205, 2206, true, true, false, false },
    { "aLongerMinimumLengthIsKept", GeneratedAudioFiles::silence(), 1, 0.5, 0.505, 0.01, 2205, 2250, 2205, 2250, false,
      true, false, false },
    { "aMinimumLengthAtTheFileEndMovesTheStartBack", GeneratedAudioFiles::silence(), 1, 0.999, 1.0, 0.01, 4365, 4410,
      4365, 4410, true, false, false, false },
    { "aCrossingTenAwayBeatsAQuietFrameTwoAway", quietSpotsInLoudAudio(1002, 1010), 1, at(1000), at(3969), oneFrame,
      1000, 3969, 1010, 3969, true, false, false, true },
    { "withoutTheCrossingTheNearQuietFrameWins", quietSpotsInLoudAudio(1002, 99999), 1, at(1000), at(3969), oneFrame,
      1000, 3969, 1002, 3969, true, false, false, true },
    // The file's own first and last frames stay, even where a quieter frame or a crossing
    // lies near, and a loud first or last frame needs no fade: it is the sound as recorded.
    { "theFileEdgesStayPut", GeneratedAudioFiles::silence(), 1, 0.0, 1.0, oneFrame, 0, 4410, 0, 4410, false, false,
      false, false },
    { "aLoudAttackOnTheFirstFrameStaysWithoutAFade", quietSpotsInLoudAudio(4, 8), 2, 0.0, 1.0, oneFrame, 0, 4410, 0,
      4410, false, false, false, false },
    { "anEndOnTheLastFrameStaysWhileTheStartInsideSnaps", quietSpotsInLoudAudio(1002, 1010), 1, at(1000), 1.0,
      oneFrame, 1000, 4410, 1010, 4410, true, false, false, false },
    // Channels 9 and 10 are loud everywhere; only the first eight are looked at.
    { "onlyTheFirstEightChannelsCount",
      [](int channel, std::int64_t) { return channel >= 8 ? 0.9f : 0.0f; }, 10, at(441), at(3969), oneFrame, 441,
      3969, 441, 3969, false, false, false, false },
};

INSTANTIATE_TEST_SUITE_P(Regions, SampleRegionResolveTest, testing::ValuesIn(resolveCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------

class SampleRegionResolveFailureTest : public testing::Test
{
protected:
    // Returns a value, so a failed write can only be recorded with EXPECT; the test goes on and
    // fails again on its own checks.
    juce::File writeSilence(const juce::String& name, std::int64_t frames)
    {
        GeneratedAudio audio;
        audio.numChannels = 1;
        audio.numFrames = frames;
        const auto file = folder.file(name);
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // A refusal must not leave half a result behind, such as a length or rate already read from
    // the file, because a caller could take those for a valid answer.
    static void expectEmptyResult(const ZeroCrossingResolution& resolution, ZeroCrossingResolutionStatus status)
    {
        EXPECT_EQ(resolution.status, status);
        EXPECT_EQ(resolution.region, domain::SampleRegion {});
        EXPECT_EQ(resolution.requestedStartSample, 0);
        EXPECT_EQ(resolution.requestedEndSample, 0);
        EXPECT_EQ(resolution.resolvedStartSample, 0);
        EXPECT_EQ(resolution.resolvedEndSample, 0);
        EXPECT_EQ(resolution.lengthInSamples, 0);
        EXPECT_EQ(resolution.sampleRate, 0.0);
        EXPECT_EQ(resolution.numChannels, 0);
        EXPECT_FALSE(resolution.snappedStart || resolution.snappedEnd || resolution.fadeStart || resolution.fadeEnd);
    }

    // GoogleTest builds a new fixture for each test, so no file written by one test is there for
    // the next.
    nolk::test::TemporaryFolder folder;
    SampleRegionZeroCrossingResolver resolver;
};

TEST_F(SampleRegionResolveFailureTest, ADeletedFileIsAMissingAsset)
{
    const auto file = writeSilence("gone.wav", 1000);
    ASSERT_TRUE(file.deleteFile());
    expectEmptyResult(resolver.resolve({ file, { 0.1, 0.9 }, 0.001 }), ZeroCrossingResolutionStatus::missingAsset);
}

TEST_F(SampleRegionResolveFailureTest, AudioThatCannotBeSnappedIsAnInvalidAudioAsset)
{
    // Four ways to be unusable: a single frame, which leaves no room to choose a boundary; no
    // frames at all; text under a WAV name; and audio written as for the others but under an
    // extension that no format claims. The text goes into the third entry, so the order of this
    // list matters.
    const juce::File files[] = { writeSilence("one.wav", 1), writeSilence("none.wav", 0),
                                 folder.file("noise.wav"), writeSilence("unclaimed.xyz", 1000) };
    ASSERT_TRUE(files[2].replaceWithText("not audio"));
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        expectEmptyResult(resolver.resolve({ file, { 0.0, 1.0 }, 0.0001 }),
                          ZeroCrossingResolutionStatus::invalidAudioAsset);
    }
}

TEST_F(SampleRegionResolveFailureTest, AnInvalidRegionIsRefusedBeforeReading)
{
    const auto file = writeSilence("ok.wav", 1000);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty region, a reversed one, one end below 0, one above 1, and a start that is not a
    // number. The last needs care, since every ordering comparison with NaN is false and a test
    // for "start not before end" written as start >= end would let it through.
    const domain::SampleRegion regions[] = { { 0.5, 0.5 }, { 0.6, 0.4 }, { -0.1, 0.5 }, { 0.5, 1.1 }, { nan, 0.5 } };
    for (const auto& region : regions)
        expectEmptyResult(resolver.resolve({ file, region, 0.001 }), ZeroCrossingResolutionStatus::invalidRegion);
}

TEST_F(SampleRegionResolveFailureTest, AMinimumLengthBeyondTheFileIsAnInvalidRegion)
{
    const auto file = writeSilence("short.wav", 100);
    // A minimum of 2.0 means twice the file, 200 frames out of 100. Moving the start back cannot
    // make room for that, so the request is refused and not shortened to fit.
    expectEmptyResult(resolver.resolve({ file, { 0.1, 0.2 }, 2.0 }), ZeroCrossingResolutionStatus::invalidRegion);
}

} // namespace
} // namespace nolk::audio
