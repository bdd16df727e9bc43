// The release of every hosted plug-in on a thread other than the message thread, in two halves:
// off the audio path and out of the slots there, the editors closed and the instances destroyed
// on the message thread.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/ExternalPluginLogText.h"

#include <algorithm>

namespace nolk::desktop
{

void DesktopExternalPluginHost::Impl::detachExternalPluginInserts()
{
    collectRealtimeReports();
    std::vector<DetachedExternalPlugin> detached;
    {
        const juce::ScopedLock slotsGuard(slotsLock);
        for (auto& slot : slots)
        {
            const juce::ScopedLock slotGuard(slot.lock);
            clearRealtimeReferencesForSlot(slot);
            waitForRealtimeCalls(slot);
            if (auto plugin = slot.detach(); plugin.instance != nullptr || plugin.parameterMonitor != nullptr)
                detached.push_back(std::move(plugin));
        }
    }
    if (detached.empty())
        return;
    logPluginRuntime("release detached plugins=" + juce::String(static_cast<int>(detached.size()))
                     + " thread=" + pluginHostThreadLabel());
    detachedPlugins.add(std::move(detached));
}

void DesktopExternalPluginHost::Impl::finishDetachedReleases()
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    destroyDetachedPlugins();
    destroyInstancesLeftByOfflineRuns();
}

void DesktopExternalPluginHost::Impl::destroyDetachedPlugins()
{
    auto detached = detachedPlugins.take();
    for (auto& plugin : detached)
    {
        if (plugin.instance != nullptr)
        {
            // Only the windows of this instance: the effect id may have a new one by now.
            for (auto& window : editorWindows)
                if (window != nullptr && window->edits(*plugin.instance))
                {
                    const auto effectId = window->getEffectId();
                    destroyEditorWindow(window);
                    pendingEditorCloses.erase(
                        std::remove(pendingEditorCloses.begin(), pendingEditorCloses.end(), effectId),
                        pendingEditorCloses.end());
                }
            editorWindows.erase(std::remove(editorWindows.begin(), editorWindows.end(), nullptr),
                                editorWindows.end());
        }
        if (plugin.instance != nullptr)
            keepReleasedState(plugin.effectId, plugin.state, *plugin.instance);
        logPluginRuntime("release finish effect=" + detail::utf8(plugin.effectId) + " plugin=" + plugin.pluginName
                         + " thread=" + pluginHostThreadLabel());
        letGoOfInstance(plugin.finishRelease());
    }
}

void DesktopExternalPluginHost::Impl::letGoOfInstance(std::unique_ptr<juce::AudioPluginInstance> released)
{
    // A VST3 instance destroyed off the message thread waits for it, and the message thread may
    // be waiting for this offline run's worker to end.
    if (liveHost != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        liveHost->instancesLeftByOfflineRuns.add(std::move(released));
    else
        releasedInstances.keep(std::move(released));
}

void DesktopExternalPluginHost::Impl::leaveInstancesToLiveHost()
{
    detachExternalPluginInserts();
    for (auto& plugin : detachedPlugins.take())
        letGoOfInstance(plugin.finishRelease());
    letGoOfInstance(releasedInstances.take());
}

void DesktopExternalPluginHost::Impl::destroyInstancesLeftByOfflineRuns()
{
    auto left = instancesLeftByOfflineRuns.take();
    if (left.empty())
        return;
    logPluginRuntime("release finish offline-run plugins=" + juce::String(static_cast<int>(left.size()))
                     + " thread=" + pluginHostThreadLabel());
    for (auto& instance : left)
        releasedInstances.keep(std::move(instance));
}

} // namespace nolk::desktop
