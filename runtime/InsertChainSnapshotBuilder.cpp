/*
 * Flattens an insert chain into the fixed-size snapshot for the audio engine. The snapshot is
 * reset first, then each insert that is valid and not bypassed fills the next descriptor and takes
 * the next slot number. Automation lanes, when given with a beat, override the stored bypass flags
 * and the built-in effects' parameters. The caller owns the slot counter and passes it from chain
 * to chain, so slots do not repeat within a build.
 */
#include "runtime/InsertChainSnapshotBuilder.h"

#include "audio/engine/MixerInsertChainSnapshot.h"
#include "domain/AutomationState.h"
#include "domain/InsertEffectChain.h"
#include "runtime/AutomationLaneEvaluator.h"

#include <algorithm>
#include <string>

namespace nolk::runtime
{

namespace
{
constexpr int snapshotInsertSlots = 32;
constexpr double bypassedFrom = 0.5;

void resetDescriptor(audio::MixerInsertDescriptor& descriptor)
{
    descriptor.active = 0;
    descriptor.externalPlugin = 0;
    descriptor.effectId.clear();
    descriptor.effectType = static_cast<std::uint8_t>(domain::InsertEffectType::delay);
    descriptor.params.fill(0.0f);
    resetExternalPluginInsertState(descriptor.pluginState);
    descriptor.processorIndex = -1;
    descriptor.identityKey = 0;
}

// For the id "a1" this gives "insert:a1:bypass", or "insert:a1:param:3" once the caller adds the
// index. Lanes are looked up by this exact text.
std::string insertParameterId(const std::string& effectId, const char* suffix)
{
    return "insert:" + effectId + suffix;
}
} // namespace

void resetExternalPluginInsertState(domain::ExternalPluginInsertState& plugin)
{
    for (auto* text : { &plugin.name, &plugin.descriptiveName, &plugin.formatName, &plugin.identifier,
                        &plugin.fileOrIdentifier, &plugin.manufacturerName, &plugin.category, &plugin.version,
                        &plugin.stateBase64, &plugin.sharedInstanceId })
        text->clear();
    plugin.padNoteMidi = 60;
    plugin.uniqueId = 0;
    plugin.deprecatedUid = 0;
}

void resetInsertChainSnapshot(audio::MixerInsertChainSnapshot& snapshot)
{
    snapshot.inserts.resetEach(resetDescriptor);
    snapshot.count = 0;
}

void appendInsertChainSnapshot(const domain::InsertEffectChain& chain, int& slotCounter,
                               audio::MixerInsertChainSnapshot& snapshot, const domain::AutomationState* lanes,
                               std::optional<double> beat)
{
    resetInsertChainSnapshot(snapshot);
    const bool automate = lanes != nullptr && beat.has_value();

    for (const auto& effect : chain.effects)
    {
        if (! effect.isValid())
            continue;

        // A lane value replaces the stored flag in both directions: 0.5 bypasses an active insert,
        // 0.2 brings back a bypassed one. Without a value the stored flag stands.
        bool bypassed = effect.bypassed;
        if (automate)
            if (const auto value = automationValueForParameter(*lanes, insertParameterId(effect.id, ":bypass"), *beat))
                bypassed = *value >= bypassedFrom;

        // A bypassed insert takes neither a descriptor nor a slot of the engine's bank.
        if (bypassed)
            continue;

        // Ends the loop, since no later insert could fit either. With the counter at 30 and three
        // active inserts, the first two take slots 30 and 31, the third is left out and the
        // counter stays at 32.
        if (snapshot.count >= audio::MixerInsertChainSnapshot::capacity || slotCounter >= snapshotInsertSlots)
            break;

        auto& descriptor = snapshot.inserts[static_cast<std::size_t>(snapshot.count)];
        descriptor.active = 1;
        descriptor.effectId = effect.id;
        descriptor.processorIndex = slotCounter++;

        if (effect.isExternalPlugin())
        {
            // Only the bypass lane acts on an external plug-in here; its state is copied as
            // stored.
            descriptor.externalPlugin = 1;
            descriptor.pluginState = effect.plugin;
        }
        else
        {
            descriptor.externalPlugin = 0;
            descriptor.effectType = static_cast<std::uint8_t>(effect.type);
            for (std::size_t i = 0; i < descriptor.params.size(); ++i)
            {
                descriptor.params[i] = effect.params[i];
                if (automate)
                {
                    const auto id = insertParameterId(effect.id, ":param:") + std::to_string(i);
                    // Only lane values are clamped to 0..1; a parameter without one keeps its
                    // stored value as it is.
                    if (const auto value = automationValueForParameter(*lanes, id, *beat))
                        descriptor.params[i] = std::clamp(static_cast<float>(*value), 0.0f, 1.0f);
                }
            }
        }

        descriptor.identityKey = audio::mixerInsertIdentityKey(effect.id, effect.isExternalPlugin(), effect.plugin);
        // Counted last, once the descriptor at this index is filled.
        ++snapshot.count;
    }
}

} // namespace nolk::runtime
