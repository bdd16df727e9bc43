// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// virtual X display: a step on STEPS makes PATTERN 1; View > Sequence shows SEQUENCE 1 with its
// eight lanes and GROUP A's pool holding the pattern's card; the card dragged onto lane A is
// drawn there and saved in sequence 1; its trash icon removes it, saved again; PLAY moves the
// playhead line across the lanes.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/patterns/PatternPageTestSupport.h"
#include "tests/desktop/patterns/SequencePageWindowGeometry.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/XDisplayInspection.h"

#include "sequencer/Sequence.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Slot = nolk::sequencer::SequencePatternSlot;

const juce::Colour groupA { 42, 207, 190 };
const juce::Colour primaryText { 0xFFEAF6F6u };

struct SavedSequence
{
    std::vector<Slot> slots;
    juce::String name;
    int bars = 0;
    std::uint64_t pattern1 = 0;
    int pattern1Bars = 0;
};

// Sequence 1 and the pattern named "PATTERN 1" of a saved package; nothing when it cannot be
// read or has no sequence 1.
std::optional<SavedSequence> savedSequenceOne(const juce::File& package)
{
    const auto engine = loadSavedSequencerState(package);
    if (engine == nullptr)
        return std::nullopt;
    const auto* sequence = engine->sequencerSequenceEngine().findSequence(1);
    if (sequence == nullptr)
        return std::nullopt;
    SavedSequence saved { sequence->patternSlots, sequence->name, sequence->bars };
    auto& patterns = engine->sequencerPatternEngine();
    for (int index = 0; index < patterns.getPatternCount(); ++index)
        if (const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(index)); pattern != nullptr && pattern->name == "PATTERN 1")
        {
            saved.pattern1 = pattern->patternId;
            saved.pattern1Bars = pattern->bars;
        }
    return saved;
}

class SequencePageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        steps = StepsPageGeometry::inContent(app.content());
        geometry = SequencePageWindowGeometry::inContent(app.content());
    }

    juce::Colour at(const juce::Image& shot, juce::Point<int> point) const { return shot.getPixelAt(point.x, point.y); }

    // The nearest any pixel of the area comes to the colour.
    int nearest(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour) const
    {
        int best = 1000;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = std::min(best, colourDistance(shot.getPixelAt(x, y), colour));
        return best;
    }

    // The playhead's columns along the middle of lane `lane`: the pixels of the line's colour.
    std::set<int> playheadColumns(const juce::Image& shot, int lane) const
    {
        const auto row = geometry.lane(lane);
        std::set<int> columns;
        for (int x = row.getX(); x < row.getRight(); ++x)
            if (coloursNear(shot.getPixelAt(x, row.getCentreY()), primaryText, 30))
                columns.insert(x);
        return columns;
    }

    ApplicationUnderTest app { { "1280x720x24", true } };
    StepsPageGeometry steps;
    SequencePageWindowGeometry geometry;
};

TEST_F(SequencePageEndToEndTest, APoolCardIsPlacedSavedRemovedAndPlayed)
{
    const auto menus = app.menuBar();
    auto [viewMenu, rows] = menus.openMenu(2, 12);
    ASSERT_EQ(rows.size(), 12u);
    ASSERT_TRUE(menus.choose(viewMenu, rows[1])) << "Steps";
    const auto cell = steps.cell(0, 0).getCentre();
    ASSERT_TRUE(waitUntil([&] { return coloursNear(at(app.capture(), steps.pageButtonPoint()), juce::Colour { 0xFF182126u }, 2); },
                          60s))
        << "the STEPS page never showed";
    ASSERT_TRUE(app.click(cell));
    const juce::Colour accent { 0xFF22D3C5u };
    const juce::Colour cellFill { 0xFF222D33u };
    ASSERT_TRUE(waitUntil([&] { return colourDistance(at(app.capture(), cell), accent) < colourDistance(cellFill, accent) - 40; },
                          60s))
        << "the step did not light";

    // View > Sequence: the title, the eight lane letters and GROUP A's card in its colour.
    auto [viewAgain, rowsAgain] = menus.openMenu(2, 12);
    ASSERT_EQ(rowsAgain.size(), 12u);
    ASSERT_TRUE(menus.choose(viewAgain, rowsAgain[3])) << "Sequence";
    const auto poolCard = geometry.poolCard(0, 0);
    const auto cardEdge = juce::Rectangle<int> { poolCard.getX() - 1, poolCard.getCentreY() - 2, 3, 5 };
    const bool cardShown = waitUntil([&] { return nearest(app.capture(), cardEdge, groupA) <= 60; }, 60s);
    auto shot = app.screenshot("sequence-page-shown.png");
    ASSERT_TRUE(cardShown) << "no card outlined in group A's colour at " << poolCard.toString();
    const auto background = at(shot, geometry.inWindow(juce::Point<int> { 4, 4 }));
    const auto brightPixels = [&](juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += colourDistance(shot.getPixelAt(x, y), background) > 150 ? 1 : 0;
        return count;
    };
    EXPECT_GT(brightPixels(geometry.titleArea()), 20) << "the title SEQUENCE 1";
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_GT(brightPixels(geometry.laneLetter(lane)), 3) << "lane letter " << lane;
    EXPECT_GT(brightPixels(geometry.poolColumn(0).withHeight(26)), 10) << "GROUP A";

    // BARS to 4 through the controls popup, closed by a press outside it.
    const auto bars = geometry.barsStepper();
    ASSERT_TRUE(app.clickAndWaitForChange(geometry.selectorButton().getCentre(), bars)) << "no controls popup";
    const auto barsUp = bars.getPosition() + juce::Point<int>(106, 11);
    // Pointed at first, so that only the value changes the stepper.
    ASSERT_TRUE(app.moveTo(barsUp));
    app.settledCapture(bars);
    for (int click = 0; click < 2; ++click)
        ASSERT_TRUE(app.clickAndWaitForChange(barsUp, bars)) << "BARS click " << click;
    ASSERT_TRUE(app.click(geometry.titleArea().getCentre()));

    // The step made PATTERN 1 while sequence 1 was the playback target, so its 2 bars already
    // fill lane A from bar 1. The pool card dragged onto lane A at bar 3 (the bar after it) is
    // drawn there, in group A's colour where the lane was empty.
    const auto card = geometry.slotCard(0, 768, 768, 384, 4 * 384);
    const auto cardEdgeBox = juce::Rectangle<int> { card.getX() - 1, card.getCentreY() - 2, 3, 5 };
    ASSERT_GT(nearest(app.capture(), cardEdgeBox, groupA), 100) << "lane A is empty at bar 3 before the drop";
    // At a hand's pace: a move every 30 ms.
    ASSERT_TRUE(app.input().drag(poolCard.getCentre(), geometry.onLane(0, 0.55), 8, 30ms));

    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    std::optional<SavedSequence> saved;
    const auto holdsDropped = [&] {
        return saved.has_value() && saved->pattern1 != 0
               && std::find(saved->slots.begin(), saved->slots.end(), Slot { 0, saved->pattern1, 768 }) != saved->slots.end();
    };
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        saved = savedSequenceOne(package);
        return holdsDropped();
    })) << "no sequence 1 with PATTERN 1 at tick 768 was saved";
    EXPECT_EQ(saved->name, "SEQUENCE 1");
    EXPECT_EQ(saved->bars, 4);
    EXPECT_EQ(saved->pattern1Bars, 2);
    const auto slotsWithDrop = saved->slots.size();
    // The page repaints the changed card on its own turn, which a loaded machine may bring after
    // the save.
    EXPECT_TRUE(waitUntil([&] { return nearest(app.capture(), cardEdgeBox, groupA) <= 60; }, 10s))
        << card.toString() << ": " << nearest(app.capture(), cardEdgeBox, groupA);
    shot = app.screenshot("sequence-card-placed.png");

    // The trash icon removes it; saved again.
    const auto trash = geometry.inWindow(nolk::desktop::sequenceTrashIconBounds(card - geometry.lowerPane.getPosition()));
    ASSERT_TRUE(app.click(trash.getCentre()));
    ASSERT_TRUE(app.saveWithCtrlS([&] {
        saved = savedSequenceOne(package);
        return saved.has_value() && !holdsDropped();
    })) << "the removal was not saved";
    EXPECT_EQ(saved->slots.size(), slotsWithDrop - 1);
    EXPECT_TRUE(waitUntil([&] { return nearest(app.capture(), cardEdgeBox, groupA) > 100; }, 10s))
        << card.toString() << ": " << nearest(app.capture(), cardEdgeBox, groupA);
    shot = app.screenshot("sequence-card-removed.png");

    // PLAY: the line moves across the lanes.
    EXPECT_TRUE(playheadColumns(shot, 3).empty()) << "no line before playing";
    ASSERT_TRUE(app.input().key("space"));
    std::set<int> first;
    ASSERT_TRUE(waitUntil([&] {
        first = playheadColumns(app.capture(), 3);
        return !first.empty();
    },
                          30s))
        << "no playhead line appeared";
    std::set<int> later;
    ASSERT_TRUE(waitUntil([&] {
        const auto now = app.capture();
        later = playheadColumns(now, 3);
        return !later.empty() && *later.begin() > *first.rbegin();
    },
                          30s))
        << "the line did not move right from " << *first.begin();
    const auto moving = app.screenshot("sequence-playing.png");
    for (int lane = 0; lane < 8; ++lane)
        EXPECT_FALSE(playheadColumns(moving, lane).empty()) << "the line crosses lane " << lane;
    EXPECT_LE(later.size(), 3u) << "a 2 px line";
    ASSERT_TRUE(app.input().key("space"));
}

} // namespace
