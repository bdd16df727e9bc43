// Silence detection over rendered clip files: runs, padding, counts and coordinate mapping.
#include "McpToneClips.h"
#include "mcp/McpClipSilenceAnalysis.h"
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
using test::toneFrames;
using test::toneRate;
using test::toneWhere;

// Writes short WAV clips into a temporary folder, runs the silence analysis on them and checks the
// segments, removable silences and totals that come back. A ClipSilenceMapping gives the clip's
// start tick, tick length, source start, source length and reversed flag. Most tests pass an
// identity mapping, so they can reason in frames; one test uses a trimmed and a reversed mapping
// to check the conversion. The last test skips files and feeds hand-made objects to the step that
// turns removable silences into cut ranges. The 441 here is the frame grid that segment bounds are
// checked against.
constexpr std::int64_t block = 441;

class McpClipSilenceAnalysisTest : public ::testing::Test
{
protected:
    // The counter gives each clip of a test its own name (clip1.wav, clip2.wav), so a second write
    // does not replace the first. A failed write is recorded but does not stop the test.
    juce::File write(const GeneratedAudio& audio)
    {
        const auto file = folder.file("clip" + juce::String(++files) + ".wav");
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // 1 s tone, 2 s zeros, 1 s tone.
    juce::File toneGapTone()
    {
        return write(toneWhere(toneFrames(4.0), [](std::int64_t f) { return f < toneFrames(1.0) || f >= toneFrames(3.0); }));
    }

    // A clip whose ticks and source samples equal its frames.
    static ClipSilenceMapping identity(std::int64_t frames) { return { 0, frames, 0, frames, false }; }

    // GoogleTest builds a new fixture for each test, so the folder object and the file counter
    // start afresh every time.
    nolk::test::TemporaryFolder folder;
    int files { 0 };
};

TEST_F(McpClipSilenceAnalysisTest, AGapBetweenTonesIsOneRemovableSilenceShrunkByThePadding)
{
    const auto length = toneFrames(4.0);
    // The empty braces take the default settings, which is where the 80 ms of padding expected
    // below comes from.
    const auto analysis = analyzeRenderedClipSilence(toneGapTone(), identity(length), {});

    EXPECT_EQ(analysis.silenceCount, 1);
    EXPECT_EQ(analysis.audioSegmentCount, 2);
    ASSERT_EQ(analysis.segments.size(), 3);
    ASSERT_EQ(analysis.removableSilences.size(), 1);
    EXPECT_EQ(analysis.segments[1]["kind"].toString(), "silence");
    // 2000 ms of zeros lose 80 ms at each side, leaving 1840 ms. The 10 ms tolerance allows for
    // the gap's edges being moved to block bounds.
    EXPECT_NEAR(static_cast<double>(analysis.removableSilences[0]["durationMs"]), 2000.0 - 2 * 80.0, 10.0);
    EXPECT_NEAR(analysis.durationMs, 4000.0, 1e-9);
    // A peak of 0.5 is 20 * log10(0.5), about -6.02 dB.
    EXPECT_NEAR(analysis.peakDb, 20.0 * std::log10(0.5), 0.1);

    // Bounds fall on blocks, except the final end.
    for (const auto& segment : analysis.segments)
    {
        EXPECT_EQ(static_cast<juce::int64>(segment["startFrame"]) % block, 0);
        const auto end = static_cast<juce::int64>(segment["endFrame"]);
        EXPECT_TRUE(end == length || end % block == 0) << end;
    }
    EXPECT_EQ(static_cast<juce::int64>(analysis.segments.getLast()["endFrame"]), length);
}

TEST_F(McpClipSilenceAnalysisTest, AllQuietIsOneSegmentPaddedAtBothEnds)
{
    // The extra 100 frames make the last block a partial one, so the segment must end at the true
    // length and not at a rounded block.
    const auto length = toneFrames(1.0) + 100; // not a whole number of blocks
    const auto quiet = write(toneWhere(length, [](std::int64_t) { return true; }, 0.001f)); // -60 dB
    const auto padding = std::llround(0.08 * toneRate);

    const auto analysis = analyzeRenderedClipSilence(quiet, identity(length), {});

    ASSERT_EQ(analysis.segments.size(), 1);
    EXPECT_EQ(static_cast<juce::int64>(analysis.segments[0]["startFrame"]), 0);
    EXPECT_EQ(static_cast<juce::int64>(analysis.segments[0]["endFrame"]), length);
    ASSERT_EQ(analysis.removableSilences.size(), 1);
    // Padding comes off even where the silence touches the clip's own start and end. The listed
    // segment still spans 0 to length; the removable range alone is shrunk.
    EXPECT_EQ(static_cast<juce::int64>(analysis.removableSilences[0]["startFrame"]), padding);
    EXPECT_EQ(static_cast<juce::int64>(analysis.removableSilences[0]["endFrame"]), length - padding);
    // The silent total is taken before padding: measured on the removable range it would fall 160
    // ms short of the duration.
    EXPECT_NEAR(analysis.silentMs, analysis.durationMs, 1e-9);
    EXPECT_EQ(analysis.audioSegmentCount, 0);
}

TEST_F(McpClipSilenceAnalysisTest, ShortAndUnpaddableSilencesAreListedAsTheTableSays)
{
    // Tone, 150 ms gap, tone, 300 ms gap, tone: the first gap is short, the second long.
    const auto length = toneFrames(2.0);
    const auto file = write(toneWhere(length, [](std::int64_t f) {
        return ! ((f >= toneFrames(0.5) && f < toneFrames(0.65)) || (f >= toneFrames(1.2) && f < toneFrames(1.5)));
    }));

    struct Case
    {
        const char* name;
        // In order: threshold in dB, shortest silence in ms, padding in ms per side, and whether
        // audio segments are listed and counted.
        ClipSilenceSettings settings;
        int silences;
        int audioSegments;
        std::vector<juce::String> kinds;
    };
    // With a 250 ms minimum the 150 ms gap counts as audio but stays a segment of its own, hence
    // three audio entries before the silence. The 300 ms gap qualifies and keeps 300 - 2 * 80 =
    // 140 ms to cut. At 150 ms of padding it keeps 0 ms and drops out of the list altogether,
    // leaving four audio entries. At a 100 ms minimum both gaps qualify.
    const Case cases[] = {
        { "defaults", { -45.0, 250.0, 80.0, true }, 1, 4, { "audio", "audio", "audio", "silence", "audio" } },
        { "only silences", { -45.0, 250.0, 80.0, false }, 1, 0, { "silence" } },
        // 300 ms is no more than twice 150 ms of padding: nothing is left to cut.
        { "padding eats the gap", { -45.0, 250.0, 150.0, true }, 0, 4, { "audio", "audio", "audio", "audio" } },
        { "both gaps long", { -45.0, 100.0, 0.0, true }, 2, 3, { "audio", "silence", "audio", "silence", "audio" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto analysis = analyzeRenderedClipSilence(file, identity(length), c.settings);
        EXPECT_EQ(analysis.silenceCount, c.silences);
        EXPECT_EQ(analysis.removableSilences.size(), c.silences);
        EXPECT_EQ(analysis.audioSegmentCount, c.audioSegments);
        std::vector<juce::String> kinds;
        for (const auto& segment : analysis.segments)
            kinds.push_back(segment["kind"].toString());
        // Comparing the whole list checks the order of the kinds as well as their number.
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(McpClipSilenceAnalysisTest, AtMinusHundredDecibelsOnlyExactZerosAreSilent)
{
    const auto length = toneFrames(2.0);
    // A 1e-7 hiss (-140 dB) in the first second, exact zeros in the second.
    GeneratedAudio audio;
    audio.sampleRate = toneRate;
    audio.numFrames = length;
    // One 16-bit step is about 3.1e-5, so a 1e-7 hiss would be rounded away there and could not be
    // told from the exact zeros.
    audio.bitsPerSample = 32;
    audio.sample = [](int, std::int64_t frame) { return frame < toneFrames(1.0) ? 1.0e-7f : 0.0f; };
    const auto file = write(audio);

    // The hiss at -140 dB lies below -100 dB and still counts as audio: at this setting the level
    // is not simply compared with the threshold. Padding is 0, so the cut starts exactly where the
    // zeros do.
    const auto strict = analyzeRenderedClipSilence(file, identity(length), { -100.0, 250.0, 0.0, true });
    ASSERT_EQ(strict.removableSilences.size(), 1);
    EXPECT_EQ(static_cast<juce::int64>(strict.removableSilences[0]["startFrame"]), toneFrames(1.0));
    EXPECT_EQ(strict.audioSegmentCount, 1);

    // At -96 dB the ordinary comparison applies, the hiss is quiet enough, and the silence starts
    // at frame 0.
    const auto loose = analyzeRenderedClipSilence(file, identity(length), { -96.0, 250.0, 0.0, true });
    ASSERT_EQ(loose.removableSilences.size(), 1);
    EXPECT_EQ(static_cast<juce::int64>(loose.removableSilences[0]["startFrame"]), 0);
}

TEST_F(McpClipSilenceAnalysisTest, FramesMapProportionallyOntoTicksAndSourceSamples)
{
    const auto length = toneFrames(4.0);
    const auto file = toneGapTone();
    // A trimmed clip: 768 ticks long at tick 1000, its source window 10000 + 88200 frames.
    const ClipSilenceMapping forward { 1000, 768, 10000, 88200, false };
    const auto analysis = analyzeRenderedClipSilence(file, forward, { -45.0, 250.0, 0.0, false });
    ASSERT_EQ(analysis.segments.size(), 1);
    const auto& gap = analysis.segments[0];
    // Held as doubles so that start / length below is a fraction; integer division would give 0.
    const auto start = static_cast<double>(static_cast<juce::int64>(gap["startFrame"]));
    const auto end = static_cast<double>(static_cast<juce::int64>(gap["endFrame"]));
    // A gap from one quarter to three quarters of the clip maps to ticks 1192 to 1576 and source
    // samples 32050 to 76150.
    EXPECT_EQ(static_cast<juce::int64>(gap["startTick"]), 1000 + std::llround(start / length * 768));
    EXPECT_EQ(static_cast<juce::int64>(gap["endTick"]), 1000 + std::llround(end / length * 768));
    EXPECT_EQ(static_cast<juce::int64>(gap["startSourceSample"]), 10000 + std::llround(start / length * 88200));
    EXPECT_EQ(static_cast<juce::int64>(gap["endSourceSample"]), 10000 + std::llround(end / length * 88200));

    // A reversed clip whose source begins with silence: its render ends with it, so the silence
    // lies at the clip's timeline end and at the source's start.
    const auto tail = write(toneWhere(length, [](std::int64_t f) { return f < toneFrames(3.0); }));
    const ClipSilenceMapping reversed { 1000, 768, 10000, 88200, true };
    const auto mirrored = analyzeRenderedClipSilence(tail, reversed, { -45.0, 250.0, 0.0, false });
    ASSERT_EQ(mirrored.segments.size(), 1);
    const auto& silence = mirrored.segments[0];
    // Reversal leaves the ticks alone and mirrors the source positions. The silent last quarter
    // ends at tick 1768, while its source position runs down from about 32050 to 10000.
    EXPECT_EQ(static_cast<juce::int64>(silence["endTick"]), 1000 + 768);
    EXPECT_EQ(static_cast<juce::int64>(silence["endSourceSample"]), 10000);
    EXPECT_NEAR(static_cast<double>(static_cast<juce::int64>(silence["startSourceSample"])), 10000 + 88200 / 4, 100.0);
    // Reversed cuts are not forward ranges, so none is offered for removal.
    EXPECT_TRUE(silenceRemovalRangesFrom(mirrored.removableSilences).empty());
}

TEST_F(McpClipSilenceAnalysisTest, UnreadableFilesAreRefused)
{
    const auto notAudio = folder.file("text.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not audio"));
    for (const auto& file : { notAudio, folder.file("missing.wav") })
        EXPECT_THROW(analyzeRenderedClipSilence(file, identity(1), {}), ToolError) << file.getFullPathName();

    // EXPECT_THROW above checks the type of the error; this second call catches it to compare the
    // text.
    try
    {
        analyzeRenderedClipSilence(notAudio, identity(1), {});
    }
    catch (const ToolError& error)
    {
        EXPECT_STREQ(error.what(), "Could not read rendered audio clip for analysis");
    }
}

TEST(McpSilenceRemovalRanges, KeepOnlyForwardObjectsInOrder)
{
    // The var takes a counted reference to the new object and frees it with the last copy.
    auto range = [](juce::int64 t0, juce::int64 t1, juce::int64 s0, juce::int64 s1) {
        auto* object = new juce::DynamicObject();
        object->setProperty("startTick", t0);
        object->setProperty("endTick", t1);
        object->setProperty("startSourceSample", s0);
        object->setProperty("endSourceSample", s1);
        return juce::var(object);
    };
    // Dropped are the plain number 5, the range with no ticks (30 to 30) and the one whose source
    // runs backwards (500 to 400). The ranges at ticks 10 and 60 remain.
    const juce::Array<juce::var> removable { range(10, 20, 100, 200), juce::var(5), range(30, 30, 300, 400),
                                             range(40, 50, 500, 400), range(60, 70, 600, 700) };

    const auto ranges = silenceRemovalRangesFrom(removable);

    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].startTick, 10);
    EXPECT_EQ(ranges[1].startTick, 60);
    EXPECT_EQ(ranges[1].endSourceSample, 700);
}

} // namespace
} // namespace nolk::mcp
