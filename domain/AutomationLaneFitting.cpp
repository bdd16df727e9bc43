/*
 * Fits automation lanes to the parameters that an insert chain offers. The channel and pad
 * variants differ only in the descriptor list they build; shared helpers then find the lane's
 * parameter by id and clamp its points. Pruning does this for a whole state and keeps the lanes
 * that found a match.
 */
#include "domain/AutomationLaneFitting.h"

#include "domain/AutomationParameterDescriptors.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace nolk::domain
{
namespace
{
// The pointer leads into the given vector and must not outlive it. The callers' temporary lists
// last until the helper returns, which is long enough.
const AutomationParameterDescriptor* findDescriptor(const std::vector<AutomationParameterDescriptor>& descriptors,
                                                    const std::string& parameterId)
{
    const auto match = std::find_if(descriptors.begin(), descriptors.end(),
                                    [&parameterId] (const auto& descriptor) { return descriptor.parameterId == parameterId; });
    return match != descriptors.end() ? &*match : nullptr;
}

bool normalizeAgainst(AutomationLane& lane, const std::vector<AutomationParameterDescriptor>& descriptors)
{
    const auto* descriptor = findDescriptor(descriptors, lane.parameterId);

    if (descriptor == nullptr)
        return false;

    clampAutomationLaneToDescriptor(lane, *descriptor);
    return true;
}

void pruneAgainst(AutomationState& state, const std::vector<AutomationParameterDescriptor>& descriptors)
{
    std::vector<AutomationLane> kept;
    kept.reserve(state.lanes.size());

    // The list of descriptors is built once for all lanes. Matching lanes are moved out in order;
    // the others stay behind and vanish when the state's vector is replaced.
    for (auto& lane : state.lanes)
        if (normalizeAgainst(lane, descriptors))
            kept.push_back(std::move(lane));

    state.lanes = std::move(kept);
}
} // namespace

void clampAutomationLaneToDescriptor(AutomationLane& lane, const AutomationParameterDescriptor& descriptor)
{
    // A NaN is left as it is, so that storing the lane refuses it instead of inventing a value.
    for (auto& point : lane.points)
    {
        // For a range of -1 to 1, 1.5 becomes 1. Both comparisons are false for a NaN, which is
        // how it passes through.
        if (point.value < descriptor.minimumValue)
            point.value = descriptor.minimumValue;
        else if (point.value > descriptor.maximumValue)
            point.value = descriptor.maximumValue;
    }
}

bool normalizeAutomationLaneForInsertChain(AutomationLane& lane, const InsertEffectChain& chain)
{
    return normalizeAgainst(lane, automationParameterDescriptorsFor(chain));
}

// The pad list contains the channel list as well, so "mix.pan" is accepted by both variants but
// "pad.pitch" only by this one.
bool normalizePadAutomationLaneForInsertChain(AutomationLane& lane, const InsertEffectChain& chain)
{
    return normalizeAgainst(lane, padAutomationParameterDescriptorsFor(chain));
}

void pruneAutomationLanesForInsertChain(AutomationState& state, const InsertEffectChain& chain)
{
    pruneAgainst(state, automationParameterDescriptorsFor(chain));
}

void prunePadAutomationLanesForInsertChain(AutomationState& state, const InsertEffectChain& chain)
{
    pruneAgainst(state, padAutomationParameterDescriptorsFor(chain));
}

} // namespace nolk::domain
