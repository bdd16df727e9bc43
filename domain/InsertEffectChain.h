#pragma once

#include "domain/InsertEffectState.h"

#include <string>
#include <vector>

namespace nolk::domain
{

// The inserts of one channel, processed first to last. Length and id uniqueness are not
// limited here; edits by id act on the first insert with that id.
struct InsertEffectChain
{
    std::vector<InsertEffectState> effects;

    // Every insert is valid; an empty chain is.
    bool isValid() const noexcept;

    // Inserts that are not bypassed, of either kind, valid or not.
    int activeEffectCount() const noexcept;

    // The one parameter-edit rule of every channel: slot 0..4 of the first insert with this
    // id, the value clamped into 0..1, and false with nothing stored when it would move the
    // stored value by at most 0.0001. A NaN value is refused.
    bool setEffectParam(const std::string& effectId, int paramIndex, float value);

    bool operator==(const InsertEffectChain&) const = default;
};

} // namespace nolk::domain
