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
    if (juce::MessageManager::existsAndIsCurrentThread())
        destroyDetachedPlugins();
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
        releasedInstances.keep(plugin.finishRelease());
    }
}

} // namespace nolk::desktop
