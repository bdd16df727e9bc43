#include "desktop/pluginhost/ReleasedPluginInstanceKeeper.h"

#include <utility>

namespace nolk::desktop
{

void ReleasedPluginInstanceKeeper::keep(std::unique_ptr<juce::AudioPluginInstance> released)
{
    // Moving in stores the new instance before the held one is destroyed; any other instance is
    // destroyed on return.
    if (released != nullptr && released->getPluginDescription().pluginFormatName == "VST3")
        kept = std::move(released);
}

std::unique_ptr<juce::AudioPluginInstance> ReleasedPluginInstanceKeeper::take()
{
    return std::move(kept);
}

} // namespace nolk::desktop
