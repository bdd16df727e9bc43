#pragma once

#include "domain/AutomationLane.h"
#include "domain/AutomationParameterDescriptor.h"
#include "domain/AutomationState.h"
#include "domain/InsertEffectChain.h"

namespace nolk::domain
{

// Pulls every point value into the descriptor's range; beats, curve and enabled stay.
// A NaN value is left for the lane's own check to refuse.
void clampAutomationLaneToDescriptor(AutomationLane& lane, const AutomationParameterDescriptor& descriptor);

// Clamps the lane to its parameter in the channel (or pad) set of the chain. False, with the
// lane untouched, when the chain's owner has no such parameter.
bool normalizeAutomationLaneForInsertChain(AutomationLane& lane, const InsertEffectChain& chain);
bool normalizePadAutomationLaneForInsertChain(AutomationLane& lane, const InsertEffectChain& chain);

// Drops every lane whose parameter the channel (or pad) set of the chain lacks, keeping the
// order of the rest, and clamps the rest to their parameters. Run after the chain or the lanes
// change, so that removing an insert removes its lanes.
void pruneAutomationLanesForInsertChain(AutomationState& state, const InsertEffectChain& chain);
void prunePadAutomationLanesForInsertChain(AutomationState& state, const InsertEffectChain& chain);

} // namespace nolk::domain
