#pragma once

// What the insert tools share: finding an insert of a channel's chain by its id, and the
// chain result with the members one tool adds.
#include "domain/InsertEffectChain.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp
{

// The chain of the channel; "Target has no insert chain" when it has none.
const domain::InsertEffectChain& requireInsertChain(const desktop::DesktopMcpService& service,
                                                    const runtime::MixerInsertTarget& target);

// Position of the first insert with exactly this id, or -1. Every session edit acts on that
// one, so the checks look at it too.
int insertPosition(const domain::InsertEffectChain& chain, const std::string& effectId);

// The position; "Unknown effectId for target" when the chain lacks the id.
int requireInsertPosition(const domain::InsertEffectChain& chain, const std::string& effectId);

// insertChainResult of the channel with `extra` appended in order.
juce::var insertChainResultWith(const desktop::DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                                std::initializer_list<std::pair<juce::Identifier, juce::var>> extra);

} // namespace nolk::mcp
