#pragma once

#include "desktop/pluginhost/ExternalPluginSlot.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace nolk::desktop
{

// The plug-ins another thread took off the audio path (a sound server's notice that it died
// stops the device there), waiting for the message thread to close their editors and destroy
// them: a plug-in's instance and its windows belong to the message thread, and a VST3 instance
// destroyed elsewhere waits for the message thread, which may itself be waiting for that other
// thread to end its stop. Added to on any thread, taken on the message thread.
class DetachedExternalPluginQueue
{
public:
    void add(std::vector<DetachedExternalPlugin> detached);
    [[nodiscard]] std::vector<DetachedExternalPlugin> take();
    std::size_t size() const;

private:
    mutable std::mutex lock;
    std::vector<DetachedExternalPlugin> waiting;
};

} // namespace nolk::desktop
