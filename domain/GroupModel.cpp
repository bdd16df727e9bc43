/*
 * Keeps the settings of one pad group consistent while they are edited, copied and compared. Every
 * setter moves the revision before it looks at its argument, and a refused value leaves the stored
 * settings as they were. Storing a new chain or automation state also prunes lanes against the
 * stored chain, so the chain must be set before automation that refers to its inserts.
 */
#include "domain/GroupModel.h"

#include "domain/AutomationLaneFitting.h"

#include <algorithm>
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
    // Touched even when the mix is refused below, so an unequal revision does not prove that the
    // settings differ.
    revision.touch();
    if (! mixState.isValid())
        return false;

    groupMixState = mixState;
    return true;
}

bool GroupModel::setTrackColour(TrackColour colour)
{
    revision.touch();
    groupColour = colour;
    return true;
}

bool GroupModel::setInsertChain(InsertEffectChain chain)
{
    revision.touch();
    if (! chain.isValid())
        return false;

    groupInsertChain = std::move(chain);
    // Reads the chain stored one line earlier; run before that assignment, it would judge the
    // lanes by the old inserts.
    groupAutomation.change([&](auto& part) { pruneAutomationLanesForInsertChain(part, groupInsertChain.get()); });
    return true;
}

bool GroupModel::setInsertEffectParam(const std::string& effectId, int index, float value)
{
    revision.touch();
    return groupInsertChain.change([&](auto& part) { return part.setEffectParam(effectId, index, value); });
}

bool GroupModel::setAutomationState(AutomationState automation)
{
    revision.touch();
    if (! automation.isValid())
        return false;

    groupAutomation = std::move(automation);
    // The validity check knows nothing of this group's chain, so the lanes are matched to it as a
    // second step.
    groupAutomation.change([&](auto& part) { pruneAutomationLanesForInsertChain(part, groupInsertChain.get()); });
    return true;
}

bool GroupModel::setAutomationLane(AutomationLane lane)
{
    revision.touch();
    if (! normalizeAutomationLaneForInsertChain(lane, groupInsertChain.get()))
        return false;

    return groupAutomation.change([&](auto& part) { return part.setLane(std::move(lane)); });
}

bool GroupModel::hasSameContentAs(const GroupModel& other) const noexcept
{
    // The group's revision does not cover edits made through padTracks(), so the pads are compared
    // one by one; lists of different length are unequal.
    return revision == other.revision
           && std::equal(padTracks().begin(), padTracks().end(), other.padTracks().begin(), other.padTracks().end(),
                         [](const PadTrackModel& a, const PadTrackModel& b) { return a.hasSameContentAs(b); });
}

GroupModel GroupModel::copySharingWith(const GroupModel* earlier) const
{
    return GroupModel(*this, earlier);
}

// With a null `earlier` there is nothing to share with. The revision is copied too, so the group's
// own settings still compare equal to the source's.
GroupModel::GroupModel(const GroupModel& group, const GroupModel* earlier)
    : groupId(group.groupId),
      index(group.index),
      groupName(group.groupName),
      groupMixState(group.groupMixState),
      groupInsertChain(group.groupInsertChain.copySharingWith(earlier != nullptr ? &earlier->groupInsertChain : nullptr)),
      groupAutomation(group.groupAutomation.copySharingWith(earlier != nullptr ? &earlier->groupAutomation : nullptr)),
      groupColour(group.groupColour),
      pads(group.pads.copySharingWith(earlier != nullptr ? &earlier->pads : nullptr)),
      revision(group.revision)
{
}

bool GroupModel::removeAutomationLaneForParameter(const std::string& parameterId)
{
    revision.touch();
    return groupAutomation.change([&](auto& part) { return part.removeLaneForParameter(parameterId); });
}

} // namespace nolk::domain
