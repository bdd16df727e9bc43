// The value stepper in a real window on the private display, driven by the
// framework's own mouse and key path; its 350 ms gesture timer runs on a
// clock the test advances.
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/ManualUiClock.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using Box = juce::Rectangle<int>;
using nolk::ui::ValueStepperComponent;

juce::Component* childNamed(juce::Component& parent, const juce::String& name)
{
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
        if (parent.getChildComponent(i)->getName() == name)
            return parent.getChildComponent(i);
    return nullptr;
}

juce::TextEditor* editorOf(juce::Component& parent)
{
    for (int i = 0; i < parent.getNumChildComponents(); ++i)
        if (auto* editor = dynamic_cast<juce::TextEditor*>(parent.getChildComponent(i)))
            return editor;
    return nullptr;
}

class ValueStepperLayoutTest : public nolk::test::InProcessGuiTest
{
};

TEST_F(ValueStepperLayoutTest, StripArrowsValueEditorAndLabelRow)
{
    nolk::ui::ThemeSettings theme;
    ValueStepperComponent stepper(theme);
    auto* down = childNamed(stepper, "Previous");
    auto* up = childNamed(stepper, "Next");
    auto* editor = editorOf(stepper);
    ASSERT_TRUE(down != nullptr && up != nullptr && editor != nullptr);
    EXPECT_FALSE(editor->isVisible());

    const struct
    {
        int width, height;
        bool label;
        Box strip, down, up, value, editor;
    } cases[] = {
        // Narrower than 84 pixels the arrows give way, down to 12 each, so that the value keeps 36.
        { 60, 40, false, { 0, 0, 60, 40 }, { 0, 0, 12, 40 }, { 48, 0, 12, 40 }, { 12, 0, 36, 40 }, { 13, 1, 34, 38 } },
        { 70, 40, false, { 0, 0, 70, 40 }, { 0, 0, 17, 40 }, { 53, 0, 17, 40 }, { 17, 0, 36, 40 }, { 18, 1, 34, 38 } },
        { 40, 40, false, { 0, 0, 40, 40 }, { 0, 0, 12, 40 }, { 28, 0, 12, 40 }, { 12, 0, 16, 40 }, { 13, 1, 14, 38 } },
        // A wide control: a 102-pixel strip centred, 54 pixels of value.
        { 200, 30, false, { 49, 0, 102, 30 }, { 49, 0, 24, 30 }, { 127, 0, 24, 30 }, { 73, 0, 54, 30 }, { 74, 1, 52, 28 } },
        // The label row takes the bottom 16 pixels...
        { 60, 40, true, { 0, 0, 60, 24 }, { 0, 0, 12, 24 }, { 48, 0, 12, 24 }, { 12, 0, 36, 24 }, { 13, 1, 34, 22 } },
        // ...or all of a low control.
        { 60, 10, true, { 0, 0, 60, 0 }, { 0, 0, 12, 0 }, { 48, 0, 12, 0 }, { 12, 0, 36, 0 }, { 13, 1, 34, 0 } },
        { 10, 20, false, { 0, 0, 10, 20 }, { 0, 0, 10, 20 }, { 10, 0, 0, 20 }, { 10, 0, 0, 20 }, { 11, 1, 0, 18 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.label ? " with label" : ""));
        stepper.setLabelVisible(c.label);
        stepper.setSize(c.width, c.height);
        EXPECT_EQ(stepper.controlBounds(), c.strip);
        EXPECT_EQ(down->getBounds(), c.down);
        EXPECT_EQ(up->getBounds(), c.up);
        EXPECT_EQ(stepper.valueBounds(), c.value);
        EXPECT_EQ(editor->getBounds(), c.editor);
    }
}

class ValueStepperComponentTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<nolk::test::TestWindow>(Box(80, 80, 600, 400));
        window->addAndMakeVisible(stepper);
        stepper.setBounds(100, 100, 200, 56);
        window->addAndMakeVisible(elsewhere);
        elsewhere.setBounds(400, 300, 150, 30);
        window->addChildComponent(overlay);
        overlay.setBounds(window->getLocalBounds());
        input = std::make_unique<nolk::test::PeerInput>(*window);
        ASSERT_TRUE(focusWindow(*window)) << "the window never got the keyboard focus";

        stepper.setValueText("50%");
        stepper.setLabel("Swing");
        stepper.onStep = [this](int delta) { calls.add("step " + juce::String(delta)); };
        stepper.onEditGestureStart = [this] { calls.add("start"); };
        stepper.onEditGestureEnd = [this] { calls.add("end"); };
        stepper.onTextSubmitted = [this](juce::String text) { calls.add("text '" + text + "'"); };
    }

    void TearDown() override
    {
        overlay.closeMenu();
        window->removeAllChildren();
        window.reset();
    }

    void allowBoth()
    {
        stepper.setCanStepDown(true);
        stepper.setCanStepUp(true);
    }

    juce::Point<float> inWindow(juce::Component& component, juce::Point<int> point)
    {
        return window->getLocalPoint(&component, point).toFloat();
    }
    juce::Point<float> valueCentre() { return inWindow(stepper, stepper.valueBounds().getCentre()); }
    juce::Point<float> arrowCentre(const char* name)
    {
        auto* arrow = childNamed(stepper, name);
        return inWindow(*arrow, arrow->getLocalBounds().getCentre());
    }
    juce::TextEditor& editor() { return *editorOf(stepper); }

    nolk::test::ManualUiClock clock;
    nolk::ui::ThemeSettings theme;
    ValueStepperComponent stepper { theme, clock.timers() };
    nolk::ui::DropdownMenuOverlay overlay { theme, clock.timers() };
    juce::TextEditor elsewhere;
    std::unique_ptr<nolk::test::TestWindow> window;
    std::unique_ptr<nolk::test::PeerInput> input;
    juce::StringArray calls;
};

TEST_F(ValueStepperComponentTest, ArrowsStepOnlyOnceTheOwnerAllowsIt)
{
    // Both arrows start enabled, yet every step is refused until allowed.
    EXPECT_TRUE(childNamed(stepper, "Next")->isEnabled());
    input->click(arrowCentre("Next"));
    stepper.stepBy(-1);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(stepper.canStep(0));

    allowBoth();
    input->click(arrowCentre("Next"));
    input->click(arrowCentre("Previous"));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step -1" }));
    clock.advance(350);
    EXPECT_EQ(calls[calls.size() - 1], "end");

    // A disabled arrow is greyed and does nothing.
    stepper.setCanStepUp(false);
    EXPECT_FALSE(childNamed(stepper, "Next")->isEnabled());
    calls.clear();
    input->click(arrowCentre("Next"));
    stepper.stepBy(5);
    EXPECT_TRUE(calls.isEmpty());
    stepper.stepBy(0);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ValueStepperComponentTest, DraggingStepsEveryFivePixelsInOneGesture)
{
    allowBoth();
    const auto start = valueCentre();
    input->press(start);
    input->dragTo(start.translated(0, -12));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step 1" }));
    // 2 pixels remain: 3 more make the third step.
    input->dragTo(start.translated(0, -15));
    EXPECT_EQ(calls.size(), 4);
    input->dragTo(start.translated(0, -25));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step 1", "step 1", "step 1", "step 1" }));
    // The gesture stays open while the mouse is down, whatever the time.
    EXPECT_EQ(clock.runningTimers(), 0);
    clock.advance(2000);
    EXPECT_EQ(calls.size(), 6);
    input->release(start.translated(0, -25));
    EXPECT_EQ(calls[calls.size() - 1], "end") << "closed at mouse-up, not by the timer";
    EXPECT_EQ(calls.size(), 7);

    // Downward travel steps down; leaving and coming back forgets nothing mid-drag.
    calls.clear();
    input->press(start);
    input->dragTo(start.translated(0, 10));
    input->release(start.translated(0, 10));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step -1", "step -1", "end" }));
}

TEST_F(ValueStepperComponentTest, AtALimitEachDragEventUsesUpFivePixels)
{
    stepper.setCanStepDown(true);
    const auto start = valueCentre();
    input->press(start);
    // 12 pixels up against the limit: no step, the accumulator drops to 7.
    input->dragTo(start.translated(0, -12));
    EXPECT_TRUE(calls.isEmpty());
    // A further event finds 8 and drops to 3.
    input->dragTo(start.translated(0, -13));
    EXPECT_TRUE(calls.isEmpty());
    // Allowed again, 7 more pixels make 10: two steps (not the three of 20, not none).
    stepper.setCanStepUp(true);
    input->dragTo(start.translated(0, -20));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step 1" }));
    input->release(start.translated(0, -20));

    // A step that reaches the limit stops the loop, the rest stays.
    calls.clear();
    stepper.onStep = [this](int delta) {
        calls.add("step " + juce::String(delta));
        stepper.setCanStepUp(false);
    };
    input->press(start);
    input->dragTo(start.translated(0, -12));
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1" }));
    input->release(start.translated(0, -12));
}

TEST_F(ValueStepperComponentTest, WheelStepsMakeOneGestureThatEnds350msAfterTheLast)
{
    allowBoth();
    const auto centre = valueCentre();
    input->wheel(centre, 0.1f);
    clock.advance(100);
    input->wheel(centre, 0.1f);
    clock.advance(100);
    input->wheel(centre, 0.1f);
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step 1", "step 1" }));
    clock.advance(349);
    EXPECT_EQ(calls.size(), 4);
    clock.advance(1);
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step 1", "step 1", "end" }));

    // Whatever its size, one event is one step; a flat or sideways wheel does nothing.
    calls.clear();
    input->wheel(centre, 40.0f);
    input->wheel(centre, -0.01f);
    input->wheel(centre, 0.0f, 3.0f);
    clock.advance(350);
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "step -1", "end" }));

    // finishEditGestureNow closes at once.
    calls.clear();
    stepper.stepBy(1);
    stepper.finishEditGestureNow();
    stepper.finishEditGestureNow();
    EXPECT_EQ(calls, juce::StringArray({ "start", "step 1", "end" }));
    EXPECT_EQ(clock.runningTimers(), 0);
}

TEST_F(ValueStepperComponentTest, TypedEntryCommitsCancelsAndKeepsItsText)
{
    // Not editable: a double click does nothing.
    input->doubleClick(valueCentre());
    EXPECT_FALSE(editor().isVisible());

    stepper.setTextEditable(true);
    input->doubleClick(valueCentre());
    ASSERT_TRUE(editor().isVisible());
    ASSERT_TRUE(pumpUntil([&] { return editor().hasKeyboardFocus(false); }));
    EXPECT_EQ(editor().getText(), "50%");
    EXPECT_EQ(editor().getHighlightedText(), "50%");

    // Escape cancels: nothing submitted, the value text back in the editor.
    input->type("42");
    EXPECT_EQ(editor().getText(), "42");
    input->key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(pumpUntil([&] { return !editor().isVisible(); }));
    pumpPendingMessages();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(editor().getText(), "50%");

    // Return commits the trimmed text as a gesture.
    input->doubleClick(valueCentre());
    ASSERT_TRUE(pumpUntil([&] { return editor().hasKeyboardFocus(false); }));
    input->type("  7 ");
    // The owner's text changing meanwhile leaves the typing alone.
    stepper.setValueText("51%");
    EXPECT_EQ(editor().getText(), "  7 ");
    input->key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(pumpUntil([&] { return !calls.isEmpty(); }));
    pumpPendingMessages();
    EXPECT_EQ(calls, juce::StringArray({ "start", "text '7'" }));
    clock.advance(350);
    EXPECT_EQ(calls[calls.size() - 1], "end");

    // A click elsewhere commits.
    calls.clear();
    input->doubleClick(valueCentre());
    ASSERT_TRUE(pumpUntil([&] { return editor().hasKeyboardFocus(false); }));
    input->type("60");
    input->click(inWindow(elsewhere, elsewhere.getLocalBounds().getCentre()));
    ASSERT_TRUE(pumpUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, juce::StringArray({ "start", "text '60'" }));
    EXPECT_FALSE(editor().isVisible());
    clock.advance(350);

    // Switching typing off while typing cancels.
    calls.clear();
    input->doubleClick(valueCentre());
    ASSERT_TRUE(pumpUntil([&] { return editor().hasKeyboardFocus(false); }));
    input->type("99");
    stepper.setTextEditable(false);
    EXPECT_FALSE(editor().isVisible());
    pumpPendingMessages();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(editor().getText(), "51%");
}

TEST_F(ValueStepperComponentTest, TypedEntryKeepsToTheAllowedCharacters)
{
    stepper.setTextEditable(true);
    stepper.setEditAllowedCharacters("0123456789.");
    stepper.beginTextEdit();
    ASSERT_TRUE(pumpUntil([&] { return editor().hasKeyboardFocus(false); }));
    input->type("1a2.5%");
    EXPECT_EQ(editor().getText(), "12.5");
    stepper.finishTextEdit(true);
    EXPECT_EQ(calls, juce::StringArray({ "start", "text '12.5'" }));
    // While typing, the wheel and drags do nothing.
    allowBoth();
    stepper.beginTextEdit();
    input->wheel(inWindow(stepper, { 5, 5 }), 1.0f);
    EXPECT_EQ(calls.size(), 2);
    stepper.finishTextEdit(false);
}

TEST_F(ValueStepperComponentTest, AutomationIdAndMenu)
{
    EXPECT_EQ(stepper.getComponentID(), "");
    stepper.setAutomationParameterIdPrefix("PAD 1");
    EXPECT_EQ(stepper.getComponentID(), "PAD 1 - SWING");

    // Without an overlay: no menu.
    input->click(valueCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen());

    juce::StringArray labels;
    stepper.onEditAutomation = [&](juce::String label) { labels.add("edit " + label); };
    stepper.onMapMidi = [&](juce::String label) { labels.add("midi " + label); };
    stepper.onReset = [&] { labels.add("reset"); };
    stepper.setAutomationMenuOverlay(&overlay);
    const auto clickAt = inWindow(stepper, { 30, 10 });
    input->click(clickAt, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    auto* menu = overlay.activeMenuComponent();
    // Left edges aligned at the click, right below it (no gap).
    EXPECT_EQ(menu->getPosition(), window->getLocalPoint(&stepper, juce::Point<int>(30, 11)));
    ASSERT_EQ(menu->getNumChildComponents(), 4);
    const char* texts[] = { "EDIT AUTOMATION", "REMOVE AUTOMATION", "MAP MIDI", "RESET" };
    const bool enabled[] = { true, false, true, true };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(menu->getChildComponent(i)->getName(), texts[i]);
        EXPECT_EQ(menu->getChildComponent(i)->isEnabled(), enabled[i]) << texts[i];
    }
    EXPECT_TRUE(calls.isEmpty()) << "a right click is not a drag or a step";

    // The label the menu opened with is the one the callbacks get.
    stepper.setLabel("Other");
    const auto rowCentre = [&](int i) {
        auto* rowComponent = menu->getChildComponent(i);
        return window->getLocalArea(rowComponent, rowComponent->getLocalBounds()).getCentre().toFloat();
    };
    input->click(rowCentre(0));
    EXPECT_EQ(labels, juce::StringArray({ "edit SWING" }));

    // The queries decide; they get the upper-case label.
    stepper.setLabel("Swing");
    juce::StringArray asked;
    stepper.canRemoveAutomation = [&](juce::String label) { asked.add(label); return true; };
    stepper.canMapMidi = [&](juce::String label) { asked.add(label); return false; };
    // A right click on an arrow opens the menu too, without pressing the arrow.
    allowBoth();
    input->click(arrowCentre("Next"), juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(asked, juce::StringArray({ "SWING", "SWING" }));
    menu = overlay.activeMenuComponent();
    EXPECT_TRUE(menu->getChildComponent(1)->isEnabled());
    EXPECT_FALSE(menu->getChildComponent(2)->isEnabled());
    EXPECT_TRUE(calls.isEmpty());
    input->click(rowCentre(3));
    EXPECT_EQ(labels, juce::StringArray({ "edit SWING", "reset" }));

    // Clearing either text clears the id, and then no menu opens.
    stepper.setLabel("");
    EXPECT_EQ(stepper.getComponentID(), "");
    stepper.showAutomationMenu({ 5, 5 });
    EXPECT_FALSE(overlay.isMenuOpen());
    stepper.setLabel("Swing");
    stepper.setAutomationParameterIdPrefix("");
    EXPECT_EQ(stepper.getComponentID(), "");
}

TEST_F(ValueStepperComponentTest, AMenuChoiceAfterTheStepperIsGoneIsIgnored)
{
    auto doomed = std::make_unique<ValueStepperComponent>(theme, clock.timers());
    window->addAndMakeVisible(*doomed);
    doomed->setBounds(10, 10, 120, 40);
    doomed->setLabel("Level");
    doomed->setAutomationParameterIdPrefix("MASTER");
    doomed->setAutomationMenuOverlay(&overlay);
    int resets = 0;
    doomed->onReset = [&] { ++resets; };
    doomed->showAutomationMenu({ 10, 10 });
    ASSERT_TRUE(overlay.isMenuOpen());
    auto* menu = overlay.activeMenuComponent();
    const auto reset = window->getLocalArea(menu->getChildComponent(3), menu->getChildComponent(3)->getLocalBounds());
    doomed.reset();
    input->click(reset.getCentre().toFloat());
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(overlay.isMenuOpen());
}

} // namespace
