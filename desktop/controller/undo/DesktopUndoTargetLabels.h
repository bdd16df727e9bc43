#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// The target words of undo step names ("GROUP A", "GROUP A PAD 01"), shared by the pad and
// sequencer step names and the desktop commands.

// 1..26 as A..Z, anything else as its number.
juce::String groupLetter(int number);
// A number with at least two digits ("05", "12", "123").
juce::String twoDigitNumber(long long number);
// The name trimmed, a leading "GROUP " dropped, in upper case; empty: the group's letter.
juce::String normalisedGroupName(const juce::String& name, int number);
// "GROUP " + the normalised name of the pad's group + " PAD " + its slot.
juce::String padUndoTargetLabel(const runtime::ProjectSession& session, const domain::PadTrackId& padTrackId);
// The descriptive name, else the name, else the identifier; as written.
juce::String externalPluginDisplayName(const domain::ExternalPluginInsertState& state);
// "GROUP " + the letter of a 0-based group index.
juce::String sequencerGroupTargetLabel(int groupIndex);
// The group label of index / 16 + " PAD " + the pad within the group, for a global pad index.
juce::String sequencerPadTargetLabel(int globalPadIndex);

} // namespace nolk::desktop
