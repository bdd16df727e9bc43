// The service's mixer-target, insert-chain and automation members: each hands the live session
// to the collaborator that does the work.
#include "mcp/DesktopMcpService.h"

#include "mcp/McpAutomationRouting.h"
#include "mcp/McpMixerTargetResults.h"
#include "mcp/McpMixerTargets.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

runtime::MixerInsertTarget DesktopMcpService::requireMixerTarget(const juce::var& arguments) const
{
    // The mcp:: qualifier is needed: inside the member, the plain name would find the member
    // itself and hide the free function. The same holds for the other forwards here.
    return mcp::requireMixerTarget(session, arguments);
}

// The extra name says which property of the arguments holds the target, for tools that do not keep
// it in the usual place.
runtime::MixerInsertTarget DesktopMcpService::requireMixerTargetProperty(const juce::var& arguments,
                                                                         const juce::String& name) const
{
    return mcp::requireMixerTargetProperty(session, arguments, name);
}

// Gives the same type as requireMixerTarget although the resolver is a different one, so the
// compiler will not notice when a tool calls the wrong one of the two.
runtime::MixerInsertTarget DesktopMcpService::requireAutomationTarget(const juce::var& arguments) const
{
    return mcp::requireAutomationTarget(session, arguments);
}

// Works from the target alone; the other members here also need the session.
juce::var DesktopMcpService::mixerTargetVar(const runtime::MixerInsertTarget& target) const
{
    return mcp::mixerTargetVar(target);
}

std::vector<domain::AutomationParameterDescriptor>
    DesktopMcpService::automationParametersForTarget(const runtime::MixerInsertTarget& target) const
{
    return mcp::automationParametersForTarget(session, target);
}

// The pointer is borrowed and may be null by its type. Read it at once and do not keep it across
// an edit such as setAutomationLaneForTarget.
const domain::AutomationState*
    DesktopMcpService::automationStateForTarget(const runtime::MixerInsertTarget& target) const
{
    return mcp::automationStateForTarget(session, target);
}

bool DesktopMcpService::setAutomationLaneForTarget(const runtime::MixerInsertTarget& target,
                                                   domain::AutomationLane lane)
{
    // The lane was taken by value and is moved on here, so it must not be read after this call.
    return mcp::setAutomationLaneForTarget(session, target, std::move(lane));
}

bool DesktopMcpService::removeAutomationLaneForTarget(const runtime::MixerInsertTarget& target,
                                                      const std::string& parameterId)
{
    return mcp::removeAutomationLaneForTarget(session, target, parameterId);
}

// An empty optional keeps "no value" apart from a real value of 0.0, so test it before use.
std::optional<double> DesktopMcpService::automationValueForTarget(const runtime::MixerInsertTarget& target,
                                                                  const std::string& parameterId,
                                                                  std::int64_t tick) const
{
    return mcp::automationValueForTarget(session, target, parameterId, tick);
}

juce::var DesktopMcpService::insertChainResult(const runtime::MixerInsertTarget& target) const
{
    return mcp::insertChainResult(session, target);
}

juce::var DesktopMcpService::automationTargetsResult() const
{
    return mcp::automationTargetsResult(session);
}

juce::var DesktopMcpService::automationParametersResult(const runtime::MixerInsertTarget& target) const
{
    return mcp::automationParametersResult(session, target);
}

juce::var DesktopMcpService::automationLanesResult(const runtime::MixerInsertTarget& target) const
{
    return mcp::automationLanesResult(session, target);
}

} // namespace nolk::desktop
