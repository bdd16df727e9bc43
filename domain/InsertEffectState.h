#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/InsertEffectParamLayout.h"
#include "domain/InsertEffectType.h"

#include <array>
#include <cstdint>
#include <string>

namespace nolk::domain
{

enum class InsertEffectKind : std::uint8_t
{
    internal = 0,
    externalPlugin = 1,
};

// One insert of a chain: a built-in effect with five normalised parameters, or a hosted
// plug-in. Only the fields of its kind mean anything; the others are carried along unread.
struct InsertEffectState
{
    std::string id; // addresses the insert in parameter edits and automation ids
    InsertEffectKind kind { InsertEffectKind::internal };
    InsertEffectType type { InsertEffectType::delay };
    bool bypassed { false };
    std::array<float, insertEffectParamSlotCount> params {};
    ExternalPluginInsertState plugin;

    bool isInternal() const noexcept { return kind == InsertEffectKind::internal; }
    bool isExternalPlugin() const noexcept { return kind == InsertEffectKind::externalPlugin; }
    bool isActive() const noexcept { return ! bypassed; }

    // A non-empty id, and then: a plug-in that can be found again, or an assignable built-in
    // type with all five parameters within 0..1 (unused slots included; NaN fails).
    bool isValid() const noexcept;

    bool operator==(const InsertEffectState&) const = default;
};

} // namespace nolk::domain
