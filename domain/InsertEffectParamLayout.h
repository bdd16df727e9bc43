#pragma once

#include "domain/InsertEffectType.h"

#include <array>
#include <string_view>

namespace nolk::domain
{

inline constexpr int insertEffectParamSlotCount = 5;

// One knob of a built-in insert: its label and the normalised value a new insert starts with.
struct InsertEffectParamSlot
{
    std::string_view name;
    float defaultValue { 0.0f };

    bool operator==(const InsertEffectParamSlot&) const = default;
};

// The named parameters of a built-in type in slot order. Slots at or beyond `count` have an
// empty name and default 0. The first slot's default is the type's neutral value.
struct InsertEffectParamLayout
{
    int count { 1 };
    std::array<InsertEffectParamSlot, insertEffectParamSlotCount> slots {};

    bool operator==(const InsertEffectParamLayout&) const = default;
};

// Values above 19 give one "Amount" slot with default 0. Names refer to static text.
InsertEffectParamLayout insertEffectParamLayout(InsertEffectType type) noexcept;

// The values a newly added insert of this type starts with: the layout's defaults in slot
// order, each within 0..1, and 0 in the slots the type does not use.
std::array<float, insertEffectParamSlotCount> defaultInsertEffectParams(InsertEffectType type) noexcept;

} // namespace nolk::domain
