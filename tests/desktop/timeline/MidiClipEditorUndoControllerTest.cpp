// The timeline's MIDI clip editor in the real controller: opened on a clip in place of the lower
// workspace, each roll or lane gesture one named undo step (none for a gesture that changes
// nothing), undo and redo shown in the open editor, and BACK closing it again.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using Note = ui::sequencer::PianoRollComponent::Note;

class MidiClipEditorUndoControllerTest : public ProjectUndoControllerFixture
{
protected:
    MidiClipEditorUndoControllerTest()
    {
        impl().setSize(1280, 720);
        std::uint64_t track = 0;
        EXPECT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer(), track));
        clipId = arrangement().createMidiClip(track, 384, 384);
        EXPECT_NE(clipId, 0u);
        impl().openMidiClipFromTimeline(clipId);
    }

    desktop::DesktopMidiClipEditor& editor() { return Access::ui(impl()).midiClipEditor; }
    sequencer::SequencerArrangementEngine& arrangement() { return core().engine->getSequencerArrangement(); }
    std::vector<sequencer::MidiNoteEvent> notes() { return arrangement().findMidiClip(clipId)->notes; }
    juce::Point<int> pointOf(std::int64_t tick, int key)
    {
        auto& roll = editor().pianoRoll();
        return { static_cast<int>(roll.xForTick(static_cast<double>(tick))) + 2, roll.rowTop(key) + 9 };
    }
    void dragRoll(juce::Point<int> from, juce::Point<int> to)
    {
        auto& roll = editor().pianoRoll();
        roll.mouseDown(mouseEventOn(roll, from, from));
        roll.mouseDrag(mouseEventOn(roll, to, from));
        roll.mouseUp(mouseEventOn(roll, to, from));
    }

    std::uint64_t clipId = 0;
};

TEST_F(MidiClipEditorUndoControllerTest, EachGestureIsOneNamedStepThatUndoAndRedoShowInTheEditor)
{
    ASSERT_TRUE(editor().isVisible());
    ASSERT_EQ(editor().getMidiClipId(), clipId);
    ASSERT_FALSE(Access::ui(impl()).lowerWorkspaceHost.isVisible());
    ASSERT_EQ(editor().getBounds(), Access::ui(impl()).lowerWorkspaceHost.getBounds());
    auto& roll = editor().pianoRoll();
    roll.centreVerticalScroll();

    // DRAW: a click adds a note.
    const auto steps = undoNames().size();
    dragRoll(pointOf(96, 60), pointOf(96, 60));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].startTick, 96);
    ASSERT_EQ(undoNames().size(), steps + 1);
    EXPECT_EQ(undoNames().back(), "Edit MIDI clip notes");

    // MOVE: a drag one beat right is one step; a press and release in place records nothing.
    editor().pianoToolbar().handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Move);
    dragRoll(pointOf(100, 60), pointOf(100, 60));
    EXPECT_EQ(undoNames().size(), steps + 1) << "a gesture that changes nothing";
    dragRoll(pointOf(100, 60), pointOf(196, 60));
    ASSERT_EQ(notes()[0].startTick, 192);
    ASSERT_EQ(undoNames().size(), steps + 2);
    EXPECT_EQ(undoNames().back(), "Edit MIDI clip notes");

    // The lane: a stem dragged down is one velocity step.
    editor().velocityToggleButton().onClick();
    auto& lane = editor().velocityLane();
    ASSERT_GT(lane.getHeight(), 100);
    const juce::Point<int> top { lane.xForTick(192), lane.yForVelocity(100) };
    const juce::Point<int> low { top.x, lane.yForVelocity(40) };
    lane.mouseDown(mouseEventOn(lane, top, top));
    lane.mouseDrag(mouseEventOn(lane, low, top));
    lane.mouseUp(mouseEventOn(lane, low, top));
    ASSERT_EQ(notes()[0].velocity, 40);
    ASSERT_EQ(undoNames().size(), steps + 3);
    EXPECT_EQ(undoNames().back(), "Edit MIDI clip velocity");

    // Undo and redo reach the open editor's roll and lane.
    controller->undoFromEditMenu();
    EXPECT_EQ(notes()[0].velocity, 100);
    EXPECT_EQ(roll.getNotes(), std::vector<Note>({ { notes()[0].noteId, 192, 24, 60, 100 } }));
    ASSERT_EQ(lane.getGroups().size(), 1u);
    EXPECT_EQ(lane.getGroups()[0].velocity, 100);
    controller->undoFromEditMenu();
    EXPECT_EQ(roll.getNotes(), std::vector<Note>({ { notes()[0].noteId, 96, 24, 60, 100 } }));
    controller->redoFromEditMenu();
    controller->redoFromEditMenu();
    EXPECT_EQ(roll.getNotes(), std::vector<Note>({ { notes()[0].noteId, 192, 24, 60, 40 } }));
    EXPECT_EQ(lane.getGroups()[0].velocity, 40);
}

TEST_F(MidiClipEditorUndoControllerTest, BackClosesTheEditorAndTheLowerWorkspaceReturns)
{
    ASSERT_TRUE(editor().isVisible());
    editor().pianoToolbar().handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Back);
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(editor().getMidiClipId(), 0u);
    EXPECT_FALSE(editor().isPlayheadTimerRunning());
    EXPECT_FALSE(editor().pianoRoll().isPlayheadShown());
    EXPECT_TRUE(Access::ui(impl()).lowerWorkspaceHost.isVisible());

    // Opening a missing clip or clip 0 leaves it closed.
    impl().openMidiClipFromTimeline(0);
    impl().openMidiClipFromTimeline(clipId + 1000);
    EXPECT_FALSE(editor().isVisible());
    impl().openMidiClipFromTimeline(clipId);
    EXPECT_TRUE(editor().isVisible());
    EXPECT_FALSE(Access::ui(impl()).lowerWorkspaceHost.isVisible());
}

} // namespace
} // namespace nolk::test
