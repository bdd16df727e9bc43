#pragma once

#include "ui/pads/PadWorkspaceRequests.h"

#include <juce_core/juce_core.h>

namespace nolk::ui
{

// "VOCAL", "DRUMS", ...; empty for a value outside the list.
juce::String stemSeparationLabel(StemSeparationTarget target);
// The stem service's id of the stem ("vocals", "drum", ...); empty outside the list.
juce::String stemSeparationLalalStemId(StemSeparationTarget target);

} // namespace nolk::ui
