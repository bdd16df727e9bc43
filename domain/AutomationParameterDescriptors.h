#pragma once

#include "domain/AutomationParameterDescriptor.h"
#include "domain/InsertEffectChain.h"

#include <optional>
#include <string>
#include <vector>

namespace nolk::domain
{

// The parameters a group or audio track can automate: the six "mix." channel parameters,
// then for each valid insert of the chain its bypass ("insert:<id>:bypass") and, for a
// built-in insert, one descriptor per layout slot ("insert:<id>:param:<slot>").
// Built afresh on every call, since it follows the chain.
std::vector<AutomationParameterDescriptor> automationParameterDescriptorsFor(const InsertEffectChain& chain);

// The parameters a pad can automate: the channel set for its chain first, then the pad's own
// playback parameters ("pad.") and the 64 chop-cue positions "pad.chopCue1".."pad.chopCue64".
std::vector<AutomationParameterDescriptor> padAutomationParameterDescriptorsFor(const InsertEffectChain& chain);

// The first descriptor of the respective set with exactly this id.
std::optional<AutomationParameterDescriptor> automationParameterDescriptorFor(const InsertEffectChain& chain,
                                                                              const std::string& parameterId);
std::optional<AutomationParameterDescriptor> padAutomationParameterDescriptorFor(const InsertEffectChain& chain,
                                                                                 const std::string& parameterId);

} // namespace nolk::domain
