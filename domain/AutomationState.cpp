/*
 * Keeps a list of automation lanes, looked up by parameter id. Lanes enter through setLane, which
 * checks the points, merges them, then updates the lane that laneForParameter finds or adds a new
 * one and sorts the list again. The list is public, so lookup, removal and isValid work on
 * whatever it holds and rely on neither order nor uniqueness.
 */
#include "domain/AutomationState.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace nolk::domain
{
namespace
{
// Sorted by beat; each run of points within the minimum spacing ends as its last point.
std::vector<AutomationPoint> mergedPoints(std::vector<AutomationPoint> points)
{
    std::stable_sort(points.begin(), points.end(),
                     [] (const AutomationPoint& a, const AutomationPoint& b) { return a.beat < b.beat; });

    std::vector<AutomationPoint> merged;
    merged.reserve(points.size());

    for (const auto& point : points)
    {
        // The comparison is with the last kept point, which moves on with each merge, so a chain
        // collapses whole: with spacing s, points at 0, 0.8s and 1.6s leave just the one at 1.6s.
        if (! merged.empty() && std::abs(point.beat - merged.back().beat) <= AutomationLane::minimumBeatSpacing)
            merged.back() = point;
        else
            merged.push_back(point);
    }

    return merged;
}

bool byParameterId(const AutomationLane& a, const AutomationLane& b)
{
    return a.parameterId < b.parameterId; // char_traits compares bytes as unsigned
}
} // namespace

bool AutomationState::isValid() const
{
    if (! std::all_of(lanes.begin(), lanes.end(), [] (const AutomationLane& lane) { return lane.isValid(); }))
        return false;

    // Sorted views rather than pairwise comparison: a state read from a file may hold many lanes.
    std::vector<std::string_view> ids;
    ids.reserve(lanes.size());

    for (const auto& lane : lanes)
        ids.emplace_back(lane.parameterId);

    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

const AutomationLane* AutomationState::laneForParameter(const std::string& parameterId) const noexcept
{
    const auto match = std::find_if(lanes.begin(), lanes.end(),
                                    [&parameterId] (const AutomationLane& lane) { return lane.parameterId == parameterId; });
    return match != lanes.end() ? &*match : nullptr;
}

AutomationLane* AutomationState::laneForParameter(const std::string& parameterId) noexcept
{
    // as_const picks the const overload; without it this would call itself.
    return const_cast<AutomationLane*>(std::as_const(*this).laneForParameter(parameterId));
}

bool AutomationState::setLane(AutomationLane lane)
{
    if (lane.parameterId.empty())
        return false;

    // Must come before the merge, because a NaN beat would break the ordering the sort relies on.
    if (! std::all_of(lane.points.begin(), lane.points.end(), [] (const AutomationPoint& p) { return p.isValid(); }))
        return false;

    lane.points = mergedPoints(std::move(lane.points));

    if (! lane.isValid())
        return false;

    // The id is unchanged, so the list order holds and pointers to lanes stay usable; adding a
    // lane below may move them.
    if (auto* existing = laneForParameter(lane.parameterId))
    {
        existing->curve = lane.curve;
        existing->enabled = lane.enabled;
        existing->points = std::move(lane.points);
        return true;
    }

    lanes.push_back(std::move(lane));
    std::stable_sort(lanes.begin(), lanes.end(), byParameterId);
    return true;
}

bool AutomationState::removeLaneForParameter(const std::string& parameterId)
{
    const auto removed = std::erase_if(lanes, [&parameterId] (const AutomationLane& lane) { return lane.parameterId == parameterId; });
    return removed > 0;
}

} // namespace nolk::domain
