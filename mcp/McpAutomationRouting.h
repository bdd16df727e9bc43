#pragma once

// Sends a target's automation operations to the session's per-channel operations: pads,
// groups and audio tracks each have their own; the sends and the master have no automation
// and answer empty, null or false without asking the session. Nothing here throws: a missing
// channel shows as the session's empty answer, which the calling tool words itself.
// A template over the session so that tests can watch which operations are called.
#include "domain/AutomationLane.h"
#include "domain/AutomationParameterDescriptor.h"
#include "domain/AutomationState.h"
#include "runtime/MixerInsertTarget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nolk::mcp
{

template <typename Session>
std::vector<domain::AutomationParameterDescriptor> automationParametersForTarget(const Session& session,
                                                                                 const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad: return session.automationParametersForPad(target.padTrackId);
        case Kind::Group: return session.automationParametersForGroup(target.groupId);
        case Kind::AudioTrack: return session.automationParametersForAudioTrack(target.audioTrackId);
        default: return {};
    }
}

template <typename Session>
const domain::AutomationState* automationStateForTarget(const Session& session, const runtime::MixerInsertTarget& target)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad: return session.automationStateForPad(target.padTrackId);
        case Kind::Group: return session.automationStateForGroup(target.groupId);
        case Kind::AudioTrack: return session.automationStateForAudioTrack(target.audioTrackId);
        default: return nullptr;
    }
}

template <typename Session>
bool setAutomationLaneForTarget(Session& session, const runtime::MixerInsertTarget& target, domain::AutomationLane lane)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad: return session.setPadAutomationLane(target.padTrackId, std::move(lane));
        case Kind::Group: return session.setGroupAutomationLane(target.groupId, std::move(lane));
        case Kind::AudioTrack: return session.setAudioTrackAutomationLane(target.audioTrackId, std::move(lane));
        default: return false;
    }
}

template <typename Session>
bool removeAutomationLaneForTarget(Session& session, const runtime::MixerInsertTarget& target,
                                   const std::string& parameterId)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad: return session.removePadAutomationLane(target.padTrackId, parameterId);
        case Kind::Group: return session.removeGroupAutomationLane(target.groupId, parameterId);
        case Kind::AudioTrack: return session.removeAudioTrackAutomationLane(target.audioTrackId, parameterId);
        default: return false;
    }
}

template <typename Session>
std::optional<double> automationValueForTarget(const Session& session, const runtime::MixerInsertTarget& target,
                                               const std::string& parameterId, std::int64_t tick)
{
    using Kind = runtime::MixerInsertTarget::Kind;
    switch (target.kind)
    {
        case Kind::Pad: return session.automationValueForPad(target.padTrackId, parameterId, tick);
        case Kind::Group: return session.automationValueForGroup(target.groupId, parameterId, tick);
        case Kind::AudioTrack: return session.automationValueForAudioTrack(target.audioTrackId, parameterId, tick);
        default: return std::nullopt;
    }
}

} // namespace nolk::mcp
