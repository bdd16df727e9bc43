#pragma once

// The real controller's insert-effect editors on the private display: effects on the master
// chain, their windows, and short ways to reach the holder, a window's Content and its header.
#include "desktop/mixer/DesktopInsertEffectEditorContent.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/mixer/DesktopInsertEffectEditorWindow.h"
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"
#include "tests/support/InProcessGuiTest.h"

#include <string>

namespace nolk::test
{

class InsertEffectEditorFixture : public ProjectUndoControllerFixture
{
public:
    static void SetUpTestSuite() { InProcessGuiTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { InProcessGuiTest::TearDownTestSuite(); }

protected:
    using Holder = desktop::DesktopInsertEffectEditorModal;
    using Window = Holder::InternalEffectEditorWindow;
    using Content = Window::Content;

    void SetUp() override { ASSERT_FALSE(InProcessGuiTest::displayName().empty()) << "Xvfb did not start"; }

    Holder& holder() { return Access::ui(impl()).insertEffectEditor; }

    // Adds a built-in insert to the master chain; its id.
    std::string addToMaster(domain::InsertEffectType type)
    {
        EXPECT_TRUE(session().addInsertEffect(master, type));
        return session().insertChainFor(master)->effects.back().id;
    }

    // Opens the editor the way a click on the insert's row does.
    Window* open(const std::string& effectId)
    {
        impl().openInsertEditor(master, "MASTER", effectId);
        return windowOf(effectId);
    }

    Window* windowOf(const std::string& effectId)
    {
        for (const auto& window : holder().getWindows())
            if (window->getEffectId() == effectId)
                return window.get();
        return nullptr;
    }

    static juce::Point<float> centreInWindow(Window& window, juce::Component& part)
    {
        return window.getLocalArea(&part, part.getLocalBounds()).getCentre().toFloat();
    }

    // Input to one window, its event times later than any before, so that no two clicks make
    // a double-click.
    PeerInput inputTo(Window& window)
    {
        PeerInput input(window);
        input.advanceTime(eventTime += 5000);
        return input;
    }

    void clickBypass(Window& window)
    {
        inputTo(window).click(centreInWindow(window, window.getContent()->getBypassToggle()));
    }

    void clickPin(Window& window)
    {
        inputTo(window).click(centreInWindow(window, window.getContent()->getPinToggle()));
    }

    const runtime::MixerInsertTarget master = runtime::MixerInsertTarget::master();
    int eventTime = 0;
};

} // namespace nolk::test
