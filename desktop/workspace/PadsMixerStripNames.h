#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"
#include "domain/InsertEffectChain.h"
#include "runtime/MixerInsertTarget.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::domain
{
class GroupModel;
class PadTrackModel;
struct InsertEffectState;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// The names and target labels the PADS-page strips show and their undo steps use. A group is
// "GROUP " + its letter (index 1..26 as A..Z, any other index as its number); a pad is "PAD "
// + its two-digit slot, after its group's label when the group is known.

// The trimmed name; blank: "GROUP " + the letter.
juce::String padsStripGroupDisplayName(const domain::GroupModel& group);
// The trimmed name unless blank or "EMPTY" in any case; then what the pad plays (the sample's
// asset name, the instrument's descriptive name or name, the MIDI output's name); else
// "PAD " + the two-digit slot.
juce::String padsStripPadDisplayName(const domain::PadTrackModel& pad);
juce::String padsStripGroupLabel(const domain::GroupModel& group);
// "GROUP B PAD 03" when the session finds the group the pad's id names, "PAD 03" when it does
// not, "PAD" when it does not find the pad either.
juce::String padsStripPadLabel(const runtime::ProjectSession& session, const domain::PadTrackId& padTrackId);

// The insert as its row shows it: the built-in type's name, or the plug-in's descriptive name,
// else its name.
juce::String padsStripInsertDisplayName(const domain::InsertEffectState& insert);
std::vector<DesktopChannelStripComponent::InsertRowState> padsStripInsertRows(const domain::InsertEffectChain& chain);

// The undo label of a target's chain: the pad and group labels above ("PAD", "GROUP" when not
// found), "AUDIO TRACK", "SEND A", "SEND B", "MASTER", else "INSERT TARGET".
juce::String padsStripInsertTargetLabel(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target);
// The insert's row name upper-cased; "INSERT" without a chain or outside it.
juce::String padsStripInsertLabel(const runtime::ProjectSession& session, const runtime::MixerInsertTarget& target,
                                  int index);

} // namespace nolk::desktop
