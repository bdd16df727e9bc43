#pragma once

#include "domain/AutomationState.h"
#include "domain/ContentRevision.h"
#include "domain/CopyOnWrite.h"
#include "domain/GroupId.h"
#include "domain/InsertEffectChain.h"
#include "domain/MixerChannelState.h"
#include "domain/PadTrackModel.h"
#include "domain/TrackColour.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nolk::domain
{

// One pad group: a named bus with its own mix, inserts, automation and colour, owning its
// pads in slot order. The group does not enforce how many pads it holds or their slots; the
// code that builds groups does. Automation follows the channel parameters of its chain. Copies
// are deep; a copy kept for long (an undo step) shares what an earlier kept copy holds unchanged.
class GroupModel
{
public:
    // Stores everything as given, with no automation lanes; nothing is checked.
    GroupModel(GroupId id,
               std::uint16_t groupIndex,
               std::string name,
               std::vector<PadTrackModel> padTracks,
               MixerChannelState mixState,
               InsertEffectChain insertChain,
               TrackColour colour);

    GroupId id() const noexcept { return groupId; }
    std::uint16_t groupIndex() const noexcept { return index; }
    const std::string& name() const noexcept { return groupName; }
    const MixerChannelState& mixState() const noexcept { return groupMixState; }
    const InsertEffectChain& insertChain() const noexcept { return groupInsertChain.get(); }
    const AutomationState& automationState() const noexcept { return groupAutomation.get(); }
    const TrackColour& trackColour() const noexcept { return groupColour; }
    const std::vector<PadTrackModel>& padTracks() const noexcept { return pads.get(); }
    // Pads are edited in place through their own setters.
    std::vector<PadTrackModel>& padTracks() { return pads.edit(); }

    bool setMixState(MixerChannelState mixState);
    bool setTrackColour(TrackColour colour);
    bool setInsertChain(InsertEffectChain chain);
    bool setInsertEffectParam(const std::string& effectId, int index, float value);
    bool setAutomationState(AutomationState automation);
    bool setAutomationLane(AutomationLane lane);
    bool removeAutomationLaneForParameter(const std::string& parameterId);

    // Changes with every change to the group's own settings, chain and automation; its pads,
    // which are changed through references to them, have revisions of their own.
    const ContentRevision& contentRevision() const noexcept { return revision; }
    // The same settings and the same pads, exactly.
    bool hasSameContentAs(const GroupModel& other) const noexcept;
    // A copy to keep that shares the storage of each larger part `earlier` (a kept copy, or
    // null) holds with the same content, down to the parts of each pad.
    GroupModel copySharingWith(const GroupModel* earlier) const;

private:
    GroupModel(const GroupModel& group, const GroupModel* earlier);

    GroupId groupId;
    std::uint16_t index;
    std::string groupName;
    MixerChannelState groupMixState;
    // The larger parts are shared with copies until changed.
    CopyOnWrite<InsertEffectChain> groupInsertChain;
    CopyOnWrite<AutomationState> groupAutomation;
    TrackColour groupColour;
    ModelList<PadTrackModel> pads;
    ContentRevision revision;
};

} // namespace nolk::domain
