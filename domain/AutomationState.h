#pragma once

#include "domain/AutomationLane.h"

#include <string>
#include <vector>

namespace nolk::domain
{

// The automation lanes of one pad, group or track: at most one per parameter id, kept in
// byte-wise order of the id by setLane. Which ids exist is the owner's business.
struct AutomationState
{
    std::vector<AutomationLane> lanes;

    // Every lane valid and no id twice; the order is not examined.
    bool isValid() const;

    // Exact, case-sensitive match; null when absent.
    const AutomationLane* laneForParameter(const std::string& parameterId) const noexcept;
    AutomationLane* laneForParameter(const std::string& parameterId) noexcept;

    // Sorts the points by beat (stable), merges points within the minimum spacing (the later
    // one wins), then replaces the lane of the same id in place or inserts it in id order.
    // Refuses, changing nothing, an empty id or a point with a non-finite or negative beat or
    // a non-finite value. A lane without points is stored like any other.
    bool setLane(AutomationLane lane);

    // Removes every lane with this id; true when there was one.
    bool removeLaneForParameter(const std::string& parameterId);

    bool operator==(const AutomationState&) const = default;
};

} // namespace nolk::domain
