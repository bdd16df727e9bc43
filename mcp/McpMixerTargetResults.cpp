/*
 * Turns the session's insert chains and automation into the JSON results of the tools. Each result
 * function collects its members from the session and passes them to `result`, which puts the
 * success flag and model generation in front. Targets are written by `mixerTargetVar`, so a
 * channel looks the same in each of these results. Lanes and descriptors come from separate
 * sources and are joined by parameter id in `automationLaneVar`. The functions only read the
 * session and keep nothing between calls.
 */
#include "mcp/McpMixerTargetResults.h"

#include "domain/ProjectModel.h"
#include "mcp/McpAutomationRouting.h"
#include "mcp/McpInsertEffectDescription.h"
#include "mcp/McpJson.h"
#include "mcp/McpMixerTargets.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

#include <algorithm>

namespace nolk::mcp
{
namespace
{
// A result's first two members, then the caller's.
juce::var result(const runtime::ProjectSession& session,
                 std::initializer_list<std::pair<juce::Identifier, juce::var>> members)
{
    // The two common members are set first because the object keeps the order of insertion. A
    // caller's member called "ok" or "modelGeneration" would overwrite the value here without
    // moving it.
    auto object = json::object({ { "ok", true }, { "modelGeneration", static_cast<int>(session.getModelGeneration()) } });
    for (const auto& [name, value] : members)
        object.getDynamicObject()->setProperty(name, value);
    return object;
}

// The lane count includes disabled lanes, since `enabled` is not looked at. The parameter count
// comes from fetching the target's full descriptor list, which happens once for each channel
// listed.
juce::var automationTargetEntry(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                const domain::AutomationState& state)
{
    return json::object({ { "target", mixerTargetVar(target) },
                          { "laneCount", static_cast<int>(state.lanes.size()) },
                          { "parameterCount",
                            static_cast<int>(automationParametersForTarget(session, target).size()) } });
}

} // namespace

juce::var insertChainResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    const auto* chain = session.insertChainFor(target);
    // The chain is dereferenced several times below, so a target without one has to be turned away
    // first. An existing chain with no effects is still a normal result.
    if (chain == nullptr)
        throw ToolError("Target has no insert chain");

    return result(session, { { "target", mixerTargetVar(target) },
                             { "insertEffectCount", chain->activeEffectCount() },
                             { "chain", insertChainVar(*chain) },
                             { "insertEffects", insertChainVar(*chain) } });
}

juce::var automationTargetsResult(const runtime::ProjectSession& session)
{
    juce::Array<juce::var> targets;
    const auto& project = session.getProject();

    for (const auto& group : project.groups())
    {
        // The kind and its matching id have to be set together: `mixerTargetVar` picks the id
        // field by the kind and would write an unset one without noticing.
        runtime::MixerInsertTarget groupTarget;
        groupTarget.kind = runtime::MixerInsertTarget::Kind::Group;
        groupTarget.groupId = group.id();
        targets.add(automationTargetEntry(session, groupTarget, group.automationState()));

        // Pads are added inside the group loop, so each group stands directly before its own pads.
        // Two groups of 16 pads and three audio tracks would give 2 * 17 + 3 = 37 entries.
        for (const auto& pad : group.padTracks())
            targets.add(automationTargetEntry(session, runtime::MixerInsertTarget::pad(pad.id()), pad.automationState()));
    }

    for (const auto& track : project.audioTracks())
    {
        runtime::MixerInsertTarget trackTarget;
        trackTarget.kind = runtime::MixerInsertTarget::Kind::AudioTrack;
        trackTarget.audioTrackId = track.id();
        targets.add(automationTargetEntry(session, trackTarget, track.automationState()));
    }

    return result(session, { { "targets", juce::var(std::move(targets)) } });
}

juce::var automationParametersResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    // An empty descriptor list gives an empty "parameters" array, not an error.
    juce::Array<juce::var> parameters;
    for (const auto& descriptor : automationParametersForTarget(session, target))
        parameters.add(automationDescriptorVar(descriptor));

    return result(session, { { "target", mixerTargetVar(target) }, { "parameters", juce::var(std::move(parameters)) } });
}

juce::var automationLanesResult(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target)
{
    const auto* state = automationStateForTarget(session, target);
    // A missing state is an error, whereas a state without lanes gives an empty "lanes" array.
    if (state == nullptr)
        throw ToolError("Target has no automation state");

    // Fetched once and shared by all the lanes, so the session is not asked again for each of
    // them.
    const auto descriptors = automationParametersForTarget(session, target);
    juce::Array<juce::var> lanes;
    for (const auto& lane : state->lanes)
        lanes.add(automationLaneVar(lane, descriptors));

    return result(session, { { "target", mixerTargetVar(target) }, { "lanes", juce::var(std::move(lanes)) } });
}

juce::var automationDescriptorVar(const domain::AutomationParameterDescriptor& descriptor)
{
    // The texts are converted to `juce::String` so that they can be held by a `juce::var`. A value
    // type other than `boolean` is written as "continuous", so a new type would need its own name
    // here.
    return json::object(
        { { "parameterId", juce::String(descriptor.parameterId) },
          { "displayName", juce::String(descriptor.displayName) },
          { "unit", juce::String(descriptor.unit) },
          { "valueType", descriptor.valueType == domain::AutomationValueType::boolean ? "boolean" : "continuous" },
          { "minimumValue", descriptor.minimumValue },
          { "maximumValue", descriptor.maximumValue },
          { "defaultValue", descriptor.defaultValue } });
}

juce::var automationLaneVar(const domain::AutomationLane& lane,
                            const std::vector<domain::AutomationParameterDescriptor>& descriptors)
{
    // Points keep the order in which the lane stores them; nothing is sorted here.
    juce::Array<juce::var> points;
    for (const auto& point : lane.points)
        points.add(json::object({ { "beat", point.beat }, { "value", point.value } }));

    // The iterator points into the caller's vector and is only used within this call. Compare it
    // with `end()` before reading it, since a lane may name a parameter the channel does not
    // offer.
    const auto descriptor = std::find_if(descriptors.begin(), descriptors.end(), [&](const auto& candidate) {
        return candidate.parameterId == lane.parameterId;
    });

    // A lane without a descriptor is still listed with its points, its "descriptor" being a void
    // value. A curve other than `step` is written as "linear".
    return json::object({ { "parameterId", juce::String(lane.parameterId) },
                          { "curve", lane.curve == domain::AutomationCurve::step ? "step" : "linear" },
                          { "enabled", lane.enabled },
                          { "points", juce::var(std::move(points)) },
                          { "descriptor",
                            descriptor != descriptors.end() ? automationDescriptorVar(*descriptor) : juce::var() } });
}

} // namespace nolk::mcp
