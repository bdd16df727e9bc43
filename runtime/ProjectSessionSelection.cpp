// Which group and pad are selected.
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

// Keeps the selected group and pad consistent: selecting a group also settles on a pad inside it,
// and selecting a pad brings its group along. Listeners are called only on a real change, after
// both fields are written, while choosing the current selection again succeeds silently.
bool ProjectSession::selectGroup(domain::GroupId groupId)
{
    const auto* group = findGroup(groupId);
    if (group == nullptr)
        return false;

    // The selected pad stays when it lies in this group; otherwise the group's first pad.
    auto candidate = selection.padTrackId;
    if (findPadTrack(candidate) == nullptr || findGroupIdForPad(candidate) != groupId)
    {
        if (group->padTracks().empty())
            return false;
        candidate = group->padTracks().front().id();
    }

    if (selection.groupId == groupId && selection.padTrackId == candidate)
        return true;

    selection.groupId = groupId;
    selection.padTrackId = std::move(candidate);
    callListeners([this](Listener& l) { l.projectSelectionChanged(*this); });
    return true;
}

bool ProjectSession::selectPadTrack(domain::PadTrackId padTrackId)
{
    if (findPadTrack(padTrackId) == nullptr)
        return false;

    const auto groupId = findGroupIdForPad(padTrackId);
    // Id 0 means that no group holds the pad; refusing it keeps the selection from naming a pad
    // without a group.
    if (groupId.value == 0)
        return false;

    if (selection.groupId == groupId && selection.padTrackId == padTrackId)
        return true;

    selection.groupId = groupId;
    selection.padTrackId = std::move(padTrackId);
    callListeners([this](Listener& l) { l.projectSelectionChanged(*this); });
    return true;
}

} // namespace nolk::runtime
