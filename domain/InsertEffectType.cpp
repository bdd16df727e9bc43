/*
 * Answers questions about the built-in effect types from one table: text id, label, whether a user
 * may add the type, and its neutral first-parameter value. Lookups by type go through infoFor,
 * which gives null for values without a row, and each caller then picks its own fallback. The
 * neutrality test does not read the table but repeats its values in a switch, so a changed neutral
 * value has to be edited in both places.
 */
#include "domain/InsertEffectType.h"

#include <algorithm>
#include <cmath>

namespace nolk::domain
{
namespace
{
struct InsertEffectTypeInfo
{
    std::string_view id;
    std::string_view displayName;
    bool assignable;
    float neutralControl;
};

// Indexed by the type's value.
constexpr std::array<InsertEffectTypeInfo, insertEffectTypeCount> typeTable { {
    { "pitch", "Pitch", false, 0.5f },
    { "reverb", "Reverb", true, 0.0f },
    { "delay", "Delay", true, 0.0f },
    { "filter-low-pass", "Filter Low Pass", true, 1.0f },
    { "filter-band-pass", "Filter Band Pass", true, 0.0f },
    { "ring-mod", "Ring Mod", true, 0.0f },
    { "comp", "Comp", true, 0.0f },
    { "limit", "Limit", true, 0.0f },
    { "eq-low", "EQ L", true, 0.5f },
    { "eq-mid", "EQ M", true, 0.5f },
    { "eq-high", "EQ H", true, 0.5f },
    { "pitch-free", "Pitch Free", false, 0.5f },
    { "time-stretch", "TimeStretch", false, 0.5f },
    { "filter-high-pass", "Filter High Pass", true, 0.0f },
    { "flanger", "Flanger", true, 0.0f },
    { "phaser", "Phaser", true, 0.0f },
    { "tape-delay", "Tape Delay", true, 0.0f },
    { "vinyl-sim", "Vinyl Sim", true, 0.0f },
    { "stutter", "Stutter", false, 0.0f },
    { "drum-compressor", "Drum Compressor", true, 0.55f },
} };

// Holds exactly the 16 types marked assignable in typeTable; changing a flag there means changing
// this list and its size too.
constexpr std::array<InsertEffectType, 16> chooserOrder {
    InsertEffectType::filterLowPass, InsertEffectType::filterHighPass, InsertEffectType::filterBandPass,
    InsertEffectType::eqLow,         InsertEffectType::eqMid,          InsertEffectType::eqHigh,
    InsertEffectType::comp,          InsertEffectType::drumCompressor, InsertEffectType::limit,
    InsertEffectType::delay,         InsertEffectType::tapeDelay,      InsertEffectType::flanger,
    InsertEffectType::phaser,        InsertEffectType::reverb,         InsertEffectType::ringMod,
    InsertEffectType::vinylSim,
};

constexpr float neutralTolerance = 0.0001f;
constexpr float fullyOpenThreshold = 0.9999f;

// The pointer refers to static storage and stays valid. Callers must test for null, which values
// 20..255 give.
const InsertEffectTypeInfo* infoFor(InsertEffectType type) noexcept
{
    const auto index = static_cast<std::size_t>(type);
    return index < typeTable.size() ? &typeTable[index] : nullptr;
}

// NaN stays NaN, so it is never judged neutral below.
float clampControlToUnit(float value) noexcept
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

const std::array<InsertEffectType, 16>& assignableInsertEffectTypes() noexcept
{
    return chooserOrder;
}

bool isAssignableInsertEffectType(InsertEffectType type) noexcept
{
    const auto* info = infoFor(type);
    return info != nullptr && info->assignable;
}

std::string_view insertEffectTypeId(InsertEffectType type) noexcept
{
    const auto* info = infoFor(type);
    return info != nullptr ? info->id : typeTable[static_cast<std::size_t>(InsertEffectType::delay)].id;
}

std::string_view insertEffectDisplayName(InsertEffectType type) noexcept
{
    const auto* info = infoFor(type);
    return info != nullptr ? info->displayName
                           : typeTable[static_cast<std::size_t>(InsertEffectType::delay)].displayName;
}

std::optional<InsertEffectType> insertEffectTypeFromId(std::string_view id) noexcept
{
    // The row number is the enum value, so the cast is exact: "eq-low" is found at 8 and gives
    // eqLow. Types that are not assignable are found too.
    for (std::size_t index = 0; index < typeTable.size(); ++index)
        if (typeTable[index].id == id)
            return static_cast<InsertEffectType>(index);

    return std::nullopt;
}

float neutralInsertEffectControl(InsertEffectType type) noexcept
{
    const auto* info = infoFor(type);
    return info != nullptr ? info->neutralControl : 0.0f;
}

bool isNeutralInsertEffectControl(InsertEffectType type, float value) noexcept
{
    const float clamped = clampControlToUnit(value);

    switch (type)
    {
        case InsertEffectType::pitch:
        case InsertEffectType::eqLow:
        case InsertEffectType::eqMid:
        case InsertEffectType::eqHigh:
        case InsertEffectType::pitchFree:
        case InsertEffectType::timeStretch:
            // 0.50005 is neutral and 0.501 is not; NaN fails the comparison.
            return std::fabs(clamped - 0.5f) <= neutralTolerance;

        case InsertEffectType::drumCompressor:
            // The neutral point is this type's default threshold of 0.55, so 0.5 is not neutral
            // here.
            return std::fabs(clamped - 0.55f) <= neutralTolerance;

        case InsertEffectType::filterLowPass:
            // 1.5 clamps to 1 and is neutral, while -0.2 clamps to 0 and is not.
            return value >= 0.0f && clamped >= fullyOpenThreshold;

        default:
            // Covers the types whose neutral value is 0, and values above 19. Here -0.3 and
            // 0.00005 are neutral and 0.01 is not.
            return value < 0.0f || clamped <= neutralTolerance;
    }
}

} // namespace nolk::domain
