/*
 * Resizes the plug-in window from a corner grip: a press stores the window's bounds, each drag
 * works out a size from them, and the release hands over to the content's commitEditorSize.
 */
#include "desktop/pluginhost/PluginEditorWindowContent.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

PluginEditorWindow::Content::ResizeHandle::ResizeHandle(ui::ThemeSettings& themeSettings, PluginEditorWindow& owner,
                                                        Content& ownerContent)
    : theme(themeSettings), window(owner), content(ownerContent)
{
    setMouseCursor(juce::MouseCursor::BottomRightCornerResizeCursor);
    setInterceptsMouseClicks(true, true);
    theme.addListener(*this);
}

PluginEditorWindow::Content::ResizeHandle::~ResizeHandle()
{
    theme.removeListener(*this);
}

void PluginEditorWindow::Content::ResizeHandle::mouseDown(const juce::MouseEvent&)
{
    window.toFront(true);
    // Every drag event measures from these bounds and not from the last size, so dragging past a
    // limit and back returns to the same size under the pointer.
    startBounds = window.getBounds();
}

void PluginEditorWindow::Content::ResizeHandle::mouseDrag(const juce::MouseEvent& event)
{
    // The window's own resize limits.
    const int width = juce::jlimit(minimumWidth, maximumSize, startBounds.getWidth() + event.getDistanceFromDragStartX());
    const int height
        = juce::jlimit(minimumHeight, maximumSize, startBounds.getHeight() + event.getDistanceFromDragStartY());
    // The pressed position is passed unchanged, so only the right and bottom edges move.
    window.setBounds(startBounds.getX(), startBounds.getY(), width, height);
}

void PluginEditorWindow::Content::ResizeHandle::mouseUp(const juce::MouseEvent&)
{
    content.commitEditorSize();
}

void PluginEditorWindow::Content::ResizeHandle::paint(juce::Graphics& g)
{
    g.setColour(theme.colour(ui::ThemeColourRole::desktopWorkspaceSecondaryText).withAlpha(0.78f));
    const auto bounds = getLocalBounds();
    // The grip's corner lies 7 px in from the right and bottom edges: a width of 20 gives 7 + 6 =
    // 13. Below 14 px the max holds it at 7.
    const float px = static_cast<float>(bounds.getX() + 7 + std::max(0, bounds.getWidth() - 14));
    const float py = static_cast<float>(bounds.getY() + 7 + std::max(0, bounds.getHeight() - 14));
    g.drawLine(px - 5.0f, py, px, py - 5.0f, 1.35f);
    g.drawLine(px - 10.0f, py, px, py - 10.0f, 1.35f);
}

void PluginEditorWindow::Content::ResizeHandle::themeChanged()
{
    repaint();
}

} // namespace nolk::desktop
