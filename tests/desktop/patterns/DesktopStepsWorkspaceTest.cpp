// The STEPS page over a real engine and session: which pattern it edits, the first click that
// creates a pattern, steps on patterns without grid, dimmed columns, pages and banks, the
// steppers of the details column, and the refresh that repaints only what changed.
#include "tests/desktop/patterns/StepsWorkspaceFixture.h"
#include "tests/support/DirectMouseEvent.h"
#include "tests/support/RepaintAreas.h"

#include "desktop/patterns/PatternDragFormat.h"
#include "sequencer/realtime/PatternMetrics.h"

namespace nolk::test
{
namespace
{
using sequencer::TimingDivision;

// Adds nothing to the fixture but a suite name. The engine is attached by the tests themselves, so
// a test can look at the page before it has one.
class DesktopStepsWorkspaceTest : public StepsWorkspaceFixture
{
};

TEST_F(DesktopStepsWorkspaceTest, WithoutAnEngineTheDetailsShowDefaultsAndNothingSteps)
{
    // Pairs of stepper index and expected text. Indices 1 and 3 are left out because those
    // steppers are hidden, as checked below.
    const std::vector<std::pair<int, const char*>> texts { { 0, "--" }, { 2, "2" },  { 4, "1/16" },
                                                           { 5, "50" }, { 6, "0" }, { 7, "0" } };
    for (const auto& [index, text] : texts)
        EXPECT_EQ(page->details().valueStepper(index).getValueText(), text) << index;
    for (int index = 0; index < 8; ++index)
    {
        EXPECT_FALSE(page->details().valueStepper(index).canStep(-1)) << index;
        EXPECT_FALSE(page->details().valueStepper(index).canStep(1)) << index;
    }
    EXPECT_EQ(page->patternTitleText(), "PATTERN --");
    EXPECT_FALSE(page->details().valueStepper(1).isVisible());
    EXPECT_FALSE(page->details().valueStepper(3).isVisible());
    // Without an engine the grid still offers 16 steps in range, as a page of defaults. With an
    // engine but no pattern, the next test finds none in range.
    EXPECT_EQ(page->stepCount(), 16);
    EXPECT_TRUE(page->stepCell(0, 15).inRange);

    page->handleStepClick(0, 3);
    // Eight rows of sixteen dark cells: the click may neither light a cell nor leave one lit on
    // the page alone.
    EXPECT_EQ(litCells(), std::vector<std::vector<bool>>(8, std::vector<bool>(16, false)));
    EXPECT_EQ(page->getEditedPatternId(), 0u);
}

TEST_F(DesktopStepsWorkspaceTest, TheFirstClickCreatesThePatternAndASecondRemovesTheStep)
{
    attachEngine();
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 0);
    EXPECT_FALSE(page->stepCell(0, 0).inRange) << "an engine but no pattern: no step exists";

    page->handleStepClick(0, 3);
    ASSERT_NE(edited(), nullptr);
    EXPECT_EQ(edited()->name, "PATTERN 1");
    EXPECT_EQ(edited()->groupIndex, 0);
    const auto events = eventsOfPad(0);
    ASSERT_EQ(events.size(), 1u);
    // Column 3 times 24 ticks per sixteenth gives 72, and the length of 24 fills exactly one step.
    EXPECT_EQ(events[0]->startTick, 72);
    EXPECT_EQ(events[0]->velocity, 100);
    EXPECT_EQ(events[0]->key, 60);
    EXPECT_EQ(events[0]->lengthTicks, 24);
    EXPECT_EQ(page->patternTitleText(), "PATTERN 01");
    EXPECT_EQ(page->details().valueStepper(0).getValueText(), "01");
    EXPECT_TRUE(page->stepCell(0, 3).active);
    // The cell's level is the velocity as a share of 127, so 100 gives about 0.79.
    EXPECT_NEAR(page->stepCell(0, 3).velocityLevel, 100.0f / 127.0f, 0.001f);
    EXPECT_EQ(gestures, (std::vector<juce::String> { "begin", "end" })) << "one gesture for pattern and step";
    EXPECT_EQ(page->getSelectedStepRow(), 0);
    EXPECT_EQ(page->getSelectedStepColumn(), 3);

    page->handleStepClick(0, 3);
    // The same call that added the step removes it, as the cell is now lit. The pattern created on
    // the way is not taken back with it.
    EXPECT_TRUE(eventsOfPad(0).empty());
    EXPECT_FALSE(page->stepCell(0, 3).active);
    EXPECT_EQ(patterns().getPatternCountForGroup(0), 1) << "the pattern stays";
}

TEST_F(DesktopStepsWorkspaceTest, OneClickClearsEveryEventOfThePadOnTheStep)
{
    attachEngine();
    const auto id = addPattern(0, "PATTERN 1");
    sequencer::PadEventDefaults note;
    note.lengthTicks = 24;
    // Three keys at tick 48 form a chord on column 2. The extra event at tick 96 lies on column 4
    // and must survive, which shows that the click clears one step and not the whole pad.
    for (const int key : { 60, 64, 67 })
    {
        note.key = static_cast<std::uint8_t>(key);
        ASSERT_NE(patterns().addEvent(id, 0, 48, note), 0u);
    }
    ASSERT_NE(patterns().addEvent(id, 0, 96, note), 0u);
    // The events were written straight into the patterns, past the session, so the page has to be
    // told before it can show them.
    announce();
    ASSERT_TRUE(page->stepCell(0, 2).active);

    gestures.clear();
    page->handleStepClick(0, 2);
    ASSERT_EQ(eventsOfPad(0).size(), 1u) << "the chord on step 3 is gone, step 5 stays";
    EXPECT_EQ(eventsOfPad(0)[0]->startTick, 96);
    EXPECT_EQ(gestures, (std::vector<juce::String> { "begin", "end" }));
}

TEST_F(DesktopStepsWorkspaceTest, PatternsWithoutGridShowEventsOnTheirNearestStep)
{
    attachEngine();
    const auto id = addPattern(0, "PATTERN 1");
    ASSERT_TRUE(patterns().setPatternBars(id, 1));
    ASSERT_TRUE(patterns().setPatternTiming(id, TimingDivision::NoGrid));
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 4;
    // Steps are 24 ticks apart: 35 / 24 is 1.46 and rounds to step 1, while 36 / 24 is 1.5 and
    // rounds up to step 2. 378 / 24 is 15.75 and rounds to 16, one past the end of a bar of 16
    // steps, so it shows on step 0. Each event has a pad of its own, so the rows cannot be
    // confused.
    ASSERT_NE(patterns().addEvent(id, 0, 35, defaults), 0u);
    ASSERT_NE(patterns().addEvent(id, 1, 36, defaults), 0u);
    ASSERT_NE(patterns().addEvent(id, 2, 378, defaults), 0u);
    announce();
    ASSERT_EQ(page->getEditedPatternId(), id);

    EXPECT_TRUE(page->stepEnabled(0, 1));
    EXPECT_TRUE(page->stepEnabled(1, 2));
    EXPECT_TRUE(page->stepEnabled(2, 0)) << "the last half step wraps to step 0";
    EXPECT_FALSE(page->stepEnabled(0, 2));

    // A click on the lit cell removes the event by its rounded step.
    page->handleStepClick(0, 1);
    EXPECT_TRUE(eventsOfPad(0).empty());
}

TEST_F(DesktopStepsWorkspaceTest, ColumnsBeyondThePatternAreDimmedAndIgnoreClicks)
{
    attachEngine();
    const auto id = addPattern(0, "PATTERN 1");
    // A bar of 3/4 has 12 sixteenths, so two bars make 24 steps: 16 on the first page and 8 on the
    // second.
    ASSERT_TRUE(patterns().setPatternSignature(id, 3, 4));
    ASSERT_TRUE(patterns().setPatternBars(id, 2));
    announce();
    ASSERT_EQ(page->stepCount(), 24);
    page->togglePage();
    ASSERT_EQ(page->getStepPageIndex(), 1);
    for (int column = 0; column < 16; ++column)
        EXPECT_EQ(page->stepCell(0, column).inRange, column < 8) << column;

    gestures.clear();
    // Column 10 of page 2 would be step 26, beyond the 24 that exist. Column 7 is step 16 + 7 =
    // 23, the last one, at tick 552.
    page->handleStepClick(0, 10);
    EXPECT_TRUE(eventsOfPad(0).empty());
    page->handleStepClick(0, 7);
    ASSERT_EQ(eventsOfPad(0).size(), 1u);
    EXPECT_EQ(eventsOfPad(0)[0]->startTick, 23 * 24);
}

TEST_F(DesktopStepsWorkspaceTest, PagesWrapAndFollowTheLength)
{
    attachEngine();
    const auto id = addPattern(0, "PATTERN 1");
    ASSERT_TRUE(patterns().setPatternBars(id, 4));
    announce();
    EXPECT_EQ(page->pageCount(), 4);
    std::vector<juce::String> texts;
    // Four clicks on four pages: the fourth comes back to page 1, and the text names the page
    // shown, not the next one.
    for (int click = 0; click < 4; ++click)
    {
        page->clickFunctionButton(0);
        texts.push_back(page->functionButton(0).getButtonText());
    }
    EXPECT_EQ(texts, (std::vector<juce::String> { "PAGE 2", "PAGE 3", "PAGE 4", "PAGE 1" }));

    for (int click = 0; click < 3; ++click)
        page->togglePage();
    // On page 4 the pattern is cut to two bars, which leaves two pages. The page index must
    // follow, or the grid would show steps that are gone.
    ASSERT_EQ(page->getStepPageIndex(), 3);
    session.setSequencerPatternBars(sequencer, id, 2);
    EXPECT_EQ(page->getStepPageIndex(), 1);
    EXPECT_EQ(page->functionButton(0).getButtonText(), "PAGE 2");

    // Step 20 of 32 (index 19) is column 3 of page 2, and on no column of page 1.
    const auto metrics = sequencer::patternMetrics(*edited());
    // Tick 461 is 5 ticks into step 19, and 19 - 16 = 3. On page 1 the same step has no column and
    // gives -1. For the second pass, 768 is the length of two bars and is taken off first.
    EXPECT_EQ(desktop::playheadColumnForTick(19 * 24 + 5, metrics, 1), 3);
    EXPECT_EQ(desktop::playheadColumnForTick(19 * 24 + 5, metrics, 0), -1);
    EXPECT_EQ(desktop::playheadColumnForTick(768 + 19 * 24, metrics, 1), 3) << "a second pass of the pattern";
}

TEST_F(DesktopStepsWorkspaceTest, TheEditedPatternFollowsPlaybackAndTheSelectedGroup)
{
    attachEngine();
    const auto first = addPattern(0, "PATTERN 1");
    const auto second = addPattern(0, "PATTERN 2");
    const auto third = addPattern(0, "PATTERN 3");
    addPattern(2, "PATTERN 1");
    ASSERT_EQ(page->getEditedPatternId(), first);

    // A playing pattern of the selected group is edited.
    session.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    // Both calls are needed for this case: the target says that patterns play, and the playback
    // pattern says which.
    session.setSequencerPlaybackPattern(sequencer, second);
    EXPECT_EQ(page->getEditedPatternId(), second);

    // Group 3 while patterns play, edited slot 2: the slot is kept and created there.
    session.setSequencerPlaybackPattern(sequencer, third);
    ASSERT_EQ(page->getEditedPatternId(), third);
    // Group ids count from 1 and groupIndex from 0, so id 3 is index 2. That group holds one
    // pattern, so nothing exists at slot 2 and one pattern is created. It is named PATTERN 3 after
    // the slot kept, while the stepper reads 02, its place in the group.
    session.selectGroup(domain::GroupId { 3 });
    ASSERT_NE(edited(), nullptr);
    EXPECT_EQ(edited()->name, "PATTERN 3");
    EXPECT_EQ(edited()->groupIndex, 2);
    EXPECT_EQ(patterns().getPatternCountForGroup(2), 2);
    EXPECT_EQ(page->details().valueStepper(0).getValueText(), "02");

    // With a sequence as the target nothing is created: group 2 has no pattern at slot 1.
    std::uint8_t number = 0;
    // Creating the sequence also makes it the active target, which the next assertion confirms
    // before the group changes.
    ASSERT_TRUE(session.createSequencerSequence(sequencer, "SEQUENCE 1", number, false));
    ASSERT_TRUE(session.getActivePlaybackTarget().isSequence());
    session.selectGroup(domain::GroupId { 2 });
    EXPECT_EQ(patterns().getPatternCountForGroup(1), 0);
    // Id 0 means that no pattern is edited. Merely looking at a group while a sequence is the
    // target must not add a pattern to the project.
    EXPECT_EQ(page->getEditedPatternId(), 0u);
}

TEST_F(DesktopStepsWorkspaceTest, PlayedPadsChooseTheBank)
{
    attachEngine();
    page->clickFunctionButton(7);
    EXPECT_EQ(page->getPadBankOffset(), 8);
    EXPECT_EQ(page->functionButton(7).getButtonText(), "9-16");
    page->clickFunctionButton(7);
    EXPECT_EQ(page->getPadBankOffset(), 0);

    addPattern(0, "PATTERN 1");
    // Selects a step in the first bank, so that the change of bank below has a selection to drop.
    page->handleStepClick(2, 4);
    ASSERT_EQ(page->getSelectedStepRow(), 2);
    auto& grid = page->embeddedPadsWorkspace();
    // Asserted first because calling an empty std::function would throw.
    ASSERT_TRUE(grid.onPadAuditionRequested);
    // Pad ids count from 1: pad 9 is the first of the second bank, so the offset becomes 8. The
    // selected row is cleared because the same row now means another pad.
    grid.onPadAuditionRequested({ domain::PadTrackId { domain::GroupId { 1 }, 9 } });
    EXPECT_EQ(page->getPadBankOffset(), 8);
    EXPECT_EQ(page->functionButton(7).getButtonText(), "9-16");
    EXPECT_EQ(page->getSelectedStepRow(), -1);
    grid.onPadAuditionRequested({ domain::PadTrackId { domain::GroupId { 1 }, 3 } });
    EXPECT_EQ(page->getPadBankOffset(), 0);

    // Rows name pads of the shown bank.
    page->clickFunctionButton(7);
    page->handleStepClick(0, 0);
    // Row 0 plus the bank's offset of 8 gives pad index 8.
    EXPECT_EQ(eventsOfPad(8).size(), 1u);
}

TEST_F(DesktopStepsWorkspaceTest, LaneButtonsSelectOneLaneAtATime)
{
    page->clickFunctionButton(1);
    EXPECT_EQ(page->getSelectedValueLane(), 1);
    page->clickFunctionButton(4);
    EXPECT_EQ(page->getSelectedValueLane(), 4);
    EXPECT_TRUE(page->functionButton(4).toggledOn);
    EXPECT_FALSE(page->functionButton(1).toggledOn);
    // A second click on the selected lane's button turns it off, and 0 means that no lane is
    // selected.
    page->clickFunctionButton(4);
    EXPECT_EQ(page->getSelectedValueLane(), 0);

    // With a lane selected a click on a lit cell keeps the step.
    attachEngine();
    page->handleStepClick(1, 1);
    page->clickFunctionButton(1);
    // The same click without a lane would remove the step. While a lane is selected the click must
    // leave the event in place.
    page->handleStepClick(1, 1);
    EXPECT_EQ(eventsOfPad(1).size(), 1u);
}

TEST_F(DesktopStepsWorkspaceTest, DetailsSteppersByTheTable)
{
    attachEngine();
    const auto id = addPattern(0, "PATTERN 1");
    EXPECT_FALSE(page->details().valueStepper(0).canStep(-1)) << "the first pattern cannot step down";

    ASSERT_TRUE(patterns().setPatternBars(id, 8));
    announce();
    EXPECT_FALSE(page->details().valueStepper(2).canStep(1));
    // Called directly with a step too far, past the disabled arrow: the value stays at 8 and does
    // not wrap or overshoot.
    page->details().stepValue(2, 3);
    EXPECT_EQ(edited()->bars, 8);

    page->details().stepSignature(3); // 4/4 -> 3/4 -> 7/8 -> 5/4
    ASSERT_EQ(page->details().signatureText(), "5/4");
    // From 8 bars, 20 down would be far below zero. The result stops at the lower limit, which for
    // this signature is 2.
    page->details().stepValue(2, -20);
    EXPECT_EQ(edited()->bars, 2) << "5/4 needs two bars";
    EXPECT_FALSE(page->details().valueStepper(2).canStep(-1));
    // The signatures form a ring: after 5/4 comes 6/8, and one more step returns to 4/4, where the
    // walk began.
    page->details().stepSignature(1);
    EXPECT_EQ(page->details().signatureText(), "6/8");
    page->details().stepSignature(1);
    EXPECT_EQ(page->details().signatureText(), "4/4");

    // 50 + 40 stops at 75, the upper limit of this value; the next one stops at 0 in the same way.
    page->details().stepValue(5, 40);
    EXPECT_EQ(page->details().valueStepper(5).getValueText(), "75");
    page->details().stepValue(6, -5);
    EXPECT_EQ(page->details().valueStepper(6).getValueText(), "0");
    page->details().stepValue(7, 12);
    EXPECT_EQ(page->details().valueStepper(7).getValueText(), "12");
    // Read back from the pad's phrase in the pattern, so the value was stored and not just shown
    // by the stepper.
    EXPECT_EQ(patterns().findPadPhrase(id, page->activeGlobalPadIndex())->probabilityPercent, 12);

    ASSERT_TRUE(patterns().setPatternTiming(id, TimingDivision::EighthTriplet));
    announce();
    // One step up from the eighth triplet lands on 1/32. Without a grid, a step down has nowhere
    // to go and the text stays NO.
    page->details().stepTiming(1);
    EXPECT_EQ(page->details().valueStepper(4).getValueText(), "1/32");
    ASSERT_TRUE(patterns().setPatternTiming(id, TimingDivision::NoGrid));
    announce();
    page->details().stepTiming(-1);
    EXPECT_EQ(page->details().valueStepper(4).getValueText(), "NO");

    // PATTERN + on the last of three makes a fourth and edits it.
    addPattern(0, "PATTERN 2");
    addPattern(0, "PATTERN 3");
    page->details().stepPattern(1);
    page->details().stepPattern(1);
    ASSERT_EQ(page->details().valueStepper(0).getValueText(), "03");
    // A delta of 3 on the last pattern still creates a single one; the surplus steps do not add
    // more.
    page->details().stepPattern(3);
    ASSERT_EQ(patterns().getPatternCountForGroup(0), 4);
    EXPECT_EQ(edited()->name, "PATTERN 4");
    EXPECT_EQ(page->details().valueStepper(0).getValueText(), "04");

    // Titles: a name of its own in capitals; the default name of another slot reads by slot.
    session.renameSequencerPattern(sequencer, page->getEditedPatternId(), "kick loop");
    EXPECT_EQ(page->patternTitleText(), "KICK LOOP");
    // Two back from the fourth pattern is the second. Its new name is the default name in small
    // letters, so the title uses the two-digit form and not the name put into capitals.
    page->details().stepPattern(-2);
    session.renameSequencerPattern(sequencer, page->getEditedPatternId(), "pattern 2");
    EXPECT_EQ(page->patternTitleText(), "PATTERN 02");
}

TEST_F(DesktopStepsWorkspaceTest, CellPressesClickDragOrMoveTheStep)
{
    attachEngine();
    addPattern(0, "PATTERN 1");
    auto& cell = page->stepCell(0, 0);
    const auto centre = cell.getLocalBounds().getCentre().toFloat();

    // A press released where it began is a click.
    cell.mouseDown(nolk::test::mouseEventOn(cell, centre, centre));
    cell.mouseUp(nolk::test::mouseEventOn(cell, centre, centre));
    ASSERT_EQ(eventsOfPad(0).size(), 1u);

    // Dragged 10 px before the long press: no toggle, no move, even when held on.
    gestures.clear();
    const auto aside = centre.translated(10.0f, 0.0f);
    cell.mouseDown(nolk::test::mouseEventOn(cell, centre, centre));
    cell.mouseDrag(nolk::test::mouseEventOn(cell, aside, centre));
    // The time is passed in, so the test need not wait. 600 ms would be enough for a long press,
    // but the 10 px moved before have already ruled it out.
    cell.checkLongPress(juce::Time::getMillisecondCounterHiRes() + 600.0);
    EXPECT_FALSE(page->isStepMoveActive());
    // The release after such a drag is no click either: the step stays lit and no gesture was
    // opened.
    cell.mouseUp(nolk::test::mouseEventOn(cell, aside, centre));
    EXPECT_EQ(eventsOfPad(0).size(), 1u);
    EXPECT_TRUE(gestures.empty());

    // Held 500 ms, slid to column 3 and released: one named move.
    cell.mouseDown(nolk::test::mouseEventOn(cell, centre, centre));
    // 500 ms is exactly the limit, so the hold must already count here.
    cell.checkLongPress(juce::Time::getMillisecondCounterHiRes() + 500.0);
    ASSERT_TRUE(cell.isInMoveMode());
    ASSERT_TRUE(page->isStepMoveActive());
    // A drag is reported to the cell that was pressed, in that cell's coordinates. The centre of
    // the target cell is therefore shifted by the pressed cell's position.
    const auto target = (page->stepCell(0, 3).getBounds().getCentre() - cell.getPosition()).toFloat();
    cell.mouseDrag(nolk::test::mouseEventOn(cell, target, centre));
    EXPECT_EQ(page->stepMoveTargetColumn(), 3);
    EXPECT_TRUE(page->stepCell(0, 3).moveTarget);
    cell.mouseUp(nolk::test::mouseEventOn(cell, target, centre));
    // The name counts steps and pads from 1, so columns 0 and 3 become 01 and 04. The move is one
    // gesture, and the event goes from tick 0 to 3 * 24 = 72.
    EXPECT_EQ(gestures, (std::vector<juce::String> { "begin Move step 01 to 04 for GROUP A PAD 01", "end" }));
    ASSERT_EQ(eventsOfPad(0).size(), 1u);
    EXPECT_EQ(eventsOfPad(0)[0]->startTick, 72);
    EXPECT_EQ(page->getSelectedStepColumn(), 3);

    // A long press on an empty cell starts nothing and its release does nothing.
    gestures.clear();
    auto& empty = page->stepCell(1, 5);
    empty.mouseDown(nolk::test::mouseEventOn(empty, centre, centre));
    empty.checkLongPress(juce::Time::getMillisecondCounterHiRes() + 500.0);
    EXPECT_FALSE(empty.isInMoveMode());
    // Released where it was pressed, this would be a click and would create a step. The long press
    // that found nothing to move has to cancel that as well.
    empty.mouseUp(nolk::test::mouseEventOn(empty, centre, centre));
    EXPECT_TRUE(eventsOfPad(1).empty());
    EXPECT_TRUE(gestures.empty());
}

TEST_F(DesktopStepsWorkspaceTest, ThePreviewCardArmsADragOnlyForAPatternWithEvents)
{
    const auto card = desktop::patternPreviewCardArea(page->details().getPreviewArea()).getCentre().toFloat();
    // Reads the armed state between press and release, because the release disarms the drag and a
    // later look would always see false.
    const auto press = [&] {
        page->mouseDown(nolk::test::mouseEventOn(*page, card, card));
        const bool armed = page->details().isPatternDragArmed();
        page->mouseUp(nolk::test::mouseEventOn(*page, card, card));
        return armed;
    };
    EXPECT_FALSE(press()) << "no engine";
    // The description names its type even when there is nothing to drag. A reader must therefore
    // go by whether the parse succeeds, which it does not here.
    EXPECT_EQ(page->details().patternDragDescription()["type"].toString(), "nolkstudio.desktop.pattern");
    EXPECT_FALSE(desktop::patternDragInfoFromDescription(page->details().patternDragDescription()));

    attachEngine();
    addPattern(0, "PATTERN 1");
    EXPECT_FALSE(press()) << "a pattern without events";
    page->handleStepClick(1, 4);
    EXPECT_TRUE(press());
    EXPECT_FALSE(page->details().isPatternDragArmed()) << "the release disarms";

    const auto info = desktop::patternDragInfoFromDescription(page->details().patternDragDescription());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->patternId, page->getEditedPatternId());
    EXPECT_EQ(info->name, "PATTERN 01");
    EXPECT_EQ(info->bars, 2);
    // Column 4 is tick 4 * 24 = 96, 24 long, on row 1: the note holds start, length and pad.
    EXPECT_EQ(info->notes, (std::vector<desktop::PatternPreviewNote> { { 96, 24, 1 } }));

    const auto image = page->details().createPatternDragImage(desktop::patternDragImageArea(page->details().getPreviewArea()));
    EXPECT_TRUE(image.isValid());
    // The image must stay within 168 by 74 px, whatever the size of the preview area.
    EXPECT_LE(image.getWidth(), 168);
    EXPECT_LE(image.getHeight(), 74);
}

// Counts the repaints its component asks for.
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    // Takes the place of a component's cached image. JUCE reports each repaint request of the
    // component to that image, which allows counting without a window or any painting.
    explicit RepaintCounter(int& countToRaise) : count(countToRaise) {}
    void paint(juce::Graphics&) override {}
    // Returning true lets the repaint request carry on as usual, so the counter watches without
    // changing what happens next.
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

private:
    // A reference to the test's own counter, shared by all the cells, so the number must outlive
    // the counters set on them.
    int& count;
};

TEST_F(DesktopStepsWorkspaceTest, ARefreshWithNothingChangedRepaintsNoCell)
{
    attachEngine();
    addPattern(0, "PATTERN 1");
    page->handleStepClick(0, 0);
    page->handleStepClick(3, 7);
    int repaints = 0;
    // Each of the 128 cells gets a counter of its own, since a component takes ownership of the
    // cached image it is given and deletes it.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            page->stepCell(row, column).setCachedComponentImage(new RepaintCounter(repaints));
    repaints = 0; // installing the recorder repaints once

    // Both ways to refresh are tried: the direct call and the timer's tick. Neither may ask a cell
    // to repaint when its state is what it was.
    page->refreshStepGrid();
    page->timerCallback();
    EXPECT_EQ(repaints, 0);

    // Shows that the counters do work; a count that stayed at 0 would also have passed the check
    // above.
    page->handleStepClick(5, 5);
    EXPECT_EQ(repaints, 1) << "only the cell that changed";
}

// An edit made elsewhere (an agent's, the undo's) repaints what it changed on the page: the
// step's cell and the details column's card, whose notes changed; one that changes nothing the
// page shows repaints nothing.
TEST_F(DesktopStepsWorkspaceTest, AnEditElsewhereRepaintsItsCellAndTheCardNotThePage)
{
    attachEngine();
    const auto pattern = addPattern(0, "PATTERN 1");
    page->handleStepClick(0, 0);
    auto& repaints = RepaintAreas::attachTo(*page);
    announce(); // what the page shows is known from here on
    // In the parent's coordinates and not the cell's own, as it is compared with areas asked of
    // the page.
    const auto cell = page->stepCell(2, 5).getBoundsInParent();
    const auto card = page->details().getPreviewArea();

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::vector<juce::Rectangle<int>> allowed;
    };
    // Pad index 2 and step index 5 are the pad 3 and step 6 of the name. The empty list for the
    // tempo means that no area at all may be asked for.
    const std::vector<Case> cases {
        { "step 6 of pad 3 lit",
          [&] { session.setSequencerStepEnabled(sequencer, pattern, 2, 5, true, sequencer::PadEventDefaults {}); },
          { cell, card } },
        { "the tempo", [&] { session.setSequencerTempoBpm(sequencer, 97.0); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Forgets the areas of the case before, which would otherwise count as strays in this one.
        repaints.requested.clear();
        c.edit();
        // Nothing outside the listed areas may be asked for, and the loop after it demands that
        // each listed area is reached. Together they rule out both a repaint of the whole page and
        // a missed one.
        EXPECT_TRUE(repaints.allWithin(c.allowed));
        for (const auto& allowed : c.allowed)
            EXPECT_TRUE(repaints.reaches(allowed)) << allowed.toString() << " is not repainted";
    }
}

} // namespace
} // namespace nolk::test
