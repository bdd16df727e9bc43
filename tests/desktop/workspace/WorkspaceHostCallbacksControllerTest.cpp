// The controller's bundle of workspace host callbacks, in the real controller: every hook set,
// one bundle serving two hosts, the gestures they open and close, the timeline's automation
// focus, and the pad-details hooks' undo steps and MIDI learn.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using desktop::DesktopAutomationFocusRequest;
using desktop::Page;

// Reaches into the running controller for its own lower workspace host and UI state. Both
// accessors return references, so changes made through them act on the controller under test.
class WorkspaceHostCallbacksControllerTest : public ProjectUndoControllerFixture
{
protected:
    desktop::DesktopLowerWorkspaceHost& mainHost() { return Access::ui(impl()).lowerWorkspaceHost; }
    desktop::DesktopControllerUi& ui() { return Access::ui(impl()); }

    // Starts from the group's present mix, so each call gives a state that differs from the
    // current one: from a level L, the first applied result is L - 3 and the next is L - 6. Group
    // 1 must exist, because the lookup result is dereferenced unchecked.
    domain::MixerChannelState quieterGroup()
    {
        auto mix = session().findGroup(domain::GroupId { 1 })->mixState();
        mix.levelDecibels -= 3.0;
        return mix;
    }
};

TEST_F(WorkspaceHostCallbacksControllerTest, TheControllerSetsAllTwentyThreeHooks)
{
    const auto hooks = impl().makeWorkspaceHostCallbacks();
    // The order follows the hooks by name, one entry for each. A new hook needs an entry here and
    // a higher count in the comparison below, or it goes untested.
    const std::vector<bool> set {
        static_cast<bool>(hooks.onPadContextRequested),       static_cast<bool>(hooks.onPadAuditionRequested),
        static_cast<bool>(hooks.onChopSliceAuditionRequested), static_cast<bool>(hooks.onBrowseForPadSample),
        static_cast<bool>(hooks.onOpenPadInstrumentEditor),   static_cast<bool>(hooks.onPadStemSeparationRequested),
        static_cast<bool>(hooks.onReplacePadSample),          static_cast<bool>(hooks.onLoadPadInstrument),
        static_cast<bool>(hooks.onBeginPadUndoGesture),       static_cast<bool>(hooks.onEndPadUndoGesture),
        static_cast<bool>(hooks.onAudioImportFailed),         static_cast<bool>(hooks.onBeginSequencerUndoGesture),
        static_cast<bool>(hooks.onBeginNamedSequencerUndoGesture), static_cast<bool>(hooks.onFinishSequencerUndoGesture),
        static_cast<bool>(hooks.onOpenInsertChooser),         static_cast<bool>(hooks.onOpenInsertEditor),
        static_cast<bool>(hooks.onOpenInsertChanger),         static_cast<bool>(hooks.onBeginProjectUndoGesture),
        static_cast<bool>(hooks.onFinishProjectUndoGesture),  static_cast<bool>(hooks.onCancelProjectUndoGesture),
        static_cast<bool>(hooks.onRecordUndoableAction),      static_cast<bool>(hooks.onFocusAutomationLane),
        static_cast<bool>(hooks.onMidiLearnRequested),
    };
    // Comparing whole vectors checks the number of entries as well as their values, and a failure
    // prints which position is false.
    EXPECT_EQ(set, std::vector<bool>(23, true));

    // A missing file and an incomplete plug-in state are refused.
    const auto replaced = hooks.onReplacePadSample(firstPad, juce::File(), "Kick");
    EXPECT_FALSE(replaced.ok);
    EXPECT_FALSE(hooks.onLoadPadInstrument(firstPad, {}));

    // The main window's host got one at start, with the engine.
    EXPECT_TRUE(undoNames().empty());
    // Goes through the main window's host rather than the bundle made above, which this test never
    // applies to it. The card can only appear if the controller had already wired that host
    // itself.
    mainHost().padsWorkspace().onAudioImportFailed("Unreadable file.");
    const auto& card = Access::pluginProblemOverlay(impl());
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.shownKicker(), "NOLK STUDIO");
    EXPECT_EQ(card.shownTitle(), "Audio import failed");
    EXPECT_EQ(card.message, "Unreadable file.");
}

TEST_F(WorkspaceHostCallbacksControllerTest, OneBundleInTwoHostsReachesOneControllerAndNamesItsStepsAtTheBegin)
{
    desktop::DesktopLowerWorkspaceHost second(Access::themeSettings(impl()), session());
    auto hooks = impl().makeWorkspaceHostCallbacks();
    // The first host gets a copy and the second takes the original, so the two hold separate
    // callables that must lead to the same controller.
    mainHost().applyCallbacks(hooks);
    second.applyCallbacks(std::move(hooks));

    // The gesture opens in one host and closes in the other. The finish hook carries no name, so
    // the recorded step can only get its name from what the begin hook passed.
    mainHost().mixerWorkspace().onBeginProjectUndoGesture("Change VOLUME for GROUP A");
    ASSERT_TRUE(session().setGroupMixState(domain::GroupId { 1 }, quieterGroup()));
    second.mixerWorkspace().onFinishProjectUndoGesture();
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change VOLUME for GROUP A" });

    // The same crossing in the other direction, ended by a cancel. The level does change in
    // between, so the unchanged undo list is due to the cancel and not to a lack of edits.
    second.mixerWorkspace().onBeginProjectUndoGesture("Change VOLUME again");
    ASSERT_TRUE(session().setGroupMixState(domain::GroupId { 1 }, quieterGroup()));
    mainHost().mixerWorkspace().onCancelProjectUndoGesture();
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Change VOLUME for GROUP A" }) << "a cancel records nothing";
}

TEST_F(WorkspaceHostCallbacksControllerTest, ANamedSequencerGestureWithoutANameIsNamedByThePageLikeAnUnnamedOne)
{
    // Both gestures without a name run on this page, so a name derived from the page has to come
    // out the same for each.
    Access::activeLowerPage(impl()) = Page::STEPS;
    auto& steps = mainHost().stepsWorkspace();
    // Changes the engine's song name and then marks the sequencer state dirty in the session.
    // Every call in this test uses a different name, so each gesture encloses a real change.
    const auto renameSong = [this](const char* name) {
        core().engine->setSequencerSongName(name);
        session().markSequencerStateDirty(sequencer(), false);
    };

    steps.onUndoGestureBegin();
    renameSong("First");
    steps.onUndoGestureEnd();
    steps.onNamedUndoGestureBegin({});
    renameSong("Second");
    steps.onUndoGestureEnd();
    // Must stop the test on failure, since the next line indexes both entries.
    ASSERT_EQ(undoNames().size(), 2u);
    EXPECT_EQ(undoNames()[0], undoNames()[1]);

    steps.onNamedUndoGestureBegin("Rename song");
    renameSong("Third");
    steps.onUndoGestureEnd();
    EXPECT_EQ(undoNames().back(), "Rename song");
}

TEST_F(WorkspaceHostCallbacksControllerTest, ClosingAPadGestureThatIsNotOpenChangesNothing)
{
    auto& pads = mainHost().padsWorkspace();
    // No gesture has been opened yet, so this end has nothing to close and must not leave a step
    // behind.
    pads.onEditGestureEnd();
    EXPECT_FALSE(Access::padUndoRecorder(impl()).isPadUndoGestureOpen());
    EXPECT_TRUE(undoNames().empty());

    // An open gesture keeps a drag of edits in one step and closes on the end.
    pads.onEditGestureBegin();
    EXPECT_TRUE(Access::padUndoRecorder(impl()).isPadUndoGestureOpen());
    // Three separate edits inside one gesture; the undo list must grow by one step, not three.
    for (const int note : { 60, 62, 64 })
        ASSERT_TRUE(setNote(firstPad, note));
    pads.onEditGestureEnd();
    EXPECT_FALSE(Access::padUndoRecorder(impl()).isPadUndoGestureOpen());
    EXPECT_EQ(undoNames().size(), 1u);
}

TEST_F(WorkspaceHostCallbacksControllerTest, AutomationFocusSwitchesTheTimelineToAutomationOnceAndIgnoresEmptyRequests)
{
    auto hooks = impl().makeWorkspaceHostCallbacks();
    // The two requests are incomplete in different ways: this one has a parameter but no target,
    // the next has a pad but an empty parameter id. Neither may switch the mode or add a lane.
    DesktopAutomationFocusRequest none;
    none.parameterId = "mix.levelDecibels";
    hooks.onFocusAutomationLane(none);
    hooks.onFocusAutomationLane(DesktopAutomationFocusRequest::pad(firstPad, ""));
    EXPECT_FALSE(ui().timelineWorkspace.viewState().automationMode);
    EXPECT_TRUE(ui().focusedTimelineAutomationLanes.empty());

    // Two valid requests for different pads: the first turns automation mode on, the second finds
    // it on already. The mode change count therefore stays at 1 while both lanes are listed in
    // request order.
    hooks.onFocusAutomationLane(DesktopAutomationFocusRequest::pad(firstPad, "pad.pitch"));
    hooks.onFocusAutomationLane(DesktopAutomationFocusRequest::pad(secondPad, "mix.pan"));
    EXPECT_TRUE(ui().timelineWorkspace.viewState().automationMode);
    EXPECT_EQ(ui().timelineAutomationModeChanges, 1);
    ASSERT_EQ(ui().focusedTimelineAutomationLanes.size(), 2u);
    EXPECT_EQ(ui().focusedTimelineAutomationLanes[1].parameterId, "mix.pan");
}

TEST_F(WorkspaceHostCallbacksControllerTest, PadDetailsLanesAreUndoStepsAndTheirMidiMapLearnsTheCurrentPad)
{
    // The pad details hooks take only a control label, so the pad comes from the selection; the
    // step names below show GROUP A PAD 01.
    ASSERT_TRUE(session().selectPadTrack(firstPad));
    auto& details = mainHost().padsWorkspace();

    details.onEditAutomation("TYPE");
    EXPECT_EQ(undoNames(), std::vector<juce::String> { "Edit automation TYPE for GROUP A PAD 01" });
    ASSERT_TRUE(details.hasAutomation("TYPE"));
    EXPECT_EQ(ui().focusedTimelineAutomationLanes.size(), 1u);

    // The focused lanes list grows with every request, even for the same lane, so it reaches 2
    // while the undo list stays at 1.
    details.onEditAutomation("TYPE");
    EXPECT_EQ(undoNames().size(), 1u) << "an existing lane is only shown";
    EXPECT_EQ(ui().focusedTimelineAutomationLanes.size(), 2u);

    details.onRemoveAutomation("TYPE");
    EXPECT_EQ(undoNames().back(), "Remove automation TYPE for GROUP A PAD 01");
    // Checks that the menu offers an undo before using it, so a failure here is not mistaken for a
    // lane that did not come back.
    ASSERT_TRUE(controller->canUndoFromEditMenu());
    controller->undoFromEditMenu();
    EXPECT_TRUE(details.hasAutomation("TYPE")) << "undoing the removal brings the lane back";

    // The learn target is the current pad as a kind, with no valid pad id, although a specific pad
    // is selected. The control label PITCH is turned into the parameter id pad.pitch.
    details.onMapMidi("PITCH");
    const auto& target = Access::midiLearn(impl()).pendingLearnTarget();
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->targetKind, domain::MidiMappedTargetKind::currentPad);
    EXPECT_FALSE(target->padTrackId.isValid());
    EXPECT_EQ(target->targetLabel, "PADS CURRENT PAD");
    EXPECT_EQ(target->parameterId, "pad.pitch");
}

} // namespace
} // namespace nolk::test
