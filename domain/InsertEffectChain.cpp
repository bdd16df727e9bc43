#include "domain/InsertEffectChain.h"

#include <algorithm>
#include <cmath>

namespace nolk::domain
{
namespace
{
// Moves at or below this are edits nobody can hear; ignoring them keeps knob jitter out of undo.
constexpr float smallestParamChange = 0.0001f;
} // namespace

bool InsertEffectChain::isValid() const noexcept
{
    return std::all_of(effects.begin(), effects.end(), [] (const InsertEffectState& effect) { return effect.isValid(); });
}

int InsertEffectChain::activeEffectCount() const noexcept
{
    return static_cast<int>(
        std::count_if(effects.begin(), effects.end(), [] (const InsertEffectState& effect) { return effect.isActive(); }));
}

bool InsertEffectChain::setEffectParam(const std::string& effectId, int paramIndex, float value)
{
    if (static_cast<unsigned>(paramIndex) >= static_cast<unsigned>(insertEffectParamSlotCount) || effects.empty())
        return false;

    // A NaN would pass the clamp and make the insert invalid for good.
    if (std::isnan(value))
        return false;

    const auto match = std::find_if(effects.begin(), effects.end(),
                                    [&effectId] (const InsertEffectState& effect) { return effect.id == effectId; });

    if (match == effects.end())
        return false;

    const float clamped = std::clamp(value, 0.0f, 1.0f);
    auto& stored = match->params[static_cast<std::size_t>(paramIndex)];

    if (std::fabs(stored - clamped) <= smallestParamChange)
        return false;

    stored = clamped;
    return true;
}

} // namespace nolk::domain
