// The piano roll's view: its initial state, zoom levels and texts, the note list it keeps, the
// playhead strips it repaints and a widget too small to draw.
#include "tests/ui/sequencer/PianoRollTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::test
{
namespace
{
using Roll = ui::sequencer::PianoRollComponent;

class PianoRollViewTest : public PianoRollFixture
{
};

TEST_F(PianoRollViewTest, NewWidgetState)
{
    // A second roll is built because the fixture has already changed the size and zoom of its own.
    // The default range of 768 ticks is two bars of 384, with 16 snap steps of 24 in each.
    Roll fresh { theme };
    EXPECT_EQ(fresh.getTool(), Roll::Tool::DRAW);
    EXPECT_EQ(fresh.getZoomText(), "1x");
    EXPECT_EQ(fresh.getLengthTicks(), 768);
    EXPECT_EQ(fresh.getSnapTicks(), 24);
    EXPECT_EQ(fresh.getTicksPerBar(), 384);
    EXPECT_EQ(fresh.getLowestNote(), 0);
    EXPECT_EQ(fresh.getHighestNote(), 127);
    EXPECT_FALSE(fresh.isPlayheadShown());
}

TEST_F(PianoRollViewTest, ZoomCyclesStepsAndTexts)
{
    roll.setZoomFactor(1);
    std::vector<juce::String> cycled;
    for (int index = 0; index < 4; ++index)
    {
        roll.cycleZoom();
        cycled.push_back(roll.getZoomText());
    }
    EXPECT_EQ(cycled, (std::vector<juce::String> { "2x", "4x", "FIT", "1x" }));

    // The cycle above ended at 1x, so this gives 0.8, which lies between FIT (0.5 for this range)
    // and 1x. From such a free value `cycleZoom` goes on to the next fixed level above it, 1.0.
    roll.zoomBy(0.8, 300); // a wheel zoom out to 0.8
    EXPECT_NEAR(roll.getZoom(), 0.8, 1e-9);
    roll.cycleZoom();
    EXPECT_EQ(roll.getZoom(), 1.0);

    // The factors multiply to 1.4, which is nearer to 1x than to 2x. `stepZoom(+1)` still goes up
    // to 2.0, so it picks the next level in its direction and not the nearest one.
    roll.zoomBy(1.35, 300);
    roll.zoomBy(1.4 / 1.35, 300);
    EXPECT_NEAR(roll.getZoom(), 1.4, 1e-9);
    roll.stepZoom(+1);
    EXPECT_EQ(roll.getZoom(), 2.0);

    roll.setZoomFactor(0);
    int viewChanges = 0;
    roll.onViewChanged = [&viewChanges] { ++viewChanges; };
    // FIT is the lowest level. A step down from it changes nothing and so must not report a view
    // change either.
    roll.stepZoom(-1);
    EXPECT_EQ(roll.getZoomText(), "FIT");
    EXPECT_EQ(viewChanges, 0);

    struct TextCase
    {
        std::vector<double> factors;
        const char* text;
    };
    roll.setTimebase(6144, 24, 384); // fit zoom 0.0625, so 0.5 is not FIT
    // The factors start from 1x: 0.8 * 0.8 = 0.64, times 0.5 / 0.64 gives 0.5, and 1.35 * (1.5 /
    // 1.35) gives 1.5.
    const TextCase texts[] { { { 0.8, 0.8, 0.5 / 0.64 }, "0.5x" }, { { 1.35, 1.5 / 1.35 }, "1.5x" } };
    for (const auto& c : texts)
    {
        roll.setZoomFactor(1);
        for (const auto factor : c.factors)
            roll.zoomBy(factor, 300);
        EXPECT_EQ(roll.getZoomText(), c.text);
    }
}

TEST_F(PianoRollViewTest, FitZoomFollowsTheRange)
{
    struct Case
    {
        std::int64_t length;
        double fit;
    };
    // The fit zoom is 384 / length, held between 0.05 and 1.0: 384 / 768 = 0.5 and 384 / 6144 =
    // 0.0625. For 64 bars the quotient 0.0156 is raised to 0.05, and for 96 ticks 4.0 is cut to
    // 1.0.
    for (const auto& c : { Case { 768, 0.5 }, Case { 6144, 0.0625 }, Case { 64 * 384, 0.05 }, Case { 96, 1.0 } })
    {
        roll.setTimebase(c.length, 24, 384);
        EXPECT_DOUBLE_EQ(roll.fitZoom(), c.fit) << c.length;
    }
}

TEST_F(PianoRollViewTest, WheelZoomStopsAtFourAndFallsBackToFit)
{
    roll.setZoomFactor(1);
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    const juce::Point<int> inside { 300, 100 };
    for (int index = 0; index < 20; ++index)
        roll.mouseWheelMove(mouseEventOn(roll, inside, inside, mods), wheel);
    // An exact comparison works because the zoom is clamped to the limit itself, however many
    // wheel events follow.
    EXPECT_EQ(roll.getZoom(), 4.0);

    wheel.deltaY = -1.0f;
    for (int index = 0; index < 20; ++index)
        roll.mouseWheelMove(mouseEventOn(roll, inside, inside, mods), wheel);
    // At the lower end the roll is in FIT again and not at a free zoom that happens to match, so
    // the text is "FIT" and not a number.
    EXPECT_EQ(roll.getZoomText(), "FIT");
}

TEST_F(PianoRollViewTest, PinchZoomKeepsTheTickUnderTheMouse)
{
    // At 1x only 384 of these 6144 ticks are visible, which leaves the view room to scroll and
    // hold the tick under the mouse.
    roll.setTimebase(6144, 24, 384);
    roll.setZoomFactor(1);
    const juce::Point<int> anchor { 444, 100 };
    const auto tickBefore = roll.tickAtX(anchor.x);
    roll.mouseMagnify(mouseEventOn(roll, anchor, anchor), 1.3f);
    // The factor arrives as a float, and 1.3f is not quite 1.3, hence the wider tolerance.
    EXPECT_NEAR(roll.getZoom(), 1.3, 1e-6);
    EXPECT_NEAR(static_cast<double>(roll.tickAtX(anchor.x)), static_cast<double>(tickBefore), 1.0);
}

TEST_F(PianoRollViewTest, SetNotesNormalisesSortsAndDrops)
{
    // Fields are id, start, length, note, velocity. A start outside the range drops the note, even
    // when its end would reach inside as with id 1; the velocity lane pulls such ticks in instead.
    roll.setNotes({
        { 1, -5, 24, 60, 100 },    // before the range
        { 2, 768, 24, 60, 100 },   // at its end
        { 3, 96, 0, 60, 100 },     // no length
        { 0, 96, 24, 60, 100 },    // no id
        { 4, 700, 1000, 200, 0 },  // cut, clamped
        { 5, 96, 24, 62, 90 },
        { 6, 96, 24, 61, 90 },
    });
    // Sorted by start, then by note, so id 6 (note 61) comes before id 5 (note 62). Id 4 is cut at
    // the range's end to 768 - 700 = 68 ticks, its note 200 becomes 127 and its velocity 0 becomes
    // 1.
    const std::vector<Roll::Note> expected { { 6, 96, 24, 61, 90 }, { 5, 96, 24, 62, 90 }, { 4, 700, 68, 127, 1 } };
    EXPECT_EQ(roll.getNotes(), expected);
}

// A new list repaints the notes that changed, where they were and where they are; the same list
// again repaints nothing.
TEST_F(PianoRollViewTest, ANewListRepaintsItsChangedNotesOnlyAndSelectionFollowsTheList)
{
    std::vector<juce::Rectangle<int>> repaints;
    roll.setCachedComponentImage(new RepaintRecorder(repaints));
    const std::vector<Roll::Note> notes { { 1, 0, 24, 60, 100 }, { 2, 96, 24, 61, 100 } };
    roll.setNotes(notes);
    repaints.clear();
    roll.setNotes(notes);
    EXPECT_TRUE(repaints.empty());

    const Roll::Note moved { 2, 192, 24, 64, 100 };
    roll.setNotes({ notes[0], moved });
    // Only the part of the note inside the grid has to be repainted, and a single recorded area
    // must contain all of it.
    const auto covered = [&](const Roll::Note& note) {
        const auto area = roll.noteRectangle(note).getIntersection(roll.gridBounds());
        return std::any_of(repaints.begin(), repaints.end(), [&](auto r) { return r.contains(area); });
    };
    EXPECT_TRUE(covered(notes[1])) << "where the note was";
    EXPECT_TRUE(covered(moved)) << "where it is";
    for (const auto& area : repaints)
        EXPECT_FALSE(area.intersects(roll.noteRectangle(notes[0]))) << "the unchanged note " << area.toString();
    roll.setNotes(notes);

    roll.addToSelection(1);
    roll.addToSelection(2);
    // Id 1 is no longer in the list and leaves the selection; id 2 stays selected.
    roll.setNotes({ notes[1] });
    EXPECT_EQ(roll.getSelection(), (std::vector<std::uint64_t> { 2 }));
}

TEST_F(PianoRollViewTest, PlayheadMovesRepaintOnlyOverlayStrips)
{
    std::vector<juce::Rectangle<int>> rollRepaints, overlayRepaints;
    roll.setCachedComponentImage(new RepaintRecorder(rollRepaints));
    roll.playheadOverlay().setCachedComponentImage(new RepaintRecorder(overlayRepaints));
    // Installing the recorders repainted both components as a whole, and those entries would fail
    // the strip checks below.
    rollRepaints.clear();
    overlayRepaints.clear();

    // The last tick below 700 is 18 * 37.5 = 675, and at one pixel per tick the overlay's line
    // ends at x 675.
    for (double tick = 0.0; tick < 700.0; tick += 37.5)
        roll.setPlayheadTickExact(tick);
    ASSERT_FALSE(overlayRepaints.empty());
    // The roll hears only of the overlay's strips, never of itself as a whole.
    for (const auto& area : rollRepaints)
        EXPECT_TRUE(area.getWidth() > 0 && area.getWidth() <= 11) << area.toString();
    for (const auto& strip : overlayRepaints)
        EXPECT_LE(strip.getWidth(), 11) << strip.toString();
    EXPECT_TRUE(roll.playheadOverlay().isLineVisible());
    EXPECT_DOUBLE_EQ(roll.playheadOverlay().getLineX(), 675.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A negative tick, NaN and no value each hide the playhead. It is shown at 100 before each
    // case, so that every one has a visible line to remove.
    for (const auto hidden : { std::optional<double>(-1.0), std::optional<double>(nan), std::optional<double>() })
    {
        roll.setPlayheadTickExact(100.0);
        roll.setPlayheadTickExact(hidden);
        EXPECT_FALSE(roll.isPlayheadShown());
        EXPECT_FALSE(roll.playheadOverlay().isLineVisible());
    }
}

TEST_F(PianoRollViewTest, PlayheadOutsideTheVisibleSpanIsHidden)
{
    roll.setTimebase(6144, 24, 384);
    roll.setZoomFactor(1); // 384 visible ticks
    // The view starts at tick 0 and shows 384 ticks, so 300 is inside it and 500 is past its right
    // edge.
    roll.setPlayheadTickExact(300.0);
    EXPECT_TRUE(roll.playheadOverlay().isLineVisible());
    roll.setPlayheadTickExact(500.0);
    EXPECT_FALSE(roll.playheadOverlay().isLineVisible());
}

TEST_F(PianoRollViewTest, WidgetTooSmallPaintsNothingAndShortNotesStayVisible)
{
    // Paints into a cleared, transparent image, so any pixel with alpha above 0 was drawn by the
    // roll or one of its children.
    const auto paintedPixels = [this](int width) {
        roll.setSize(width, 226);
        juce::Image image(juce::Image::ARGB, width, 226, true);
        juce::Graphics g(image);
        roll.paintEntireComponent(g, false);
        int painted = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                painted += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return painted;
    };
    EXPECT_EQ(paintedPixels(60), 0);
    EXPECT_GT(paintedPixels(838), 0);

    roll.setZoomFactor(0);
    // The last paint left the width at 838, so FIT is one pixel per tick again. A one-tick note
    // would be 1 px wide and is widened to 4.
    EXPECT_EQ(roll.noteRectangle({ 1, 0, 1, 60, 100 }).getWidth(), 4);
}

} // namespace
} // namespace nolk::test
