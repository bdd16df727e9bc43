// The LIVE page in a real window on the private display, with a recording double in the
// engine's place: the hand-over, one touch with latch off and on, LATCH and RESET, a second
// pointer taking a pad over, the MIX knob, the layout, and the effect chooser.
#include "desktop/live/DesktopLiveWorkspace.h"
#include "desktop/live/LiveCommandButton.h"
#include "desktop/live/LiveEffectPublisher.h"
#include "desktop/live/LiveEffectSelectionModal.h"
#include "desktop/live/LiveMixKnob.h"
#include "desktop/live/LivePad.h"
#include "desktop/live/LiveWorkspaceLayout.h"

#include "audio/effects/live/LiveEffectsSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{
namespace
{
using audio::live::LiveEffectType;
using Log = std::vector<std::string>;

// Two fixed decimals make values comparable as text: 0.5f becomes "0.50" and 1.0f becomes "1.00".
std::string number(float value)
{
    return juce::String(value, 2).toStdString();
}

// Writes down every call, one line each.
class RecordingLiveEffectPublisher final : public desktop::LiveEffectPublisher
{
public:
    // Keeps a reference, since the page takes ownership of the publisher while the tests go on
    // reading the fixture's log.
    explicit RecordingLiveEffectPublisher(Log& logToUse) : log(logToUse) {}

    void setLiveEffectType(int slot, LiveEffectType type) override
    {
        // The type is written as its enum number, so "type 1 2" sets slot 1 to effect type 2.
        log.push_back("type " + std::to_string(slot) + " " + std::to_string(static_cast<int>(type)));
    }
    void setLiveEffectValue(int slot, float x, float y) override
    {
        log.push_back("value " + std::to_string(slot) + " " + number(x) + " " + number(y));
    }
    void setLiveEffectActive(int slot, bool active) override
    {
        log.push_back("active " + std::to_string(slot) + (active ? " on" : " off"));
    }
    void setLiveDryWet(float dryWet) override { log.push_back("drywet " + number(dryWet)); }
    void resetLiveEffects() override { log.push_back("reset"); }

private:
    Log& log;
};

// The three lines the page sends for one state of a pad, in the order type, value, active.
// slotCalls(1, 2, 1.0f, 1.0f, true) gives "type 1 2", "value 1 1.00 1.00" and "active 1 on". Logs
// are compared as vectors, so a changed order fails as well as a changed value.
Log slotCalls(int slot, int type, float x, float y, bool on)
{
    return { "type " + std::to_string(slot) + " " + std::to_string(type),
             "value " + std::to_string(slot) + " " + number(x) + " " + number(y),
             "active " + std::to_string(slot) + (on ? " on" : " off") };
}

// Appends the parts in the order given, so an expected log can mix slotCalls with plain lines.
Log joined(std::initializer_list<Log> parts)
{
    Log all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Puts the page into a test window and replaces its publisher with the recording one. Pointer
// input enters through the window, so a click has to land on the right component, and the tests
// then compare the log, the page's slotState and what the pad itself shows. These can differ for a
// while, for instance while a pad is held.
class DesktopLiveWorkspaceTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 1280, 420));
        content.setBounds(window->getLocalBounds());
        window->addAndMakeVisible(content);
        page = std::make_unique<desktop::DesktopLiveWorkspace>(theme);
        // The page fills the lower 330 of the 420 pixels. The 90 above it belong to content alone,
        // which tells a chooser laid over the whole content from one that covers just the page.
        page->setBounds(0, 90, 1280, 330);
        content.addAndMakeVisible(*page);
        input = std::make_unique<PeerInput>(*window);
        // The hand-over itself writes to the log. The first test checks those lines; tests that
        // look at a later action clear the log first.
        page->setLiveEffectPublisher(std::make_unique<RecordingLiveEffectPublisher>(log));
    }

    void TearDown() override
    {
        // The input goes first because it was made on the window, then the page while its parent
        // still exists. The content is a member and not owned by the window, so it is detached
        // before the window is destroyed.
        input.reset();
        page.reset();
        content.removeAllChildren();
        window->removeAllChildren();
        window.reset();
    }

    desktop::DesktopLiveWorkspace::LivePad& pad(int slot) { return page->pad(slot); }
    // PeerInput takes window coordinates, while the pads, rows and buttons give their areas in
    // their own.
    juce::Point<float> inWindow(juce::Component& component, juce::Point<int> point) const
    {
        return window->getLocalPoint(&component, point).toFloat();
    }
    // In the pad's own coordinates: fit for the pointer handlers as it is, but it needs inWindow
    // before it goes to the input.
    juce::Rectangle<int> xyArea(int slot) { return desktop::livePadXyArea(pad(slot).getWidth(), pad(slot).getHeight()); }

    ui::ThemeSettings theme;
    Log log;
    std::unique_ptr<TestWindow> window;
    juce::Component content;
    std::unique_ptr<desktop::DesktopLiveWorkspace> page;
    std::unique_ptr<PeerInput> input;
};

TEST_F(DesktopLiveWorkspaceTest, TheHandOverSetsTheFivePadsAndEmptiesSlotsFiveToSeven)
{
    // The five pads start with types 1 to 5, centred and off. Slots 5 to 7 have no pad; they get
    // type 0 and off, with no value line.
    EXPECT_EQ(log, joined({ slotCalls(0, 1, 0.5f, 0.5f, false), slotCalls(1, 2, 0.5f, 0.5f, false),
                            slotCalls(2, 3, 0.5f, 0.5f, false), slotCalls(3, 4, 0.5f, 0.5f, false),
                            slotCalls(4, 5, 0.5f, 0.5f, false),
                            { "drywet 1.00", "type 5 0", "active 5 off", "type 6 0", "active 6 off", "type 7 0",
                              "active 7 off" } }));

    // The same through the real engine's live-effect state.
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // Slot 6 is filled and switched on beforehand, so finding it empty afterwards proves that the
    // hand-over cleared it.
    engine->setLiveEffectType(6, LiveEffectType::Crusher);
    engine->setLiveEffectActive(6, true);
    page->setAuditionEngine(engine.get());
    const auto state = engine->currentLiveEffectsSnapshot();
    const LiveEffectType expected[] = { LiveEffectType::TapeStop, LiveEffectType::Filter, LiveEffectType::Compressor,
                                        LiveEffectType::BeatRepeat, LiveEffectType::Isolator, LiveEffectType::NoEffect,
                                        LiveEffectType::NoEffect, LiveEffectType::NoEffect };
    for (std::size_t slot = 0; slot < 8; ++slot)
    {
        EXPECT_EQ(state.slots[slot].type, expected[slot]) << slot;
        EXPECT_FALSE(state.slots[slot].active) << slot;
        EXPECT_EQ(state.slots[slot].x, 0.5f);
        EXPECT_EQ(state.slots[slot].y, 0.5f);
    }
    EXPECT_EQ(state.dryWet, 1.0f);
    // The engine is local to this test while the page lives until TearDown, so the page has to let
    // go of it here.
    page->setAuditionEngine(nullptr);
}

TEST_F(DesktopLiveWorkspaceTest, ATouchWithLatchOffSteersTheEffectAndEndsCentredAndOff)
{
    log.clear();
    const auto area = xyArea(1);
    // The top right corner stands for x 1 and y 1: y grows upwards, against the pixel direction.
    input->press(inWindow(pad(1), { area.getRight(), area.getY() }));
    // The press sends the touched values while the effect is still off and switches it on after
    // that, so the effect does not start from the old position.
    EXPECT_EQ(log, joined({ slotCalls(1, 2, 1.0f, 1.0f, false), slotCalls(1, 2, 1.0f, 1.0f, true) }));
    log.clear();
    // The pointer goes 40 pixels past the left and bottom edges, and the pad keeps following the
    // drag there.
    input->dragTo(inWindow(pad(1), { area.getX() - 40, area.getBottom() + 40 }));
    EXPECT_EQ(log, slotCalls(1, 2, 0.0f, 0.0f, true)) << "beyond the area the values stay at 0";
    log.clear();
    input->release(inWindow(pad(1), { area.getX() - 40, area.getBottom() + 40 }));
    // The release runs the other way round: back to the centre while still on, then off.
    EXPECT_EQ(log, joined({ slotCalls(1, 2, 0.5f, 0.5f, true), slotCalls(1, 2, 0.5f, 0.5f, false) }));
    EXPECT_FALSE(pad(1).isOn());
    EXPECT_FALSE(page->slotState(1).on);

    // The gear opens the chooser and changes nothing.
    log.clear();
    input->click(inWindow(pad(1), desktop::livePadEffectButtonZone(pad(1).getWidth(), pad(1).getHeight()).getCentre()));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(page->effectModal().isVisible());
}

TEST_F(DesktopLiveWorkspaceTest, LatchKeepsEffectsOnAndSwitchingItOffResetsAllFiveAndTheEngine)
{
    input->click(inWindow(page->latchButton(), page->latchButton().getLocalBounds().getCentre()));
    ASSERT_TRUE(page->isLatchActive());
    EXPECT_TRUE(page->latchButton().isActive());
    const auto area = xyArea(0);
    // Twenty pixels beside the centre make x differ from 0.5, so the check for 0.5 after the reset
    // has something to prove.
    input->click(inWindow(pad(0), area.getCentre() + juce::Point<int> { 20, 0 }));
    EXPECT_TRUE(page->slotState(0).on) << "a latched release leaves it on";
    EXPECT_TRUE(pad(0).isOn());

    // Pad 2 is held by a finger while LATCH goes off. This system reports a single pointer, so
    // fingers (index 1 and up) reach the pad's handlers directly, in pad coordinates.
    pad(1).pointerDown(1, xyArea(1).getTopLeft().toFloat());
    // Makes sure the pad really is held; otherwise the later checks would show nothing about a
    // reset during a touch.
    ASSERT_TRUE(pad(1).isPressed());
    log.clear();
    input->click(inWindow(page->latchButton(), page->latchButton().getLocalBounds().getCentre()));
    EXPECT_FALSE(page->isLatchActive());
    // The engine gets one reset and the mix value again, with no lines for single slots.
    EXPECT_EQ(log, (Log { "reset", "drywet 1.00" }));
    for (int slot = 0; slot < desktop::DesktopLiveWorkspace::padCount; ++slot)
    {
        // The page's own state is cleared for all pads at once, the held one included, although
        // that pad still shows itself as on.
        EXPECT_FALSE(page->slotState(slot).on) << slot;
        EXPECT_EQ(page->slotState(slot).x, 0.5f) << slot;
    }
    EXPECT_FALSE(pad(0).isOn());
    EXPECT_TRUE(pad(1).isOn()) << "the held pad shows it only at its release";
    // Has to be the index that pressed, since a release by another pointer is ignored.
    pad(1).pointerUp(1);
    EXPECT_FALSE(pad(1).isOn());
    // A pixel position is a whole number, so getX here is the pad's effect value, back at the
    // centre.
    EXPECT_EQ(pad(1).getX(), 0.5f);
    EXPECT_EQ(page->slotState(0).effectType, 1) << "types stay";
}

TEST_F(DesktopLiveWorkspaceTest, ASecondPointerTakesAHeldPadOver)
{
    const auto area = xyArea(2);
    // Fingers of their own (index 1 and 2), given to the pad's handlers directly.
    pad(2).pointerDown(1, area.getTopLeft().toFloat());
    pad(2).pointerDown(2, area.getBottomRight().toFloat());
    // The newest pointer holds the pad; the first one is not given it back later.
    EXPECT_EQ(pad(2).holdingPointer(), 2);
    log.clear();
    pad(2).pointerDrag(1, area.getCentre().toFloat());
    pad(2).pointerUp(1);
    EXPECT_TRUE(log.empty()) << "the first pointer's drag and release are ignored";
    EXPECT_TRUE(pad(2).isOn());
    pad(2).pointerDrag(2, area.getTopLeft().toFloat());
    // The top left corner is x 0 and y 1. The pad is already on, so a drag sends one set of lines
    // where a press sends two.
    EXPECT_EQ(log, slotCalls(2, 3, 0.0f, 1.0f, true));
    log.clear();
    pad(2).pointerUp(2);
    // Latch is off, so the release of the holding pointer ends the touch like a single one:
    // centred, then off.
    EXPECT_EQ(log, joined({ slotCalls(2, 3, 0.5f, 0.5f, true), slotCalls(2, 3, 0.5f, 0.5f, false) }));
}

TEST_F(DesktopLiveWorkspaceTest, TheMixKnobGoesFullyWetAfter70PixelsUpFromHalfAndByDoubleClick)
{
    auto& knob = page->mixKnob();
    // Starting from half leaves room upwards, so the distance can be measured before the value
    // reaches its end.
    knob.setValue(0.5f);
    log.clear();
    const auto centre = inWindow(knob, knob.getLocalBounds().getCentre());
    input->press(centre);
    input->dragTo(centre - juce::Point<float>(0.0f, 35.0f));
    // The whole range takes 140 pixels: 35 / 140 adds 0.25 to the 0.5 at the press, and 70 / 140
    // adds 0.5 and reaches 1.
    EXPECT_FLOAT_EQ(knob.getValue(), 0.75f);
    input->dragTo(centre - juce::Point<float>(0.0f, 70.0f));
    EXPECT_FLOAT_EQ(knob.getValue(), 1.0f);
    input->dragTo(centre - juce::Point<float>(0.0f, 200.0f));
    // 200 pixels would give about 1.93, so the value is held at 1.
    EXPECT_FLOAT_EQ(knob.getValue(), 1.0f);
    input->release(centre - juce::Point<float>(0.0f, 200.0f));
    // Only the last line counts here, because the drags on the way may have sent values of their
    // own.
    EXPECT_EQ(log.back(), "drywet 1.00");
    EXPECT_FLOAT_EQ(page->getDryWet(), 1.0f);

    knob.setValue(0.2f);
    log.clear();
    // Moves the clock on by a second, so the press of the drag is not taken for part of the double
    // click.
    input->advanceTime(1000);
    input->doubleClick(centre);
    EXPECT_FLOAT_EQ(knob.getValue(), 1.0f);
    EXPECT_EQ(log.back(), "drywet 1.00");
}

TEST_F(DesktopLiveWorkspaceTest, TheLayoutPutsFivePadsBesideTheMixColumn)
{
    const auto wide = desktop::liveWorkspaceLayoutFor({ 0, 0, 1280, 330 });
    EXPECT_EQ(wide.mixColumnWidth, 112);
    // The two buttons and their gap take 49 + 6 + 49 = 104 of the column's 112 pixels.
    EXPECT_EQ(wide.latchButton.getWidth(), 49);
    EXPECT_EQ(wide.resetButton.getWidth(), 49);
    EXPECT_EQ(wide.resetButton.getX() - wide.latchButton.getRight(), 6);
    EXPECT_EQ(wide.latchButton.getHeight(), 34);
    for (const auto& padBounds : wide.pads)
    {
        // At this width the width limits the pads: five of 206 and four gaps of 12 make 1078
        // pixels, and the mix column brings that to 1190 of 1280. The pads are 298 high, taller
        // than wide.
        EXPECT_EQ(padBounds.getWidth(), 206);
        EXPECT_EQ(padBounds.getHeight(), 330 - 32);
    }
    EXPECT_EQ(wide.pads[1].getX() - wide.pads[0].getRight(), 12);

    // H - 32 not above the pad width: square pads of side H - 32.
    for (const int height : { 238, 150 })
    {
        const auto shortPage = desktop::liveWorkspaceLayoutFor({ 0, 0, 1280, height });
        // The position is taken from the result itself, so this compares the size alone.
        EXPECT_EQ(shortPage.pads[0], juce::Rectangle<int>(shortPage.pads[0].getX(), shortPage.pads[0].getY(),
                                                          height - 32, height - 32))
            << height;
    }
    EXPECT_EQ(page->mixCaptionBounds(), desktop::liveWorkspaceLayoutFor(page->getLocalBounds()).mixCaption);
}

TEST_F(DesktopLiveWorkspaceTest, TheChooserMarksTheCurrentEffectAndAChoiceAlwaysResetsThePad)
{
    // With latch on, the click leaves pad 3 on, so there is a state that the choice can reset.
    page->setLatchActive(true);
    input->click(inWindow(pad(3), xyArea(3).getCentre()));
    ASSERT_TRUE(page->slotState(3).on);

    page->openEffectModal(3);
    auto& chooser = page->effectModal();
    // The page attaches the chooser to its own parent, so it also covers the 90 pixels above the
    // page.
    ASSERT_EQ(chooser.getParentComponent(), &content) << "the window's content, not the page";
    EXPECT_EQ(chooser.getBounds(), content.getLocalBounds());
    // Slots count from 0 and titles from 1, so slot 3 is PAD 4.
    EXPECT_EQ(chooser.title(), "PAD 4 EFFECT");
    int selected = 0;
    for (const auto& row : chooser.effectRows())
        selected += row->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 1);
    // The row index equals the effect type: row 4 is type 4, which pad 3 got at the hand-over.
    EXPECT_TRUE(chooser.effectRows().at(4)->isSelected());
    EXPECT_EQ(chooser.effectRows().at(4)->getName(), "BEAT REPEAT");
    // Rows are 50 pixels high, so row 4 begins at 200. The view starts half its height above that,
    // but never before 0: a view 300 high would start at 50, one of 400 or more at 0.
    EXPECT_EQ(chooser.viewport().getViewPositionY(), std::max(200 - chooser.viewport().getViewHeight() / 2, 0));

    // Inside the panel it stays, the same effect again resets the pad.
    input->click(inWindow(chooser, chooser.panelBounds().getBottomLeft() + juce::Point<int> { 6, -6 }));
    ASSERT_TRUE(chooser.isVisible());
    log.clear();
    auto& row = *chooser.effectRows().at(4);
    input->click(inWindow(row, row.getLocalBounds().getCentre()));
    // The same type is sent again, with the centre and off, although the pad was latched on.
    EXPECT_EQ(log, slotCalls(3, 4, 0.5f, 0.5f, false));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.getParentComponent(), nullptr);
    EXPECT_FALSE(pad(3).isOn());

    // Outside the panel it closes without change; the gear and a row retitle a pad.
    page->openEffectModal(0);
    log.clear();
    // Near the window's top left corner: on the chooser, which fills the content, but far from its
    // centred panel.
    input->click({ 5.0f, 5.0f });
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_TRUE(log.empty());
    page->openEffectModal(0);
    auto& crusher = *chooser.effectRows().at(8);
    ASSERT_EQ(crusher.getName(), "CRUSHER");
    // Row 8 begins at 8 * 50 = 400 and has to be scrolled into view, or the click at its place
    // would not reach it.
    chooser.viewport().setViewPosition(0, 8 * 50);
    input->click(inWindow(crusher, crusher.getLocalBounds().getCentre()));
    // The pad number counts from 1 and has two digits, so slot 0 shows 01.
    EXPECT_EQ(pad(0).title(), "01  CRUSHER");
    EXPECT_EQ(page->slotState(0).effectType, 8);
}

TEST_F(DesktopLiveWorkspaceTest, TheChooserPanelIsCentredAndAtMost470By560)
{
    auto& chooser = page->effectModal();
    chooser.setBounds(0, 0, 800, 300);
    // The panel keeps 40 pixels less than the chooser's height when there is no room for 560: 300
    // - 40 = 260.
    EXPECT_EQ(chooser.panelBounds().getHeight(), 260);
    EXPECT_EQ(chooser.panelBounds().getCentre(), juce::Point<int>(400, 150));
    chooser.setBounds(0, 0, 2000, 1200);
    // At full size the panel is centred: (2000 - 470) / 2 = 765 and (1200 - 560) / 2 = 320.
    EXPECT_EQ(chooser.panelBounds(), juce::Rectangle<int>(765, 320, 470, 560));
    EXPECT_EQ(chooser.closeButton().getName(), "Close live effect selector");
}

} // namespace
} // namespace nolk::test
