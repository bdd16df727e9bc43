// The STEPS page's value lanes with their popup, and the pattern menu with the rename panel,
// over a real engine and session.
#include "tests/desktop/patterns/StepsWorkspaceFixture.h"

#include "desktop/patterns/PatternOptionsMenu.h"
#include "domain/AudioSampleSource.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::test
{
namespace
{
using sequencer::TimingDivision;

// Each value is the index of the lane's function button, so a test passes it straight to
// clickFunctionButton. Index 0 is the PAGE button, which leaves 0 free as the page's answer for no
// selected lane.
enum MenuValueLane : int
{
    velLane = 1,
    panLane = 2,
    nudgeLane = 3,
    keyLane = 4,
    lengthLane = 5,
    sliceLane = 6,
};

// Each test starts with the engine attached and one pattern of two bars in group 0. At 1/16 a step
// is 24 ticks, so a page of 16 columns covers 384 ticks and the pattern ends at 768, on its second
// page.
class StepsValueLanesAndMenuTest : public StepsWorkspaceFixture
{
protected:
    StepsValueLanesAndMenuTest()
    {
        attachEngine();
        patternId = addPattern(0, "PATTERN 1");
    }

    desktop::DesktopStepValueEditorPopup& popup() { return page->valueEditor(); }
    // Looks the event up again at each call and gives null for an unlit cell. Tests call it after
    // each edit instead of keeping the pointer, because an edit may move or remove the event.
    const sequencer::PadEvent* event(int row, int column) { return page->eventForCell(row, column); }
    // Calls the step callback directly, without the stepper's gesture and without asking
    // canStepSelectedValue. A limit that still holds here is therefore kept by the page, not by a
    // disabled button.
    void stepPopup(int delta) { popup().onStep(delta); }

    // Gives pad 1 of group A a sample chopped into `cues` slices.
    void chopFirstPad(int cues)
    {
        domain::AudioSampleSource sample;
        sample.asset.displayName = "Loop";
        sample.metadata.lengthInSamples = 48000;
        sample.chop.cueCount = cues;
        // Spreads the cues evenly from the start of the sample: 8 cues lie at 0, 0.125, 0.25 and
        // so on up to 0.875. The divisor is cast to double because an integer division would put
        // each cue at 0.
        for (int cue = 0; cue < cues; ++cue)
            sample.chop.cuePositionsNormalized[static_cast<std::size_t>(cue)] = cue / static_cast<double>(cues);
        // Group 1, pad 1 is the pad shown in row 0 of the page, so the slice test clicks that row.
        const domain::PadTrackId pad { domain::GroupId { 1 }, 1 };
        session.findMutablePadTrack(pad)->setAudioSampleSource(sample);
        // The source was changed through a mutable pointer, so the session has to be told before
        // the page can be expected to show the new slices.
        session.notifyPadTrackChanged(pad);
    }

    std::uint64_t patternId = 0;
};

TEST_F(StepsValueLanesAndMenuTest, WithALaneAClickSetsOrKeepsTheStepAndOpensThePopup)
{
    page->clickFunctionButton(velLane);
    page->handleStepClick(0, 3);
    ASSERT_NE(event(0, 3), nullptr) << "an empty cell is set";
    ASSERT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().getPanelBounds(),
              desktop::DesktopStepValueEditorPopup::panelBoundsFor(page->getLocalBounds(), page->stepCell(0, 3).getBounds()));
    EXPECT_EQ(popup().valueStepper().getLabel(), "VEL");
    // 100 is the velocity of a newly set step, and the stepping further down counts from it.
    EXPECT_EQ(popup().valueStepper().getValueText(), "100");

    // With the popup open a click only closes it.
    page->handleStepClick(0, 5);
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(event(0, 5), nullptr);
    // The closing click also leaves the selection where it was, at column 3, so it neither sets a
    // step nor moves the value lane to another one.
    EXPECT_EQ(page->getSelectedStepColumn(), 3);

    // A lit cell keeps its step.
    page->handleStepClick(0, 3);
    ASSERT_NE(event(0, 3), nullptr);
    EXPECT_TRUE(popup().isVisible());

    // Drops whatever the clicks above recorded, so that the list below tells only what stepping
    // does.
    gestures.clear();
    for (int click = 0; click < 3; ++click)
        stepPopup(1);
    EXPECT_EQ(event(0, 3)->velocity, 103);
    EXPECT_EQ(popup().valueStepper().getValueText(), "103");
    // Three steps changed the velocity from 100 to 103 without opening a gesture. The begin and
    // end come from the popup's own two callbacks, so a run of steps can share one undo bracket.
    EXPECT_TRUE(gestures.empty()) << "the stepper's own gesture brackets the steps";
    popup().onGestureBegin();
    popup().onGestureEnd();
    EXPECT_EQ(gestures, (std::vector<juce::String> { "begin", "end" }));

    // A step cleared elsewhere hides the popup at the next refresh.
    ASSERT_TRUE(session.removeSequencerEvent(sequencer, patternId, event(0, 3)->eventId));
    EXPECT_FALSE(popup().isVisible());
}

TEST_F(StepsValueLanesAndMenuTest, WithoutALaneNoPopupAndTheLaneButtonsHideIt)
{
    page->handleStepClick(0, 3);
    EXPECT_FALSE(popup().isVisible());
    page->clickFunctionButton(keyLane);
    // The same cell was set by the first click, so this one keeps the step and only opens the
    // popup, with the new step's key 60 shown as C3.
    page->handleStepClick(0, 3);
    ASSERT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().valueStepper().getValueText(), "C3");
    // A second click on the lane's own button deselects the lane, which takes the popup and the
    // lane's label with it.
    page->clickFunctionButton(keyLane);
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(page->getSelectedValueLane(), 0);
    EXPECT_EQ(page->selectedValueLabel(), "");
}

TEST_F(StepsValueLanesAndMenuTest, EachLaneWritesItsOwnField)
{
    // One step serves all the cases, set here while no lane is selected. Since its values carry
    // over from case to case, a lane that wrote into another's field would show.
    page->handleStepClick(0, 3);
    // Widens the fields to one type so that a single table can hold the expected values. The step
    // must exist, as the pointer is not checked; a lane not named in the switch reads the slice
    // number.
    const auto field = [this](int lane) -> std::int64_t {
        const auto* e = event(0, 3);
        switch (lane)
        {
        case velLane: return e->velocity;
        case panLane: return e->panPercent;
        case nudgeLane: return e->nudgePercent;
        case keyLane: return e->key;
        case lengthLane: return e->lengthTicks;
        default: return e->sliceNumber;
        }
    };
    // Lane, steps, resulting field and its text, counted from a new step's values: velocity 100 -
    // 3 = 97, pan 0 - 2 = -2, nudge 0 + 4 = 4, key 60 - 12 = 48, and length 24 + 2 * 24 = 72
    // ticks, which is three steps of the grid.
    const std::vector<std::tuple<int, int, std::int64_t, const char*>> cases {
        { velLane, -3, 97, "97" },   { panLane, -2, -2, "L2" }, { nudgeLane, 4, 4, "+4" },
        { keyLane, -12, 48, "C2" }, { lengthLane, 2, 72, "3x" },
    };
    for (const auto& [lane, delta, value, text] : cases)
    {
        page->clickFunctionButton(lane);
        page->handleStepClick(0, 3);
        stepPopup(delta);
        EXPECT_EQ(field(lane), value) << lane;
        EXPECT_EQ(popup().valueStepper().getValueText(), text) << lane;
        EXPECT_EQ(page->valueTextForEvent(*event(0, 3)), text) << lane;
        // Deselecting the lane also closes the popup. If it stayed open, the next case's step
        // click would only close it and the case would have no popup to step.
        page->clickFunctionButton(lane);
    }
    EXPECT_EQ(event(0, 3)->velocity, 97) << "each lane left the others alone";
}

TEST_F(StepsValueLanesAndMenuTest, LengthStaysInsideThePatternAndFollowsItsGrid)
{
    page->clickFunctionButton(lengthLane);
    // The second page starts at tick 384, so column 14 there is 384 + 14 * 24 = 720.
    page->togglePage();
    page->handleStepClick(1, 14); // tick 720
    ASSERT_NE(event(1, 14), nullptr);
    ASSERT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().valueStepper().getValueText(), "1x");
    EXPECT_FALSE(page->canStepSelectedValue(-1)) << "one step long";
    EXPECT_TRUE(page->canStepSelectedValue(1));
    stepPopup(1);
    EXPECT_EQ(event(1, 14)->lengthTicks, 48);
    EXPECT_EQ(page->lengthLabel(*event(1, 14)), "2x");
    // The event now covers 720 to 768, and 768 is the end of the two bars, so a third step would
    // reach past the pattern.
    EXPECT_FALSE(page->canStepSelectedValue(1)) << "it now ends with the pattern";

    // The popup has to be closed first, because a step click while it is open sets nothing.
    page->hideValueEditor();
    page->handleStepClick(0, 15); // tick 744, the last step of two bars
    ASSERT_NE(event(0, 15), nullptr);
    EXPECT_FALSE(page->canStepSelectedValue(1));
    // Steps up although the page has just said it cannot: 744 + 24 is already 768, and the length
    // must stay at 24 even when the callback comes anyway.
    stepPopup(1);
    EXPECT_EQ(event(0, 15)->lengthTicks, 24);

    // At 1/8 a 30-tick event is one step and a step up makes it 78 ticks.
    session.setSequencerPatternTiming(sequencer, patternId, TimingDivision::Eighth);
    page->hideValueEditor();
    ASSERT_EQ(page->getStepPageIndex(), 0);
    page->handleStepClick(2, 1);
    ASSERT_NE(event(2, 1), nullptr);
    // Sets a length that is no multiple of the grid, with the popup open, so the text has to
    // follow a change made through the session. 30 / 48 = 0.625 of a step still reads 1x.
    ASSERT_TRUE(session.setSequencerEventLength(sequencer, patternId, event(2, 1)->eventId, 30));
    EXPECT_EQ(popup().valueStepper().getValueText(), "1x");
    EXPECT_FALSE(page->canStepSelectedValue(-1));
    // A step adds a whole grid step and does not snap to the grid: 30 + 48 = 78 ticks. That is
    // 1.625 steps and reads 2x, so the label does not cut off the fraction.
    stepPopup(1);
    EXPECT_EQ(event(2, 1)->lengthTicks, 78);
    EXPECT_EQ(popup().valueStepper().getValueText(), "2x");
}

TEST_F(StepsValueLanesAndMenuTest, SliceStepsPlayEachNewSlice)
{
    std::vector<ui::PadChopSliceTriggerRequest> played;
    page->onPadChopSliceTriggerRequested = [&](const ui::PadChopSliceTriggerRequest& request) { played.push_back(request); };

    // A pad without a sample only steps down.
    page->clickFunctionButton(sliceLane);
    page->handleStepClick(0, 3);
    ASSERT_TRUE(popup().isVisible());
    // A slice number of 0 reads as two dashes. Without a sample there is no slice to step up to,
    // and at 0 there is nothing below, so both directions are refused.
    EXPECT_EQ(popup().valueStepper().getValueText(), "--");
    EXPECT_FALSE(page->canStepSelectedValue(1));
    EXPECT_FALSE(page->canStepSelectedValue(-1));

    chopFirstPad(8);
    page->hideValueEditor();
    page->handleStepClick(0, 3);
    // Tries nine steps on eight slices. The ninth is stopped by canStepSelectedValue, so exactly
    // eight requests, for slices 1 to 8, may arrive.
    for (int step = 0; step < 9; ++step)
        if (page->canStepSelectedValue(1))
            stepPopup(1);
    EXPECT_EQ(event(0, 3)->sliceNumber, 8);
    EXPECT_FALSE(page->canStepSelectedValue(1));
    ASSERT_EQ(played.size(), 8u);
    for (int slice = 1; slice <= 8; ++slice)
    {
        const auto& request = played[static_cast<std::size_t>(slice - 1)];
        EXPECT_EQ(request.padTrackId, (domain::PadTrackId { domain::GroupId { 1 }, 1 }));
        EXPECT_EQ(request.gesture, ui::PadAuditionGesture::press);
        EXPECT_EQ(request.sliceNumber, slice);
    }

    // Down to 0 plays nothing there; a sample-less pad keeps stepping down.
    played.clear();
    stepPopup(-8);
    EXPECT_EQ(event(0, 3)->sliceNumber, 0);
    EXPECT_EQ(popup().valueStepper().getValueText(), "--");
    EXPECT_TRUE(played.empty());

    // Leaves slice 3 on the step before the sample is taken away. The number is kept, so it can
    // still be stepped down towards 0, but not up, as the pad no longer has slices.
    stepPopup(3);
    session.findMutablePadTrack({ domain::GroupId { 1 }, 1 })->clearSource();
    session.notifyPadTrackChanged({ domain::GroupId { 1 }, 1 });
    EXPECT_TRUE(page->canStepSelectedValue(-1));
    EXPECT_FALSE(page->canStepSelectedValue(1));
}

// --- The pattern menu -------------------------------------------------------------------------

class StepsPatternMenuTest : public StepsValueLanesAndMenuTest
{
protected:
    StepsPatternMenuTest()
    {
        window.setSize(1280, 330);
        window.addAndMakeVisible(*page);
        page->setBounds(window.getLocalBounds());
        overlay.setBounds(window.getLocalBounds());
        // The overlay is added after the page, which puts it in front, and without being made
        // visible, so it covers nothing until a menu opens.
        window.addChildComponent(overlay);
        page->setOptionsMenuOverlay(&overlay);
    }

    // The page belongs to the base fixture and outlives the window and the overlay. The menu is
    // closed and the children are detached while all of them still exist.
    ~StepsPatternMenuTest() override
    {
        overlay.closeMenu();
        window.removeAllChildren();
    }

    juce::Component window;
    ui::DropdownMenuOverlay overlay { theme };
};

TEST_F(StepsPatternMenuTest, TheMenuOpensUnderTheButtonAndClosesThePopup)
{
    page->clickFunctionButton(velLane);
    page->handleStepClick(0, 3);
    ASSERT_TRUE(popup().isVisible());

    page->details().optionsButton().onClick();
    EXPECT_FALSE(popup().isVisible());
    ASSERT_TRUE(overlay.isMenuOpen());
    auto* menu = dynamic_cast<ui::DropdownMenuComponent*>(overlay.activeMenuComponent());
    ASSERT_NE(menu, nullptr);
    // The ids leave out 2, and the check below makes sure that no item answers to it. Commands are
    // chosen by id, not by position in the menu.
    for (const int id : { 1, 3, 4, 5 })
        EXPECT_TRUE(menu->itemBounds(id).has_value()) << id;
    EXPECT_FALSE(menu->itemBounds(2).has_value());

    // The button and the menu sit in different components, so both rectangles are converted to the
    // window's coordinates before their edges are compared.
    const auto button = window.getLocalArea(page.get(), page->details().optionsButton().getBounds());
    const auto panel = window.getLocalArea(menu->getParentComponent(), menu->getBounds());
    EXPECT_EQ(panel.getRight(), button.getRight()) << "right edges aligned";
    EXPECT_GE(panel.getY(), button.getBottom()) << "under the button";
    EXPECT_GE(panel.getWidth(), 128);
    EXPECT_LE(panel.getWidth(), 180);

    // Id and text are joined, so a changed order, a changed id or a text on the wrong id each
    // fails the comparison.
    std::vector<juce::String> texts;
    for (const auto& item : desktop::patternOptionsMenuItems())
        texts.push_back(juce::String(item.id) + " " + item.text);
    EXPECT_EQ(texts, (std::vector<juce::String> { "1 RENAME", "3 DUPLICATE", "4 DOUBLE", "5 CLEAR" }));
}

TEST_F(StepsPatternMenuTest, DoubleKeepsThePageAndClearReturnsToTheFirst)
{
    page->togglePage();
    page->handleStepClick(2, 4);
    ASSERT_EQ(page->getStepPageIndex(), 1);
    page->details().runPatternCommand(4);
    // Doubling takes two bars to four, so there are four pages. The page index stays at 1, and the
    // button counts from one and reads PAGE 2.
    EXPECT_EQ(edited()->bars, 4);
    EXPECT_EQ(page->getStepPageIndex(), 1);
    EXPECT_EQ(page->pageCount(), 4);
    EXPECT_EQ(page->functionButton(0).getButtonText(), "PAGE 2");

    // Moves on to a page that exists only since the doubling, with a step selected there, so that
    // clearing has both a page and a selection to reset.
    page->togglePage();
    page->handleStepClick(2, 4);
    ASSERT_EQ(page->getStepPageIndex(), 2);
    ASSERT_EQ(page->getSelectedStepRow(), 2);
    page->details().runPatternCommand(5);
    EXPECT_EQ(page->getStepPageIndex(), 0);
    EXPECT_EQ(page->getSelectedStepRow(), -1);
    EXPECT_EQ(page->getSelectedStepColumn(), -1);
    EXPECT_TRUE(eventsOfPad(2).empty());

    // Neither 2 nor 9 is a command of the menu. The pattern count shows that they create nothing.
    page->details().runPatternCommand(2);
    page->details().runPatternCommand(9);
    EXPECT_EQ(patterns().getPatternCount(), 1) << "no other id does anything";
}

TEST_F(StepsPatternMenuTest, DuplicateEditsAndPlaysTheCopy)
{
    session.setActivePlaybackTarget(domain::PlaybackTarget::pattern());
    // Makes the original the playback pattern first; only then does the engine's id below show
    // that playback moved to the copy together with the editing.
    session.setSequencerPlaybackPattern(sequencer, patternId);
    page->handleStepClick(1, 2);
    page->details().runPatternCommand(3);
    ASSERT_EQ(patterns().getPatternCount(), 2);
    const auto copy = page->getEditedPatternId();
    EXPECT_NE(copy, patternId);
    EXPECT_EQ(engine->getSequencerPlaybackPatternId(), copy);
    EXPECT_EQ(page->patternTitleText(), "PATTERN 02");
    EXPECT_EQ(eventsOfPad(1).size(), 1u) << "the copy holds the step";
    // The step came along into the copy, but the selection did not: a duplicate starts with no
    // selected row.
    EXPECT_EQ(page->getSelectedStepRow(), -1);
}

TEST_F(StepsPatternMenuTest, RenameOpensThePanelOverThePage)
{
    page->details().runPatternCommand(1);
    auto& rename = page->details().renameOverlay();
    ASSERT_TRUE(rename.isVisible());
    EXPECT_EQ(rename.getBounds(), page->getLocalBounds());
    EXPECT_EQ(rename.nameEditor().getText(), "PATTERN 1");
    // The spaces around the name are trimmed when it is accepted. The stored name keeps its case,
    // while the page's title shows it in capitals.
    rename.nameEditor().setText("  Verse  ");
    rename.nameEditor().onReturnKey();
    EXPECT_EQ(edited()->name, "Verse");
    EXPECT_EQ(page->patternTitleText(), "VERSE");

    page->details().runPatternCommand(1);
    rename.nameEditor().setText("");
    rename.accept();
    // The title is now built from the slot number with two digits, which tells it apart from the
    // name PATTERN 1 that the pattern began with.
    EXPECT_EQ(page->patternTitleText(), "PATTERN 01") << "an emptied name falls back to the slot";
}

// Stands outside the fixture because the page here never gets an engine. Without one there is no
// pattern to edit, its id is 0, and each command has to return without touching anything.
TEST(StepsPatternMenuWithoutEngineTest, EveryCommandDoesNothing)
{
    // Declared first so that it is destroyed last, after the page and the other objects that need
    // JUCE running.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    desktop::DesktopStepsWorkspace page { theme, session };
    page.setSize(1280, 330);
    for (const int id : { 1, 3, 4, 5 })
        page.details().runPatternCommand(id);
    EXPECT_FALSE(page.details().renameOverlay().isVisible());
    EXPECT_EQ(page.getEditedPatternId(), 0u);
    page.details().showPatternOptions(); // no overlay: nothing
}

} // namespace
} // namespace nolk::test
