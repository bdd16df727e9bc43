// The real controller over the real plug-in host and Test Gain as a pad insert: the controller's
// opener shows the plug-in's window, a move of its Gain becomes an undo step of the controller's
// undo service, and undoing it writes the gain back; an undone bypass shows on the open window.
#include "desktop/controller/DesktopExternalAudioDrag.h"
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/pluginhost/ExternalPluginDescriptionRules.h"
#include "desktop/pluginhost/PluginEditorWindowContent.h"
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/desktop/TestPluginBundles.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/XDisplayInspection.h"
#include "ui/drag/DragDescriptionTypes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace nolk::test
{
namespace
{
using desktop::DesktopPlayerComponentTestAccess;
using HostAccess = desktop::DesktopExternalPluginHostTestAccess;
using Names = std::vector<juce::String>;

// Builds a controller with one external plug-in insert, fx-gain, on a pad. The tests open its
// editor through the controller, change something in the window or the plug-in, and then read the
// result from the undo service, the session and the live parameter.
class PluginEditorUndoControllerTest : public DesktopControllerFixture
{
public:
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    PluginEditorUndoControllerTest()
    {
        EXPECT_TRUE(folder.file("home").createDirectory());
        auto& hostImpl = HostAccess::impl(host());
        // Registering the description directly lets the host know the plug-in without a scan in
        // the test.
        hostImpl.knownPlugins.addType(gain);
        // The process running here is the test program, so the probe worker is pointed at the
        // studio's executable instead.
        hostImpl.probeWorker.executable = [] { return juce::File(NOLK_STUDIO_EXECUTABLE); };

        domain::InsertEffectState insert;
        insert.id = "fx-gain";
        insert.kind = domain::InsertEffectKind::externalPlugin;
        insert.plugin = desktop::stateFromDescription(gain);
        EXPECT_TRUE(core().session.setInsertChain(target, { { insert } }));
        // The tests compare the complete list of undo names, so setting up the insert must leave
        // nothing in it.
        core().undoService.clearHistory();
    }

    desktop::DesktopControllerCore& core() { return DesktopPlayerComponentTestAccess::core(*controller); }
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    desktop::DesktopExternalPluginHost& host()
    {
        return *dynamic_cast<desktop::DesktopExternalPluginHost*>(core().pluginHost.get());
    }
    // Null when no editor is open. Each test opens a single one, so the first window is the one it
    // means; the tests assert it is there before using it.
    desktop::PluginEditorWindow* window()
    {
        auto& windows = HostAccess::impl(host()).editorWindows;
        return windows.empty() ? nullptr : windows.front().get();
    }
    // Searches the host's slots anew on every call, so a check after undo or redo reads the
    // instance that the slot holds at that moment. It returns a reference and therefore throws
    // when no slot matches; the matching slot must already have its instance.
    juce::AudioProcessorParameter& gainParameter()
    {
        for (auto& slot : HostAccess::impl(host()).slots)
            if (slot.effectId == "fx-gain")
                return *slot.instance->getParameters()[0];
        throw std::logic_error("no slot");
    }
    // Drives the host's periodic work by hand, so the tests do not depend on a timer's timing.
    void ticks(int count)
    {
        for (int tick = 0; tick < count; ++tick)
            HostAccess::tick(host());
    }
    juce::Button& bypassToggle() { return *dynamic_cast<juce::Button*>(childNamed("BYPASS")); }
    // Looks only at direct children of the window's content and returns null when none has the
    // name. A window must be open.
    juce::Component* childNamed(const juce::String& name)
    {
        for (auto* child : window()->getContent()->getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    // Members are built in the order they are declared: HOME is redirected first and the
    // controller comes last, so it starts with the redirected HOME. Destruction runs in reverse,
    // so the controller is gone before HOME is restored.
    const ScopedEnvironmentVariable home { "HOME", folder.file("home").getFullPathName().toStdString() };
    const juce::PluginDescription gain = readDescription(juce::File(NOLK_TEST_GAIN_VST3));
    const runtime::MixerInsertTarget target
        = runtime::MixerInsertTarget::pad(domain::PadTrackId(domain::GroupId { 1 }, 1));
    std::unique_ptr<desktop::DesktopPlayerComponent> controller = makeController({ { "Fake device", {} } });
};

TEST_F(PluginEditorUndoControllerTest, AGainMoveInThePluginsWindowIsAStepThatUndoWritesBack)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start";
    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(host().loadStatusForEffectId("fx-gain").message, "PLUGIN WINDOW READY");

    auto& gainValue = gainParameter();
    // The begin and end calls mark the change as one gesture, like a user's drag. Values are
    // normalised to 0..1: the gain goes from 0.5 to 0.9, undo has to bring back 0.5 and redo 0.9.
    gainValue.beginChangeGesture();
    gainValue.setValueNotifyingHost(0.9f);
    gainValue.endChangeGesture();
    // The undo name is read only after the host has ticked, since its periodic work turns the
    // finished gesture into a step.
    ticks(7);
    EXPECT_EQ(core().undoService.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });

    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FLOAT_EQ(gainParameter().getValue(), 0.5f);
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_FLOAT_EQ(gainParameter().getValue(), 0.9f);
}

TEST_F(PluginEditorUndoControllerTest, AnUndoneBypassShowsOnTheOpenWindow)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start";
    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_NE(window(), nullptr);
    auto& toggle = *dynamic_cast<desktop::PluginWindowToggle*>(childNamed("BYPASS"));
    ASSERT_TRUE(toggle.isVisible());

    // triggerClick only posts a message, so the click takes effect when the queue is pumped.
    toggle.triggerClick();
    InProcessGuiTest::pumpPendingMessages();
    ASSERT_TRUE(toggle.isActive());
    ASSERT_EQ(core().undoService.visibleUndoNames(), Names { "Bypass TEST GAIN insert" });
    ASSERT_TRUE(impl().undoFromUi());
    // Undo has to reach both places: the bypass flag in the session's insert chain and the toggle
    // of the window that is still open.
    EXPECT_FALSE(core().session.insertChainFor(target)->effects.at(0).bypassed);
    EXPECT_FALSE(toggle.isActive());
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_TRUE(toggle.isActive());
}

// Real mouse events, through the X server, on the Gain slider of Test Gain's own editor.
TEST_F(PluginEditorUndoControllerTest, AMouseDragOnThePluginsGainSliderIsAStep)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start";
    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_NE(window(), nullptr);
    auto* editor = window()->getContent()->getEditor();
    ASSERT_NE(editor, nullptr);
    // The editor's screen position is read next, so the window should be showing and its pending
    // messages handled first.
    InProcessGuiTest::pumpUntil([&] { return window()->isShowing(); });
    InProcessGuiTest::pumpPendingMessages();

    const auto area = editor->getScreenBounds();
    const int y = area.getY() + 20;
    // The drag starts at the middle of the editor's width and goes right in ten moves of 15
    // pixels, 150 in all. With an editor at x 100 that is 400 wide, it runs from 300 to 450.
    const int startX = area.getX() + area.getWidth() / 2;
    ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ startX, y }));
    InProcessGuiTest::pumpPendingMessages();
    ASSERT_TRUE(InProcessGuiTest::screenInput().press());
    for (int step = 1; step <= 10; ++step)
    {
        // Pumping between moves lets the editor handle each position before the next one arrives.
        InProcessGuiTest::pumpPendingMessages();
        ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ startX + 15 * step, y }));
    }
    InProcessGuiTest::pumpPendingMessages();
    ASSERT_TRUE(InProcessGuiTest::screenInput().release());
    // The events arrive through the X server, so the value is awaited. The gain starts at 0.5, so
    // passing 0.55 shows that the slider really moved.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([&] { return gainParameter().getValue() > 0.55f; }, std::chrono::seconds(20)))
        << gainParameter().getValue();
    InProcessGuiTest::pumpPendingMessages();

    XConnection x(InProcessGuiTest::displayName());
    if (x)
        saveTestArtifact(x.captureScreen(window()->getScreenBounds()), "plugin-editor-gain-drag.png");
    // Where the drag ends depends on the slider's geometry, so the value reached is remembered for
    // the redo check instead of being written as a number.
    const float dragged = gainParameter().getValue();
    ticks(12);
    // Ten moves within one press must give a single step, not one for each move.
    EXPECT_EQ(core().undoService.visibleUndoNames(), Names { "Change GAIN for TEST GAIN insert" });
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FLOAT_EQ(gainParameter().getValue(), 0.5f);
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_FLOAT_EQ(gainParameter().getValue(), dragged);
}

// A drag that starts with Shift held and describes audio that can leave the window keeps the
// unpinned plug-in window open and on top; any other drag leaves it as it is.
TEST_F(PluginEditorUndoControllerTest, OnlyAShiftHeldAudioDragHoldsTheUnpinnedWindows)
{
    ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start";
    impl().openInsertEditor(target, "PAD INSERT", "fx-gain");
    ASSERT_NE(window(), nullptr);
    const auto describing = [](const char* type) {
        auto description = std::make_unique<juce::DynamicObject>();
        description->setProperty("type", type);
        description->setProperty("audioClipId", 7);
        // The var takes over the reference-counted object, so the unique_ptr has to let go of it.
        return juce::var(description.release());
    };
    struct Case
    {
        const char* name;
        bool shift;
        const char* type;
        bool held;
    };
    // The hold lasts, so the one drag that starts it comes last.
    const Case cases[] = {
        { "an audio clip without Shift", false, ui::timelineAudioClipDragType, false },
        { "a pattern with Shift", true, "nolkstudio.pattern", false },
        { "an audio clip with Shift", true, ui::timelineAudioClipDragType, true },
    };
    // Shift is let go however the test ends, also in the toolkit's own record of the modifiers,
    // which otherwise keeps Shift down for the tests that follow in this process.
    const struct ShiftReleased
    {
        ~ShiftReleased()
        {
            InProcessGuiTest::screenInput().keyUp("shift");
            // Only a key event in one of its windows would update that record.
            juce::ModifierKeys::currentModifiers =
                juce::ModifierKeys::currentModifiers.withoutFlags(juce::ModifierKeys::shiftModifier);
        }
    } shiftReleased;
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(each.shift ? InProcessGuiTest::screenInput().keyDown("shift") : InProcessGuiTest::screenInput().keyUp("shift"));
        // Over the editor window's header: the plug-in's own view below it keeps its events.
        ASSERT_TRUE(InProcessGuiTest::passPointerOver(window()->getScreenBounds().getCentre().withY(window()->getScreenY() + 20)));
        // The key goes through the X server, so the loop waits until the live modifier state
        // agrees with the row before the drag is announced.
        ASSERT_TRUE(InProcessGuiTest::pumpUntil(
            [&] { return juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown() == each.shift; }));
        // The drag start is reported to the controller directly; only the Shift key and the
        // pointer are real input.
        impl().dragOperationStarted({ describing(each.type), &DesktopPlayerComponentTestAccess::content(*controller),
                                      {} });
        EXPECT_EQ(window()->isKeptOnTopForAudioDrag(), each.held);
        // The host's deadline must agree with the window's flag. It stays at zero through the
        // first two rows, which works only because no earlier row has started a hold.
        EXPECT_EQ(HostAccess::impl(host()).preserveUnpinnedEditorsUntilMs > 0.0, each.held);
    }
}

} // namespace
} // namespace nolk::test
