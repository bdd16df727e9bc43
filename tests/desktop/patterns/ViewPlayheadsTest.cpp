// The transport translated onto each view's time axis: pattern, sequence slot, song pad clip
// and sequence block, the song loop fold, the exact tick's fallbacks, and what a stopped
// transport shows.
#include "desktop/patterns/ViewPlayheads.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace nolk::test
{
namespace
{
using desktop::ViewPlayheadTransport;
using PlayheadTarget = ViewPlayheadTransport::Target;

// A model filled in by hand: patterns 5, 6 and 7 of 768 ticks, 9 of 384; sequence 3 of 1536
// ticks with pattern 6 at 0 and 7 at 768; a pad clip of pattern 9 at 1000 with source start 96; a
// block of sequence 3 at 4000 for 1536 ticks.
class HandModel final : public desktop::ViewPlayheadModel
{
public:
    std::map<std::uint64_t, std::int64_t> patterns { { 5, 768 }, { 6, 768 }, { 7, 768 }, { 9, 384 } };
    std::map<std::uint8_t, std::int64_t> sequences { { 3, 1536 } };
    std::vector<desktop::ViewSequenceSlot> slots { { 6, 0 }, { 7, 768 } };
    std::vector<desktop::ViewSequenceBlock> blocks { { 3, 4000, 1536 } };
    // A clip is pattern, start, length and source start. The first one has length 0 and covers no
    // tick, so the search has to pass over it and find the second, which covers 1000 up to 1768.
    std::vector<desktop::ViewPadClip> clips { { 9, 0, 0, 0 }, { 9, 1000, 768, 96 } };

    // An unknown id gives length 0 instead of an error, and the views must then show no playhead
    // rather than divide by that length.
    std::int64_t patternLengthTicks(std::uint64_t id) const override
    {
        const auto found = patterns.find(id);
        return found != patterns.end() ? found->second : 0;
    }
    bool hasSequence(std::uint8_t number) const override { return sequences.count(number) != 0; }
    std::int64_t sequenceLengthTicks(std::uint8_t number) const override
    {
        const auto found = sequences.find(number);
        return found != sequences.end() ? found->second : 0;
    }
    int sequenceSlotCount(std::uint8_t number) const override
    {
        return hasSequence(number) ? static_cast<int>(slots.size()) : 0;
    }
    // The slots are the same for each sequence number, and the index is not checked, so callers
    // must stay below sequenceSlotCount.
    desktop::ViewSequenceSlot sequenceSlotAt(std::uint8_t, int index) const override
    {
        return slots[static_cast<std::size_t>(index)];
    }
    int sequenceBlockCount() const override { return static_cast<int>(blocks.size()); }
    desktop::ViewSequenceBlock sequenceBlockAt(int index) const override { return blocks[static_cast<std::size_t>(index)]; }
    int padClipCount() const override { return static_cast<int>(clips.size()); }
    desktop::ViewPadClip padClipAt(int index) const override { return clips[static_cast<std::size_t>(index)]; }
};

// Fills in the pattern and sequence numbers whatever the target is, so a view that ignored the
// target would be caught. The snapshot is left as it is by default, and the exact views then read
// the audio tick, set here to the same position.
ViewPlayheadTransport playing(PlayheadTarget target, std::int64_t tick)
{
    ViewPlayheadTransport transport;
    transport.target = target;
    transport.playing = true;
    transport.playheadTick = tick;
    transport.exactTickForAudio = static_cast<double>(tick);
    transport.playbackPatternId = 5;
    transport.playbackSequenceNumber = 3;
    return transport;
}

TEST(ViewPlayheadsTest, PatternViewsByTarget)
{
    const HandModel model;
    // The loop runs from 384 to 384 + 768 = 1152.
    auto loop = playing(PlayheadTarget::song, 0);
    loop.songLoopStartTick = 384;
    loop.songLoopLengthTicks = 768;
    loop.songLoopInForce = true;

    struct Case
    {
        const char* name;
        ViewPlayheadTransport transport;
        std::uint64_t pattern;
        std::optional<std::int64_t> expected;
    };
    auto stopped = playing(PlayheadTarget::pattern, 800);
    stopped.playing = false;
    // Changes only the whole-number tick, which is the one patternPlayheadTickForView reads. The
    // exact tick stays at 0.
    auto loopAt = [loop](std::int64_t tick) {
        auto transport = loop;
        transport.playheadTick = tick;
        return transport;
    };
    // A pattern or sequence wraps at its own length: 800 - 768 = 32, and 2400 - 1536 = 864, which
    // is 96 into the slot at 768. A clip adds its source start before wrapping: 1300 - 1000 + 96 =
    // 396, and 396 - 384 = 12. The song loop folds first: 1900 becomes 1900 - 768 = 1132, and only
    // then is the clip looked up.
    const Case cases[] {
        { "playing pattern 5 at 800", playing(PlayheadTarget::pattern, 800), 5, 32 },
        { "pattern 6 is not playing", playing(PlayheadTarget::pattern, 800), 6, std::nullopt },
        { "no pattern id", playing(PlayheadTarget::pattern, 800), 0, std::nullopt },
        { "unknown pattern", playing(PlayheadTarget::pattern, 800), 77, std::nullopt },
        { "stopped", stopped, 5, std::nullopt },
        { "sequence, pos 464 before the slot", playing(PlayheadTarget::sequence, 2000), 7, std::nullopt },
        { "sequence, pos 864 in the slot at 768", playing(PlayheadTarget::sequence, 2400), 7, 96 },
        { "sequence, the slot at 768 runs to the end", playing(PlayheadTarget::sequence, 1536 + 1535), 7, 767 },
        { "sequence, pattern 6 at 0", playing(PlayheadTarget::sequence, 1536 + 10), 6, 10 },
        { "song clip at 1000 from 96", playing(PlayheadTarget::song, 1300), 9, 12 },
        { "song clip ends at 1768", playing(PlayheadTarget::song, 1768), 9, std::nullopt },
        { "song loop folds 1752 to 984, before the clip", loopAt(1752), 9, std::nullopt },
        { "song loop folds 1900 to 1132", loopAt(1900), 9, (1132 - 1000 + 96) % 384 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::patternPlayheadTickForView(c.transport, model, c.pattern), c.expected) << c.name;

    // A slot at 1152 of a 1536-tick sequence plays only its first 384 ticks.
    HandModel late;
    late.slots = { { 7, 1152 } };
    // The last tick of the sequence gives 1535 - 1152 = 383, although the pattern is 768 ticks
    // long. The sequence then starts again: 1636 wraps to 100, which is before the slot, so the
    // pattern's remainder does not run on.
    EXPECT_EQ(desktop::patternPlayheadTickForView(playing(PlayheadTarget::sequence, 1535), late, 7), 383);
    EXPECT_FALSE(desktop::patternPlayheadTickForView(playing(PlayheadTarget::sequence, 1536 + 100), late, 7));
}

TEST(ViewPlayheadsTest, SongLoopFoldsIntoItsHalfOpenRange)
{
    ViewPlayheadTransport transport;
    transport.songLoopStartTick = 384;
    transport.songLoopLengthTicks = 768;
    transport.songLoopInForce = true;
    // The range is open at its start and closed at its end. A tick at 1152 stays there, and so
    // does one a whole loop later: 1920 - 768 = 1152, not 384. The first tick past the end, 1153,
    // becomes 385. Ticks up to the start, such as 200 and 384, are left alone, so a song can run
    // into its loop from before it.
    const std::pair<std::int64_t, std::int64_t> folds[] { { 1152, 1152 }, { 1153, 385 }, { 200, 200 }, { 384, 384 },
                                                          { 1920, 1152 }, { 385, 385 } };
    for (const auto& [tick, folded] : folds)
    {
        EXPECT_EQ(desktop::foldSongTickIntoLoop(transport, tick), folded) << tick;
        // The overload for exact ticks must agree with the whole-number one, or the two kinds of
        // playhead would part at the loop's end.
        EXPECT_DOUBLE_EQ(desktop::foldSongTickIntoLoop(transport, static_cast<double>(tick)),
                         static_cast<double>(folded))
            << tick;
    }
    // The start and length stay set; the flag alone decides whether the tick is folded.
    transport.songLoopInForce = false;
    EXPECT_EQ(desktop::foldSongTickIntoLoop(transport, std::int64_t { 1153 }), 1153);
}

TEST(ViewPlayheadsTest, ExactTicksUseTheSnapshotAndShowBadTicksAsZero)
{
    const HandModel model;
    struct Case
    {
        const char* name;
        bool valid;
        double snapshotTick;
        double audioTick;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With a valid snapshot the tick is carried on from its timestamp: 100 + (10.5 - 10.0) * 192 =
    // 196, and the audio tick 7 is ignored. Without one the audio tick is used as it is, except
    // that NaN and negative values become 0.
    const Case cases[] {
        { "valid snapshot, extrapolated 0.5 s at 192 ticks/s", true, 100.0, 7.0, 196.0 },
        { "no snapshot: the audio thread's tick", false, 0.0, 250.5, 250.5 },
        { "NaN from the audio thread", false, 0.0, nan, 0.0 },
        { "negative from the audio thread", false, 0.0, -40.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto transport = playing(PlayheadTarget::song, 0);
        transport.exactTickForAudio = c.audioTick;
        transport.snapshot.valid = c.valid;
        transport.snapshot.playing = true;
        transport.snapshot.tickExact = c.snapshotTick;
        transport.snapshot.ticksPerSecond = 192.0;
        transport.snapshot.timestampSeconds = 10.0;
        // The half second asked for lies below this limit, so the first case is not capped.
        transport.snapshot.maxExtrapolationSeconds = 1.0;
        EXPECT_DOUBLE_EQ(desktop::exactTransportTick(transport, 10.5), c.expected) << c.name;
        // The song view still has a value when the tick was replaced by 0: a bad tick draws the
        // playhead at the start and does not hide it.
        EXPECT_EQ(desktop::songTimelinePlayheadTickExactForView(transport, 10.5), std::optional(c.expected)) << c.name;
    }

    // The exact pattern view: pattern 5 at 800.5 shows 32.5.
    auto transport = playing(PlayheadTarget::pattern, 800);
    transport.exactTickForAudio = 800.5;
    // The exact tick keeps its fraction through the wrap: 800.5 - 768 = 32.5. The time passed does
    // not matter here, as the snapshot is not valid.
    EXPECT_EQ(desktop::patternPlayheadTickExactForView(transport, model, 5, 0.0), std::optional(32.5));
    // A valid snapshot that says stopped wins over the engine's flag.
    transport.snapshot.valid = true;
    // The transport's own playing flag is still true from the helper, so only the snapshot can
    // make the view empty.
    transport.snapshot.playing = false;
    EXPECT_FALSE(desktop::patternPlayheadTickExactForView(transport, model, 5, 0.0));
}

TEST(ViewPlayheadsTest, SequenceViewsByTarget)
{
    const HandModel model;
    struct Case
    {
        const char* name;
        ViewPlayheadTransport transport;
        std::uint8_t number;
        std::optional<double> expected;
    };
    auto stopped = playing(PlayheadTarget::sequence, 100);
    stopped.playing = false;
    // When the sequence itself is the target, its tick wraps at 1536: 1600 - 1536 = 64. In the
    // song the position is counted from the block's start instead: 5000 - 4000 = 1000. Tick 3999
    // is the last one before the block, so it shows nothing.
    const Case cases[] {
        { "playing sequence 3 at 1600", playing(PlayheadTarget::sequence, 1600), 3, 64.0 },
        { "another sequence", playing(PlayheadTarget::sequence, 1600), 4, std::nullopt },
        { "number 0", playing(PlayheadTarget::sequence, 1600), 0, std::nullopt },
        { "number 100", playing(PlayheadTarget::sequence, 1600), 100, std::nullopt },
        { "stopped", stopped, 3, std::nullopt },
        { "song block at 4000, not wrapped", playing(PlayheadTarget::song, 5000), 3, 1000.0 },
        { "song before the block", playing(PlayheadTarget::song, 3999), 3, std::nullopt },
        { "pattern target", playing(PlayheadTarget::pattern, 1600), 3, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::sequencePlayheadTickExactForView(c.transport, model, c.number, 0.0), c.expected) << c.name;
}

TEST(ViewPlayheadsTest, AStoppedEngineAnswersOnlyForTheSong)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Engines live on the heap.
    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    audio::PadAuditionEngine& engine = *ownedEngine;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    const auto patternId = engine.sequencerPatternEngine().createPattern(0, "PATTERN 1");
    // An id of 0 stands for no pattern, and the checks below would then pass without testing
    // anything.
    ASSERT_NE(patternId, 0u);

    // These overloads take the session and the engine and read the transport from them, where the
    // tests above fill it in by hand.
    EXPECT_FALSE(desktop::patternPlayheadTickForView(session, engine, patternId));
    EXPECT_FALSE(desktop::patternPlayheadTickExactForView(session, engine, patternId, 1.0));
    EXPECT_FALSE(desktop::sequencePlayheadTickExactForView(session, engine, 1, 1.0));
    EXPECT_FALSE(desktop::songTimelinePlayheadTickExactForView(session, engine, 1.0)) << "the target is not the song";

    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    // With the song as target a stopped transport still gives a position, here the start at 0,
    // whereas the pattern and sequence views stay empty until something plays.
    EXPECT_EQ(desktop::songTimelinePlayheadTickExactForView(session, engine, 1.0), std::optional(0.0));
}

} // namespace
} // namespace nolk::test
