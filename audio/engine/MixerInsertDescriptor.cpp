/*
 * Builds the 64-bit key by which one insert instance is told from another, hashing the strings
 * first and then folding the hashes. The string overload hands its four hashes to the hash
 * overload, so both give the same key for the same insert.
 */
#include "audio/engine/MixerInsertDescriptor.h"

#include <functional>

namespace nolk::audio
{

namespace
{
static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "identity keys are 64-bit string hashes");

std::uint64_t hashOf(const std::string& text)
{
    return static_cast<std::uint64_t>(std::hash<std::string> {}(text));
}

std::uint64_t folded(std::uint64_t hash, std::uint64_t value) noexcept
{
    return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}
} // namespace

const MixerInsertDescriptor emptyMixerInsertDescriptor {};

std::uint64_t foldMixerInsertIdentityKey(std::uint64_t effectIdHash, bool externalPlugin,
                                         std::uint64_t identifierHash, std::uint64_t formatNameHash,
                                         std::uint64_t fileOrIdentifierHash) noexcept
{
    // A built-in insert's key is its effect id hash alone; the plug-in hashes passed along are
    // ignored.
    std::uint64_t key = effectIdHash;
    if (externalPlugin)
    {
        // Each fold mixes in the key so far, so order counts: swapping two differing hashes
        // generally gives another key.
        key = folded(key, identifierHash);
        key = folded(key, formatNameHash);
        key = folded(key, fileOrIdentifierHash);
    }
    return key != 0 ? key : 1;
}

std::uint64_t mixerInsertIdentityKey(const std::string& effectId, bool externalPlugin,
                                     const domain::ExternalPluginInsertState& pluginState)
{
    return foldMixerInsertIdentityKey(hashOf(effectId), externalPlugin, hashOf(pluginState.identifier),
                                      hashOf(pluginState.formatName), hashOf(pluginState.fileOrIdentifier));
}

} // namespace nolk::audio
