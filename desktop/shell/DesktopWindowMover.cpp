/*
 * Lets a bar drag or zoom its top-level window. A press records the grab point and arms the move,
 * and drags act only while it is armed. The window is looked up again on each event, so one that
 * has become full screen meanwhile stops following.
 */
#include "desktop/shell/DesktopWindowMover.h"

namespace nolk::desktop
{

juce::ResizableWindow* DesktopWindowMover::movableWindow(juce::Component& bar)
{
    auto* window = dynamic_cast<juce::ResizableWindow*>(bar.getTopLevelComponent());
    if (window == nullptr || window->isFullScreen())
        return nullptr;
    return window;
}

void DesktopWindowMover::mouseDown(juce::Component& bar, const juce::MouseEvent& event)
{
    // The second press of a double click zooms; it must not start a move as well.
    armed = false;
    if (!event.mods.isLeftButtonDown() || event.getNumberOfClicks() != 1)
        return;
    if (auto* window = movableWindow(bar))
    {
        // Positions are converted to the window's coordinates, because the event arrives relative
        // to the bar.
        dragger.startDraggingComponent(window, event.getEventRelativeTo(window));
        armed = true;
    }
}

void DesktopWindowMover::mouseDrag(juce::Component& bar, const juce::MouseEvent& event)
{
    if (!armed || !event.mods.isLeftButtonDown())
        return;
    if (auto* window = movableWindow(bar))
        dragger.dragComponent(window, event.getEventRelativeTo(window), nullptr);
}

void DesktopWindowMover::mouseDoubleClick(juce::Component& bar, const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    auto* window = movableWindow(bar);
    if (window == nullptr)
        return;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A window that lies on no display falls back to the primary one.
    const auto* display = displays.getDisplayForRect(window->getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // False leaves a running animation where it is instead of jumping to its end, so the new one
    // starts from the visible position. It takes 160 ms, starting fast and slowing to a stop.
    animator.cancelAnimation(window, false);
    animator.animateComponent(window, display->userArea, 1.0f, 160, false, 2.0, 0.0);
}

} // namespace nolk::desktop
