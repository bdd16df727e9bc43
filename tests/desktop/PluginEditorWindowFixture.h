#pragma once

// Plug-in windows built directly over slots that the host prepared, on the private virtual
// display, with the undo service recording what they hand over.
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/pluginhost/PluginEditorWindow.h"
#include "desktop/pluginhost/PluginEditorWindowContent.h"
#include "tests/desktop/HostedPluginFixture.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/PluginEditorWindowTestAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace nolk::test
{

class PluginEditorWindowTest : public HostedPluginTest
{
public:
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    using Access = desktop::PluginEditorWindowTestAccess;
    using Window = desktop::PluginEditorWindow;

    void SetUp() override { ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start"; }

    // What a window may be given; each test changes what it needs before opening.
    struct Callbacks
    {
        std::function<bool(bool)> setBypassed;
        std::function<bool()> transportPlayOverride;
        std::function<bool(const juce::KeyPress&)> shortcutPressed;
        std::function<bool(const juce::var&)> canRenderAudioDrag;
        std::function<bool(const juce::var&, juce::Component&)> startAudioDrag;
        std::function<void()> onNativeAudioDragStarted;
        std::function<void(bool)> onVisibilityChanged;
        std::function<void(const std::string&)> onCloseRequested;
    };

    // A window over the plug-in of a prepared slot, as the host builds one; its steps go to the
    // undo service as the controller records them.
    std::unique_ptr<Window> openWindow(const std::string& effectId, const Callbacks& callbacks, bool bypassed = false)
    {
        auto* slot = slotOf(effectId);
        EXPECT_NE(slot, nullptr) << effectId;
        if (slot == nullptr || slot->instance == nullptr)
            return nullptr;
        return openWindowOver(*slot->instance, effectId, callbacks, bypassed);
    }

    std::unique_ptr<Window> openWindowOver(juce::AudioPluginInstance& plugin, const std::string& effectId,
                                           const Callbacks& callbacks, bool bypassed = false)
    {
        return std::make_unique<Window>(
            theme, effectId, plugin, bypassed, callbacks.setBypassed, callbacks.transportPlayOverride,
            callbacks.shortcutPressed,
            [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
                undo.recordAlreadyPerformed(std::move(action), name, true);
            },
            callbacks.canRenderAudioDrag, callbacks.startAudioDrag, callbacks.onNativeAudioDragStarted,
            callbacks.onVisibilityChanged, callbacks.onCloseRequested);
    }

    static juce::Component* childNamed(juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    // The centre of a part of the content in the window's own coordinates, where its peer's
    // events land.
    static juce::Point<float> centreInWindow(Window& window, juce::Component& part)
    {
        return window.getLocalArea(&part, part.getLocalBounds()).getCentre().toFloat();
    }

    desktop::DesktopUndoRedoService undo;
};

} // namespace nolk::test
