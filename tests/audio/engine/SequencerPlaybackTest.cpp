// The sequencer's playback alone, without an engine: the snapshot it hands the scheduler for the
// source that plays and for a listen selection, what it asks of the engine around it (releases
// of the sequencer's voices, a changed song loop, a move of the transport), the song loop that
// follows the content in whole bars, where the transport's tick is heard, and the pad table the
// rendering thread holds during a block.
#include "audio/engine/SequencerPlayback.h"

#include "audio/engine/TransportTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
namespace
{

using SourceKind = SequencerPlaybackSourceKind;

class CountingEffects final : public SequencerPlayback::Effects
{
public:
    int releases { 0 };
    int loopChanges { 0 };
    std::vector<std::int64_t> moves;

    void postSequencerVoiceRelease() override { ++releases; }
    void songLoopChanged() override { ++loopChanges; }
    void moveTransportTo(std::int64_t tick) override { moves.push_back(tick); }
};

class SequencerPlaybackTest : public ::testing::Test
{
protected:
    SequencerPlaybackTest()
    {
        // A pattern of one bar with hits on pads 3 and 5, placed twice on the timeline as detached
        // clips, one per pad; each id kept is the first clip of its placement, pad 3's.
        patternId = playback->patterns().createPattern(0, "P");
        sequencer::PadEventDefaults defaults;
        playback->patterns().addEvent(patternId, 3, 0, defaults);
        playback->patterns().addEvent(patternId, 5, 192, defaults);
        firstClip = playback->arrangement().createDetachedPatternClips(playback->patterns(), patternId, 0, 384);
        secondClip = playback->arrangement().createDetachedPatternClips(playback->patterns(), patternId, 1536, 384);
    }

    const sequencer::PatternPlaybackSnapshot& scheduled() const { return playback->lastBuiltSnapshot(); }

    // The transport as the audio thread leaves it after a block that ends at `tick`.
    void transportAt(double tick)
    {
        timing.transport().prepare(48000.0);
        timing.transport().seekToTick(static_cast<std::int64_t>(tick));
        timing.transport().processBlock(0);
        if (tick > std::floor(tick))
        {
            // The fraction played: at 120 BPM and 48 kHz a sample is 0.004 ticks.
            timing.transport().play();
            timing.transport().processBlock(static_cast<int>(std::lround((tick - std::floor(tick)) / 0.004)));
            timing.transport().pause();
            timing.transport().processBlock(0);
        }
    }

    CountingEffects effects;
    TransportTiming timing;
    // The pad table and its three slots are large.
    std::unique_ptr<SequencerPlayback> playback = std::make_unique<SequencerPlayback>(effects, timing);
    std::uint64_t patternId { 0 };
    std::uint64_t firstClip { 0 };
    std::uint64_t secondClip { 0 };
};

TEST_F(SequencerPlaybackTest, TheSchedulerGetsTheTriggersOfWhatPlaysAndEachSwitchReleasesTheVoicesOnce)
{
    ASSERT_NE(firstClip, 0u);
    ASSERT_NE(secondClip, 0u);
    struct Step
    {
        const char* name;
        std::function<bool(SequencerPlayback&)> choose;
        bool accepted;
        SourceKind kind;
        int triggers; // note-ons and note-offs the scheduler was handed
        bool timelineAudio;
        int releases; // of the sequencer's voices, counted from the start
    };
    const std::uint64_t first[] = { firstClip };
    const std::uint64_t both[] = { secondClip, firstClip, secondClip, 0 };
    const std::uint64_t unknown[] = { 999 };
    const Step steps[] = {
        { "the pattern", [this](SequencerPlayback& p) { return p.setPatternId(patternId); }, true, SourceKind::pattern, 4,
          false, 1 },
        { "the same pattern again", [this](SequencerPlayback& p) { return p.setPatternId(patternId); }, true,
          SourceKind::pattern, 4, false, 1 },
        { "a pattern that is not there", [](SequencerPlayback& p) { return p.setPatternId(999); }, false, SourceKind::pattern,
          4, false, 1 },
        { "the whole arrangement", [](SequencerPlayback& p) { return p.setArrangementSong(); }, true, SourceKind::song, 8,
          true, 2 },
        { "one pad clip", [&](SequencerPlayback& p) { return p.listenToPadClips(first, 1); }, true, SourceKind::song, 2,
          false, 3 },
        { "both clips, each once", [&](SequencerPlayback& p) { return p.listenToPadClips(both, 4); }, true, SourceKind::song,
          4, false, 4 },
        { "only clips that are not there", [&](SequencerPlayback& p) { return p.listenToPadClips(unknown, 1); }, false,
          SourceKind::song, 4, false, 4 },
        { "the timeline's audio alone", [](SequencerPlayback& p) { return p.listenToAudioOnly(); }, true, SourceKind::song, 0,
          true, 5 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.choose(*playback), step.accepted);
        EXPECT_EQ(playback->sourceKind(), step.kind);
        EXPECT_EQ(scheduled().triggerCount, step.triggers);
        EXPECT_EQ(playback->timelineAudioEnabled(), step.timelineAudio);
        EXPECT_EQ(effects.releases, step.releases);
    }
    EXPECT_EQ(playback->listenPadClipIds(), std::vector<std::uint64_t> {}) << "listening to audio ends the clips'";

    playback->clearSource();
    EXPECT_EQ(playback->sourceKind(), SourceKind::none);
    EXPECT_EQ(effects.releases, 6);
    EXPECT_FALSE(playback->timelineAudioEnabled());
}

// Edits reach the scheduler when they change what plays: an edit of a stopped source waits for
// the transport to be asked to start, an edit of a pattern the source does not play builds
// nothing, and a source whose pattern is deleted ends at once.
TEST_F(SequencerPlaybackTest, AnEditIsBuiltWhenItChangesWhatPlaysAndTheTransportIsToPlay)
{
    const auto other = playback->patterns().createPattern(0, "Other");
    const sequencer::PadEventDefaults defaults;
    ASSERT_TRUE(playback->setPatternId(patternId));
    ASSERT_EQ(scheduled().triggerCount, 4);

    playback->patterns().addEvent(patternId, 3, 96, defaults);
    EXPECT_TRUE(playback->isSnapshotPending()) << "stopped: the edit waits";
    EXPECT_EQ(scheduled().triggerCount, 4);
    playback->transportStarting();
    EXPECT_FALSE(playback->isSnapshotPending());
    EXPECT_EQ(scheduled().triggerCount, 6) << "built before the transport starts";

    playback->patterns().addEvent(patternId, 3, 288, defaults);
    EXPECT_EQ(scheduled().triggerCount, 8) << "to play: built at once";
    const auto revision = scheduled().revision;
    playback->patterns().addEvent(other, 3, 0, defaults);
    EXPECT_EQ(scheduled().revision, revision) << "another pattern: nothing built";
    EXPECT_FALSE(playback->isSnapshotPending());

    // The song names the pattern through its clips, and not the other one.
    ASSERT_TRUE(playback->setArrangementSong());
    const auto songRevision = scheduled().revision;
    playback->patterns().addEvent(other, 4, 0, defaults);
    EXPECT_EQ(scheduled().revision, songRevision);
    playback->patterns().addEvent(patternId, 3, 48, defaults);
    EXPECT_NE(scheduled().revision, songRevision);

    ASSERT_TRUE(playback->setPatternId(patternId));
    playback->transportStopping();
    playback->patterns().addEvent(patternId, 3, 24, defaults);
    EXPECT_TRUE(playback->isSnapshotPending());
    ASSERT_TRUE(playback->patterns().deletePattern(patternId));
    EXPECT_FALSE(playback->isSnapshotPending());
    EXPECT_EQ(playback->patternId(), 0u) << "the deleted pattern no longer plays";
}

TEST_F(SequencerPlaybackTest, TheSongLoopFollowsTheContentInWholeBarsUntilARangeIsSet)
{
    // The content ends at 1920, five bars of 4/4; in 6/8 bars of 288 ticks it takes seven.
    struct Case
    {
        int numerator;
        int denominator;
        std::int64_t loopLength;
    };
    for (const Case c : { Case { 4, 4, 1920 }, Case { 6, 8, 2016 }, Case { 3, 4, 2016 } })
    {
        SCOPED_TRACE(c.numerator * 10 + c.denominator);
        ASSERT_TRUE(timing.setSignature(c.numerator, c.denominator));
        const auto range = playback->effectiveLoopRange();
        EXPECT_EQ(range.startTick, 0);
        EXPECT_EQ(range.lengthTicks, c.loopLength);
    }
    ASSERT_TRUE(timing.setSignature(4, 4));

    EXPECT_FALSE(playback->clipLoopRange().loopEnabled);
    playback->setLoopEnabled(true);
    playback->setLoopEnabled(true);
    EXPECT_EQ(effects.loopChanges, 1) << "only a change is reported";
    EXPECT_TRUE(playback->loopInEffect());
    EXPECT_TRUE(playback->clipLoopRange().loopEnabled);
    EXPECT_EQ(playback->clipLoopRange().loopLengthTicks, 1920);

    // A playhead right at the loop's end is still inside it; one past it bypasses the loop.
    EXPECT_FALSE(playback->updateLoopBypassForTick(1920));
    EXPECT_FALSE(playback->isLoopBypassed());
    EXPECT_TRUE(playback->updateLoopBypassForTick(1921));
    EXPECT_TRUE(playback->isLoopBypassed());
    EXPECT_FALSE(playback->loopInEffect());
    EXPECT_FALSE(playback->clipLoopRange().loopEnabled);
    EXPECT_TRUE(playback->updateLoopBypassForTick(0)) << "back inside, the loop holds again";
    EXPECT_TRUE(playback->loopInEffect());

    playback->setLoopRange(384, 768);
    playback->setLoopRange(384, 768);
    EXPECT_EQ(effects.loopChanges, 2);
    EXPECT_TRUE(playback->isLoopRangeCustom());
    EXPECT_EQ(playback->effectiveLoopRange().startTick, 384);
    EXPECT_EQ(playback->effectiveLoopRange().lengthTicks, 768);
    EXPECT_EQ(playback->clipLoopRange().loopStartTick, 384);

    // The song played with the loop in effect is scheduled looping over its range.
    ASSERT_TRUE(playback->setArrangementSong());
    EXPECT_EQ(scheduled().loopStartTick, 384);
    EXPECT_EQ(scheduled().loopLengthTicks, 768);
}

// The transport's tick goes on counting while a source repeats; it is heard within the pattern,
// the sequence, or the song loop while that is in effect, where the scheduler and the clips play
// it: a pass after the first starts again at the loop start. The song's content ends at 1920.
TEST_F(SequencerPlaybackTest, TheTransportsTickIsHeardWithinWhatRepeats)
{
    const auto sequenceNumber = playback->sequences().createSequence("S");
    ASSERT_TRUE(playback->sequences().assignPatternToGroup(playback->patterns(), sequenceNumber, 0, patternId));
    ASSERT_TRUE(playback->sequences().setSequenceBars(playback->patterns(), sequenceNumber, 3));
    const auto song = [](bool loop, std::int64_t start, std::int64_t length) {
        return [=](SequencerPlayback& p) {
            p.setLoopEnabled(loop);
            if (length > 0)
                p.setLoopRange(start, length);
            p.setArrangementSong();
            p.updateLoopBypassForTick(0);
        };
    };
    const std::uint64_t first[] = { firstClip };
    struct Case
    {
        const char* name;
        std::function<void(SequencerPlayback&)> play;
        double transportTick;
        double heard;
    };
    const Case cases[] = {
        { "nothing plays", [](SequencerPlayback& p) { p.clearSource(); }, 5000.0, 5000.0 },
        { "a two-bar pattern", [this](SequencerPlayback& p) { p.setPatternId(patternId); }, 4000.5, 160.5 },
        { "a pattern at the end of a pass", [this](SequencerPlayback& p) { p.setPatternId(patternId); }, 1536.0, 0.0 },
        { "a three-bar sequence", [&](SequencerPlayback& p) { p.setSequenceNumber(sequenceNumber); }, 4000.0, 544.0 },
        { "the song without its loop", song(false, 0, 0), 5000.0, 5000.0 },
        { "the song's loop of its five bars", song(true, 0, 0), 5000.0, 1160.0 },
        { "the song in its first pass", song(true, 0, 0), 1900.0, 1900.0 },
        { "a loop from bar 2", song(true, 384, 768), 1500.0, 732.0 },
        { "before a loop from bar 2", song(true, 384, 768), 100.0, 100.0 },
        { "a loop from bar 2 at its end", song(true, 384, 768), 1152.0, 384.0 },
        { "a clip listened to", [&](SequencerPlayback& p) { p.listenToPadClips(first, 1); }, 5000.0, 5000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.play(*playback);
        EXPECT_DOUBLE_EQ(playback->heardTick(c.transportTick), c.heard);
        transportAt(c.transportTick);
        EXPECT_NEAR(playback->heardPlayheadTick(), c.heard, 1e-6) << "as published by the transport";
        // The song's playhead folds only the song.
        const bool song = playback->sourceKind() == SourceKind::song;
        EXPECT_NEAR(playback->playheadTick(), song ? c.heard : c.transportTick, 1e-6);
    }

    // Started beyond its end, the song plays on past the loop.
    song(true, 384, 768)(*playback);
    ASSERT_TRUE(playback->updateLoopBypassForTick(1500));
    EXPECT_DOUBLE_EQ(playback->heardTick(1500.0), 1500.0);
}

// A change of the song loop that would move the playhead of a song that went round its loop
// moves the transport back to where the song was heard; one that leaves it where it is heard
// moves nothing. The song's own loop is its five bars.
TEST_F(SequencerPlaybackTest, ALoopChangeAfterTheSongWentRoundItKeepsThePlayheadWhereItWasHeard)
{
    struct Case
    {
        const char* name;
        double transportTick;
        std::function<void(SequencerPlayback&)> change;
        std::vector<std::int64_t> moves;
        bool bypassed;
    };
    const Case cases[] = {
        { "the loop switched off in its third pass", 4500.0, [](SequencerPlayback& p) { p.setLoopEnabled(false); },
          { 660 }, false },
        { "the loop switched off in its first pass", 1000.0, [](SequencerPlayback& p) { p.setLoopEnabled(false); }, {},
          false },
        { "a loop from bar 3, the playhead before it", 4500.0,
          [](SequencerPlayback& p) { p.setLoopRange(768, 768); }, { 660 }, false },
        { "a one-bar loop the playhead is beyond", 4500.0, [](SequencerPlayback& p) { p.setLoopRange(0, 384); },
          { 660 }, true },
        { "the same loop set as a range", 4500.0, [](SequencerPlayback& p) { p.setLoopRange(0, 1920); }, {}, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        transportAt(0.0); // the song starts from the top
        auto fresh = std::make_unique<SequencerPlayback>(effects, timing);
        const auto pattern = fresh->patterns().createPattern(0, "P");
        fresh->patterns().addEvent(pattern, 3, 0, sequencer::PadEventDefaults {});
        fresh->arrangement().createDetachedPatternClips(fresh->patterns(), pattern, 0, 384);
        fresh->arrangement().createDetachedPatternClips(fresh->patterns(), pattern, 1536, 384);
        fresh->setLoopEnabled(true);
        fresh->setArrangementSong();
        transportAt(c.transportTick);
        effects.moves.clear();

        c.change(*fresh);
        EXPECT_EQ(effects.moves, c.moves);
        EXPECT_EQ(fresh->isLoopBypassed(), c.bypassed);
    }
}

TEST_F(SequencerPlaybackTest, TheRenderingThreadHoldsThePadTableItTookUntilItReleasesIt)
{
    PreparedPadPlayback first;
    first.valid = true;
    first.pitchSemitones = 1;
    playback->setPad(7, first);
    playback->setPad(-1, first);
    playback->setPad(sequencer::globalPadCount, first);
    EXPECT_EQ(playback->heldPad(7), nullptr) << "nothing held before a block takes the table";

    playback->takePads();
    ASSERT_NE(playback->heldPad(7), nullptr);
    EXPECT_EQ(playback->heldPad(7)->pitchSemitones, 1);
    EXPECT_EQ(playback->heldPad(-1), nullptr);
    EXPECT_EQ(playback->heldPad(sequencer::globalPadCount), nullptr);

    // Published during the block: the held table stays as it was until the next block.
    PreparedPadPlayback second = first;
    second.pitchSemitones = 2;
    playback->setPad(7, second);
    playback->setPad(7, second);
    EXPECT_EQ(playback->heldPad(7)->pitchSemitones, 1);
    EXPECT_EQ(playback->pad(7).pitchSemitones, 2);
    playback->releasePads();
    EXPECT_EQ(playback->heldPad(7), nullptr);

    playback->takePads();
    EXPECT_EQ(playback->heldPad(7)->pitchSemitones, 2);
    playback->releasePads();

    // Stored without republishing the song: the next block still sees it.
    playback->storePad(7, first);
    playback->takePads();
    EXPECT_EQ(playback->heldPad(7)->pitchSemitones, 1);
    playback->releasePads();
}

} // namespace
} // namespace nolk::audio
