// The MIDI clip editor's note edits on a real arrangement: clip-local ticks clamped into the
// clip, keys and velocities into their ranges, the step after an edit (dirty, the song's
// snapshot, the callback) and nothing at all for a refused edit; the grid and the drawn length.
#include "desktop/timeline/DesktopMidiClipEditor.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "sequencer/MidiClip.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{
using Grid = sequencer::SongTimelineGrid;
using Tool = ui::sequencer::PianoRollComponent::Tool;

// Runs note edits through the editor on a real arrangement inside a real engine and checks what is
// stored and what is reported. `makeClip` puts a clip into the arrangement and opens it; a test
// then calls an edit, reads the note back from the arrangement and compares the session's model
// generation and the size of `edits` with values taken before. The callback appends one entry per
// report, so that size counts after-edit steps. `makeClip` has to come before `clip()` and
// `note()`, which look the clip up by the id the editor holds.
class DesktopMidiClipEditorEditsTest : public ::testing::Test
{
protected:
    DesktopMidiClipEditorEditsTest()
    {
        editor.setSize(900, 500);
        editor.onNotesEdited = [this] {
            // What the after-edit step had done when the callback came.
            edits.push_back({ session.getModelGeneration(), engine->getSequencerPlaybackSourceKind() });
        };
        editor.setAuditionEngine(engine.get());
    }

    // A clip at song tick 1000, one 4/4 bar long, showing its note area from `sourceStart`.
    std::uint64_t makeClip(std::vector<sequencer::MidiNoteEvent> notes, std::int64_t sourceStart = 0)
    {
        auto& arrangement = engine->sequencerArrangement();
        // The start at 1000 keeps song time and clip time apart: an edit that mixed them up would
        // land 1000 ticks off or be clamped to the clip's edge.
        const auto id = arrangement.createMidiClip(7, 1000, 384);
        auto* clip = arrangement.findMidiClipMutable(id);
        clip->sourceStartTick = sourceStart;
        // The source ends where the window ends: with a start of 96 it is 480 ticks long, of which
        // the clip shows 96 to 480.
        clip->sourceLengthTicks = sourceStart + 384;
        clip->notes = std::move(notes);
        editor.open(id);
        return id;
    }

    // The lookup result is dereferenced unchecked, so the editor must hold the id of a clip that
    // still exists.
    const sequencer::MidiClip& clip() { return *engine->sequencerArrangement().findMidiClip(editor.getMidiClipId()); }
    // Returns a copy, so a value read before an edit keeps its old numbers; an empty result means
    // the clip holds no such note.
    std::optional<sequencer::MidiNoteEvent> note(std::uint64_t id)
    {
        for (const auto& event : clip().notes)
            if (event.noteId == id)
                return event;
        return std::nullopt;
    }

    struct Edit
    {
        std::uint32_t generation;
        audio::SequencerPlaybackSourceKind source;
    };

    // Declared first, so JUCE is up before the editor is built and shuts down after the editor is
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    // The editor gets this as a raw pointer. Standing above the editor, the engine is destroyed
    // after it.
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    desktop::DesktopMidiClipEditor editor { theme, session };
    std::vector<Edit> edits;
};

// Id 0 is how `addNote` says no. The keys 128 and -1 lie one step outside 0..127 and are refused,
// while a tick out of range is pulled into the clip: 9999 becomes 384 - 24 = 360. Tick 100 is no
// multiple of the 24-tick grid and stays 100, so `addNote` itself doesn't snap.
TEST_F(DesktopMidiClipEditorEditsTest, ANewNoteFitsInTheClipWithVelocity100AndABadKeyIsRefused)
{
    makeClip({});
    struct Case
    {
        std::int64_t tick;
        int key;
        bool added;
        std::int64_t localStart;
    };
    const Case cases[] {
        { 9999, 60, true, 360 }, // past the end: a 1/16 note ends at the clip's end
        { -50, 61, true, 0 },
        { 100, 62, true, 100 },
        { 100, 128, false, 0 },
        { 100, -1, false, 0 },
    };
    for (const auto& c : cases)
    {
        // Taken anew for each case, because reports and generation changes pile up over the loop.
        const auto before = edits.size();
        const auto generation = session.getModelGeneration();
        const auto id = editor.addNote(c.tick, c.key);
        SCOPED_TRACE(std::to_string(c.tick) + " key " + std::to_string(c.key));
        if (!c.added)
        {
            EXPECT_EQ(id, 0u);
            EXPECT_EQ(edits.size(), before) << "a refused note reports nothing";
            EXPECT_EQ(session.getModelGeneration(), generation) << "and marks nothing dirty";
            continue;
        }
        ASSERT_NE(id, 0u);
        const auto added = note(id);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->startTick, c.localStart);
        EXPECT_EQ(added->lengthTicks, 24);
        EXPECT_EQ(added->velocity, 100);
        EXPECT_EQ(edits.size(), before + 1);
    }
    EXPECT_EQ(clip().timelineLengthTicks, 384) << "no note made the clip grow";
}

TEST_F(DesktopMidiClipEditorEditsTest, ANoteBeforeTheWindowShowsItsVisiblePartAndKeepsItsHiddenPartWhenResized)
{
    // The window starts at source tick 96; the note from 48 to 144 shows from 0, 48 long.
    makeClip({ { 1, 48, 96, 60, 90 } }, 96);
    const std::vector<ui::sequencer::PianoRollComponent::Note> shown { { 1, 0, 48, 60, 90 } };
    EXPECT_EQ(editor.pianoRoll().getNotes(), shown);

    struct Case
    {
        std::int64_t length;
        std::int64_t stored;
    };
    // Resized to 96 it is the hidden 48 plus 96; 0 becomes 1; past the clip it stops at the end.
    for (const auto& c : { Case { 96, 144 }, Case { 0, 49 }, Case { 5000, 48 + 384 } })
    {
        editor.resizeNote(1, c.length);
        EXPECT_EQ(note(1)->startTick, 48) << c.length;
        EXPECT_EQ(note(1)->lengthTicks, c.stored) << c.length;
    }
}

TEST_F(DesktopMidiClipEditorEditsTest, SelectedNotesMoveFromTheirOwnStartsAndStopAtTheClipEnd)
{
    makeClip({ { 1, 0, 24, 60, 100 }, { 2, 100, 24, 62, 100 }, { 3, 300, 48, 64, 100 } });
    // No note has id 99; it must be passed over without stopping the move of the other three.
    const std::uint64_t ids[] { 1, 2, 3, 99 };
    editor.moveSelectedNotesBy(ids, 4, 100, 0);
    EXPECT_EQ(note(1)->startTick, 100);
    EXPECT_EQ(note(2)->startTick, 200);
    // The clamp works per note, not on the group: 300 + 100 = 400 is cut to 336, a move of 36,
    // while the other two go the full 100. The spacing between notes may therefore shrink at the
    // clip's end.
    EXPECT_EQ(note(3)->startTick, 384 - 48) << "the last one stops at the clip end";
    EXPECT_EQ(edits.size(), 1u) << "one after-edit step for the whole move";

    // Keys clamp into 0..127 for the group and for a single note.
    editor.moveSelectedNotesBy(ids, 3, 0, -100);
    EXPECT_EQ(note(1)->key, 0);
    EXPECT_EQ(note(3)->key, 0);
    // `moveNote` takes a target start and key, where the group move takes distances.
    editor.moveNote(2, -40, 300);
    EXPECT_EQ(note(2)->startTick, 0);
    EXPECT_EQ(note(2)->key, 127);
    editor.moveNote(2, 9999, 60);
    EXPECT_EQ(note(2)->startTick, 384 - 24);

    // A move that changes nothing reports nothing.
    const auto before = edits.size();
    // The request is out of range again, but its clamped result, tick 360 and key 60, is what the
    // note already holds. The comparison has to be made after clamping, or this would count as an
    // edit.
    editor.moveNote(2, 9999, 60);
    editor.moveSelectedNotesBy(ids, 0, 100, 0);
    // A null list with a count of 3 must be turned away before the ids are read.
    editor.moveSelectedNotesBy(nullptr, 3, 100, 0);
    EXPECT_EQ(edits.size(), before);
}

TEST_F(DesktopMidiClipEditorEditsTest, VelocitiesClampAndTheSameVelocityChangesNothing)
{
    makeClip({ { 1, 0, 24, 60, 100 }, { 2, 100, 24, 62, 100 } });
    // Id 0 matches no note and sits in the middle, so note 2 changes only if the loop goes on past
    // it.
    const std::uint64_t ids[] { 1, 0, 2 };
    struct Case
    {
        int velocity;
        int stored;
        bool edited;
    };
    // The order matters: 300 is stored as 127, which makes the next request for 127 a repeat with
    // nothing to report. Velocity stops at 1 at the bottom, not 0. Both notes change in one step,
    // so an accepted case adds a single entry.
    for (const auto& c : { Case { 0, 1, true }, Case { 300, 127, true }, Case { 127, 127, false }, Case { 64, 64, true } })
    {
        const auto before = edits.size();
        const auto generation = session.getModelGeneration();
        editor.setNoteVelocities(ids, 3, c.velocity);
        EXPECT_EQ(note(1)->velocity, c.stored) << c.velocity;
        EXPECT_EQ(note(2)->velocity, c.stored) << c.velocity;
        EXPECT_EQ(edits.size(), before + (c.edited ? 1u : 0u)) << c.velocity;
        EXPECT_EQ(session.getModelGeneration() != generation, c.edited) << c.velocity;
    }
}

TEST_F(DesktopMidiClipEditorEditsTest, AnEditMarksDirtyRefreshesTheSongWhenItPlaysAndThenReports)
{
    makeClip({ { 1, 0, 24, 60, 100 } });
    // The first half needs a target other than the song; otherwise its check on the playback
    // source would prove nothing.
    ASSERT_FALSE(session.getActivePlaybackTarget().isSong());
    const auto generation = session.getModelGeneration();
    editor.setNoteRange(1, 48, 24);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_GT(edits[0].generation, generation) << "dirty before the callback";
    EXPECT_NE(edits[0].source, audio::SequencerPlaybackSourceKind::song) << "the song is not what plays";
    EXPECT_EQ(note(1)->startTick, 48);

    ASSERT_TRUE(session.setActivePlaybackTarget(domain::PlaybackTarget::song()));
    // The length is raised to 1 first and the start is then fitted to it: 384 - 1 = 383.
    editor.setNoteRange(1, 9999, 0);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[1].source, audio::SequencerPlaybackSourceKind::song) << "the song's snapshot was refreshed";
    EXPECT_EQ(note(1)->startTick, 383);
    EXPECT_EQ(note(1)->lengthTicks, 1);

    editor.removeNote(1);
    EXPECT_FALSE(note(1).has_value());
    ASSERT_EQ(edits.size(), 3u);

    // Gone notes, no clip or no engine: nothing happens.
    const auto refusedFrom = session.getModelGeneration();
    editor.removeNote(1);
    editor.removeNote(0);
    editor.resizeNote(1, 10);
    editor.setNoteRange(1, 0, 10);
    editor.setMidiClipId(0);
    EXPECT_EQ(editor.addNote(0, 60), 0u);
    editor.setAuditionEngine(nullptr);
    EXPECT_EQ(editor.addNote(0, 60), 0u);
    EXPECT_EQ(edits.size(), 3u);
    EXPECT_EQ(session.getModelGeneration(), refusedFrom);
}

TEST_F(DesktopMidiClipEditorEditsTest, TheGridStepsWithinItsSevenValuesAndGivesTheDrawnLength)
{
    makeClip({});
    struct Case
    {
        Grid grid;
        int numerator;
        std::int64_t length;
    };
    // A quarter is 96 ticks, so a bar is 384 in 4/4 and 288 in 3/4. With no snap the length is a
    // sixteenth of the bar: 384 / 16 = 24, but 288 / 16 = 18.
    const Case cases[] {
        { Grid::NoSnap, 4, 24 }, { Grid::Bar, 4, 384 }, { Grid::HalfBar, 4, 192 },
        { Grid::Sixteenth, 4, 24 }, { Grid::NoSnap, 3, 18 }, { Grid::Bar, 3, 288 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(engine->setSequencerSignature(c.numerator, 4));
        editor.setSongTimelineGrid(c.grid);
        EXPECT_EQ(editor.defaultNoteLengthTicks(), c.length) << sequencer::songTimelineGridName(c.grid) << " in "
                                                             << c.numerator << "/4";
    }
    // The last case left the engine in 3/4, where this length would be 18. The 24 shows that
    // without an engine a 4/4 bar is assumed and the earlier signature isn't remembered.
    editor.setAuditionEngine(nullptr);
    editor.setSongTimelineGrid(Grid::NoSnap);
    EXPECT_EQ(editor.defaultNoteLengthTicks(), 24) << "NO without an engine";
    editor.setAuditionEngine(engine.get());
    ASSERT_TRUE(engine->setSequencerSignature(4, 4));

    // The toolbar's steppers: up to "1/32" and no further, down to "NO" and no further.
    auto& toolbar = editor.pianoToolbar();
    editor.setSongTimelineGrid(Grid::Eighth);
    editor.refreshFromModel();
    for (const auto* expected : { "1/16", "1/32", "1/32" })
    {
        toolbar.onGridStep(1);
        EXPECT_EQ(toolbar.gridValueText, expected);
    }
    EXPECT_FALSE(toolbar.canStepGrid(1));
    EXPECT_TRUE(toolbar.canStepGrid(-1));
    EXPECT_EQ(editor.pianoRoll().getSnapTicks(), 12);
    // Six steps lead from "1/32" down to "NO"; the other two must stay there without wrapping
    // round.
    for (int step = 0; step < 8; ++step)
        toolbar.onGridStep(-1);
    EXPECT_EQ(editor.getGrid(), Grid::NoSnap);
    EXPECT_EQ(toolbar.gridValueText, "NO");
    EXPECT_EQ(editor.pianoRoll().getSnapTicks(), 0);
    EXPECT_FALSE(toolbar.canStepGrid(-1));
    // From the first of seven values, six steps reach the last one and a seventh would leave the
    // list.
    EXPECT_TRUE(toolbar.canStepGrid(6));
    EXPECT_FALSE(toolbar.canStepGrid(7));
}

TEST_F(DesktopMidiClipEditorEditsTest, TheToolbarStartsAt1xAnd116AndFollowsZoomToolsAndBack)
{
    // Has neither clip nor engine, so these texts are the editor's own starting values and come
    // from no model.
    desktop::DesktopMidiClipEditor fresh { theme, session };
    EXPECT_EQ(fresh.pianoToolbar().zoomValueText, "1x");
    EXPECT_EQ(fresh.pianoToolbar().gridValueText, "1/16");
    EXPECT_EQ(fresh.getGrid(), Grid::Sixteenth);
    EXPECT_FALSE(fresh.isVelocityLaneVisible());
    EXPECT_FALSE(fresh.velocityToggleButton().laneShown);

    makeClip({});
    auto& toolbar = editor.pianoToolbar();
    toolbar.onZoomStep(1);
    // Compared with the roll's own text, so the test holds whatever the next zoom level is.
    EXPECT_EQ(toolbar.zoomValueText, editor.pianoRoll().getZoomText());
    EXPECT_NE(toolbar.zoomValueText, "1x");
    toolbar.onZoomStep(-1);
    EXPECT_EQ(toolbar.zoomValueText, "1x");
    toolbar.handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Erase);
    EXPECT_EQ(editor.pianoRoll().getTool(), Tool::ERASE);
    EXPECT_EQ(toolbar.selectedTool, Tool::ERASE);

    int closes = 0;
    // Pressed before a close callback is set, which must do nothing; the single close counted
    // below comes from the second press.
    toolbar.handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Back);
    editor.onCloseRequested = [&] { ++closes; };
    toolbar.handleButton(desktop::DesktopPianoRollToolbar::ButtonId::Back);
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace nolk::test
