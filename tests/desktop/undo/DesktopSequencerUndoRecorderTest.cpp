// Sequencer edits become undo steps from whole-state snapshots, against the real engine's
// sequencer and a real session.
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "desktop/controller/undo/SequencerStateSnapshotUndoAction.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{

// Stands in for the controller: each sequencer notification from the session runs one automatic
// capture. An edit made straight on the engine therefore goes unseen until something notifies
// through the session.
class CaptureWiring final : public runtime::ProjectSession::Listener
{
public:
    explicit CaptureWiring(DesktopSequencerUndoRecorder& recorderToFeed) : recorder(recorderToFeed) {}
    void projectSequencerChanged(runtime::ProjectSession&) override { recorder.captureSequencerUndoSnapshotChange(); }

private:
    DesktopSequencerUndoRecorder& recorder;
};

// Member order carries the lifetimes: the recorder is built from the session, engine, sequencer
// and undo service, so it is declared after them and destroyed before them. Its page callback
// reads the page member through this, so a test switches pages by plain assignment, with effect
// from the next capture.
class DesktopSequencerUndoRecorderTest : public ::testing::Test
{
protected:
    DesktopSequencerUndoRecorderTest()
    {
        session.addListener(wiring);
        EXPECT_TRUE(session.createSequencerPattern(sequencer, "Beat", patternId));
        // Makes the state with the still empty pattern the baseline, so that a test's first edit
        // is compared with it; the tests count their steps from an empty history.
        recorder.refreshSequencerUndoSnapshots();
    }
    // The wiring is declared after the session and so destroyed before it; without this call the
    // session would be left holding a dead listener.
    ~DesktopSequencerUndoRecorderTest() override { session.removeListener(wiring); }

    // Goes through the session, whose notification triggers the capture, and not straight to the
    // engine. Step and pad count from 0, while undo names count from 1: step 1 on pad 0 reads
    // "step 02" on PAD 01. A second call with the same arguments takes the event out again.
    bool toggleStep(int step, int pad = 0)
    {
        return session.toggleSequencerStep(sequencer, patternId, pad, step, sequencer::PadEventDefaults {});
    }
    // Sums the events over all pad phrases of the fixture's pattern. The lookup is not checked for
    // null, so the pattern must still exist; undoing stays within that because the baseline
    // already holds it.
    std::size_t eventCount() const
    {
        std::size_t count = 0;
        for (const auto& phrase : engine->sequencerPatternEngine().findPattern(patternId)->padPhrases)
            count += phrase.events.size();
        return count;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    DesktopUndoRedoService undo;
    Page page = Page::STEPS;
    DesktopSequencerUndoRecorder recorder { { session, *engine, sequencer, undo, [this] { return page; } } };
    CaptureWiring wiring { recorder };
    std::uint64_t patternId = 0;
};

TEST_F(DesktopSequencerUndoRecorderTest, AutomaticCaptureRecordsOnlyOnTheSequencerPages)
{
    // The order matters to the checks below: PADS comes first, so step 0 is absorbed before the
    // first recorded step, and three of the six pages record.
    const std::vector<std::pair<Page, bool>> pages { { Page::PADS, false }, { Page::STEPS, true },
                                                     { Page::PIANO, true },  { Page::SEQUENCE, true },
                                                     { Page::MIXER, false }, { Page::BROWSER, false } };
    int step = 0;
    for (const auto& [shown, records] : pages)
    {
        page = shown;
        const auto before = undo.visibleUndoNames().size();
        ASSERT_TRUE(toggleStep(step++));
        EXPECT_EQ(undo.visibleUndoNames().size(), before + (records ? 1u : 0u)) << static_cast<int>(shown);
    }
    // Step 0 fell on PADS, so the oldest entry is step 1, toggled on STEPS.
    EXPECT_EQ(undo.visibleUndoNames().front(), "Add step 02 for GROUP A PAD 01");

    // The change made on PADS was absorbed into the baseline: undoing every step keeps it.
    for (int undone = 0; undone < 3; ++undone)
        ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(undo.canUndo());
    // Each undo restores a whole state, not a single event. The three undos leave steps 0-2, then
    // 0-1, then 0 alone; steps 4 and 5, absorbed on MIXER and BROWSER, disappear with the first
    // one.
    EXPECT_EQ(eventCount(), 1u);
    // An undo has to bring the session's stored text along with the engine, or a later save would
    // write the undone state.
    EXPECT_EQ(session.getProject().sequencerStateJson(), engine->saveSequencerStateJson());
}

TEST_F(DesktopSequencerUndoRecorderTest, ATempoMovedByAtMostAThousandthIsUnchanged)
{
    std::uint8_t number = 0;
    ASSERT_TRUE(session.createSequencerSequence(sequencer, "Verse", number, false));
    const auto tempo = engine->sequencerSequenceEngine().findSequence(number)->tempoBpm;
    // Counted after the sequence is created, so that a step recorded for the creation itself does
    // not disturb the comparison.
    const auto steps = undo.visibleUndoNames().size();

    ASSERT_TRUE(engine->sequencerSequenceEngine().setSequenceTempo(number, tempo + 0.0005));
    // The tempo was set on the engine directly; this call raises the notification that makes the
    // recorder compare.
    session.markSequencerStateDirty(sequencer, false);
    EXPECT_EQ(undo.visibleUndoNames().size(), steps);

    // Clearly over the limit whichever baseline applies: 0.5 from the original tempo, or 0.4995 if
    // the small move was absorbed.
    ASSERT_TRUE(engine->sequencerSequenceEngine().setSequenceTempo(number, tempo + 0.5));
    session.markSequencerStateDirty(sequencer, false);
    ASSERT_EQ(undo.visibleUndoNames().size(), steps + 1);
    EXPECT_TRUE(undo.visibleUndoNames().back().startsWith("Change TEMPO ")) << undo.visibleUndoNames().back();
}

// A whole-project step moves the sequencer baseline to the state it left, through the text its
// finish has just written: a later sequencer step undoes to that state, not to the one before it.
TEST_F(DesktopSequencerUndoRecorderTest, AProjectGestureHandsTheStateItLeftToTheBaseline)
{
    int baselineRefreshes = 0;
    // The callback is the only link between the two recorders here: it receives the state text
    // from the gesture's finish and passes it on as the new sequencer baseline.
    DesktopProjectUndoGesture projectGesture { { session, sequencer, undo,
                                                 [&](std::string text) {
                                                     ++baselineRefreshes;
                                                     recorder.refreshSequencerUndoSnapshots(std::move(text));
                                                 },
                                                 {} } };
    projectGesture.beginProjectSnapshotUndoGesture("Change TEMPO");
    // Straight on the engine, which tells no one: only the gesture's finish moves the baseline.
    engine->setSequencerTempoBpm(97.0);
    projectGesture.finishProjectSnapshotUndoGesture({});
    ASSERT_EQ(baselineRefreshes, 1);

    ASSERT_TRUE(toggleStep(0));
    // One step from the project gesture and one from the toggle.
    ASSERT_EQ(undo.visibleUndoNames().size(), 2u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(eventCount(), 0u);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 97.0) << "the step's start is the state the gesture left";
}

TEST_F(DesktopSequencerUndoRecorderTest, GesturesMakeOneStepUnderTheFirstBeginsName)
{
    recorder.beginSequencerUndoGesture("Paint steps");
    ASSERT_TRUE(toggleStep(0));
    // A begin inside an open gesture neither renames it nor splits it; every begin here is paired
    // with a finish.
    recorder.beginSequencerUndoGesture("Ignored");
    ASSERT_TRUE(toggleStep(1));
    ASSERT_TRUE(toggleStep(2));
    recorder.finishSequencerUndoGesture();
    recorder.finishSequencerUndoGesture();

    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Paint steps" });
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(eventCount(), 0u);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(eventCount(), 3u);
}

TEST_F(DesktopSequencerUndoRecorderTest, AnUnnamedGestureOutsideTheSequencerPagesOnlyMovesTheBaseline)
{
    page = Page::PADS;
    // Without a name the gesture follows the page rule, and PADS does not record.
    recorder.beginSequencerUndoGesture({});
    ASSERT_TRUE(toggleStep(0));
    recorder.finishSequencerUndoGesture();
    EXPECT_TRUE(undo.visibleUndoNames().empty());

    // A named gesture records on any page, compared with the moved baseline.
    recorder.beginSequencerUndoGesture("Clear pad");
    // Toggles the same step off. The baseline holds one event and the gesture leaves none, so undo
    // returns to one; a baseline still at the empty pattern could not give that count.
    ASSERT_TRUE(toggleStep(0));
    recorder.finishSequencerUndoGesture();
    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Clear pad" });
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(eventCount(), 1u);
}

// The song arrangement is in the state text but in neither snapshot map.
TEST_F(DesktopSequencerUndoRecorderTest, AnArrangementOnlyChangeIsRecordedByAGestureButAbsorbedAutomatically)
{
    engine->setSequencerSongName("First");
    session.markSequencerStateDirty(sequencer, false);
    EXPECT_TRUE(undo.visibleUndoNames().empty());

    // A gesture also notices a difference that lies only in the state text, which automatic
    // capture passes over.
    recorder.beginSequencerUndoGesture({});
    engine->setSequencerSongName("Second");
    session.markSequencerStateDirty(sequencer, false);
    recorder.finishSequencerUndoGesture();
    ASSERT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Change STEPS" });
    ASSERT_TRUE(undo.undo());
    // "First" comes back, not the name before it, which shows that the absorbed change had moved
    // the baseline.
    EXPECT_EQ(engine->getSequencerSongName(), "First");
}

TEST_F(DesktopSequencerUndoRecorderTest, UndoWhilePlayingKeepsPlayingFromTheSameTick)
{
    nolk::test::FakeAudioIODevice device;
    nolk::test::OfflineAudioDriver driver(*engine, device, { 2, 0, 64 });
    driver.start();
    ASSERT_TRUE(toggleStep(0));
    ASSERT_TRUE(engine->setSequencerPlaybackPatternId(patternId));
    engine->playSequencerTransportFromTick(200);
    // Rendering a block lets the engine process the start request before the transport is queried.
    driver.renderBlock(64);
    ASSERT_TRUE(engine->isSequencerTransportPlaying());
    // Read just before the undo, because restoring the state must resume from this tick and not
    // rewind.
    const auto tick = engine->getSequencerPlayheadTick();

    ASSERT_TRUE(undo.undo());
    driver.renderBlock(64);
    EXPECT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), tick);
    EXPECT_EQ(eventCount(), 0u);

    // Stopped, it stays stopped at its tick.
    engine->stopSequencerTransport();
    driver.renderBlock(64);
    const auto stoppedAt = engine->getSequencerPlayheadTick();
    ASSERT_TRUE(undo.redo());
    driver.renderBlock(64);
    EXPECT_FALSE(engine->isSequencerTransportPlaying());
    EXPECT_EQ(engine->getSequencerPlayheadTick(), stoppedAt);
    driver.stop();
}

TEST_F(DesktopSequencerUndoRecorderTest, TheStepActionAppliesNothingWhenRecordedAndCountsItsText)
{
    const auto state = engine->saveSequencerStateJson();
    // The edit has already happened when a step is recorded, so the first perform only reports
    // success. The invalid after text proves it: applying it would fail.
    SequencerStateSnapshotUndoAction action(session, *engine, sequencer, "{}", "not a sequencer state", true);
    EXPECT_TRUE(action.perform());
    EXPECT_EQ(engine->saveSequencerStateJson(), state);
    // Later performs restore, and a text the engine refuses fails without touching anything.
    EXPECT_FALSE(action.perform());
    EXPECT_EQ(engine->saveSequencerStateJson(), state);

    // The cost is 16 units plus one per full 1024 bytes of both texts together: 1000 + 23 = 1023
    // stays at 16, 1000 + 24 = 1024 gives 17, and 4096 + 2048 = 6144 gives 16 + 6 = 22. JUCE's
    // undo manager uses these units to limit how much history it keeps.
    const std::vector<std::tuple<std::size_t, std::size_t, int>> sizes { { 0, 0, 16 },
                                                                           { 1000, 23, 16 },
                                                                           { 1000, 24, 17 },
                                                                           { 4096, 2048, 22 } };
    for (const auto& [beforeBytes, afterBytes, units] : sizes)
    {
        // Only the lengths matter, so filler text will do; these actions are never performed.
        SequencerStateSnapshotUndoAction sized(session, *engine, sequencer, std::string(beforeBytes, 'x'),
                                               std::string(afterBytes, 'y'), true);
        EXPECT_EQ(sized.getSizeInUnits(), units) << beforeBytes << " + " << afterBytes;
    }
}

} // namespace
} // namespace nolk::desktop
