/*
 * Carries the lower workspace's layout to and from a property set. Loading starts from the current
 * state and lays the stored values over it, so a missing key falls back to the current value. The
 * split ratio is clamped in both directions, and pages travel as the text ids of pageId and
 * pageFromId.
 */
#include "desktop/controller/DesktopWorkspaceWindowState.h"

#include "ui/pages/DesktopPages.h"
#include "ui/window/DesktopWindowBounds.h"

#include <cmath>

namespace nolk::desktop
{

float clampedWorkspaceSplitRatio(double ratio)
{
    // Tested first because NaN fails every comparison and would pass through jlimit unchanged.
    // Infinity gives 0.5 here too, while a finite 0.9 is held to 0.75.
    if (!std::isfinite(ratio))
        return 0.5f;
    return static_cast<float>(juce::jlimit(0.25, 0.75, ratio));
}

namespace
{
Page storedPage(const juce::PropertySet& settings, const char* key, Page current)
{
    // There are two fallbacks: a missing key reads as the current page's own id, and a stored text
    // that names no page ends in value_or.
    return pageFromId(settings.getValue(key, pageId(current))).value_or(current);
}
} // namespace

DesktopWorkspaceWindowState loadWorkspaceWindowState(const juce::PropertySet* settings,
                                                     DesktopWorkspaceWindowState current)
{
    if (settings == nullptr)
        return current;

    using State = DesktopWorkspaceWindowState;
    auto state = current;
    state.detached = settings->getBoolValue(State::detachedKey, current.detached);
    state.collapsed = settings->getBoolValue(State::collapsedKey, current.collapsed);
    // The current ratio takes the same path when the key is missing, so the loaded ratio is within
    // 0.25..0.75 in either case.
    state.splitRatio = clampedWorkspaceSplitRatio(settings->getDoubleValue(State::splitRatioKey, current.splitRatio));
    state.embeddedPage = storedPage(*settings, State::embeddedPageKey, current.embeddedPage);
    state.leftPage = storedPage(*settings, State::leftPageKey, current.leftPage);
    state.rightPage = storedPage(*settings, State::rightPageKey, current.rightPage);
    if (const auto bounds = ui::parseDesktopWindowBounds(settings->getValue(State::detachedBoundsKey)))
        state.detachedBounds = *bounds;
    return state;
}

void storeWorkspaceWindowState(juce::PropertySet& settings, const DesktopWorkspaceWindowState& state)
{
    using State = DesktopWorkspaceWindowState;
    settings.setValue(State::detachedKey, state.detached);
    settings.setValue(State::collapsedKey, state.collapsed);
    // Clamped on writing as well, since the field itself can hold any float.
    settings.setValue(State::splitRatioKey, static_cast<double>(clampedWorkspaceSplitRatio(state.splitRatio)));
    settings.setValue(State::embeddedPageKey, pageId(state.embeddedPage));
    settings.setValue(State::leftPageKey, pageId(state.leftPage));
    settings.setValue(State::rightPageKey, pageId(state.rightPage));
    settings.setValue(State::detachedBoundsKey, state.detachedBounds.isEmpty()
                                                    ? juce::String()
                                                    : ui::serialiseDesktopWindowBounds(state.detachedBounds));
}

} // namespace nolk::desktop
