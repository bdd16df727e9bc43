// The SONG page's ruler: its header buttons, the add menu, dragging the song loop's edges (steps,
// limits, one undo gesture per drag, one engine change per release), seeks with and without a
// grid, the zoom at which beat labels show, and the automation toggle.
#include "tests/desktop/timeline/TimelineMouse.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/timeline/TimelineRuler.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::TimelineRuler;
using Box = juce::Rectangle<int>;
using LoopEdge = TimelineRuler::LoopDragEdge;
using LoopRange = std::pair<std::int64_t, std::int64_t>;

// Checks how the ruler turns pixels into ticks and mouse actions into callbacks, which fill the
// counters and lists here. Most tests call its mouse handlers directly; one clicks it inside a
// window. The ruler reads zoom, scroll and bar count from the shared view when it needs them, and
// grid and loop from an engine once one is attached. A loop drag runs press, drag, release: the
// press opens the undo gesture, the drag changes only the shown range, and the release writes to
// the engine and closes the gesture.
class TimelineRulerTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        ruler = std::make_unique<TimelineRuler>(theme, view);
        // With the 220 pixel header and 88 pixels per bar of 384 ticks, a tick stands at 220 +
        // tick * 88 / 384. The y of 13 used by the helpers is half of this height.
        ruler->setSize(1000, 26);
        ruler->onSeek = [this](std::int64_t tick) { seeks.push_back(tick); };
        ruler->onSongLoopCommitted = [this] { ++commits; };
        ruler->onBeginUndoGesture = [this](const juce::String& name) { begins.push_back(name); };
        ruler->onFinishUndoGesture = [this] { ++finishes; };
    }

    // The song loop over bars 3 and 4 (ticks 768..1536): its edges at x 396 and 572.
    void attachEngineWithLoop()
    {
        engine.setSequencerSongLoopEnabled(true);
        // The second value is a length, not an end: 768 + 768 puts the end at 1536.
        engine.setSequencerSongLoopRange(768, 768);
        ruler->setAuditionEngine(&engine);
    }

    void press(juce::Point<int> point, juce::ModifierKeys mods = {})
    {
        // Kept for the drags and the release that follow, which report where the button went down,
        // so press has to come first.
        down = point;
        ruler->mouseDown(test::timelineMouseEvent(*ruler, point, down, mods));
    }
    void drag(int x, juce::ModifierKeys mods = {})
    {
        ruler->mouseDrag(test::timelineMouseEvent(*ruler, { x, 13 }, down, mods));
    }
    void release(int x) { ruler->mouseUp(test::timelineMouseEvent(*ruler, { x, 13 }, down)); }
    // The engine gives a start and a length, while the tests compare start and end.
    std::pair<std::int64_t, std::int64_t> engineLoop() const
    {
        return { engine.getSequencerSongLoopStartTick(),
                 engine.getSequencerSongLoopStartTick() + engine.getSequencerSongLoopLengthTicks() };
    }

    ui::ThemeSettings theme;
    desktop::TimelineViewState view;
    // Engines live on the heap.
    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // Bound to the object ownedEngine holds, so it has to be declared after it.
    audio::PadAuditionEngine& engine = *ownedEngine;
    // Declared after the theme, view and engine it works with, so that it is destroyed before
    // them.
    std::unique_ptr<TimelineRuler> ruler;
    std::vector<std::int64_t> seeks;
    std::vector<juce::String> begins;
    int commits = 0;
    int finishes = 0;
    juce::Point<int> down;
};

TEST_F(TimelineRulerTest, HeaderButtonsFollowTheHeaderWidth)
{
    EXPECT_EQ(ruler->getHeaderWidth(), 220);
    // The 30 pixel buttons start at x 12 with 4 pixels between them, hence 12, 46, 80 and 114.
    EXPECT_EQ(ruler->addButtonBounds(), Box(12, 4, 30, 18));
    EXPECT_EQ(ruler->automationButtonBounds(), Box(46, 4, 30, 18));
    EXPECT_EQ(ruler->muteButtonBounds(), Box(80, 4, 30, 18));
    EXPECT_EQ(ruler->soloButtonBounds(), Box(114, 4, 30, 18));
    // The zone ends at 220 + 766 = 986, which is 14 pixels short of the ruler's width.
    EXPECT_EQ(ruler->timeZoneBounds(), Box(220, 0, 766, 26));

    // Buttons are cut off 12 pixels before the header's end. At 60 that is x 48, which leaves 2
    // pixels of the button starting at 46; at 24 it is x 12, where the first one starts, so
    // nothing remains.
    ruler->setHeaderWidth(60);
    EXPECT_EQ(ruler->addButtonBounds().getWidth(), 30);
    EXPECT_EQ(ruler->automationButtonBounds(), Box(46, 4, 2, 18));
    EXPECT_EQ(ruler->muteButtonBounds().getWidth(), 0);
    ruler->setHeaderWidth(24);
    EXPECT_EQ(ruler->addButtonBounds().getWidth(), 0);
    EXPECT_EQ(ruler->soloButtonBounds().getWidth(), 0);
}

TEST_F(TimelineRulerTest, PlusOpensTheAddMenuWhoseRowsAddTracks)
{
    const auto items = TimelineRuler::addMenuItems();
    ASSERT_EQ(items.size(), 3u);
    const char* texts[] = { "ADD STEREO TRACK", "ADD MONO TRACK", "ADD MIDI TRACK" };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[i].id, static_cast<int>(i) + 1);
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_TRUE(items[i].enabled);
        EXPECT_FALSE(items[i].ticked);
        EXPECT_FALSE(items[i].swatch);
    }
    const auto placement = TimelineRuler::addMenuPlacement();
    EXPECT_EQ(placement.verticalPlacement, ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits);
    EXPECT_EQ(placement.horizontalAlignment, ui::DropdownPlacementOptions::leftEdgesAligned);
    EXPECT_EQ(placement.fixedWidth, 0);
    EXPECT_EQ(placement.minWidth, 148);
    EXPECT_EQ(placement.maxWidth, 200);
    EXPECT_EQ(placement.gap, 6);
    EXPECT_EQ(placement.cornerRadius, 6.0f);

    std::vector<domain::AudioTrackChannelMode> audio;
    int instruments = 0;
    ruler->onAddAudioTrack = [&](domain::AudioTrackChannelMode mode) { audio.push_back(mode); };
    ruler->onAddInstrumentTrack = [&] { ++instruments; };
    // The id 4 belongs to no menu row and must add nothing.
    for (const int id : { 1, 2, 3, 4 })
        ruler->chooseAddMenuItem(id);
    EXPECT_EQ(audio, (std::vector { domain::AudioTrackChannelMode::stereo, domain::AudioTrackChannelMode::mono }));
    EXPECT_EQ(instruments, 1);

    // In a window: without an overlay "+" does nothing; with one it opens the menu at "+".
    test::TestWindow window({ 40, 40, 1000, 400 });
    ui::DropdownMenuOverlay overlay(theme);
    window.addAndMakeVisible(*ruler);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    test::PeerInput input(window);
    // The ruler sits at the window's origin, so its own coordinates serve as the window's.
    input.click(ruler->addButtonBounds().getCentre().toFloat());
    EXPECT_FALSE(overlay.isMenuOpen());
    EXPECT_TRUE(seeks.empty()) << "a button press is no seek";
    ruler->setMenuOverlay(&overlay);
    input.click(ruler->addButtonBounds().getCentre().toFloat());
    EXPECT_TRUE(overlay.isMenuOpen());
    // The menu hangs from a separate anchor component, which has to cover the same area as the "+"
    // button.
    EXPECT_EQ(ruler->addMenuAnchorComponent().getBounds(), ruler->addButtonBounds());
    overlay.closeMenu();
}

TEST_F(TimelineRulerTest, LoopEdgesStopAStepShortOfEachOtherAndWithinTheSong)
{
    struct Case
    {
        const char* name;
        int grabX;
        int dragX;
        bool shift;
        sequencer::SongTimelineGrid grid;
        int barCount;
        std::pair<std::int64_t, std::int64_t> expected;
    };
    using Grid = sequencer::SongTimelineGrid;
    // x 924 is (924 - 220) / 88 = 8 bars, tick 3072. A start dragged there stops one step before
    // the end: 1536 - 24 = 1512 on the 1/16 grid, or 1536 - 384 = 1152 with Shift, where the step
    // is a bar. With 5 bars the end stops at 5 * 384 = 1920. Without a grid, x 601 is tick 1662.5
    // and gives 1662, a multiple of 6.
    const Case cases[] = {
        { "start past the end", 396, 924, false, Grid::Sixteenth, 96, { 1512, 1536 } },
        { "start past the end with Shift", 396, 924, true, Grid::Sixteenth, 96, { 1152, 1536 } },
        { "start left of the song", 396, 100, false, Grid::Sixteenth, 96, { 0, 1536 } },
        { "end left of the start", 572, 300, false, Grid::Sixteenth, 96, { 768, 792 } },
        { "end past the song's bars", 572, 980, false, Grid::Sixteenth, 5, { 768, 1920 } },
        { "end without a grid, 6-tick steps", 572, 601, false, Grid::NoSnap, 96, { 768, 1662 } },
        { "end to bar 9", 572, 924, false, Grid::Sixteenth, 96, { 768, 3072 } },
    };
    attachEngineWithLoop();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case commits a new range, so the loop is put back before the next one.
        engine.setSequencerSongLoopRange(768, 768);
        engine.getSequencerArrangement().setSongTimelineGrid(c.grid);
        view.barCount = c.barCount;
        begins.clear();
        finishes = commits = 0;
        const auto mods = c.shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys();
        // A grab that missed the edge would seek instead, and the checks below would fail for the
        // wrong reason.
        ASSERT_NE(ruler->loopDragEdgeAt({ c.grabX, 13 }), LoopEdge::none);
        press({ c.grabX, 13 }, mods);
        EXPECT_EQ(begins, std::vector<juce::String> { "Change SONG LOOP range" });
        // The stop halfway shows that several drag events still make one gesture and one commit.
        drag((c.grabX + c.dragX) / 2, mods);
        drag(c.dragX, mods);
        EXPECT_EQ(engineLoop(), LoopRange(768, 1536)) << "the engine waits for the release";
        // Until the release the new range exists only in the ruler, which shows it in place of the
        // engine's.
        EXPECT_EQ(ruler->shownLoopRange(), std::optional(c.expected));
        release(c.dragX);
        EXPECT_EQ(engineLoop(), c.expected);
        EXPECT_EQ(commits, 1);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(ruler->draggedEdge(), LoopEdge::none);
        EXPECT_TRUE(seeks.empty());
    }
}

TEST_F(TimelineRulerTest, AReleaseWithoutMovementChangesNothingButClosesTheGesture)
{
    attachEngineWithLoop();
    // The press opens the gesture before any movement is known, so the release has to close it
    // even though the range is unchanged and nothing is committed.
    press({ 396, 13 });
    release(396);
    EXPECT_EQ(engineLoop(), LoopRange(768, 1536));
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(begins.size(), 1u);
    EXPECT_EQ(finishes, 1);

    // The start edge wins where both edges are within reach.
    engine.setSequencerSongLoopRange(768, 24);
    // The edges now stand at x 396 and about 402. The start answers from 389 to 402; 403 is beyond
    // its reach but still within the end's, and 409 is past both.
    EXPECT_EQ(ruler->loopDragEdgeAt({ 400, 13 }), LoopEdge::start);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 389, 13 }), LoopEdge::start);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 388, 13 }), LoopEdge::none);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 402, 13 }), LoopEdge::start);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 403, 13 }), LoopEdge::end);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 409, 13 }), LoopEdge::none);

    // Without a loop no edge is found and a press seeks.
    engine.setSequencerSongLoopEnabled(false);
    EXPECT_EQ(ruler->loopDragEdgeAt({ 396, 13 }), LoopEdge::none);
    press({ 396, 13 });
    release(396);
    EXPECT_EQ(seeks, std::vector<std::int64_t> { 768 });
    // Still the one from the loop press above: a seek neither opens nor closes an undo gesture.
    EXPECT_EQ(finishes, 1);
}

TEST_F(TimelineRulerTest, SeeksRoundToTheGridUnlessThereIsNone)
{
    // No engine: 4/4 and 1/16 steps.
    press({ 601, 13 });
    drag(620);
    release(620);
    // x 601 is tick 1662.5, nearest to 69 * 24 = 1656, and x 620 is 1745.5, nearest to 73 * 24 =
    // 1752. The release at the same place adds no third seek.
    EXPECT_EQ(seeks, (std::vector<std::int64_t> { 1656, 1752 }));

    ruler->setAuditionEngine(&engine);
    engine.getSequencerArrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::NoSnap);
    seeks.clear();
    press({ 601, 13 });
    EXPECT_EQ(seeks, std::vector<std::int64_t> { 1662 }) << "unrounded";
    release(601);
    // A position inside the header gives tick 0, and one far to the right stops at the end of the
    // 96 bars.
    EXPECT_EQ(ruler->tickForPosition(0), 0);
    EXPECT_EQ(ruler->tickForPosition(100000), 384 * 96);
    EXPECT_EQ(ruler->xForTick(1536), 572);
    // The ruler picks up the changed view without being told: 572 - 100 = 472.
    view.scrollX = 100;
    EXPECT_EQ(ruler->xForTick(1536), 472);
}

TEST_F(TimelineRulerTest, BeatLabelsShowFrom144PixelsPerBar)
{
    // Marks and labels have separate limits, 112 and 144 pixels on the default 1/16 grid, so at
    // 143 only the marks show.
    view.pixelsPerBar = 143;
    EXPECT_TRUE(ruler->showsMinorTicks());
    EXPECT_FALSE(ruler->showsBeatLabels());
    view.pixelsPerBar = 144;
    EXPECT_TRUE(ruler->showsBeatLabels());
    view.pixelsPerBar = 111;
    EXPECT_FALSE(ruler->showsMinorTicks()) << "1/16 needs 112 px per bar";

    // A bar grid has no subdivisions to label.
    ruler->setAuditionEngine(&engine);
    engine.getSequencerArrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Bar);
    view.pixelsPerBar = 400;
    // 400 pixels are far beyond the label limit, so only the grid can be what hides them.
    EXPECT_FALSE(ruler->showsBeatLabels());
    engine.getSequencerArrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Quarter);
    // The limit for the marks depends on the grid: quarters show at 48 pixels, where 1/16 needs
    // 112.
    view.pixelsPerBar = 48;
    EXPECT_TRUE(ruler->showsMinorTicks());

    // The ruler's own colours: its background beside the buttons and its bottom line.
    view.pixelsPerBar = 88;
    // The sampled points keep clear of other drawing: x 4 is left of the first button at 12, and y
    // 25 is the last row of the 26 pixel height.
    const auto image = ruler->createComponentSnapshot(ruler->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(4, 12).getARGB(), theme.colour(ui::ThemeColourRole::timelineRulerBackground).getARGB());
    EXPECT_EQ(image.getPixelAt(600, 25).getARGB(), theme.colour(ui::ThemeColourRole::timelineBorder).getARGB());
}

TEST_F(TimelineRulerTest, TheAutomationButtonTogglesTheViewWithOrWithoutACallback)
{
    // No callback is set yet, so this press shows that the ruler switches the view itself.
    press(ruler->automationButtonBounds().getCentre());
    EXPECT_TRUE(view.automationMode);
    std::vector<bool> told;
    ruler->onAutomationModeChanged = [&](bool on) { told.push_back(on); };
    press(ruler->automationButtonBounds().getCentre());
    EXPECT_FALSE(view.automationMode);
    // Only the second press is reported, since the first came before the callback was set.
    EXPECT_EQ(told, std::vector<bool> { false });

    int mutes = 0, solos = 0;
    ruler->onClearMute = [&] { ++mutes; };
    ruler->onClearSolo = [&] { ++solos; };
    press(ruler->muteButtonBounds().getCentre());
    press(ruler->soloButtonBounds().getCentre());
    EXPECT_EQ(mutes, 1);
    EXPECT_EQ(solos, 1);
    EXPECT_TRUE(seeks.empty());
}

} // namespace
