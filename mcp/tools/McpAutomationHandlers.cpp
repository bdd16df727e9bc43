/*
 * Answers the automation tools: the listings and the value query go straight to the service, while
 * setting or removing a lane first reads and checks the arguments and then runs one project edit.
 * Each factory returns a lambda that keeps a reference to the service, so the service must outlive
 * the handlers. The two edits check the model generation before anything else, then resolve the
 * target, the parameter and the lane, so bad arguments are refused before the edit begins. Both
 * answer with the target's lane listing.
 */
#include "mcp/tools/McpAutomationHandlers.h"

#include "domain/AutomationLane.h"
#include "domain/AutomationParameterDescriptor.h"
#include "domain/AutomationState.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpIdBounds.h"
#include "mcp/McpJson.h"
#include "mcp/McpMixerTargets.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpRefusableProjectEdit.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <optional>

namespace nolk::mcp::handlers
{
using desktop::DesktopMcpService;

namespace
{
// Upper limit for point beats and for endBeat alike; the lower one is 0.
constexpr double largestBeat = 1000000.0;
// Where a flat lane ends when the call gives no endBeat.
constexpr double defaultFlatLaneEndBeat = 384.0;

// Looks the id up by exact, case-sensitive match among the parameters the service lists for this
// target, and returns a copy, because the local list is gone once the function ends. An empty
// result is no error here: setting a lane refuses it, removing one carries on without the
// descriptor.
std::optional<domain::AutomationParameterDescriptor> findDescriptor(const DesktopMcpService& service,
                                                                    const runtime::MixerInsertTarget& target,
                                                                    const std::string& parameterId)
{
    const auto descriptors = service.automationParametersForTarget(target);
    const auto found = std::find_if(descriptors.begin(), descriptors.end(),
                                    [&](const auto& descriptor) { return descriptor.parameterId == parameterId; });
    if (found == descriptors.end())
        return std::nullopt;
    return *found;
}

// Turns a missing state into a tool error so that callers can work with a reference. Nothing is
// copied: the reference leads to the state the service points to, so read it before an edit
// changes that state.
const domain::AutomationState& requireAutomationState(const DesktopMcpService& service,
                                                      const runtime::MixerInsertTarget& target)
{
    const auto* state = service.automationStateForTarget(target);
    if (state == nullptr)
        throw ToolError("Target has no automation state");
    return *state;
}

// Reads the points in the order given, without sorting. The value limits come from the descriptor,
// so the same number may pass for one parameter and fail for another. Beat order is not looked at
// here: beats 4 then 2 are read as they are and left to the validity check in readLane.
std::vector<domain::AutomationPoint> readPoints(const juce::var& points,
                                                const domain::AutomationParameterDescriptor& descriptor)
{
    const auto* array = points.getArray();
    if (array == nullptr)
        throw ToolError("points must be an array");
    if (array->isEmpty())
        throw ToolError("points must contain at least one point");

    std::vector<domain::AutomationPoint> read;
    for (const auto& point : *array)
    {
        if (point.getDynamicObject() == nullptr)
            throw ToolError("Each point must be an object");
        const auto beat = requireDouble(point, "beat", 0.0, largestBeat);
        const auto value = requireDouble(point, "value", descriptor.minimumValue, descriptor.maximumValue);
        read.push_back({ beat, value });
    }
    return read;
}

// The lane the arguments describe, checked whole.
domain::AutomationLane readLane(const juce::var& arguments, const std::string& parameterId,
                                const domain::AutomationParameterDescriptor& descriptor)
{
    domain::AutomationLane lane;
    lane.parameterId = parameterId;
    // A boolean parameter has no in-between values, so it steps by default; an explicit curve
    // below replaces this default, for boolean parameters too.
    lane.curve = descriptor.valueType == domain::AutomationValueType::boolean ? domain::AutomationCurve::step
                                                                              : domain::AutomationCurve::linear;
    lane.enabled = true;

    if (hasArgument(arguments, "enabled"))
        lane.enabled = requireBool(arguments, "enabled");
    if (hasArgument(arguments, "curve"))
    {
        // A value that is not a string is refused like an unknown word, and the match is
        // case-sensitive.
        const auto& curve = arguments["curve"];
        if (curve.isString() && curve.toString() == "linear")
            lane.curve = domain::AutomationCurve::linear;
        else if (curve.isString() && curve.toString() == "step")
            lane.curve = domain::AutomationCurve::step;
        else
            throw ToolError("curve must be linear or step");
    }

    // When points is present, value and endBeat are not read at all.
    if (hasArgument(arguments, "points"))
    {
        lane.points = readPoints(arguments["points"], descriptor);
    }
    else
    {
        // Flat lane: value 0.5 with endBeat 16 gives the points (0, 0.5) and (16, 0.5). With
        // neither argument, the parameter's default is held from beat 0 to 384.
        const auto value = hasArgument(arguments, "value")
                               ? requireDouble(arguments, "value", descriptor.minimumValue, descriptor.maximumValue)
                               : descriptor.defaultValue;
        const auto endBeat = hasArgument(arguments, "endBeat") ? requireDouble(arguments, "endBeat", 0.0, largestBeat)
                                                               : defaultFlatLaneEndBeat;
        lane.points.push_back({ 0.0, value });
        // With endBeat 0 the lane is a single point, since a second one at beat 0 would break the
        // strictly increasing order.
        if (endBeat > 0.0)
            lane.points.push_back({ endBeat, value });
    }

    // Runs for flat lanes as well as for given points, so both forms meet the same rule.
    if (! lane.isValid())
        throw ToolError("Automation lane is invalid: points must be finite and strictly increasing by beat");
    return lane;
}
} // namespace

ToolHandler listAutomationTargets(DesktopMcpService& service)
{
    return [&service](const juce::var&) { return service.automationTargetsResult(); };
}

ToolHandler listAutomationParameters(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        return service.automationParametersResult(service.requireAutomationTarget(arguments));
    };
}

ToolHandler getAutomationLanes(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        return service.automationLanesResult(service.requireAutomationTarget(arguments));
    };
}

ToolHandler getAutomationValue(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto target = service.requireAutomationTarget(arguments);
        const auto parameterId = requireString(arguments, "parameterId");
        const auto tick = requireInt(arguments, "timelineTick", 0, largestToolTick);
        // Having no value is a normal answer, not an error: the reply then has hasValue false and
        // value 0.0, so a caller must read hasValue to tell this from a real 0.0.
        const auto value = service.automationValueForTarget(target, parameterId.toStdString(), tick);
        return json::object({ { "ok", true },
                              { "modelGeneration", static_cast<int>(service.projectSession().getModelGeneration()) },
                              { "target", service.mixerTargetVar(target) },
                              { "parameterId", parameterId },
                              { "timelineTick", static_cast<juce::int64>(tick) },
                              { "hasValue", value.has_value() },
                              { "value", value.value_or(0.0) } });
    };
}

ToolHandler setAutomationLane(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireAutomationTarget(arguments);
        const auto parameterId = requireString(arguments, "parameterId").toStdString();
        const auto descriptor = findDescriptor(service, target, parameterId);
        if (! descriptor.has_value())
            throw ToolError("Unknown automation parameterId for target");
        auto lane = readLane(arguments, parameterId, *descriptor);
        // The returned state is not needed; the call is there to refuse a target without one
        // before the edit opens.
        requireAutomationState(service, target);

        const auto stepName = "Set automation " + juce::String(descriptor->displayName) + " for " + targetLabel(target);
        // The lambdas hold references to this call's locals, and the lane is moved out when the
        // edit runs, so the edit may run once at most.
        return runRefusableProjectEdit(
            service, stepName, "Automation lane change was rejected",
            [&] { return service.setAutomationLaneForTarget(target, std::move(lane)); },
            [&] { return service.automationLanesResult(target); });
    };
}

ToolHandler removeAutomationLane(DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto target = service.requireAutomationTarget(arguments);
        const auto parameterId = requireString(arguments, "parameterId").toStdString();
        // A missing descriptor is accepted here, so a lane whose parameter the target does not
        // list can still be removed; the step name then shows the raw parameterId.
        const auto descriptor = findDescriptor(service, target, parameterId);
        // No lane, nothing to remove: refused before any step.
        const auto& lanes = requireAutomationState(service, target).lanes;
        if (std::none_of(lanes.begin(), lanes.end(), [&](const auto& lane) { return lane.parameterId == parameterId; }))
            throw ToolError("Automation lane remove was rejected");

        const auto stepName = "Remove automation "
                              + juce::String(descriptor.has_value() ? descriptor->displayName : parameterId) + " for "
                              + targetLabel(target);
        return runRefusableProjectEdit(
            service, stepName, "Automation lane remove was rejected",
            [&] { return service.removeAutomationLaneForTarget(target, parameterId); },
            [&] { return service.automationLanesResult(target); });
    };
}

} // namespace nolk::mcp::handlers
