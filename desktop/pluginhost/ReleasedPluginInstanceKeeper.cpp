#include "desktop/pluginhost/ReleasedPluginInstanceKeeper.h"

#include <utility>

namespace nolk::desktop
{

void ReleasedPluginInstanceKeeper::keep(std::unique_ptr<juce::AudioPluginInstance> released)
{
    if (released == nullptr)
        return;
    if (released->getPluginDescription().pluginFormatName != "VST3")
    {
        released.reset();
        return;
    }
    auto previous = std::exchange(kept, std::move(released));
    previous.reset();
}

} // namespace nolk::desktop
