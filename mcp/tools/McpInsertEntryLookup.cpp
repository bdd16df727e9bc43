/*
 * Finds a channel's insert chain and an insert in it by id, throwing the sentence the agent reads
 * when either is absent, and extends the chain result with a tool's own members.
 */
#include "mcp/tools/McpInsertEntryLookup.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp
{

const domain::InsertEffectChain& requireInsertChain(const desktop::DesktopMcpService& service,
                                                    const runtime::MixerInsertTarget& target)
{
    const auto* chain = service.projectSession().insertChainFor(target);
    if (chain == nullptr)
        throw ToolError("Target has no insert chain");
    // The reference leads into the session's data, so callers fetch the chain again after an edit.
    return *chain;
}

int insertPosition(const domain::InsertEffectChain& chain, const std::string& effectId)
{
    for (std::size_t index = 0; index < chain.effects.size(); ++index)
        if (chain.effects[index].id == effectId)
            return static_cast<int>(index);
    return -1;
}

int requireInsertPosition(const domain::InsertEffectChain& chain, const std::string& effectId)
{
    const auto position = insertPosition(chain, effectId);
    if (position < 0)
        throw ToolError("Unknown effectId for target");
    return position;
}

juce::var insertChainResultWith(const desktop::DesktopMcpService& service, const runtime::MixerInsertTarget& target,
                                std::initializer_list<std::pair<juce::Identifier, juce::var>> extra)
{
    auto result = service.insertChainResult(target);
    // A result that is no object passes through without the extras; a member of the same name is
    // overwritten, not doubled.
    if (auto* object = result.getDynamicObject())
        for (const auto& [name, value] : extra)
            object->setProperty(name, value);
    return result;
}

} // namespace nolk::mcp
