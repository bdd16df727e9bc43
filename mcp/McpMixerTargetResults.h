#pragma once

// Results that describe one mixer channel: its insert chain, its automatable parameters and
// its automation lanes, and the list of every channel that carries automation. Each starts
// with "ok" and "modelGeneration"; a refusal is a ToolError thrown before anything is read.
#include "domain/AutomationLane.h"
#include "domain/AutomationParameterDescriptor.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{

// "target", "insertEffectCount" (the inserts not bypassed), "chain" and an identical
// "insertEffects"; "Target has no insert chain" when the channel is gone.
juce::var insertChainResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

// "targets": each group followed by its pads, then the audio tracks, each with its lane and
// parameter counts. Sends and the master carry no automation and are not listed.
juce::var automationTargetsResult(const runtime::ProjectSession& session);

// "target" and the channel's "parameters" in the session's order.
juce::var automationParametersResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

// "target" and its "lanes", each with its points and its parameter's descriptor (null when the
// channel has none for it); "Target has no automation state" when the channel has none.
juce::var automationLanesResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);

juce::var automationDescriptorVar(const domain::AutomationParameterDescriptor& descriptor);

// One lane of automationLanesResult: its points and the first descriptor with the lane's id,
// byte for byte, or null.
juce::var automationLaneVar(const domain::AutomationLane& lane,
                            const std::vector<domain::AutomationParameterDescriptor>& descriptors);

} // namespace nolk::mcp
