/*
 * Wraps the workspace content in a top-level window without a visible title bar. Its bounds go to
 * the owner on moves, on size changes and once more on destruction, while closing is a posted
 * request that the owner answers by deleting the window.
 */
#include "desktop/shell/DesktopDetachedWorkspaceWindow.h"

#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"
#include "desktop/shell/DesktopDetachedWorkspaceLayout.h"
#include "desktop/shell/DesktopWindowShowing.h"
#include "ui/theme/ThemePalette.h"

namespace nolk::desktop
{

namespace
{
std::optional<juce::Rectangle<int>> systemMainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}
} // namespace

DesktopDetachedWorkspaceWindow::DesktopDetachedWorkspaceWindow(
    std::unique_ptr<DesktopDetachedWorkspaceComponent> content, juce::Rectangle<int> bounds,
    std::function<void()> onClose, std::function<void(juce::Rectangle<int>)> onBoundsChanged,
    std::optional<juce::Rectangle<int>> mainUserArea)
    : juce::DocumentWindow(title, ui::ThemePalette::modernDefaults().colour(ui::ThemeColourRole::appBackground),
                           juce::DocumentWindow::allButtons, true),
      closeCallback(std::move(onClose)),
      boundsCallback(std::move(onBoundsChanged))
{
    // The header draws the window controls. Square-cornered and opaque, like the main window:
    // this system offers no rounded window layer.
    setUsingNativeTitleBar(false);
    setTitleBarHeight(0);
    setOpaque(true);
    setResizable(true, true);
    setResizeLimits(minimumWidth, minimumHeight, 8192, 8192);
    // Kept as a plain pointer, because the next line hands ownership to the window.
    contentComponent = content.get();
    setContentOwned(content.release(), true);

    // Empty bounds stand for "none stored". Setting the bounds can already call the bounds
    // callback from this constructor, through resized() and moved().
    if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        setBounds(bounds);
    else
        setBounds(defaultDetachedWorkspaceWindowBounds(mainUserArea.has_value() ? mainUserArea : systemMainUserArea()));
    showWithFirstFramePainted(*this);
}

DesktopDetachedWorkspaceWindow::~DesktopDetachedWorkspaceWindow()
{
    *alive = false;
    // The final report has to come before the callback is cleared below.
    reportBounds();
    clearContentComponent();
    contentComponent = nullptr;
    closeCallback = nullptr;
    boundsCallback = nullptr;
}

void DesktopDetachedWorkspaceWindow::reportBounds()
{
    const auto bounds = getBounds();
    // Empty bounds are not reported, as the constructor could not open a window with them.
    if (boundsCallback && !bounds.isEmpty())
        boundsCallback(bounds);
}

void DesktopDetachedWorkspaceWindow::resized()
{
    // The base class does its own layout here and must still be called.
    juce::DocumentWindow::resized();
    reportBounds();
}

void DesktopDetachedWorkspaceWindow::moved()
{
    juce::DocumentWindow::moved();
    reportBounds();
}

void DesktopDetachedWorkspaceWindow::closeButtonPressed()
{
    if (!closeCallback)
        return;
    // The owner deletes this window when it handles the close, so the window stays until then.
    juce::MessageManager::callAsync([guard = std::weak_ptr<bool>(alive), callback = closeCallback] {
        // If the window is deleted before the message arrives, the call is skipped. The lambda
        // holds its own copy of the callback, so the copy stays valid while the owner deletes the
        // window inside it.
        if (const auto stillThere = guard.lock(); stillThere != nullptr && *stillThere)
            callback();
    });
}

} // namespace nolk::desktop
