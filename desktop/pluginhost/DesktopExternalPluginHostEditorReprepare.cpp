// Preparing a hosted plug-in once more after its editor window was built: some plug-ins change
// their channel layout or their needs when an editor exists.
#include "desktop/pluginhost/DesktopExternalPluginHostImpl.h"

#include "desktop/pluginhost/ExternalPluginLog.h"
#include "desktop/pluginhost/PluginCallGuard.h"
#include "desktop/pluginhost/PluginChannelLayoutCheck.h"

#include <algorithm>

namespace nolk::desktop
{

ExternalPluginLoadResult DesktopExternalPluginHost::Impl::reprepareAfterEditorCreated(const std::string& effectId)
{
    const auto id = juce::String::fromUTF8(effectId.c_str());
    const auto finish = [&](ExternalPluginLoadResult result) {
        recordLoadStatus(effectId, result);
        return result;
    };

    const juce::ScopedLock slotsGuard(slotsLock);
    const auto slotOf = std::find_if(slots.begin(), slots.end(), [&](const Slot& slot) {
        return ! effectId.empty() && slot.effectId == effectId;
    });
    if (slotOf == slots.end())
        return finish({ false, "NO EXTERNAL PLUGIN SLOT" });
    auto& slot = *slotOf;
    const juce::ScopedLock slotGuard(slot.lock);
    if (slot.instance == nullptr)
        return finish({ false, "PLUGIN INSTANCE COULD NOT BE CREATED" });

    // The stored configuration, bounded as a preparation bounds it.
    const double rate = std::max(slot.preparedSampleRate, 1.0);
    const int block = std::max(slot.preparedBlockSize, 1);
    const int inputs = std::max(slot.preparedInputChannels, 0);
    const int outputs = juce::jlimit(1, 8, static_cast<int>(slot.preparedOutputChannels));
    const bool instrumentLayout = slot.preparedInputChannels <= 0;
    logPluginRuntime("editor reprepare begin effect=" + id + " rate=" + juce::String(rate, 1) + " block="
                     + juce::String(block) + " inputs=" + juce::String(inputs) + " outputs=" + juce::String(outputs));

    // Off the audio path, and no realtime call left inside the instance, before it is touched.
    clearRealtimeReferencesForSlot(slot);
    waitForRealtimeCalls(slot);

    auto& plugin = *slot.instance;
    juce::String error;
    bool layoutAccepted = true;
    const bool returned = callGuarded(
        [&] {
            plugin.releaseResources();
            plugin.setPlayConfigDetails(inputs, outputs, rate, block);
            layoutAccepted
                = validatePluginChannelConfiguration(plugin, inputs, outputs, instrumentLayout, error, "editor-reprepare");
            if (! layoutAccepted)
                return;
            plugin.prepareToPlay(rate, block);
            slot.preparedSampleRate = rate;
            slot.preparedBlockSize = block;
            slot.preparedInputChannels = inputs;
            slot.preparedOutputChannels = outputs;
            slot.prepareWorkBuffers(inputs, outputs, block, instrumentLayout);
            slot.prepared = true;
            updateSlotLatencySamplesLocked(slot, effectId, true);
            // The audio thread finds the slot again by its effect id; its table entries stay empty.
            publishRealtimeSlotLocked(slot);
        },
        "PLUGIN PREPARE FAILED AFTER EDITOR INIT", "editor reprepare exception effect=" + id, error);

    if (! returned || ! layoutAccepted)
    {
        // A half-done preparation never reaches the audio thread.
        clearRealtimeReferencesForSlot(slot);
        if (! layoutAccepted)
            logPluginRuntime("editor reprepare layout rejected effect=" + id + " message=" + error);
        return finish({ false, error });
    }
    logPluginRuntime("editor reprepare done effect=" + id);
    return finish({ true, "PLUGIN READY AFTER EDITOR INIT" });
}

} // namespace nolk::desktop
