// Whole-project edits as one undo step each, in the real controller: gestures that nest, rename,
// cancel or restore, what undo and redo put back (model, sequencer state, both send mixes),
// what happens during an undo, and the size a step counts against the history's budget.
#include "desktop/controller/undo/ProjectSnapshotUndoAction.h"
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

// Drives project undo gestures through the controller's impl and checks the outcome by comparing
// State values taken before and after. A typical run takes a state, begins a gesture, lets
// editEverything change the project, finishes or cancels, and then undoes and redoes through the
// controller. Names read from the undo history tell whether a step was recorded at all. Some runs
// record a pad step first, so that a wrongly added or lost step shows beside it. The final test
// builds the undo action directly to check its size.
class ProjectSnapshotUndoTest : public ProjectUndoControllerFixture
{
protected:
    // A pad's level, a new pattern and both send mixes changed: everything a project step
    // covers, and nothing the pad or sequencer baselines record as steps of their own.
    void editEverything()
    {
        auto mix = session().findPadTrack(firstPad)->mixState();
        mix.levelDecibels = -6.0;
        ASSERT_TRUE(session().setPadMixState(firstPad, mix));
        std::uint64_t pattern = 0;
        ASSERT_TRUE(session().createSequencerPattern(sequencer(), "Verse", pattern));
        auto sendA = session().sendMixState(0);
        sendA.levelDecibels = -12.0;
        ASSERT_TRUE(session().setSendMixState(0, sendA));
        auto sendB = session().sendMixState(1);
        sendB.levelDecibels = -20.0;
        ASSERT_TRUE(session().setSendMixState(1, sendB));
    }

    // Equality is exact, doubles included, so undo must bring back the very values that were
    // stored. The sequencer JSON catches changes that leave the pattern count alone.
    struct State
    {
        double padLevel;
        int patterns;
        double sendA;
        double sendB;
        std::string sequencerJson;
        bool operator==(const State&) const = default;
    };
    State state()
    {
        return { session().findPadTrack(firstPad)->mixState().levelDecibels, core().engine->sequencerPatternEngine().getPatternCount(),
                 session().sendMixState(0).levelDecibels, session().sendMixState(1).levelDecibels,
                 sequencer().saveSequencerStateJson() };
    }
};

// The first begin names the step, Inner is dropped, and a non-empty name on the first finish
// replaces the begin's name. The name on the second finish is used in neither case.
TEST_F(ProjectSnapshotUndoTest, NestedBeginsMakeOneStepUnderTheFirstNameUnlessTheFinishNamesIt)
{
    struct Case
    {
        const char* finishName;
        const char* stepName;
    };
    for (const auto& c : { Case { "", "Change TEMPO" }, Case { "Load INSTRUMENT", "Load INSTRUMENT" } })
    {
        // The controller lives through both cases, so old steps, including the redo left by the
        // undo at the end of the loop, must go before names are counted.
        undo().clearHistory();
        const auto before = state();
        impl().beginProjectSnapshotUndoGesture("Change TEMPO");
        impl().beginProjectSnapshotUndoGesture("Inner");
        editEverything();
        impl().finishProjectSnapshotUndoGesture(c.finishName);
        const auto after = state();
        impl().finishProjectSnapshotUndoGesture("Ignored");

        EXPECT_EQ(undoNames(), (std::vector<juce::String> { c.stepName })) << c.stepName;
        ASSERT_TRUE(controller->canUndoFromEditMenu());
        controller->undoFromEditMenu();
        EXPECT_EQ(state(), before) << c.stepName;
        controller->redoFromEditMenu();
        EXPECT_EQ(state(), after) << c.stepName;
        EXPECT_EQ(undoNames().size(), 1u);
        controller->undoFromEditMenu();
    }
}

TEST_F(ProjectSnapshotUndoTest, ACancelKeepsTheEditsAndRecordsNothing)
{
    recordPadStep(secondPad, 43);
    // undoNames returns a reference to the live list, so auto makes the copy that the later
    // comparison needs.
    const auto names = undoNames();
    impl().beginProjectSnapshotUndoGesture("Change SIGNATURE");
    editEverything();
    const auto edited = state();
    impl().cancelProjectSnapshotUndoGesture();

    EXPECT_EQ(state(), edited);
    EXPECT_EQ(undoNames(), names);
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    // A later finish finds no gesture.
    impl().finishProjectSnapshotUndoGesture("Late");
    EXPECT_EQ(undoNames(), names);
}

TEST_F(ProjectSnapshotUndoTest, ACancelWithRestorePutsTheProjectBackAndKeepsEarlierSteps)
{
    recordPadStep(secondPad, 43);
    const auto names = undoNames();
    const auto start = state();

    impl().beginProjectSnapshotUndoGesture("Agent edit");
    editEverything();
    impl().cancelProjectSnapshotUndoGestureAndRestoreStart();

    EXPECT_EQ(state(), start);
    EXPECT_EQ(undoNames(), names);
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureBusy());
    // The baselines match the restored project: nothing is recorded for the restore itself,
    // and the earlier step still undoes.
    ASSERT_TRUE(controller->canUndoFromEditMenu());
    controller->undoFromEditMenu();
    // 0 means the pad is empty again. Had the restore recorded a step, this undo would have taken
    // that one and the note would still be 43.
    EXPECT_EQ(noteOf(secondPad), 0);
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(ProjectSnapshotUndoTest, AGestureThatChangedNothingStillRecordsAStepThatChangesNothing)
{
    const auto before = state();
    impl().beginProjectSnapshotUndoGesture("Agent edit");
    // An empty finish name keeps the one given at begin.
    impl().finishProjectSnapshotUndoGesture({});
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Agent edit" }));
    controller->undoFromEditMenu();
    EXPECT_EQ(state(), before);
    controller->redoFromEditMenu();
    EXPECT_EQ(state(), before);
}

TEST_F(ProjectSnapshotUndoTest, AnUnnamedStepIsListedUnderTheFallbackNameAndGoToStepRevertsExactlyIt)
{
    recordPadStep(secondPad, 43);
    const auto before = state();
    impl().beginProjectSnapshotUndoGesture({});
    editEverything();
    impl().finishProjectSnapshotUndoGesture({});

    ASSERT_EQ(undoNames().size(), 2u);
    EXPECT_EQ(undoNames().back(), desktop::DesktopUndoRedoService::unnamedStepName);
    // Index 0 is the oldest step and stays applied; only the step after it is undone. State does
    // not hold the second pad's note, so that is checked on its own.
    ASSERT_TRUE(undo().goToUndoStepAt(0));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(noteOf(secondPad), 43);
    EXPECT_EQ(undoNames().size(), 1u);
}

// An action whose undo runs a whole gesture, as a listener reacting to the restore might.
class GestureDuringUndo final : public juce::UndoableAction
{
public:
    explicit GestureDuringUndo(std::function<void()> duringUndo) : during(std::move(duringUndo)) {}
    bool perform() override { return true; }
    bool undo() override
    {
        during();
        return true;
    }

private:
    std::function<void()> during;
};

TEST_F(ProjectSnapshotUndoTest, DuringAnUndoABeginIsIgnoredAndAFinishRecordsNothing)
{
    // Starts as true, so that a false afterwards proves the callback ran and saw no open gesture.
    bool openedDuringUndo = true;
    ASSERT_TRUE(undo().recordAlreadyPerformed(std::make_unique<GestureDuringUndo>([this, &openedDuringUndo] {
                                                  impl().beginProjectSnapshotUndoGesture("During undo");
                                                  openedDuringUndo =
                                                      Access::projectUndoGesture(impl()).isProjectGestureOpen();
                                              }),
                                              "Outer", desktop::DesktopUndoRedoService::asNewStep));
    ASSERT_TRUE(controller->canUndoFromEditMenu());
    controller->undoFromEditMenu();
    EXPECT_FALSE(openedDuringUndo);
    EXPECT_TRUE(undoNames().empty());

    // A gesture begun before the undo and finished during it closes without a step.
    undo().clearHistory();
    ASSERT_TRUE(undo().recordAlreadyPerformed(std::make_unique<GestureDuringUndo>(
                                                  [this] { impl().finishProjectSnapshotUndoGesture("Finished"); }),
                                              "Outer", desktop::DesktopUndoRedoService::asNewStep));
    // Begun after Outer is recorded, so the undo below takes Outer back while this gesture is
    // open, and the finish comes from inside that undo.
    impl().beginProjectSnapshotUndoGesture("Open");
    controller->undoFromEditMenu();
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    EXPECT_TRUE(undoNames().empty());
    // Outer remains available for redo, so the finish during the undo left the redo side intact.
    EXPECT_EQ(undo().visibleRedoNames(), (std::vector<juce::String> { "Outer" }));
}

TEST_F(ProjectSnapshotUndoTest, AStepCountsSixtyFourUnitsPlusOnePerKilobyteOfBothSequencerTexts)
{
    struct Case
    {
        std::size_t beforeBytes;
        std::size_t afterBytes;
        int units;
    };
    // The bytes of both texts are added before dividing by 1024 and rounding down: 1023 + 1 makes
    // 1024 and one unit, 65 in all, where rounding each text alone would give 64. Likewise 3000 +
    // 2000 = 5000 gives 4 units, hence 68.
    for (const auto& c : { Case { 0, 0, 64 }, Case { 1023, 0, 64 }, Case { 1023, 1, 65 }, Case { 3000, 2000, 68 },
                           Case { 1 << 20, 1 << 20, 64 + 2048 } })
    {
        // Both sides carry the same project, and the expected sizes depend on the text lengths
        // alone.
        desktop::ProjectUndoSnapshot before { session().getProject(), std::string(c.beforeBytes, 'x'), {}, {} };
        desktop::ProjectUndoSnapshot after { session().getProject(), std::string(c.afterBytes, 'y'), {}, {} };
        desktop::ProjectSnapshotUndoAction action(session(), sequencer(), std::move(before), std::move(after));
        EXPECT_EQ(action.getSizeInUnits(), c.units) << c.beforeBytes << " + " << c.afterBytes;
        // Null means no merging, even with the action itself, so project steps stay separate in
        // the history.
        EXPECT_EQ(action.createCoalescedAction(&action), nullptr);
    }
}

} // namespace
} // namespace nolk::test
