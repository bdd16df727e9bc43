/*
 * Chooses the rectangle the main window opens with and writes later rectangles back to the
 * settings. Opening reads the stored text, checks it against the displays and, once per settings
 * file, grows it by way of growForCustomChrome. Storing applies the same visibility check, so both
 * directions agree on which bounds are acceptable.
 */
#include "desktop/shell/DesktopMainWindowPlacement.h"

#include "ui/window/DesktopWindowBounds.h"

#include <algorithm>
#include <cstdint>

namespace nolk::desktop
{
namespace
{
// The display the window belongs to: the first it overlaps or whose area holds
// its centre, else the main one.
juce::Rectangle<int> displayAreaFor(juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& areas)
{
    // The centre is computed in 64 bits because stored coordinates near the int limits could
    // overflow when half the size is added.
    const auto centreX = std::int64_t(bounds.getX()) + bounds.getWidth() / 2;
    const auto centreY = std::int64_t(bounds.getY()) + bounds.getHeight() / 2;
    for (const auto& area : areas)
    {
        const bool containsCentre = centreX >= area.getX() && centreX < std::int64_t(area.getRight())
                                    && centreY >= area.getY() && centreY < std::int64_t(area.getBottom());
        if (area.intersects(bounds) || containsCentre)
            return area;
    }
    // Needs at least one display; growForCustomChrome returns early on an empty list for this
    // reason.
    return areas.front();
}
} // namespace

juce::Rectangle<int> growForCustomChrome(juce::Rectangle<int> bounds,
                                         const std::vector<juce::Rectangle<int>>& displayAreas)
{
    if (displayAreas.empty())
        return bounds;
    const auto area = displayAreaFor(bounds, displayAreas);
    // A window that already reaches past an edge gives a negative distance, which counts as no
    // room rather than as shrinking.
    const auto roomBelow = std::max<std::int64_t>(std::int64_t(area.getBottom()) - bounds.getBottom(), 0);
    const auto roomAbove = std::max<std::int64_t>(std::int64_t(bounds.getY()) - area.getY(), 0);
    // With a display from 0 to 1080 and a window at y 100 with height 970, the room below is 10,
    // so 10 go below and the remaining 18 above: y becomes 82 and the height 998.
    const auto growBelow = static_cast<int>(std::min<std::int64_t>(roomBelow, customChromeHeightGrowth));
    const auto growAbove = static_cast<int>(std::min<std::int64_t>(roomAbove, customChromeHeightGrowth - growBelow));
    return { bounds.getX(), bounds.getY() - growAbove, bounds.getWidth(), bounds.getHeight() + growBelow + growAbove };
}

juce::Rectangle<int> resolveInitialMainWindowBounds(juce::PropertiesFile& settings,
                                                    const std::vector<juce::Rectangle<int>>& displayAreas)
{
    const auto stored = ui::parseDesktopWindowBounds(settings.getValue(mainWindowSettingsKeys::bounds));
    // Neither the flag nor the stored text is touched on this path, so the single growth stays
    // available for a later start.
    if (!stored || !ui::desktopWindowBoundsAreVisible(*stored, displayAreas))
        return ui::chooseDesktopWindowBounds(std::nullopt, displayAreas);

    if (settings.getBoolValue(mainWindowSettingsKeys::customChromeHeightAdjusted, false))
        return *stored;

    // Once only. The grown bounds are kept with the flag: a window that is
    // shown and never moved reports nothing that would store them later.
    const auto grown = growForCustomChrome(*stored, displayAreas);
    // The flag is set even if there was no room to grow, so the attempt is not repeated.
    settings.setValue(mainWindowSettingsKeys::customChromeHeightAdjusted, true);
    // Stores only what the check at the next start would accept; otherwise the earlier bounds
    // stay.
    if (ui::desktopWindowBoundsAreVisible(grown, displayAreas))
        settings.setValue(mainWindowSettingsKeys::bounds, ui::serialiseDesktopWindowBounds(grown));
    settings.saveIfNeeded();
    return grown;
}

bool persistMainWindowBounds(juce::PropertiesFile& settings, juce::Rectangle<int> bounds,
                             const std::vector<juce::Rectangle<int>>& displayAreas)
{
    // Checked before any write, so rejected bounds leave the settings as they were.
    if (!ui::desktopWindowBoundsAreVisible(bounds, displayAreas))
        return false;
    settings.setValue(mainWindowSettingsKeys::bounds, ui::serialiseDesktopWindowBounds(bounds));
    settings.saveIfNeeded();
    return true;
}

} // namespace nolk::desktop
