#pragma once

// A chooser in a test window with real peer input, and plug-in choices made up for it.
#include "desktop/pluginhost/ExternalPluginChoice.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <string>
#include <vector>

namespace nolk::test
{

inline desktop::ExternalPluginChoice pluginChoice(std::string name, std::string maker = "Nolk Labs",
                                                  std::string format = "VST3")
{
    desktop::ExternalPluginChoice choice;
    choice.state.name = name;
    choice.state.formatName = std::move(format);
    choice.state.identifier = "id-" + name;
    choice.state.fileOrIdentifier = "/plugins/" + name + ".vst3";
    choice.state.manufacturerName = std::move(maker);
    return choice;
}

inline std::vector<desktop::ExternalPluginChoice> numberedChoices(int count)
{
    std::vector<desktop::ExternalPluginChoice> choices;
    for (int i = 0; i < count; ++i)
        choices.push_back(pluginChoice("Plugin " + std::to_string(i + 1)));
    return choices;
}

// Paints the component once off screen: the choosers record their visible rows while painting.
inline void paintOnce(juce::Component& component)
{
    (void) component.createComponentSnapshot(component.getLocalBounds());
}

} // namespace nolk::test
