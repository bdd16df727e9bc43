// The MIDI clip editor's refresh: the clip's window of notes in clip time, the grid and the
// song's signature as the roll's timebase, the toolbar's texts and the playhead over the clip.
#include "desktop/timeline/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "sequencer/MidiClip.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

namespace nolk::test
{
namespace
{
using Note = ui::sequencer::PianoRollComponent::Note;

// Checks how a refresh turns the stored clip, the engine's signature and the chosen grid into what
// the roll, the velocity lane and the toolbar show. `makeClip` stores a clip and hands the engine
// and the clip's id to the editor. The tests then change the model, call `refreshFromModel` and
// read the components back.
class DesktopMidiClipEditorTest : public ::testing::Test
{
protected:
    DesktopMidiClipEditorTest()
    {
        editor.setSize(900, 500);
        // Set after the editor's size, since a layout run by that resize would replace it.
        editor.pianoRoll().setSize(838, 300);
    }

    // A clip at song tick 1000, 384 long, showing its notes from source tick 96.
    std::uint64_t makeClip(std::vector<sequencer::MidiNoteEvent> notes)
    {
        auto& arrangement = engine->sequencerArrangement();
        const auto id = arrangement.createMidiClip(7, 1000, 384);
        auto* clip = arrangement.findMidiClipMutable(id);
        clip->sourceStartTick = 96;
        // The window covers source ticks 96 to 480 and the source goes on for another 400, so a
        // note cut at 480 is cut by the window and not by the end of the source.
        clip->sourceLengthTicks = 96 + 384 + 400;
        clip->notes = std::move(notes);
        editor.setAuditionEngine(engine.get());
        editor.setMidiClipId(id);
        return id;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    // Must stay above the editor, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the engine goes last of the two.
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    desktop::DesktopMidiClipEditor editor { theme, session };
};

TEST_F(DesktopMidiClipEditorTest, NotesShowInClipTimeCutToTheWindow)
{
    makeClip({
        { 1, 0, 96, 60, 100 },    // ends at the source start: hidden
        { 2, 48, 96, 61, 90 },    // overlaps the start: shows at 0, 48 long
        { 3, 200, 24, 62, 80 },   // inside
        { 4, 400, 200, 63, 70 },  // runs past the end: cut
        { 5, 480, 24, 64, 60 },   // starts at source start + length: hidden
    });
    editor.refreshFromModel();
    // Clip time is source time less 96. Note 2 would run from -48 to 48 and keeps 0 to 48; note 3
    // starts at 200 - 96 = 104; note 4 starts at 304 and would end at 504, so 384 - 304 = 80 ticks
    // remain.
    const std::vector<Note> expected { { 2, 0, 48, 61, 90 }, { 3, 104, 24, 62, 80 }, { 4, 304, 80, 63, 70 } };
    EXPECT_EQ(editor.pianoRoll().getNotes(), expected);
    EXPECT_EQ(editor.pianoRoll().getLengthTicks(), 384);
    ASSERT_EQ(editor.velocityLane().getGroups().size(), 3u);
    EXPECT_EQ(editor.velocityLane().getGroups()[1].tick, 104);
    EXPECT_EQ(editor.velocityLane().getLengthTicks(), 384);
    // Lane and roll need the same scale, or the velocity bars would drift away from their notes.
    EXPECT_DOUBLE_EQ(editor.velocityLane().getPixelsPerTick(), editor.pianoRoll().pixelsPerTick());
}

TEST_F(DesktopMidiClipEditorTest, SongGridAndSignatureGiveTheTimebase)
{
    makeClip({});
    ASSERT_TRUE(engine->setSequencerSignature(3, 4));
    struct Case
    {
        sequencer::SongTimelineGrid grid;
        std::int64_t snap;
        const char* text;
    };
    // In 3/4 a bar is 3 x 96 = 288 ticks and half of it 144, while 1/32 stays at 12 because it
    // doesn't depend on the bar. A snap of 0 means none. The ticks per bar stay 288 whichever grid
    // is chosen.
    const Case cases[] {
        { sequencer::SongTimelineGrid::Bar, 288, "BAR" },
        { sequencer::SongTimelineGrid::HalfBar, 144, "1/2" },
        { sequencer::SongTimelineGrid::NoSnap, 0, "NO" },
        { sequencer::SongTimelineGrid::ThirtySecond, 12, "1/32" },
    };
    for (const auto& c : cases)
    {
        editor.setSongTimelineGrid(c.grid);
        editor.refreshFromModel();
        EXPECT_EQ(editor.pianoRoll().getSnapTicks(), c.snap) << c.text;
        EXPECT_EQ(editor.pianoRoll().getTicksPerBar(), 288);
        EXPECT_EQ(editor.pianoToolbar().gridValueText, c.text);
    }
    // The roll's view change reaches the toolbar's texts and the lane's alignment.
    editor.pianoRoll().cycleZoom();
    EXPECT_EQ(editor.pianoToolbar().zoomValueText, "2x");
    EXPECT_DOUBLE_EQ(editor.velocityLane().getPixelsPerTick(), editor.pianoRoll().pixelsPerTick());
    editor.pianoToolbar().handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Length);
    EXPECT_EQ(editor.pianoRoll().getTool(), ui::sequencer::PianoRollComponent::Tool::LENGTH);
    EXPECT_TRUE(editor.pianoToolbar().findButton(desktop::DesktopPianoRollToolbar::ButtonId::Length)->toggledOn);
}

TEST_F(DesktopMidiClipEditorTest, PlayheadShowsOverTheClipInclusive)
{
    sequencer::MidiClip clip;
    clip.timelineStartTick = 1000;
    clip.timelineLengthTicks = 384;
    struct Case
    {
        double songTick;
        std::optional<double> shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both ends count: 1384 gives 384 and 1000 gives 0, which is a shown position and not the
    // empty result. NaN needs its own case because every ordered comparison with it is false, so a
    // test that merely rejects ticks below the start or above the end would let it through.
    for (const auto& c : { Case { 1384.0, 384.0 }, Case { 1385.0, {} }, Case { 999.0, {} }, Case { 1000.0, 0.0 },
                           Case { 1200.5, 200.5 }, Case { nan, {} }, Case { -1.0, {} } })
        EXPECT_EQ(desktop::DesktopMidiClipEditor::clipPlayheadTick(c.songTick, clip), c.shown) << c.songTick;

    // A stopped transport stands at song tick 0: over a clip from 0, not over one from 1000.
    const auto id = makeClip({});
    editor.refreshFromModel();
    EXPECT_FALSE(editor.pianoRoll().isPlayheadShown());
    // Moves the clip under the standing playhead; the transport itself isn't touched.
    ASSERT_TRUE(engine->sequencerArrangement().moveMidiClip(id, 0));
    editor.refreshFromModel();
    EXPECT_TRUE(editor.pianoRoll().isPlayheadShown());
    EXPECT_EQ(editor.pianoRoll().getPlayheadTick(), 0.0);
}

TEST_F(DesktopMidiClipEditorTest, NoClipOrAGoneClipEmptiesRollAndLane)
{
    const auto id = makeClip({ { 2, 100, 24, 61, 90 } });
    // Shows the note first, so the empty roll below is the result of the deletion.
    editor.refreshFromModel();
    ASSERT_EQ(editor.pianoRoll().getNotes().size(), 1u);

    ASSERT_TRUE(engine->sequencerArrangement().deleteMidiClip(id));
    // The editor still holds the deleted clip's id here, so the refresh has to cope with a lookup
    // that finds nothing.
    editor.refreshFromModel();
    EXPECT_TRUE(editor.pianoRoll().getNotes().empty());
    EXPECT_TRUE(editor.velocityLane().getGroups().empty());
    EXPECT_FALSE(editor.pianoRoll().isPlayheadShown());

    // Id 0 stands for no clip at all, the second way to reach the empty state.
    editor.setMidiClipId(0);
    editor.refreshFromModel();
    EXPECT_TRUE(editor.pianoRoll().getNotes().empty());
}

} // namespace
} // namespace nolk::test
