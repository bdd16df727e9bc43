/*
 * Supplies the knob names and starting values of the built-in inserts from one constant table. The
 * enum value is the row index, so rows must stay in the order of InsertEffectType. The first
 * default of each row equals the neutral control held in InsertEffectType.cpp, so the two have to
 * change together.
 */
#include "domain/InsertEffectParamLayout.h"

#include <algorithm>

namespace nolk::domain
{
namespace
{
using Slot = InsertEffectParamSlot;
using Layout = InsertEffectParamLayout;

// Indexed by the type's value.
constexpr std::array<Layout, insertEffectTypeCount> layoutTable { {
    { 1, { Slot { "Amount", 0.5f } } },
    { 4, { Slot { "Mix", 0.0f }, Slot { "Size", 0.5f }, Slot { "Damping", 0.45f }, Slot { "Width", 1.0f } } },
    { 3, { Slot { "Mix", 0.0f }, Slot { "Time", 0.5f }, Slot { "Feedback", 0.4f } } },
    { 3, { Slot { "Cutoff", 1.0f }, Slot { "Resonance", 0.0f }, Slot { "Drive", 0.0f } } },
    { 2, { Slot { "Cutoff", 0.0f }, Slot { "Resonance", 0.0f } } },
    { 2, { Slot { "Freq", 0.0f }, Slot { "Mix", 0.5f } } },
    { 5, { Slot { "Threshold", 0.0f }, Slot { "Ratio", 0.3f }, Slot { "Attack", 0.2f }, Slot { "Release", 0.3f },
           Slot { "Gain", 0.0f } } },
    { 3, { Slot { "Ceiling", 0.0f }, Slot { "Release", 0.32f }, Slot { "Gain", 0.0f } } },
    { 3, { Slot { "Gain", 0.5f }, Slot { "Freq", 0.5f }, Slot { "Q", 0.24f } } },
    { 3, { Slot { "Gain", 0.5f }, Slot { "Freq", 0.5f }, Slot { "Q", 0.29f } } },
    { 3, { Slot { "Gain", 0.5f }, Slot { "Freq", 0.5f }, Slot { "Q", 0.24f } } },
    { 1, { Slot { "Amount", 0.5f } } },
    { 1, { Slot { "Amount", 0.5f } } },
    { 2, { Slot { "Cutoff", 0.0f }, Slot { "Resonance", 0.0f } } },
    { 2, { Slot { "Amount", 0.0f }, Slot { "Mix", 0.5f } } },
    { 2, { Slot { "Amount", 0.0f }, Slot { "Mix", 0.5f } } },
    { 5, { Slot { "Mix", 0.0f }, Slot { "Time", 0.45f }, Slot { "Feedback", 0.45f }, Slot { "Tone", 0.5f },
           Slot { "Flutter", 0.35f } } },
    { 4, { Slot { "Amount", 0.0f }, Slot { "Noise", 0.5f }, Slot { "Wow", 0.4f }, Slot { "Tone", 0.5f } } },
    { 1, { Slot { "Amount", 0.0f } } },
    { 5, { Slot { "Threshold", 0.55f }, Slot { "Ratio", 0.1f }, Slot { "Attack", 0.22f }, Slot { "Release", 0.42f },
           Slot { "Gain", 0.35f } } },
} };

// The four slots not listed keep their member defaults, an empty name and 0.
constexpr Layout unknownTypeLayout { 1, { Slot { "Amount", 0.0f } } };
} // namespace

InsertEffectParamLayout insertEffectParamLayout(InsertEffectType type) noexcept
{
    const auto index = static_cast<std::size_t>(type);
    // Values 20..255 fit the enum's byte but have no row, and would index past the table without
    // this test.
    return index < layoutTable.size() ? layoutTable[index] : unknownTypeLayout;
}

std::array<float, insertEffectParamSlotCount> defaultInsertEffectParams(InsertEffectType type) noexcept
{
    const auto layout = insertEffectParamLayout(type);
    // Zeroed first because InsertEffectState::isValid checks all five values, unused slots
    // included.
    std::array<float, insertEffectParamSlotCount> params {};

    // For delay the count is 3, so the result is 0, 0.5, 0.4, 0, 0. The minimum keeps a larger
    // count from running past the five slots.
    for (int slot = 0; slot < std::min(layout.count, insertEffectParamSlotCount); ++slot)
        params[static_cast<std::size_t>(slot)] = std::clamp(layout.slots[static_cast<std::size_t>(slot)].defaultValue,
                                                            0.0f, 1.0f);

    return params;
}

} // namespace nolk::domain
