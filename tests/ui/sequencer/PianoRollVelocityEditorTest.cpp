// The velocity lane: stems grouped by start tick, hit testing between stems, the velocity at a
// height, and a drag that commits once on release.
#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include <algorithm>

namespace nolk::test
{
namespace
{
using Lane = ui::sequencer::PianoRollVelocityEditor;

// Tests the lane on its own, without a roll. The callbacks only log and never hand a new list
// back, so a test that needs a refresh calls `setNotes` itself.
class PianoRollVelocityEditorTest : public ::testing::Test
{
protected:
    PianoRollVelocityEditorTest()
    {
        // 1 px per tick from x 44; 132 px high: top 8, baseline 124.
        lane.setBounds(0, 0, 838, 132);
        lane.setVisible(true);
        // The margins 44 and 26 and 768 ticks at 1.0 px fill the width of 838 exactly, so tick t
        // stands at x 44 + t.
        lane.setView(768, 24, 384, 0, 1.0, 44, 26);
        lane.onEditBegin = [this] { calls.push_back("begin"); };
        lane.onEditEnd = [this] { calls.push_back("end"); };
        lane.onSetVelocities = [this](const std::uint64_t* ids, int count, int velocity) {
            std::string text = "set";
            for (int index = 0; index < count; ++index)
                text += " " + std::to_string(ids[index]);
            calls.push_back(text + " to " + std::to_string(velocity));
        };
    }

    void press(juce::Point<int> p)
    {
        down = p;
        lane.mouseDown(mouseEventOn(lane, p, p));
    }
    void drag(juce::Point<int> p) { lane.mouseDrag(mouseEventOn(lane, p, down)); }
    void release(juce::Point<int> p) { lane.mouseUp(mouseEventOn(lane, p, down)); }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    Lane lane { theme };
    std::vector<std::string> calls;
    juce::Point<int> down;
};

TEST_F(PianoRollVelocityEditorTest, NotesOnOneTickFormOneStem)
{
    // Each entry is id, start tick, velocity. The ids come unsorted to show that a stem lists them
    // in rising order.
    lane.setNotes({ { 3, 0, 127 }, { 1, 0, 100 }, { 2, 0, 101 }, { 4, 96, 90 }, { 5, -10, 50 }, { 6, 900, 20 },
                    { 0, 200, 60 } });
    const auto& groups = lane.getGroups();
    // Seven notes make three stems: four join at tick 0, one stands at 96 and one at the end. The
    // note with id 0 is dropped, or tick 200 would be a fourth.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].noteIds, (std::vector<std::uint64_t> { 1, 2, 3, 5 })); // -10 joins tick 0
    EXPECT_EQ(groups[1].tick, 96);
    EXPECT_EQ(groups[2].tick, 767); // beyond the range: the last tick

    lane.setNotes({ { 1, 0, 100 }, { 2, 0, 101 }, { 3, 0, 127 }, { 4, 96, 90 } });
    ASSERT_EQ(lane.getGroups().size(), 2u);
    // The stem shows the mean of its notes: (100 + 101 + 127) / 3 = 109.33, kept as 109.
    EXPECT_EQ(lane.getGroups()[0].velocity, 109);
    EXPECT_EQ(Lane::stemThickness(lane.getGroups()[0]), 3.0f);
    EXPECT_EQ(Lane::stemThickness(lane.getGroups()[1]), 2.0f);
}

// A new list repaints the stems that changed, as narrow strips at their ticks; the same list
// again repaints nothing.
TEST_F(PianoRollVelocityEditorTest, ANewListRepaintsOnlyTheStemsThatChanged)
{
    std::vector<juce::Rectangle<int>> repaints;
    lane.setCachedComponentImage(new RepaintRecorder(repaints));
    lane.setNotes({ { 1, 0, 100 }, { 2, 96, 90 }, { 3, 384, 80 } });
    // The first list draws every stem and installing the recorder repaints the lane, so both are
    // cleared away before the comparison.
    repaints.clear();
    lane.setNotes({ { 1, 0, 100 }, { 2, 96, 90 }, { 3, 384, 80 } });
    EXPECT_TRUE(repaints.empty());

    // Tick 96 louder, tick 384 gone, tick 480 new: x 44 + tick.
    lane.setNotes({ { 1, 0, 100 }, { 2, 96, 120 }, { 4, 480, 70 } });
    // These are x 140, 428 and 524. Tick 384 belongs here although its note is gone, because the
    // old stem has to be wiped. A strip must span the full height of 132, since a changed velocity
    // moves the stem's top.
    for (const int x : { 44 + 96, 44 + 384, 44 + 480 })
        EXPECT_TRUE(std::any_of(repaints.begin(), repaints.end(),
                                [x](auto area) { return area.getX() < x && area.getRight() > x && area.getHeight() == 132; }))
            << "no strip at x " << x;
    for (const auto& area : repaints)
    {
        EXPECT_LE(area.getWidth(), 17) << area.toString();
        EXPECT_FALSE(area.getX() <= 44 && area.getRight() > 44) << "the unchanged stem at tick 0";
    }
}

TEST_F(PianoRollVelocityEditorTest, HitTestingPicksTheNearestStemWithinEightPixels)
{
    lane.setNotes({ { 1, 100, 100 }, { 2, 106, 100 } });
    struct Case
    {
        int x;
        int group;
    };
    // The stems stand at x 144 and 150. At 147 both are 3 px away and the left one wins; 136 is 8
    // px off and still hits, while 135 and 159 are 9 px off and miss.
    for (const auto& c : { Case { 44 + 103, 0 }, Case { 44 + 106, 1 }, Case { 44 + 100 - 8, 0 },
                           Case { 44 + 100 - 9, -1 }, Case { 44 + 106 + 9, -1 }, Case { 40, -1 } })
        EXPECT_EQ(lane.findGroupAt({ c.x, 60 }), c.group) << c.x;

    // A press that misses opens no edit, so not even "begin" is logged.
    press({ 44 + 100 - 9, 60 });
    release({ 44 + 100 - 9, 60 });
    EXPECT_TRUE(calls.empty());
}

TEST_F(PianoRollVelocityEditorTest, HeightsReadAsVelocities)
{
    struct Case
    {
        int y;
        int velocity;
    };
    // The scale runs from y 124 for velocity 1 to y 8 for 127, and heights beyond either end are
    // clamped. At y 66 the height is 58 of 116 px, half of the 126 steps: 1 + 63 = 64.
    for (const auto& c : { Case { 8, 127 }, Case { 0, 127 }, Case { 124, 1 }, Case { 131, 1 }, Case { 66, 64 } })
        EXPECT_EQ(lane.velocityAtY(c.y), c.velocity) << c.y;
    EXPECT_EQ(lane.yForVelocity(127), 8);
    EXPECT_EQ(lane.yForVelocity(1), 124);

    // The lane keeps 8 px free above and below its scale. A height of 16 leaves nothing between
    // them, so the span is raised to 1.
    lane.setSize(838, 16); // a span of 1: every stem at the baseline or a pixel above it
    EXPECT_EQ(lane.yForVelocity(1), 8);
    EXPECT_EQ(lane.yForVelocity(127), 7);
}

TEST_F(PianoRollVelocityEditorTest, DragCommitsOnceOnReleaseAndNothingWhenBack)
{
    lane.setNotes({ { 1, 96, 100 }, { 2, 96, 100 } });
    const int x = 44 + 96;
    const int at100 = lane.yForVelocity(100);
    const int at40 = lane.yForVelocity(40);

    press({ x, at100 });
    drag({ x, at40 });
    drag({ x, at100 });
    release({ x, at100 });
    // Back at the starting velocity there is nothing to commit, yet "end" still comes so that each
    // "begin" is closed.
    EXPECT_EQ(calls, (std::vector<std::string> { "begin", "end" }));

    calls.clear();
    press({ x, at100 });
    drag({ x, at40 });
    // The refresh still carries the old velocity 100. The running drag must win, or the stem would
    // jump back under the mouse.
    lane.setNotes({ { 1, 96, 100 }, { 2, 96, 100 } }); // a refresh during the drag
    EXPECT_EQ(lane.getGroups()[0].velocity, 40);
    release({ x, at40 });
    // Both notes share the stem, so one call sets them together, and only on release.
    EXPECT_EQ(calls, (std::vector<std::string> { "begin", "set 1 2 to 40", "end" }));
    EXPECT_EQ(lane.getDragGroupIndex(), -1);
}

TEST_F(PianoRollVelocityEditorTest, ViewTakesSaneValues)
{
    // A length or bar of 0 is raised to 1 and a NaN scale ends up as 1.0, so the getters return
    // usable numbers even for an empty view.
    lane.setView(0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN(), 44, 26);
    EXPECT_EQ(lane.getLengthTicks(), 1);
    EXPECT_EQ(lane.getTicksPerBar(), 1);
    EXPECT_EQ(lane.getPixelsPerTick(), 1.0);

    std::vector<juce::Rectangle<int>> repaints;
    lane.setCachedComponentImage(new RepaintRecorder(repaints));
    // Installing a cached image makes JUCE repaint the component; that entry would spoil the count
    // below.
    repaints.clear();
    // This call changes the length and repaints. The next differs only by 0.00001 px per tick,
    // which counts as the same view, so one repaint is logged in all.
    lane.setView(768, 24, 384, 0, 1.00001, 44, 26);
    lane.setView(768, 24, 384, 0, 1.00002, 44, 26);
    EXPECT_EQ(repaints.size(), 1u);
}

} // namespace
} // namespace nolk::test
