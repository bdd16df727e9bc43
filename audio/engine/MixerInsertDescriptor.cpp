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

std::uint64_t mixerInsertIdentityKey(const std::string& effectId, bool externalPlugin,
                                     const domain::ExternalPluginInsertState& pluginState)
{
    std::uint64_t key = hashOf(effectId);
    if (externalPlugin)
    {
        key = folded(key, hashOf(pluginState.identifier));
        key = folded(key, hashOf(pluginState.formatName));
        key = folded(key, hashOf(pluginState.fileOrIdentifier));
    }
    return key != 0 ? key : 1;
}

} // namespace nolk::audio
