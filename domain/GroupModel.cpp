#include "domain/GroupModel.h"

#include "domain/AutomationLaneFitting.h"

#include <utility>

namespace nolk::domain
{

GroupModel::GroupModel(GroupId id,
                       std::uint16_t groupIndex,
                       std::string name,
                       std::vector<PadTrackModel> padTracks,
                       MixerChannelState mixState,
                       InsertEffectChain insertChain,
                       TrackColour colour)
    : groupId(id),
      index(groupIndex),
      groupName(std::move(name)),
      groupMixState(mixState),
      groupInsertChain(std::move(insertChain)),
      groupColour(colour),
      pads(std::move(padTracks))
{
}

bool GroupModel::setMixState(MixerChannelState mixState)
{
    if (! mixState.isValid())
        return false;

    groupMixState = mixState;
    return true;
}

bool GroupModel::setTrackColour(TrackColour colour)
{
    groupColour = colour;
    return true;
}

bool GroupModel::setInsertChain(InsertEffectChain chain)
{
    if (! chain.isValid())
        return false;

    groupInsertChain = std::move(chain);
    pruneAutomationLanesForInsertChain(groupAutomation.mutate(), groupInsertChain.get());
    return true;
}

bool GroupModel::setInsertEffectParam(const std::string& effectId, int index, float value)
{
    return groupInsertChain.mutate().setEffectParam(effectId, index, value);
}

bool GroupModel::setAutomationState(AutomationState automation)
{
    if (! automation.isValid())
        return false;

    groupAutomation = std::move(automation);
    pruneAutomationLanesForInsertChain(groupAutomation.mutate(), groupInsertChain.get());
    return true;
}

bool GroupModel::setAutomationLane(AutomationLane lane)
{
    if (! normalizeAutomationLaneForInsertChain(lane, groupInsertChain.get()))
        return false;

    return groupAutomation.mutate().setLane(std::move(lane));
}

void GroupModel::shareUnchangedPartsWith(const GroupModel& other)
{
    groupInsertChain.shareIfEqual(other.groupInsertChain);
    groupAutomation.shareIfEqual(other.groupAutomation);
    if (pads.shareIfEqual(other.pads))
        return;
    auto& own = pads.mutate();
    const auto& others = other.pads.get();
    for (std::size_t index = 0; index < own.size() && index < others.size(); ++index)
        own[index].shareUnchangedPartsWith(others[index]);
}

bool GroupModel::removeAutomationLaneForParameter(const std::string& parameterId)
{
    return groupAutomation.mutate().removeLaneForParameter(parameterId);
}

} // namespace nolk::domain
