#pragma once

#include "domain/AutomationState.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The "automation" object of an audio track, group or pad: {"lanes": [...]}, one lane
// object per lane in the model's order. Owners write it only when they have a lane.
juce::var serializeAutomationState(const domain::AutomationState& automation);

// Lenient: every usable lane goes through AutomationState::setLane, which refuses a lane
// without parameter id or with a negative beat, sorts and merges its points and keeps one
// lane per id. Which lanes the owner keeps is decided by its own setAutomationState.
domain::AutomationState deserializeAutomationState(const juce::var& value);

} // namespace nolk::project
