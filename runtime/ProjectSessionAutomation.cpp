// Automation lanes of pads, groups and timeline tracks: what can be automated, the value of a
// lane at a sequencer tick, and setting or removing one lane.
#include "runtime/ProjectSession.h"

#include "domain/AutomationParameterDescriptors.h"
#include "runtime/AutomationLaneEvaluator.h"

namespace nolk::runtime
{
namespace
{
// Pads keep their mix in a type of their own; groups and timeline tracks need no such step. The
// values go across by position, so this order has to follow that of MixerChannelState, and
// swapping two of the same type would still compile.
domain::MixerChannelState channelMixOf(const domain::PadTrackMixState& pad)
{
    return { pad.levelDecibels, pad.pan, pad.sendALevel, pad.sendBLevel, pad.muted, pad.soloed };
}

// A null state means the owner was not found, which lets the three automationValueFor methods pass
// their lookup result straight in. The tick is turned into a beat first, because lanes are
// evaluated in beats.
std::optional<double> valueAt(const domain::AutomationState* state, const std::string& parameterId, std::int64_t tick)
{
    if (state == nullptr)
        return std::nullopt;
    return automationValueForParameter(*state, parameterId, automationBeatForTick(tick));
}

// Takes the mix by value, so automation is written over a copy and the levels stored in the
// project stay as they were.
std::optional<domain::MixerChannelState> automated(domain::MixerChannelState mix, const domain::AutomationState& state,
                                                   std::int64_t tick)
{
    applyAutomationToMixerState(mix, state, automationBeatForTick(tick));
    return mix;
}
} // namespace

// The list is built from the pad's insert chain at the time of the call, so one fetched before the
// chain changed may no longer fit. An unknown pad gives an empty list.
std::vector<domain::AutomationParameterDescriptor> ProjectSession::automationParametersForPad(const domain::PadTrackId& id) const
{
    const auto* pad = findPadTrack(id);
    return pad != nullptr ? domain::padAutomationParameterDescriptorsFor(pad->insertChain())
                          : std::vector<domain::AutomationParameterDescriptor> {};
}

// Groups and timeline tracks share one descriptor function, while pads have a separate one. Use
// the matching family when adding a check or a list for either.
std::vector<domain::AutomationParameterDescriptor> ProjectSession::automationParametersForGroup(domain::GroupId id) const
{
    const auto* group = findGroup(id);
    return group != nullptr ? domain::automationParameterDescriptorsFor(group->insertChain())
                            : std::vector<domain::AutomationParameterDescriptor> {};
}

std::vector<domain::AutomationParameterDescriptor> ProjectSession::automationParametersForAudioTrack(std::uint64_t id) const
{
    const auto* track = findAudioTrack(id);
    return track != nullptr ? domain::automationParameterDescriptorsFor(track->insertChain())
                            : std::vector<domain::AutomationParameterDescriptor> {};
}

// The pointer leads into the pad itself, not to a copy, so use it at once and do not keep it
// across edits. Null means that the pad does not exist, not that it has no lanes.
const domain::AutomationState* ProjectSession::automationStateForPad(const domain::PadTrackId& id) const
{
    const auto* pad = findPadTrack(id);
    return pad != nullptr ? &pad->automationState() : nullptr;
}

const domain::AutomationState* ProjectSession::automationStateForGroup(domain::GroupId id) const
{
    const auto* group = findGroup(id);
    return group != nullptr ? &group->automationState() : nullptr;
}

const domain::AutomationState* ProjectSession::automationStateForAudioTrack(std::uint64_t id) const
{
    const auto* track = findAudioTrack(id);
    return track != nullptr ? &track->automationState() : nullptr;
}

std::optional<double> ProjectSession::automationValueForPad(const domain::PadTrackId& id, const std::string& parameterId,
                                                            std::int64_t tick) const
{
    return valueAt(automationStateForPad(id), parameterId, tick);
}

std::optional<double> ProjectSession::automationValueForGroup(domain::GroupId id, const std::string& parameterId,
                                                              std::int64_t tick) const
{
    return valueAt(automationStateForGroup(id), parameterId, tick);
}

std::optional<double> ProjectSession::automationValueForAudioTrack(std::uint64_t id, const std::string& parameterId,
                                                                   std::int64_t tick) const
{
    return valueAt(automationStateForAudioTrack(id), parameterId, tick);
}

// Starts from the stored mix and applies the automation at this tick on top. An unknown pad gives
// an empty result rather than a default mix, so callers can tell the two apart.
std::optional<domain::MixerChannelState> ProjectSession::automatedMixStateForPad(const domain::PadTrackId& id,
                                                                                 std::int64_t tick) const
{
    const auto* pad = findPadTrack(id);
    if (pad == nullptr)
        return std::nullopt;
    return automated(channelMixOf(pad->mixState()), pad->automationState(), tick);
}

std::optional<domain::MixerChannelState> ProjectSession::automatedMixStateForGroup(domain::GroupId id,
                                                                                   std::int64_t tick) const
{
    const auto* group = findGroup(id);
    if (group == nullptr)
        return std::nullopt;
    return automated(group->mixState(), group->automationState(), tick);
}

std::optional<domain::MixerChannelState> ProjectSession::automatedMixStateForAudioTrack(std::uint64_t id,
                                                                                        std::int64_t tick) const
{
    const auto* track = findAudioTrack(id);
    if (track == nullptr)
        return std::nullopt;
    return automated(track->mixState(), track->automationState(), tick);
}

// Accepts a lane only if the pad exists, its present insert chain offers the parameter, and the
// pad itself takes the lane. The order matters: the last test moves the lane away, so its
// parameterId has to be read before that.
bool ProjectSession::setPadAutomationLane(const domain::PadTrackId& id, domain::AutomationLane lane)
{
    auto* pad = findMutablePadTrack(id);
    if (pad == nullptr || ! domain::padAutomationParameterDescriptorFor(pad->insertChain(), lane.parameterId)
        || ! pad->setAutomationLane(std::move(lane)))
        return false;

    // Reached only when the lane was stored; a refused one neither marks the project changed nor
    // notifies.
    markChanged();
    notifyAutomationChanged();
    return true;
}

bool ProjectSession::setGroupAutomationLane(domain::GroupId id, domain::AutomationLane lane)
{
    auto* group = findMutableGroup(id);
    if (group == nullptr || ! domain::automationParameterDescriptorFor(group->insertChain(), lane.parameterId)
        || ! group->setAutomationLane(std::move(lane)))
        return false;

    markChanged();
    notifyAutomationChanged();
    return true;
}

bool ProjectSession::setAudioTrackAutomationLane(std::uint64_t id, domain::AutomationLane lane)
{
    auto* track = findMutableAudioTrack(id);
    if (track == nullptr || ! domain::automationParameterDescriptorFor(track->insertChain(), lane.parameterId)
        || ! track->setAutomationLane(std::move(lane)))
        return false;

    markChanged();
    notifyAutomationChanged();
    return true;
}

// Unlike setting, removing does not ask whether the insert chain still offers the parameter, so a
// lane whose insert is gone can still be taken away.
bool ProjectSession::removePadAutomationLane(const domain::PadTrackId& id, const std::string& parameterId)
{
    auto* pad = findMutablePadTrack(id);
    if (pad == nullptr || ! pad->removeAutomationLaneForParameter(parameterId))
        return false;

    markChanged();
    notifyAutomationChanged();
    return true;
}

bool ProjectSession::removeGroupAutomationLane(domain::GroupId id, const std::string& parameterId)
{
    auto* group = findMutableGroup(id);
    if (group == nullptr || ! group->removeAutomationLaneForParameter(parameterId))
        return false;

    markChanged();
    notifyAutomationChanged();
    return true;
}

// False covers both an unknown track and a track that removed no lane for this parameter; in
// neither case is the project marked changed.
bool ProjectSession::removeAudioTrackAutomationLane(std::uint64_t id, const std::string& parameterId)
{
    auto* track = findMutableAudioTrack(id);
    if (track == nullptr || ! track->removeAutomationLaneForParameter(parameterId))
        return false;

    markChanged();
    notifyAutomationChanged();
    return true;
}

} // namespace nolk::runtime
