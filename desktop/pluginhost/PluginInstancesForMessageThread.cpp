/*
 * Passes plug-in instances between threads through a mutex-guarded list that add fills and take
 * empties.
 */
#include "desktop/pluginhost/PluginInstancesForMessageThread.h"

#include <utility>

namespace nolk::desktop
{

void PluginInstancesForMessageThread::add(std::unique_ptr<juce::AudioPluginInstance> instance)
{
    if (instance == nullptr)
        return;
    const std::lock_guard<std::mutex> guard(lock);
    waiting.push_back(std::move(instance));
}

std::vector<std::unique_ptr<juce::AudioPluginInstance>> PluginInstancesForMessageThread::take()
{
    const std::lock_guard<std::mutex> guard(lock);
    // The instances leave with the result, so the caller destroys them after the lock is released.
    return std::exchange(waiting, {});
}

} // namespace nolk::desktop
