// Copying a pad by Shift-dragging it on the pads page, with real mouse events through the
// window, a clock and a Shift state the test moves, and the undo gestures captured.
#include "domain/PadTrackModel.h"
#include "runtime/MixerInsertTarget.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/padeditor/PadTimelineRenderDragDescription.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace nolk;
using PadsPage = ui::PadsWorkspaceComponent;

// The window holds the page inside a drag container, as the application's main window does.
class DragContainerPanel : public juce::Component, public juce::DragAndDropContainer
{
};

// Runs the whole path of a copy-drag: a Shift-press arms it, movement starts it, and a release, a
// tick or a change of the session ends it. The page's callbacks write into two lists, so a test
// can check both the order of the undo gestures and that none was sent. Time and the Shift state
// come from members of the fixture, and the tests call the tick themselves where the moment
// matters.
class PadCopyDragTest : public test::PadsSessionFixture
{
protected:
    void SetUp() override
    {
        PadsSessionFixture::SetUp();
        // The page goes into this panel and not straight into the window, because a drag that
        // leaves the page needs a drag container among its parents.
        panel.setBounds(window->getLocalBounds());
        window->addAndMakeVisible(panel);
        page = std::make_unique<PadsPage>(theme, *session, PadsPage::LayoutMode::desktop, true);
        // Leaves a strip of the window free below the page, which the test of the song drag uses
        // as the outside.
        page->setBounds(0, 0, 900, 560);
        panel.addAndMakeVisible(*page);
        // Time stands still unless a test adds to nowMs, so the wait on a tab can be checked to
        // the millisecond.
        page->setCopyDragClock([this] { return nowMs; });
        page->setCopyDragModifierReader([this] { return shiftHeld; });
        // Begin, finish and cancel share one list, so that comparing it also checks their order
        // and number.
        page->onProjectGestureBegin = [this](juce::String name) { gestures.push_back("begin " + name.toStdString()); };
        page->onProjectGestureFinish = [this] { gestures.push_back("finish"); };
        page->onProjectGestureCancel = [this] { gestures.push_back("cancel"); };
        page->onPadContextRequested = [this](const ui::PadContextRequest& r) { contexts.push_back(r.padTrackId.value()); };
        input = std::make_unique<test::PeerInput>(*window);
        // Only this pad starts with a sample, so a finished copy shows as its asset id on a pad
        // that had none.
        giveSample(pad(1, 1));
    }

    void TearDown() override
    {
        // A drag handed to the container ends on the container's own timer: let it end here, so
        // that no later test of this process meets its image window still on the display.
        EXPECT_TRUE(pumpUntil([this] { return !panel.isDragAndDropActive(); }));
        input.reset();
        // The page was built on the session and theme of the base fixture, so it goes before the
        // base is torn down.
        page.reset();
        PadsSessionFixture::TearDown();
    }

    ui::PadGridComponent& grid() { return page->getPadGrid(); }

    juce::Point<float> inWindow(juce::Component& c, juce::Point<int> local) const
    {
        // The input takes points of the window, while cells and tabs know only their own or their
        // parent's coordinates.
        return (window->getLocalPoint(&c, local)).toFloat();
    }

    juce::Point<float> cellCentre(std::size_t cell)
    {
        auto& c = grid().cell(cell);
        return inWindow(c, c.getLocalBounds().getCentre());
    }

    juce::Point<float> tabCentre(int groupIndex)
    {
        auto& selector = page->getGroupSelector();
        // Relies on the tabs being the selector's first children in group order. The index counts
        // from 0, so 2 is GROUP C.
        const auto* tab = selector.getChildComponent(groupIndex);
        return inWindow(selector, tab->getBounds().getCentre());
    }

    void shiftPress(juce::Point<float> where)
    {
        const auto before = juce::ModifierKeys::currentModifiers;
        // The modifiers are a global of the framework, so they are changed for the press alone and
        // put back at once. During the drag the page learns about Shift from shiftHeld.
        juce::ModifierKeys::currentModifiers = before.withFlags(juce::ModifierKeys::shiftModifier);
        input->press(where);
        juce::ModifierKeys::currentModifiers = before;
    }

    std::string assetOf(const domain::PadTrackId& id) const
    {
        const auto* p = session->findPadTrack(id);
        const auto* sample = p != nullptr ? p->audioSampleSource() : nullptr;
        // A missing pad and a pad without a sample both read as "none", so comparisons with a real
        // asset id fail for either.
        return sample != nullptr ? sample->asset.assetId : std::string("none");
    }

    DragContainerPanel panel;
    std::unique_ptr<PadsPage> page;
    std::unique_ptr<test::PeerInput> input;
    std::vector<std::string> gestures;
    std::vector<std::string> contexts;
    double nowMs = 10000.0;
    // Held by default, so that a tick does not end a drag until a test lets go.
    bool shiftHeld = true;
};

TEST_F(PadCopyDragTest, SixPixelsOpenTheContextAndSevenStartACopyThatFinishesOverAnotherPad)
{
    const auto a1 = cellCentre(0);
    shiftPress(a1);
    // Six pixels still count as a click, so the release asks for the pad's context. The seventh
    // pixel, below, turns the same press into a copy.
    input->dragTo(a1 + juce::Point<float> { 6.0f, 0.0f });
    EXPECT_FALSE(grid().copyDragState().active);
    input->release(a1 + juce::Point<float> { 6.0f, 0.0f });
    EXPECT_TRUE(gestures.empty());
    EXPECT_EQ(contexts, std::vector<std::string> { "pad-track-1-1" });
    EXPECT_EQ(assetOf(pad(1, 5)), "none");

    // Without this the check for no context at the end would meet the entry of the first press.
    contexts.clear();
    shiftPress(a1);
    input->dragTo(a1 + juce::Point<float> { 7.0f, 0.0f });
    EXPECT_TRUE(grid().copyDragState().active);
    EXPECT_TRUE(page->isPlaybackTimerRunning()) << "the page timer runs while a copy-drag is active";
    EXPECT_TRUE(grid().cell(0).isCopyDragSource());
    // Cells count from 0 and pads from 1, so cell 4 shows PAD 05.
    const auto a5 = cellCentre(4);
    input->dragTo(a5);
    EXPECT_TRUE(grid().cell(4).isCopyDragHoveredTarget());
    input->release(a5);

    // The begin is sent only when a copy is about to be tried, not when the drag starts; the
    // releases without a target in the next test leave the list empty.
    EXPECT_EQ(gestures, (std::vector<std::string> { "begin Copy pad from GROUP A PAD 01 to GROUP A PAD 05", "finish" }));
    EXPECT_TRUE(contexts.empty()) << "a drag that copied opens no context";
    EXPECT_EQ(assetOf(pad(1, 5)), assetOf(pad(1, 1)));
    EXPECT_FALSE(grid().copyDragState().active);
    EXPECT_FALSE(grid().cell(0).isCopyDragSource());
}

TEST_F(PadCopyDragTest, ReleasesOverTheSourceAGapOrOutsideRecordNoStep)
{
    const auto a1 = cellCentre(0);
    auto& first = grid().cell(0);
    auto& second = grid().cell(1);
    ASSERT_LT(first.getRight(), second.getX()) << "the cells have a gap between them";
    // Halfway between the right edge of the first cell and the left edge of the second. Both are
    // in grid coordinates, as the cells are its children.
    const auto gapPoint = inWindow(grid(), { (first.getRight() + second.getX()) / 2, first.getBounds().getCentreY() });
    const struct
    {
        const char* name;
        juce::Point<float> at;
    } cases[] = {
        { "the source", a1 + juce::Point<float> { 8.0f, 8.0f } },
        { "a gap", gapPoint },
        { "the mode buttons below the grid", inWindow(*page, { 60, page->getHeight() - 16 }) },
    };
    for (const auto& c : cases)
    {
        shiftPress(a1);
        // Passes the threshold first, so that each release ends a real copy-drag and not a click.
        input->dragTo(a1 + juce::Point<float> { 10.0f, 0.0f });
        ASSERT_TRUE(grid().copyDragState().active) << c.name;
        input->dragTo(c.at);
        input->release(c.at);
        // The list is not cleared between cases, so a step recorded by an earlier one would show
        // here too.
        EXPECT_TRUE(gestures.empty()) << c.name;
        EXPECT_FALSE(grid().copyDragState().active) << c.name;
        // A press left armed could turn the next mouse movement into a copy.
        EXPECT_FALSE(grid().copyDragState().armed) << c.name;
    }
    EXPECT_TRUE(contexts.empty());
}

TEST_F(PadCopyDragTest, ARefusedCopyCancelsItsGesture)
{
    // The project already holds 32 active inserts, one of them on the source: one more copy
    // would pass the limit.
    int added = 0;
    // Starts with the source and goes on until 32 are added: 15 in group 1, where slot 5 is left
    // out as the target, 16 in group 2 and 1 in group 3.
    for (int group = 1; group <= 8 && added < 32; ++group)
        for (int slot = 1; slot <= 16 && added < 32; ++slot)
            if (! (group == 1 && slot == 5)
                && session->addInsertEffect(runtime::MixerInsertTarget::pad(pad(group, slot)),
                                            domain::InsertEffectType::reverb))
                ++added;
    ASSERT_EQ(added, 32);
    const auto a1 = cellCentre(0);
    shiftPress(a1);
    input->dragTo(a1 + juce::Point<float> { 10.0f, 0.0f });
    input->dragTo(cellCentre(4));
    input->release(cellCentre(4));
    // The gesture is opened before the copy is tried, so a refusal has to close it with cancel;
    // finish would leave an undo step for a change that never happened.
    EXPECT_EQ(gestures, (std::vector<std::string> { "begin Copy pad from GROUP A PAD 01 to GROUP A PAD 05", "cancel" }));
    EXPECT_EQ(assetOf(pad(1, 5)), "none");
}

TEST_F(PadCopyDragTest, APadNotificationCancelsTheDragAndLettingGoOfShiftFinishesItAtTheNextTick)
{
    const auto a1 = cellCentre(0);
    shiftPress(a1);
    input->dragTo(a1 + juce::Point<float> { 10.0f, 0.0f });
    ASSERT_TRUE(grid().copyDragState().active);
    // Pad 9 is neither source nor target, which shows that the drag does not ask which pad
    // changed.
    ASSERT_TRUE(session->renamePadTrack(pad(1, 9), "OTHER"));
    EXPECT_FALSE(grid().copyDragState().active) << "any pad change cancels";
    // The mouse button is still down, but the cancelled drag must not start again from further
    // movement.
    input->dragTo(cellCentre(4));
    input->release(cellCentre(4));
    EXPECT_TRUE(gestures.empty());
    EXPECT_EQ(assetOf(pad(1, 5)), "none");

    shiftPress(a1);
    input->dragTo(a1 + juce::Point<float> { 10.0f, 0.0f });
    input->dragTo(cellCentre(6));
    shiftHeld = false;
    // Shift is read at the tick, so the copy finishes over the last hovered cell with no mouse
    // event at all.
    page->tickCopyDrag();
    EXPECT_FALSE(grid().copyDragState().active);
    EXPECT_EQ(gestures, (std::vector<std::string> { "begin Copy pad from GROUP A PAD 01 to GROUP A PAD 07", "finish" }));
    input->release(cellCentre(6));
    EXPECT_EQ(gestures.size(), 2u) << "the later release copies nothing more";
    // Covers both halves: neither the release after a cancelled drag nor the one after a finished
    // drag counts as a click.
    EXPECT_TRUE(contexts.empty());
}

TEST_F(PadCopyDragTest, Resting500MsOnATabShowsThatGroupAndTheCopyCrossesGroups)
{
    const auto a1 = cellCentre(0);
    shiftPress(a1);
    input->dragTo(a1 + juce::Point<float> { 20.0f, 0.0f });
    const auto groupC = session->getProject().groups()[2].id();
    // The wait starts when the mouse reaches the tab, with the clock at 10000.
    input->dragTo(tabCentre(2));
    EXPECT_EQ(page->getCopyDragHoveredGroup(), std::optional { groupC });
    EXPECT_TRUE((page->getGroupSelector().getCopyDragHoveredGroup() == std::optional { groupC }));

    nowMs += 499.0;
    page->tickCopyDrag();
    EXPECT_EQ(session->getSelection().groupId, session->getProject().groups()[0].id()) << "not yet";
    EXPECT_TRUE(page->getCopyDragHoveredGroup().has_value());
    // Brings the wait to exactly 500, so the limit itself is enough and need not be passed.
    nowMs += 1.0;
    page->tickCopyDrag();
    EXPECT_EQ(session->getSelection().groupId, groupC);
    EXPECT_FALSE(page->getCopyDragHoveredGroup().has_value()) << "the hover mark goes";
    EXPECT_FALSE((page->getGroupSelector().getCopyDragHoveredGroup() == std::optional { groupC }));
    ASSERT_TRUE(grid().copyDragState().active) << "the drag goes on in the shown group";

    // Cell 11 now belongs to GROUP C and shows its PAD 12, while the source remembered by the drag
    // is still in GROUP A.
    input->dragTo(cellCentre(11));
    input->release(cellCentre(11));
    EXPECT_EQ(gestures, (std::vector<std::string> { "begin Copy pad from GROUP A PAD 01 to GROUP C PAD 12", "finish" }));
    EXPECT_EQ(assetOf(pad(3, 12)), assetOf(pad(1, 1)));
}

TEST_F(PadCopyDragTest, ASamplePadPulledOutOfThePageBecomesASongDragAndAnInstrumentPadDoesNot)
{
    // Gives the pad a name unlike the sample's, so that the label checked below shows which of the
    // two is used.
    ASSERT_TRUE(session->renamePadTrack(pad(1, 3), "snare"));
    domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-kick";
    sample.asset.packageRelativeAssetPath = "assets/kick.wav";
    // The spaces around the name must be gone from the label.
    sample.asset.displayName = "  Kick Deep ";
    sample.metadata.sampleRate = 48000.0;
    sample.metadata.lengthInSamples = 4800;
    ASSERT_TRUE(session->setPadSource(pad(1, 3), domain::PadSource::audioSampleSource(sample)));

    // Out of the page: the window is taller than the page.
    const auto outside = juce::Point<float> { 400.0f, 590.0f };
    shiftPress(cellCentre(2));
    // The drag begins as an ordinary copy-drag inside the page and changes its kind only on
    // leaving it.
    input->dragTo(cellCentre(2) + juce::Point<float> { 10.0f, 0.0f });
    input->dragTo(outside);
    ASSERT_TRUE(panel.isDragAndDropActive());
    const auto description = panel.getCurrentDragDescription();
    EXPECT_EQ(description["type"].toString(), "nolkstudio.pad.timeline-render");
    EXPECT_EQ(description["padTrackId"].toString(), "pad-track-1-3");
    EXPECT_EQ(description["label"].toString(), "Kick Deep");
    // What the song timeline's drop target reads of it.
    const auto named = ui::padTimelineRenderDragPadTrackId(description);
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->value(), "pad-track-1-3");
    // The container has taken over, so the grid's own drag must be over; otherwise the release
    // could be handled twice.
    EXPECT_FALSE(grid().copyDragState().active);
    input->release(outside);
    EXPECT_TRUE(contexts.empty());
    EXPECT_TRUE(gestures.empty());

    const auto image = grid().createPadTimelineRenderDragImage(*session->findPadTrack(pad(1, 3)));
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 168, 40));
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "cleared outside the rounded card";
    EXPECT_GT(image.getPixelAt(84, 1).getAlpha(), 200) << "the outline";
    // The text "PAD 03 -> SONG" sits left in the box from x 8: ink there, none at the far right.
    const auto fill = image.getPixelAt(150, 20);
    const auto inkIn = [&](int x0, int x1) {
        int ink = 0;
        // Rows 12 to 27 are the middle band of the image, which is 40 high, so the outline at top
        // and bottom stays out of the count.
        for (int x = x0; x < x1; ++x)
            for (int y = 12; y < 28; ++y)
                ink += image.getPixelAt(x, y) != fill ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkIn(8, 40), 10);
    EXPECT_EQ(inkIn(140, 160), 0);

    // An instrument pad stays a copy-drag outside and copies nothing there.
    domain::PadSource instrument;
    instrument.kind = domain::PadSourceKind::instrumentPlugin;
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "synth";
    instrument.instrumentPlugin = plugin;
    ASSERT_TRUE(session->setPadSource(pad(1, 4), instrument));
    shiftPress(cellCentre(3));
    input->dragTo(cellCentre(3) + juce::Point<float> { 10.0f, 0.0f });
    input->dragTo(outside);
    // The same movement that handed over the sample pad leaves this drag with the grid, so the
    // release outside ends it without a target.
    EXPECT_TRUE(grid().copyDragState().active);
    input->release(outside);
    EXPECT_TRUE(gestures.empty());
    EXPECT_FALSE(grid().copyDragState().active);
}

} // namespace
