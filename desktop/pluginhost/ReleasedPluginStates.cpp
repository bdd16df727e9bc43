/*
 * Carries plug-in states over from a released instance to the next one. keep stores a capture
 * beside the state the host was given, takeFor uses it up, and keptFor only reads it. One mutex
 * covers the map, and callers receive copies, never references into it.
 */
#include "desktop/pluginhost/ReleasedPluginStates.h"

#include <algorithm>
#include <utility>

namespace nolk::desktop
{

void ReleasedPluginStates::keep(const std::string& effectId, domain::ExternalPluginInsertState given,
                                std::string capturedStateBase64)
{
    const std::lock_guard<std::mutex> guard(lock);
    kept.insert_or_assign(effectId, Kept { std::move(given), std::move(capturedStateBase64) });
}

domain::ExternalPluginInsertState ReleasedPluginStates::takeFor(const std::string& effectId,
                                                                const domain::ExternalPluginInsertState& given)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = kept.find(effectId);
    if (found == kept.end())
        return given;
    auto state = given;
    // Kept with given state A and capture B, a call with A returns A carrying B's plug-in state,
    // while a call with C returns C unchanged.
    if (found->second.given == given)
        state.stateBase64 = std::move(found->second.capturedStateBase64);
    // Erased on a mismatch too, so an outdated capture cannot come back if the engine later brings
    // the earlier state again.
    kept.erase(found);
    return state;
}

std::optional<domain::ExternalPluginInsertState>
ReleasedPluginStates::keptFor(const std::string& effectId, const domain::ExternalPluginInsertState& stored) const
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = kept.find(effectId);
    if (found == kept.end() || ! (found->second.given == stored))
        return std::nullopt;
    auto state = stored;
    state.stateBase64 = found->second.capturedStateBase64;
    return state;
}

void ReleasedPluginStates::retainOnly(const std::vector<std::string>& effectIds)
{
    const std::lock_guard<std::mutex> guard(lock);
    std::erase_if(kept, [&](const auto& entry) {
        return std::find(effectIds.begin(), effectIds.end(), entry.first) == effectIds.end();
    });
}

} // namespace nolk::desktop
