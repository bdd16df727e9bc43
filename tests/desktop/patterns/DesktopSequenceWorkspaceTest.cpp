// The SEQUENCE page: which sequence it shows and creates, its steppers and controls popup, the
// drops, moves and removals of the pointer, the pools' scrolling, the cards it paints, the
// options menu and the rename overlay.
#include "tests/desktop/patterns/SequenceWorkspaceFixture.h"
#include "tests/support/RepaintAreas.h"

#include "desktop/patterns/PatternDragFormat.h"
#include "domain/PlaybackTarget.h"
#include "domain/SequenceNumber.h"
#include "ui/menu/DropdownMenuOverlay.h"

#include <functional>

namespace nolk::test
{
namespace
{
using Strings = std::vector<juce::String>;
using Slot = sequencer::SequencePatternSlot;

// Adds what the tests below share on top of the fixture's page, session and engine. A usual order
// in these tests is to move the playback target away, make one edit on the page and then ask
// whether the edit brought the target back.
class DesktopSequenceWorkspaceTest : public SequenceWorkspaceFixture
{
protected:
    // The active target moved away, so that an edit can be seen to take it back.
    void playAPattern() { ASSERT_TRUE(session.setActivePlaybackTarget(domain::PlaybackTarget::pattern())); }

    // Demands that the session's target and the engine's own playback number agree, since one
    // could change without the other. The presence of a number is tested before it is read, so a
    // sequence target without a number gives false.
    bool playsSequence(std::uint8_t number)
    {
        const auto target = session.getActivePlaybackTarget();
        return target.isSequence() && target.sequenceNumber().has_value() && target.sequenceNumber()->value() == number
               && engine->getSequencerPlaybackSequenceNumber() == number;
    }

    // Drawn at scale 1.0, so a pixel of the image has the same coordinates as the page. The tests
    // rely on this when they look up pixels with bounds taken from the layout functions.
    juce::Image snapshot() { return page->createComponentSnapshot(page->getLocalBounds(), true, 1.0f); }
};

TEST_F(DesktopSequenceWorkspaceTest, WithoutAnEngineTheSelectorReadsOneAndNothingIsShownOrChanged)
{
    // The page of this rig gets no engine, yet the rig's own sequences and patterns stay
    // reachable. That lets the test count what the page's actions left behind.
    SequencePageRig rig(false);
    rig.removeAllSequences();
    rig.addPattern(0, "intro");
    auto& page = *rig.page;
    EXPECT_EQ(page.selectorButton().getButtonText(), "1");
    EXPECT_EQ(page.sequenceStepper().getValueText(), "1");
    EXPECT_EQ(page.barsStepper().getValueText(), "1");
    EXPECT_TRUE(page.getPoolItems().empty());
    // Rebuilt explicitly, so that the empty list is the result of a rebuild and not of one that
    // never ran.
    page.rebuildSlotItems();
    EXPECT_TRUE(page.getSlotItems().empty());
    EXPECT_FALSE(page.ensureSequence(true));
    page.stepSequence(1);
    page.handleOptionsMenuChoice(desktop::DesktopSequenceWorkspace::clearMenuId);
    // The pattern dropped is a real one, so the refusal cannot come from an unknown id.
    page.dropPatternAt(rig.patterns().getPatternIdForGroupAt(0, 0), rig.timelinePoint(0.1, 0));
    EXPECT_EQ(rig.sequences().getSequenceCount(), 0);
    // Number 0 stands for "nothing selected". The selector, the stepper and the label still read
    // 1, so a text on the page does not prove that a sequence exists.
    EXPECT_EQ(page.getSelectedSequenceNumber(), 0);
    EXPECT_EQ(page.sequenceLabel(), "SEQUENCE 1");
}

TEST_F(DesktopSequenceWorkspaceTest, EachFirstActionInAProjectWithoutSequencesCreatesAndSelectsSequenceOne)
{
    struct Case
    {
        const char* name;
        std::function<void(SequencePageRig&)> act;
    };
    // SEQUENCE + ends at one sequence, not two: with nothing selected, the step creates the first
    // sequence instead of moving on from it. The same single sequence must come out of CLEAR and
    // DOUBLE, which need something to act on.
    const std::vector<Case> cases {
        { "showing the page", [](SequencePageRig& r) { EXPECT_TRUE(r.page->ensureSequence(true)); } },
        { "SEQUENCE +", [](SequencePageRig& r) { r.page->sequenceStepper().stepBy(1); } },
        { "BARS +", [](SequencePageRig& r) { r.page->barsStepper().stepBy(1); } },
        { "CLEAR", [](SequencePageRig& r) { r.page->handleOptionsMenuChoice(5); } },
        { "DOUBLE", [](SequencePageRig& r) { r.page->handleOptionsMenuChoice(4); } },
        { "a drop", [](SequencePageRig& r) {
             const auto id = r.addPattern(0, "x");
             r.page->dropPatternAt(id, r.timelinePoint(0.1, 0));
         } },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, because the action of one case leaves a sequence behind and the
        // next would no longer be the first.
        SequencePageRig rig;
        rig.removeAllSequences();
        // The empty start is asserted before the action; otherwise a leftover sequence would make
        // the checks after it pass without proving anything.
        ASSERT_EQ(rig.sequences().getSequenceCount(), 0) << c.name;
        EXPECT_EQ(rig.page->getSelectedSequenceNumber(), 0) << c.name;
        c.act(rig);
        ASSERT_EQ(rig.sequences().getSequenceCount(), 1) << c.name;
        ASSERT_NE(rig.sequence(1), nullptr) << c.name;
        EXPECT_EQ(rig.sequence(1)->name, "SEQUENCE 1") << c.name;
        EXPECT_EQ(rig.page->getSelectedSequenceNumber(), 1) << c.name;
        EXPECT_EQ(rig.page->selectorButton().getButtonText(), "1") << c.name;
        // Creating is not enough: the new sequence must also have become the active playback
        // target.
        const auto target = rig.session.getActivePlaybackTarget();
        EXPECT_TRUE(target.isSequence() && target.sequenceNumber()->value() == 1) << c.name;
    }
}

TEST_F(DesktopSequenceWorkspaceTest, SequencePlusOnTheLastCreatesAnUnnamedSequenceWhileFewerThan99Exist)
{
    ASSERT_TRUE(page->ensureSequence(true));
    EXPECT_FALSE(page->sequenceStepper().canStep(-1)) << "the first sequence";
    // Sequence 1 is the last one here, so the step up has nowhere to go and creates number 2.
    // Stepping down later merely selects.
    page->sequenceStepper().stepBy(1);
    ASSERT_EQ(sequences().getSequenceCount(), 2);
    EXPECT_EQ(page->getSelectedSequenceNumber(), 2);
    EXPECT_EQ(page->sequenceLabel(), "SEQUENCE 2");
    EXPECT_EQ(page->sequenceStepper().getValueText(), "2");
    EXPECT_TRUE(page->sequenceStepper().canStep(-1));
    page->sequenceStepper().stepBy(-1);
    EXPECT_EQ(page->getSelectedSequenceNumber(), 1);
    EXPECT_EQ(sequences().getSequenceCount(), 2) << "stepping down creates nothing";

    // The rest are created directly in the engine's sequences, past the session. A failed creation
    // returns 0, and the assertion then leaves the test, where the loop would otherwise never
    // reach 99.
    while (sequences().getSequenceCount() < 99)
        ASSERT_NE(sequences().createSequence("more"), 0);
    // The page has not heard of the sequences added behind the session's back, so the session has
    // to announce them.
    session.markSequencerStateDirty(sequencer, false);
    // The limit of 99 stops creation, not selection: from sequence 1 a step up still has an
    // existing neighbour. On number 99 it would need a hundredth sequence, and the arrow is off.
    EXPECT_TRUE(page->canStepSequenceUp()) << "sequence 1 is not the last";
    ASSERT_TRUE(session.setSequencerPlaybackSequence(sequencer, 99, true, false));
    EXPECT_EQ(page->getSelectedSequenceNumber(), 99);
    EXPECT_FALSE(page->canStepSequenceUp());
    EXPECT_FALSE(page->sequenceStepper().canStep(1));
    // Called on the page itself, past the stepper with its disabled arrow, to show that the page
    // holds the limit too.
    page->stepSequence(1);
    EXPECT_EQ(sequences().getSequenceCount(), 99);
}

TEST_F(DesktopSequenceWorkspaceTest, TheSelectionFollowsThePlaybackSequenceAndTheEngine)
{
    ASSERT_TRUE(page->ensureSequence(true));
    std::uint8_t second = 0;
    // The number of the new sequence comes back through the third argument. No call on the page
    // follows, so the selection must have moved through the session's notification.
    ASSERT_TRUE(session.createSequencerSequence(sequencer, "B", second, false));
    EXPECT_EQ(page->getSelectedSequenceNumber(), second) << "a sequencer change";
    ASSERT_TRUE(session.setSequencerPlaybackSequence(sequencer, 1, true, false));
    EXPECT_EQ(page->getSelectedSequenceNumber(), 1) << "started elsewhere";
    EXPECT_EQ(page->selectorButton().getButtonText(), "1");
    ASSERT_TRUE(session.setSequencerPlaybackSequence(sequencer, second, false, false));
    EXPECT_EQ(page->selectorButton().getButtonText(), "2") << "a target change";

    // Engines live on the heap.

    std::unique_ptr<audio::PadAuditionEngine> ownedOther = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});

    // The page is handed a plain pointer while the unique_ptr above keeps the ownership. The page
    // therefore has to be moved off this engine before the end of the test destroys it, which the
    // last calls do.
    audio::PadAuditionEngine& other = *ownedOther;
    other.sequencerSequenceEngine().createSequence("A");
    other.sequencerSequenceEngine().createSequence("B");
    other.sequencerSequenceEngine().createSequence("C");
    // Deleting does not renumber: after sequences 1 and 2 are gone, the remaining one is still
    // number 3. The page must find that number and may not fall back to 1 or keep the number
    // selected in the first engine.
    other.sequencerSequenceEngine().deleteSequence(1);
    other.sequencerSequenceEngine().deleteSequence(2);
    page->setAuditionEngine(&other);
    EXPECT_EQ(page->getSelectedSequenceNumber(), 3) << "the other engine's only sequence";
    // Without an engine the selector falls back to the text 1 and the pools empty, although the
    // page showed number 3 a moment ago.
    page->setAuditionEngine(nullptr);
    EXPECT_EQ(page->selectorButton().getButtonText(), "1");
    EXPECT_TRUE(page->getPoolItems().empty());
    // Gives the page the fixture's engine back, as it was when the test began.
    page->setAuditionEngine(engine.get());
}

TEST_F(DesktopSequenceWorkspaceTest, BarsStayWithinOneTo64EachRunIsOneGestureAndTheBarLinesFollow)
{
    ASSERT_TRUE(page->ensureSequence(true));
    auto& bars = page->barsStepper();
    // A new sequence has two bars, so one step down reaches the minimum.
    EXPECT_EQ(bars.getValueText(), "2");
    bars.stepBy(-1);
    EXPECT_EQ(bars.getValueText(), "1");
    EXPECT_FALSE(bars.canStep(-1));
    // A step below the minimum changes nothing and also opens no second gesture; the expected list
    // holds a single pair for both steps.
    bars.stepBy(-1);
    EXPECT_EQ(sequence(1)->bars, 1);
    // Closes the run at once, so the test need not wait for the stepper to end the gesture by
    // itself.
    bars.finishEditGestureNow();
    EXPECT_EQ(gestures, (Strings { "begin", "end" })) << "one run, one gesture";

    gestures.clear();
    // Three steps from 1 bar to 4 give three changes of the value but still one begin and one end,
    // which makes them one unit for whoever listens to the gestures.
    bars.stepBy(1);
    bars.stepBy(1);
    bars.stepBy(1);
    bars.finishEditGestureNow();
    EXPECT_EQ(sequence(1)->bars, 4);
    EXPECT_EQ(gestures, (Strings { "begin", "end" }));

    // Set through the session and not through the stepper, so the text and both arrows have to
    // follow a change made elsewhere.
    ASSERT_TRUE(session.setSequencerSequenceBars(sequencer, 1, 64));
    EXPECT_EQ(bars.getValueText(), "64");
    EXPECT_FALSE(bars.canStep(1));
    EXPECT_TRUE(bars.canStep(-1));

    // The bar lines: with 2 bars one line in the middle, with 3 bars none there.
    const auto t = page->getTimelineArea();
    // Measured at the middle of lane 2. This test places no cards, so what stands out at that
    // height is a line and not a card's edge.
    const int y = desktop::sequenceLaneBounds(t, 2).getCentreY();
    // Here bars is a count and hides the stepper reference of the same name.
    const auto lineAt = [&](int bars, int index) { return desktop::sequenceBarLineX(t, bars, index); };
    // A line is recognised by being brighter than the pixel 4 px to its left, not by a fixed
    // colour, so the test does not depend on the theme's shades.
    const auto lit = [&](const juce::Image& shot, int x) {
        return shot.getPixelAt(x, y).getBrightness() > shot.getPixelAt(x - 4, y).getBrightness() + 0.01f;
    };
    ASSERT_TRUE(session.setSequencerSequenceBars(sequencer, 1, 2));
    auto shot = snapshot();
    EXPECT_TRUE(lit(shot, lineAt(2, 1)));
    ASSERT_TRUE(session.setSequencerSequenceBars(sequencer, 1, 3));
    // The picture is a copy of the page at one moment, so it must be taken anew after the length
    // changes. With 3 bars the lines stand at one third and two thirds, and the old place at one
    // half must have gone dark.
    shot = snapshot();
    EXPECT_FALSE(lit(shot, lineAt(2, 1)));
    EXPECT_TRUE(lit(shot, lineAt(3, 1)));
    EXPECT_TRUE(lit(shot, lineAt(3, 2)));
}

TEST_F(DesktopSequenceWorkspaceTest, ThePopupHangsUnderTheSelectorAndAPressOutsideOnlyClosesIt)
{
    ASSERT_TRUE(page->ensureSequence(true));
    const auto id = addPattern(0, "intro", 1);
    page->dropPatternAt(id, timelinePoint(0.1, 0));
    const auto* slot = slotItem(id);
    ASSERT_NE(slot, nullptr);
    // One point would remove the card and the other lies on its body, where a press could begin a
    // drag. Both are copied as plain points before the popup opens, so the steps below do not
    // depend on the item pointer.
    const auto trash = slot->trashBounds.getCentre();
    const auto card = slot->bounds.getPosition() + juce::Point<int>(3, 3);

    page->selectorButton().onClick();
    ASSERT_TRUE(page->isControlsPopupOpen());
    const auto selector = page->selectorButton().getBounds();
    // The expected x below has no lower clamp of its own. A right edge beyond 153 makes right -
    // 150 at least 4, so the popup stays clear of the left edge and the formula holds.
    ASSERT_GT(selector.getRight(), 153);
    const auto popup = page->getControlsPopupBounds();
    // The popup is right-aligned with the selector and 6 px under it, but keeps 4 px to the page's
    // right and bottom edges. On a page 1280 wide its x is at most 1280 - 154 = 1126; a selector
    // ending at 300 gives 300 - 150 = 150.
    EXPECT_EQ(popup, (juce::Rectangle<int> { std::min(std::max(page->getWidth(), 158) - 154, selector.getRight() - 150),
                                             std::min(std::max(page->getHeight(), 112) - 108, selector.getBottom() + 6),
                                             150, 104 }));
    EXPECT_TRUE(page->sequenceStepper().isVisible());
    // Both steppers are 134 wide, which is 150 less 8 px on each side. The second starts at 55: 9
    // px above the first, its height of 38, and a gap of 8.
    EXPECT_EQ(page->sequenceStepper().getBounds(), popup.withTrimmedLeft(8).withTrimmedTop(9).withSize(134, 38));
    EXPECT_EQ(page->barsStepper().getBounds(), popup.withTrimmedLeft(8).withTrimmedTop(55).withSize(134, 38));

    // The centre is 52 px down, in the gap between the steppers, which end at 47 and start at 55.
    // The press thus lands on the popup's own ground.
    press(popup.getCentre());
    EXPECT_TRUE(page->isControlsPopupOpen()) << "a press inside is the steppers'";

    for (const auto point : { trash, card })
    {
        // The popup is still open on the first pass and closed by the press of the first pass on
        // the second.
        if (!page->isControlsPopupOpen())
            page->selectorButton().onClick();
        press(point);
        EXPECT_FALSE(page->isControlsPopupOpen());
        EXPECT_FALSE(page->sequenceStepper().isVisible());
        EXPECT_FALSE(page->isDraggingCard()) << "no drag starts";
        // The whole movement is played to its end. Closing the popup has to use up the drag and
        // the release as well as the press, or the card would land on a later bar.
        dragTo(timelinePoint(0.8, 0));
        release(timelinePoint(0.8, 0));
        EXPECT_EQ(slots(1), (std::vector<Slot> { { 0, id, 0 } })) << "nothing removed or moved";
    }
}

TEST_F(DesktopSequenceWorkspaceTest, PoolCardsLandInTheirOwnGroupsLaneOnTheBarWhereTheyFit)
{
    ASSERT_TRUE(page->ensureSequence(true));
    const auto longPattern = addPattern(2, "long", 4);
    const auto shortPattern = addPattern(0, "short", 1);
    struct Case
    {
        const char* name;
        std::uint64_t pattern;
        int sequenceBars;
        double fraction;
        int lane;
        Slot placed;
    };
    // With 4 bars the card of 4 bars has a single place, tick 0, wherever it is dropped. At 0.97
    // of 8 bars the pointer is in bar 8, but the last start that fits is bar 5, tick 1536. At 0.3
    // of 4 bars the pointer is at 1.2, which is bar 2 and tick 384. The lane under the pointer
    // does not count; the pattern's group does.
    const Case cases[] {
        { "4 bars at the right end of 4 bars", longPattern, 4, 0.995, 2, { 2, longPattern, 0 } },
        { "4 bars near the end of 8 bars", longPattern, 8, 0.97, 2, { 2, longPattern, 4 * 384 } },
        { "dropped on lane F goes to lane A", shortPattern, 4, 0.3, 5, { 0, shortPattern, 384 } },
    };
    for (const auto& c : cases)
    {
        // Empties the lanes of the previous case, since the check below expects exactly one slot.
        session.clearSequencerSequenceToDefaults(sequencer, 1);
        ASSERT_TRUE(session.setSequencerSequenceBars(sequencer, 1, c.sequenceBars));
        // The target is moved away and the recorded gestures are dropped right before the drag, so
        // what the checks find was caused by the drop.
        playAPattern();
        gestures.clear();
        const auto* item = poolItem(c.pattern);
        ASSERT_NE(item, nullptr) << c.name;
        dragAndRelease(item->bounds.getCentre(), timelinePoint(c.fraction, c.lane));
        EXPECT_EQ(slots(1), (std::vector<Slot> { c.placed })) << c.name;
        EXPECT_TRUE(playsSequence(1)) << c.name;
        EXPECT_TRUE(gestures.empty()) << "a drop is a single edit the controller records";
        EXPECT_FALSE(page->isDraggingCard());
    }

    // Released outside the timeline: nothing.
    session.clearSequencerSequenceToDefaults(sequencer, 1);
    // The title area belongs to the pools, so a release still on the page but off the timeline
    // must place nothing.
    dragAndRelease(poolItem(shortPattern)->bounds.getCentre(), page->getPoolsLayout().titleArea.getCentre());
    EXPECT_TRUE(slots(1).empty());
}

TEST_F(DesktopSequenceWorkspaceTest, TimelineCardsMoveAlongTheirOwnLaneOnlyAndTheTrashRemovesThem)
{
    ASSERT_TRUE(page->ensureSequence(true));
    ASSERT_TRUE(session.setSequencerSequenceBars(sequencer, 1, 4));
    const auto id = addPattern(1, "verse", 1);
    page->dropPatternAt(id, timelinePoint(0.05, 1));
    ASSERT_EQ(slots(1), (std::vector<Slot> { { 1, id, 0 } }));

    // Into another group's lane: nothing moves.
    dragAndRelease(slotItem(id)->bounds.getCentre(), timelinePoint(0.6, 4));
    // This differs from a drop out of the pools: there a foreign lane is redirected to the
    // pattern's own lane, while here it cancels the move.
    EXPECT_EQ(slots(1), (std::vector<Slot> { { 1, id, 0 } }));
    // Along its own lane: to bar 3.
    playAPattern();
    // 0.6 of 4 bars is 2.4, which lies in the third bar and gives tick 768. The item is looked up
    // again before each drag because the card has moved since.
    dragAndRelease(slotItem(id)->bounds.getCentre(), timelinePoint(0.6, 1));
    EXPECT_EQ(slots(1), (std::vector<Slot> { { 1, id, 2 * 384 } }));
    EXPECT_TRUE(playsSequence(1));
    // Past the axis in its lane: no move.
    const auto t = page->getTimelineArea();
    // The point is inside the timeline area and at the height of the right lane, but left of where
    // the bars begin. Only its x is wrong, so the refusal must come from that.
    dragAndRelease(slotItem(id)->bounds.getCentre(), { t.getX() + 20, timelinePoint(0.0, 1).y });
    EXPECT_EQ(slots(1), (std::vector<Slot> { { 1, id, 2 * 384 } }));

    playAPattern();
    // Taken before the press, because after the removal there is no item left to ask for its
    // bounds.
    const auto trash = slotItem(id)->trashBounds.getCentre();
    press(trash);
    release(trash);
    EXPECT_TRUE(slots(1).empty());
    EXPECT_TRUE(playsSequence(1));
    EXPECT_FALSE(page->isDraggingCard());
    // Covers the moves above as well, since the list was not cleared in between: neither a move
    // nor a removal opens a gesture.
    EXPECT_TRUE(gestures.empty());
}

TEST_F(DesktopSequenceWorkspaceTest, TheWheelScrollsAPoolColumnAndNothingElse)
{
    // Eight cards are more than the column can show. The assertion that over 100 px can be
    // scrolled keeps the 46 and 30 px below from being cut off by the limit.
    for (int i = 0; i < 8; ++i)
        addPattern(0, "p" + juce::String(i));
    const auto column = page->getPoolsLayout().columns[0];
    const int maximum = desktop::sequencePoolMaximumScroll(column, 8);
    ASSERT_GT(maximum, 100);
    const auto over = desktop::sequencePoolCardArea(column).getCentre();
    const auto wheel = [&](juce::Point<int> p, float deltaY) {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        page->mouseWheelMove(mouseEventOn(*page, p, p), details);
    };
    // A negative deltaY moves down the list and raises the offset; half a unit gives 46 px.
    wheel(over, -0.5f);
    EXPECT_EQ(page->getPoolColumnScroll(0), 46);
    // The offset has to reach the items too: the first card's bounds, which the pointer is tested
    // against, must have moved up along with the scroll.
    EXPECT_EQ(poolItem(patterns().getPatternIdForGroupAt(0, 0))->bounds.getY(),
              desktop::sequencePoolCardBounds(column, 0, 46).getY());
    wheel(page->getTimelineArea().getCentre(), -1.0f);
    wheel(page->getPoolsLayout().titleArea.getCentre(), -1.0f);
    EXPECT_EQ(page->getPoolColumnScroll(0), 46) << "over the timeline or the header";
    // Far beyond the range in both directions, so the offset must stop at the maximum and at 0.
    wheel(over, -100.0f);
    EXPECT_EQ(page->getPoolColumnScroll(0), maximum);
    wheel(over, 100.0f);
    EXPECT_EQ(page->getPoolColumnScroll(0), 0);

    // A press beside the cards drag-scrolls the column.
    const auto empty = juce::Point<int> { desktop::sequencePoolCardArea(column).getRight() + 2, over.y };
    // Starts 2 px right of the cards, where no card can be picked up. Pulling up by 30 px scrolls
    // by 30, pixel for pixel, from the 0 left by the wheel.
    press(empty);
    dragTo(empty - juce::Point<int>(0, 30));
    release(empty - juce::Point<int>(0, 30));
    EXPECT_EQ(page->getPoolColumnScroll(0), 30);
}

TEST_F(DesktopSequenceWorkspaceTest, TheHorizontalScrollBarMovesTheColumnsWithinTheirRange)
{
    const auto& layout = page->getPoolsLayout();
    ASSERT_GT(layout.maximumScrollX, 0) << "eight columns are wider than the viewport";
    // Start, track and maximum are copied before the drag, as plain numbers for the sums below.
    const auto start = layout.scrollbarArea.getCentre();
    const int track = layout.scrollbarArea.getWidth();
    const int maximum = layout.maximumScrollX;
    press(start);
    dragTo(start + juce::Point<int>(20, 0));
    // One pixel of the bar stands for (maximum + track) / track pixels of columns. With a track of
    // 1000 and a maximum of 200, for example, 20 px on the bar move the columns by 24.
    EXPECT_EQ(page->getPoolsScrollX(), juce::roundToInt((maximum + track) * 20.0 / track));
    dragTo(start + juce::Point<int>(2000, 0));
    EXPECT_EQ(page->getPoolsScrollX(), maximum);
    // At the maximum the eighth column ends flush with the viewport: nothing is cut off and no
    // empty strip is left.
    EXPECT_EQ(page->getPoolsLayout().columns[7].getRight(), page->getPoolsLayout().viewport.getRight());
    dragTo(start - juce::Point<int>(2000, 0));
    // The release is back at the starting point, yet the offset stays at 0, so the release itself
    // moves nothing.
    release(start);
    EXPECT_EQ(page->getPoolsScrollX(), 0);
}

TEST_F(DesktopSequenceWorkspaceTest, APoolCardShowsOnePreviewRowPerPadWithEventsInItsGroupColour)
{
    const auto id = addPattern(0, "beat", 1);
    sequencer::PadEventDefaults defaults;
    // 96 of the pattern's 384 ticks makes each bar a quarter of the preview's width, wide enough
    // to test its centre.
    defaults.lengthTicks = 96;
    // Pads 2 and 11 are far apart on purpose. They must appear as rows 0 and 1, because the
    // preview gives rows to pads with events and not to their indices.
    ASSERT_NE(session.addSequencerEvent(sequencer, id, 2, 0, defaults), 0u);
    ASSERT_NE(session.addSequencerEvent(sequencer, id, 11, 0, defaults), 0u);
    const auto* item = poolItem(id);
    ASSERT_NE(item, nullptr);
    const auto layout = desktop::sequenceCardLayout(item->bounds, false);
    ASSERT_TRUE(layout.preview.has_value());
    const auto shot = snapshot();
    const auto background = theme.colour(ui::ThemeColourRole::inactiveControlBackground);
    const auto bar = background.interpolatedWith(theme.colour(ui::ThemeColourRole::primaryText), 0.72f);
    // Adds up the differences of the three channels and allows 12 in total, so slight rounding or
    // blending does not count as another colour.
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
                   + std::abs(a.getBlue() - b.getBlue())
               <= 12;
    };
    for (int row = 0; row < 2; ++row)
    {
        const auto event = desktop::sequenceCardEventBounds(*layout.preview, row, 2, 0, 96, 384);
        EXPECT_TRUE(near(shot.getPixelAt(event.getCentreX(), event.getCentreY()), bar)) << "row " << row;
    }
    // Has the x of the bars but the height of the seam between the two rows. Background here shows
    // that the bars are separate and do not run into each other.
    const auto between = juce::Point<int> { desktop::sequenceCardEventBounds(*layout.preview, 0, 2, 0, 96, 384).getCentreX(),
                                            layout.preview->getCentreY() };
    EXPECT_TRUE(near(shot.getPixelAt(between.x, between.y), background)) << "exactly two rows";
    const auto outline = shot.getPixelAt(item->bounds.getCentreX(), item->bounds.getY());
    const auto distance = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) + std::abs(a.getBlue() - b.getBlue());
    };
    const auto group = desktop::patternGroupColour(0);
    // The edge pixel may be blended with what lies around it, so no exact match is asked for. It
    // must be at least three times closer to the group's colour than the plain background is.
    EXPECT_LT(distance(outline, group), distance(background, group) / 3) << "outlined in the group's colour "
                                                                            << outline.toString();
}

TEST_F(DesktopSequenceWorkspaceTest, TheMenuActsOnTheSelectedSequenceAndKeepsOrMovesTheSelection)
{
    ui::DropdownMenuOverlay overlay(theme);
    juce::Component window;
    window.setSize(1280, 330);
    // The overlay is added after the page and so lies above it, as the menu must cover the page.
    window.addAndMakeVisible(*page);
    window.addAndMakeVisible(overlay);
    overlay.setBounds(window.getLocalBounds());
    page->setOptionsMenuOverlay(&overlay);
    ASSERT_TRUE(page->ensureSequence(true));
    page->selectorButton().onClick();
    page->showSequenceOptionsMenu();
    // The popup was opened just before, so this shows that opening the menu closes it.
    EXPECT_FALSE(page->isControlsPopupOpen());
    ASSERT_TRUE(overlay.isMenuOpen());
    // Collects the buttons in child order, which is also the order expected of the menu.
    Strings texts;
    if (auto* menu = overlay.activeMenuComponent())
        for (auto* child : menu->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                texts.push_back(button->getButtonText());
    EXPECT_EQ(texts, (Strings { "RENAME", "DUPLICATE", "DOUBLE", "CLEAR" }));
    overlay.closeMenu();

    const auto id = addPattern(0, "intro", 1);
    page->dropPatternAt(id, timelinePoint(0.1, 0));
    std::uint8_t second = 0;
    // A second sequence makes "the selected one" differ from "the only one". Creating it moves the
    // selection, so playback is set back to 1 before the menu acts.
    ASSERT_TRUE(session.createSequencerSequence(sequencer, "other", second, false));
    ASSERT_TRUE(session.setSequencerPlaybackSequence(sequencer, 1, true, false));
    ASSERT_EQ(page->getSelectedSequenceNumber(), 1);

    // From here the choices go straight to the handler by id: 1 RENAME, 3 DUPLICATE, 4 DOUBLE, 5
    // CLEAR. Doubling turns 2 bars with one card into 4 bars with two.
    page->handleOptionsMenuChoice(4);
    EXPECT_EQ(page->getSelectedSequenceNumber(), 1) << "DOUBLE keeps the selection";
    EXPECT_EQ(sequence(1)->bars, 4);
    EXPECT_EQ(slots(1).size(), 2u);

    page->handleOptionsMenuChoice(3);
    ASSERT_EQ(sequences().getSequenceCount(), 3);
    // Index 2 is the third place in the list, where the copy is appended. Its number is read from
    // there and not assumed.
    const auto copy = sequences().getSequenceNumberAt(2);
    EXPECT_EQ(page->getSelectedSequenceNumber(), copy) << "DUPLICATE selects the copy";
    EXPECT_EQ(slots(copy), slots(1));

    page->handleOptionsMenuChoice(5);
    EXPECT_EQ(page->getSelectedSequenceNumber(), copy) << "CLEAR keeps the selection";
    EXPECT_TRUE(slots(copy).empty());
    // The two cards of sequence 1 survive the clearing of its copy, so the two share no slots.
    EXPECT_EQ(slots(1).size(), 2u);

    // 2 lies between two valid ids and 0 and 6 just outside them; none may change a sequence or
    // open the rename overlay.
    for (const int unused : { 0, 2, 6 })
    {
        page->handleOptionsMenuChoice(unused);
        EXPECT_EQ(sequences().getSequenceCount(), 3) << unused;
        EXPECT_FALSE(page->renameOverlay().isVisible()) << unused;
    }
    page->handleOptionsMenuChoice(1);
    EXPECT_TRUE(page->renameOverlay().isVisible());
    page->renameOverlay().cancel();
    // The page belongs to the fixture and was merely lent to this window, so it is taken out
    // before the window goes out of scope.
    window.removeChildComponent(page.get());
}

TEST_F(DesktopSequenceWorkspaceTest, RenameOffersTheStoredNameAndBlankRestoresTheDefault)
{
    ASSERT_TRUE(page->ensureSequence(true));
    ASSERT_TRUE(session.renameSequencerSequence(sequencer, 1, "intro"));
    EXPECT_EQ(page->sequenceLabel(), "INTRO");
    auto& overlay = page->renameOverlay();

    page->showRenameSequenceModal();
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.getBounds(), page->getLocalBounds());
    // The label shows capitals but the editor must offer the name as stored; otherwise opening and
    // accepting would change its case.
    EXPECT_EQ(overlay.nameEditor().getText(), "intro");
    overlay.nameEditor().setText("  Verse  ");
    overlay.renameButton().onClick();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(sequence(1)->name, "Verse");
    EXPECT_EQ(page->sequenceLabel(), "VERSE");

    page->showRenameSequenceModal();
    overlay.nameEditor().setText("chorus");
    // True means the key was used up. Any text typed before Escape is dropped along with the
    // overlay.
    EXPECT_TRUE(overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(sequence(1)->name, "Verse") << "Escape renames nothing";
    EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('a'))) << "other keys pass on";

    page->showRenameSequenceModal();
    overlay.nameEditor().setText("   ");
    overlay.accept();
    // A blank name is replaced by the default built from the sequence's number and stored, so the
    // next opening offers it like a name that was typed.
    EXPECT_EQ(sequence(1)->name, "SEQUENCE 1");
    page->showRenameSequenceModal();
    EXPECT_EQ(overlay.nameEditor().getText(), "SEQUENCE 1");
    overlay.cancel();
}

TEST(SequenceRenameOverlayTest, OnlyTheLatestHandlerIsCalledOnceWithTheTrimmedText)
{
    // Declared first, so JUCE is running before the overlay is built and shuts down after it is
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    desktop::DesktopSequenceRenameOverlay overlay(theme);
    overlay.setBounds(0, 0, 1000, 400);
    Strings first;
    Strings second;
    overlay.open("a", [&](juce::String text) { first.push_back(text); });
    // Closing with Escape must not call the first handler, nor may it remain and be called when
    // the second opening is accepted.
    overlay.nameEditor().onEscapeKey();
    EXPECT_FALSE(overlay.isVisible());
    overlay.open("b", [&](juce::String text) { second.push_back(text); });
    EXPECT_TRUE(overlay.isVisible());
    overlay.nameEditor().setText(" new name ");
    overlay.nameEditor().onReturnKey();
    // A second accept on an overlay already closed by Return. The single entry in the second list
    // shows that the handler was let go after its one call.
    overlay.accept();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (Strings { "new name" }));

    // The panel: 460 wide at most, 206 high, centred; RENAME right-aligned, CANCEL 10 px left.
    EXPECT_EQ(overlay.titleText(), "RENAME SEQUENCE");
    EXPECT_EQ(overlay.labelText(), "SEQUENCE NAME");
    // Centred by (1000 - 460) / 2 = 270 and (400 - 206) / 2 = 97. The children keep 28 px to the
    // panel's sides: the editor starts at 298, and RENAME ends at 702, 28 short of 730.
    EXPECT_EQ(desktop::DesktopSequenceRenameOverlay::layoutFor({ 0, 0, 1000, 400 }).panel, (juce::Rectangle<int> { 270, 97, 460, 206 }));
    EXPECT_EQ(overlay.nameEditor().getBounds(), (juce::Rectangle<int> { 298, 183, 404, 38 }));
    EXPECT_EQ(overlay.renameButton().getBounds(), (juce::Rectangle<int> { 578, 241, 124, 40 }));
    EXPECT_EQ(overlay.cancelButton().getBounds(), (juce::Rectangle<int> { 464, 241, 104, 40 }));
}

// An edit of a pattern repaints the cards that show it, in the pools and on the sequence's
// lanes; one that leaves every card as it was repaints nothing.
TEST_F(DesktopSequenceWorkspaceTest, AnEditRepaintsTheCardsOfItsPatternOnly)
{
    ASSERT_TRUE(page->ensureSequence(true));
    const auto placed = addPattern(0, "PLACED", 1);
    addPattern(1, "OTHER", 1);
    const auto* item = poolItem(placed);
    ASSERT_NE(item, nullptr);
    dragAndRelease(item->bounds.getCentre(), timelinePoint(0.1, 0));
    ASSERT_EQ(slots(1).size(), 1u);
    // The first edit also fills the pattern's lane of the sequence the page shows.
    session.addSequencerEvent(sequencer, placed, 0, 0, sequencer::PadEventDefaults {});
    // Gathered after the first edit, because that edit can add slots; cards listed earlier would
    // miss them and their repaints would look like strays.
    std::vector<juce::Rectangle<int>> cards { poolItem(placed)->bounds };
    for (const auto& slot : slots(1))
        cards.push_back(page->clipBoundsForSlot(slot));
    ASSERT_GE(cards.size(), 2u);
    // Attached after the setup, so the repaints of placing and filling are not recorded.
    auto& repaints = RepaintAreas::attachTo(*page);

    session.addSequencerEvent(sequencer, placed, 0, 96, sequencer::PadEventDefaults {});
    // Checked in both directions: each card must be reached, and no request may lie outside the
    // cards. A repaint of the whole page would pass the first check alone.
    for (const auto& card : cards)
        EXPECT_TRUE(repaints.reaches(card)) << card.toString() << " did not repaint";
    EXPECT_TRUE(repaints.allWithin(cards));

    repaints.requested.clear();
    // The tempo changes the session's state but nothing drawn on a card, so the notification must
    // end without a repaint.
    session.setSequencerTempoBpm(sequencer, 97.0);
    EXPECT_TRUE(repaints.requested.empty());
}

} // namespace
} // namespace nolk::test
