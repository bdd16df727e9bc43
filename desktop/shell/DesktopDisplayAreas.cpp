/*
 * Collects the usable rectangle of each attached display into one list that starts with the
 * primary display's.
 */
#include "desktop/shell/DesktopDisplayAreas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace nolk::desktop
{

std::vector<juce::Rectangle<int>> activeDisplayUserAreas()
{
    std::vector<juce::Rectangle<int>> areas;
    const auto add = [&areas](juce::Rectangle<int> area) {
        // The loop below meets the primary display again; this check drops that repeat, along with
        // empty areas.
        if (!area.isEmpty() && std::find(areas.begin(), areas.end(), area) == areas.end())
            areas.push_back(area);
    };

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        add(main->userArea);
    for (const auto& display : displays.displays)
        add(display.userArea);
    return areas;
}

} // namespace nolk::desktop
