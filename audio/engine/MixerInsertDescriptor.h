#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectType.h"

#include <array>
#include <cstdint>
#include <string>

namespace nolk::audio
{

// One active insert of a mixer strip's chain, as the audio thread receives it.
struct MixerInsertDescriptor
{
    static constexpr int paramCount = 5;

    std::uint8_t active { 0 };         // 1 when the slot holds an insert; only the value 1 counts
    std::uint8_t externalPlugin { 0 }; // 1 for a hosted plug-in, 0 for a built-in insert
    std::string effectId;              // the insert's stable id in the project
    std::uint8_t effectType { static_cast<std::uint8_t>(domain::InsertEffectType::delay) };
    std::array<float, paramCount> params {}; // normalised 0..1, automation applied (built-in inserts)
    domain::ExternalPluginInsertState pluginState; // the saved plug-in (hosted inserts)
    std::int32_t processorIndex { -1 };  // 0..31, unique across a routing
    std::uint64_t identityKey { 0 };     // equal keys: the same instance, whose state is kept

    bool isActive() const noexcept { return active == 1; }
};

// The descriptor of an empty slot. A namespace-scope object, initialised before main runs, so the
// audio thread's first read of it takes no initialisation guard.
extern const MixerInsertDescriptor emptyMixerInsertDescriptor;

// The key of an insert instance: the hash of its effect id, and for a hosted plug-in the
// hashes of the plug-in's identifier, format and file folded in. Never 0, so that 0 can mean
// "no insert". Only equality within one run of the program matters.
std::uint64_t mixerInsertIdentityKey(const std::string& effectId, bool externalPlugin,
                                     const domain::ExternalPluginInsertState& pluginState);

// The same from the four hashes: each plug-in hash x is folded in, in this order, by
// h = h ^ (x + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2)); a result of 0 becomes 1.
std::uint64_t foldMixerInsertIdentityKey(std::uint64_t effectIdHash, bool externalPlugin,
                                         std::uint64_t identifierHash, std::uint64_t formatNameHash,
                                         std::uint64_t fileOrIdentifierHash) noexcept;

} // namespace nolk::audio
