// PLAY, STOP and REC against the real engine and session: the transport states they lead to,
// the count-in, the playback modes they start and the metronome that follows them.
#include "PadAuditionFixture.h"

#include "desktop/controller/DesktopMetronomeSettings.h"
#include "desktop/controller/DesktopTransportHandlers.h"

namespace nolk::desktop::test
{
namespace
{
using Access = audio::PadAuditionEngineTestAccess;

// Failure messages print these as numbers: 0 is play, 1 is stop and 2 is rec.
enum class Press
{
    play,
    stop,
    rec
};

class DesktopTransportHandlersTest : public PadAuditionFixture
{
protected:
    // No count-in by default, so PLAY starts at once; tests that need beats set them before
    // pressing.
    DesktopTransportHandlersTest() { metronome.countIn = 0; }

    // Two blocks are rendered after the handler so that the engine has acted on the change before
    // a test reads it. Tests that must see the state right after a press call the handler
    // directly.
    void press(Press button)
    {
        switch (button)
        {
            case Press::play: EXPECT_TRUE(transport.handleTransportPlayOverride()); break;
            case Press::stop: EXPECT_TRUE(transport.handleTransportStopOverride()); break;
            case Press::rec: EXPECT_TRUE(transport.handleTransportRecordOverride()); break;
        }
        driver.renderBlocks(2, 256);
    }

    // Brings the session to a transport state through the buttons themselves.
    void reach(int state)
    {
        // The session must be at 0 beforehand, because the buttons toggle: PLAY from 1 would lead
        // back to 0. State 3 is reached by PLAY and then REC.
        if (state == 1 || state == 3)
            press(Press::play);
        if (state == 2 || state == 3)
            press(Press::rec);
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_EQ(session->getTransportSnapshot(), state);
    }

    void useTarget(domain::PlaybackTarget target) { session->setActivePlaybackTarget(target); }

    // Declared before the transport, which is built from it. The tests change its fields later and
    // the handlers see the new values.
    DesktopMetronomeSettings metronome;
    std::vector<std::int64_t> playStartTicks;
    // The first callback fills the sequencer's pad slots before play, and the second notes the
    // tick at which play was asked to start. The last three entries stay empty.
    DesktopTransportHandlers transport { { *session, *engine, sequencer, metronome,
                                           [this] { audition.ensureSequencerPadCacheFresh(); },
                                           [this](std::int64_t tick) { playStartTicks.push_back(tick); }, {}, {},
                                           {} } };
};

TEST_F(DesktopTransportHandlersTest, TheTransitionTable)
{
    struct Case
    {
        int from;
        Press button;
        int to;
        bool enginePlays;
    };
    // Reads as state, button, new state, and whether the engine plays. PLAY stops both running
    // states, 1 and 3, and REC turns recording on or off without stopping the engine: 1 goes to 3
    // and 3 goes to 1.
    const Case cases[] = {
        { 0, Press::play, 1, true },  { 1, Press::play, 0, false }, { 2, Press::play, 3, true },
        { 3, Press::play, 0, false }, { 0, Press::stop, 0, false }, { 1, Press::stop, 0, false },
        { 2, Press::stop, 0, false }, { 3, Press::stop, 0, false }, { 0, Press::rec, 2, false },
        { 1, Press::rec, 3, true },   { 2, Press::rec, 0, false },  { 3, Press::rec, 1, true },
    };
    for (const auto& c : cases)
    {
        // Returns to state 0, which reach() relies on.
        press(Press::stop);
        reach(c.from);
        const auto playheadBefore = engine->getSequencerPlayheadTick();
        press(c.button);
        EXPECT_EQ(session->getTransportSnapshot(), c.to) << c.from << " " << static_cast<int>(c.button);
        EXPECT_EQ(engine->isSequencerTransportPlaying(), c.enginePlays) << c.from << " " << static_cast<int>(c.button);
        if (c.button == Press::stop)
        {
            // STOP rewinds to 0, even when the transport was already stopped.
            EXPECT_EQ(engine->getSequencerPlayheadTick(), 0) << c.from;
        }
        if (c.button == Press::play && !c.enginePlays)
        {
            // Not an exact match, because blocks rendered before the pause takes hold may still
            // move the playhead.
            EXPECT_GE(engine->getSequencerPlayheadTick(), playheadBefore) << "a pause keeps the playhead";
        }
    }

    // The session stopped by another path while the engine still plays: PLAY only pauses.
    press(Press::stop);
    press(Press::play);
    // Only the session is told to stop, so it reads 0 just as before an ordinary start. PLAY must
    // look at the engine too, or it would start playback again.
    session->stopTransport();
    press(Press::play);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(session->getTransportSnapshot(), 0);
}

TEST_F(DesktopTransportHandlersTest, ACountInStartsAtThePlayheadForTheSongAndAtTheTopOtherwise)
{
    struct Case
    {
        domain::PlaybackTarget target;
        std::int64_t countInTarget;
    };
    const Case cases[] = { { domain::PlaybackTarget::song(), 768 },
                           { domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(1)), 0 },
                           { domain::PlaybackTarget::pattern(), 0 } };
    metronome.countIn = 8;
    for (const auto& c : cases)
    {
        press(Press::stop);
        useTarget(c.target);
        // The seek comes after STOP, which would rewind it, and needs a rendered block before the
        // playhead reads 768.
        engine->seekSequencerTransportToTick(768);
        driver.renderBlock(256);
        ASSERT_EQ(engine->getSequencerPlayheadTick(), 768);
        press(Press::rec);
        // The handler is called directly because the blocks rendered by press() would use up part
        // of the count-in, and the full length is checked next.
        EXPECT_TRUE(transport.handleTransportPlayOverride());
        EXPECT_TRUE(engine->isSequencerCountInActive()) << static_cast<int>(c.target.kind());
        // A beat is 96 ticks, so 8 beats leave 768 ticks. That this equals the playhead position
        // above is a coincidence.
        EXPECT_EQ(engine->getSequencerCountInRemainingTicks(), 8 * 96);
        EXPECT_EQ(Access::countInTargetTick(*engine), c.countInTarget);
        // The tick reported to the callback is where play begins after the count-in, not where the
        // count-in itself starts.
        EXPECT_EQ(playStartTicks.back(), c.countInTarget);
        EXPECT_EQ(session->getTransportSnapshot(), 3);
    }

    // Without count-in beats the song plays on from the playhead at once.
    metronome.countIn = 0;
    press(Press::stop);
    useTarget(domain::PlaybackTarget::song());
    engine->seekSequencerTransportToTick(768);
    driver.renderBlock(256);
    press(Press::rec);
    press(Press::play);
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    // press() has already rendered two blocks, so the playhead may have moved on from 768.
    EXPECT_GE(engine->getSequencerPlayheadTick(), 768);
}

TEST_F(DesktopTransportHandlersTest, PatternModeOnAnEmptyGroupCreatesAndPlaysPattern1)
{
    useTarget(domain::PlaybackTarget::pattern());
    ASSERT_EQ(engine->sequencerPatternEngine().getPatternCount(), 0);
    press(Press::play);
    const auto& patterns = engine->sequencerPatternEngine();
    // Has to hold before the pattern is looked up, as the pointer is used without a further check.
    ASSERT_EQ(patterns.getPatternCount(), 1);
    const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(0));
    EXPECT_EQ(pattern->name, "PATTERN 1");
    EXPECT_EQ(pattern->bars, 2);
    EXPECT_EQ(pattern->timing, sequencer::TimingDivision::Sixteenth);
    EXPECT_EQ(pattern->swingPercent, 50);
    // The new pattern is also chosen for playback; creating it alone would leave nothing to play.
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), pattern->patternId);
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
}

TEST_F(DesktopTransportHandlersTest, SequenceModeCreatesSequence1ButApplyingTheTargetDoesNot)
{
    engine->sequencerSequenceEngine().clear();
    useTarget(domain::PlaybackTarget::sequence(*domain::SequenceNumber::from(4)));
    // With both arguments false the call reports failure and creates nothing, so choosing a target
    // does not alter the project.
    EXPECT_FALSE(transport.activateSequencePlayback(false, false));
    EXPECT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 0);

    // Taken before PLAY, so that a higher value afterwards shows the session's model changed along
    // with the engine.
    const auto generation = session->getModelGeneration();
    press(Press::play);
    ASSERT_EQ(engine->sequencerSequenceEngine().getSequenceCount(), 1);
    EXPECT_EQ(engine->sequencerSequenceEngine().findSequence(1)->name, "SEQUENCE 1");
    // The target named sequence 4, but with no sequences at all PLAY creates number 1 and plays
    // that.
    EXPECT_EQ(engine->getSequencerPlaybackSequenceNumber(), 1);
    EXPECT_GT(session->getModelGeneration(), generation) << "the new sequence is stored";
    EXPECT_EQ(session->getTransportSnapshot(), 1);
}

TEST_F(DesktopTransportHandlersTest, RecDuringTheCountInOfARecordingPlaysFromTheTopAtOnce)
{
    metronome.countIn = 4;
    useTarget(domain::PlaybackTarget::pattern());
    press(Press::rec);
    // Called directly so that no block is rendered and the count-in is still running when REC
    // arrives.
    EXPECT_TRUE(transport.handleTransportPlayOverride());
    ASSERT_TRUE(engine->isSequencerCountInActive());
    ASSERT_EQ(session->getTransportSnapshot(), 3);

    // REC leaves recording, going from 3 to 1, and also cancels the remaining count-in instead of
    // letting it finish.
    EXPECT_TRUE(transport.handleTransportRecordOverride());
    EXPECT_EQ(session->getTransportSnapshot(), 1);
    EXPECT_FALSE(engine->isSequencerCountInActive());
    EXPECT_EQ(playStartTicks.back(), 0);
    driver.renderBlock(256);
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    // Less than one beat of 96 ticks after a single block, so play did begin at the top.
    EXPECT_LT(engine->getSequencerPlayheadTick(), 96);
}

TEST_F(DesktopTransportHandlersTest, TheRecordingMetronomeFollowsTheModeAndStopsWithTheTransport)
{
    // Enabled in the transport states 0 stopped, 1 playing, 2 armed, 3 recording.
    const std::vector<std::pair<int, std::array<bool, 4>>> modes {
        { DesktopMetronomeSettings::recordType, { false, false, false, true } },
        { DesktopMetronomeSettings::playType, { false, true, false, false } },
        { DesktopMetronomeSettings::playAndRecordType, { false, true, false, true } },
        { DesktopMetronomeSettings::noMetronomeType, { false, false, false, false } },
    };
    for (const auto& [mode, enabled] : modes)
    {
        metronome.type = mode;
        for (int state = 0; state < 4; ++state)
        {
            press(Press::stop);
            reach(state);
            transport.syncRecordingMetronomeState();
            // The array index is the transport state, so enabled[3] is the value expected while
            // recording.
            EXPECT_EQ(Access::recordingMetronomeEnabled(*engine), enabled[static_cast<std::size_t>(state)])
                << mode << " " << state;
        }
        press(Press::stop);
        // The last round ended in state 3. STOP has to switch the metronome off by itself, as no
        // sync call follows it.
        EXPECT_FALSE(Access::recordingMetronomeEnabled(*engine)) << mode;
    }
    for (const int beats : { 0, 4, 8 })
    {
        metronome.countIn = beats;
        press(Press::stop);
        // STOP alone passes the new setting on to the engine: 0 beats turns the count-in metronome
        // off, 4 and 8 turn it on.
        EXPECT_EQ(Access::countInMetronomeEnabled(*engine), beats != 0);
    }
}

} // namespace
} // namespace nolk::desktop::test
