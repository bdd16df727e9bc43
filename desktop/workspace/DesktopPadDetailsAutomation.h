#pragma once

#include "domain/AutomationLane.h"
#include "domain/PadTrackModel.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::desktop
{

// The pad details editor names its controls by label ("TYPE", "LOOP START", "CHOP CUE 7");
// these turn a label into the pad's automation parameter and read the pad's value of it.

// The label trimmed and in upper case, as undo step names and MIDI-map labels show it.
juce::String normalisedPadDetailsLabel(const juce::String& label);

// The "pad." parameter id of a control label; empty for a label that names no parameter.
std::string padDetailsAutomationParameterId(const juce::String& label);

// The pad's current value of the parameter, unclamped: 0 for a pad without a sample and for an
// unknown id.
double padDetailsAutomationValue(const domain::PadTrackModel& pad, const std::string& parameterId);

// A lane flat at the pad's current value (points at beats 0 and 384); on/off parameters step.
domain::AutomationLane defaultPadDetailsAutomationLane(const domain::PadTrackModel& pad,
                                                       const std::string& parameterId);

// Every known id but the envelope switch, the slice count and the sensitivity.
bool isMidiMappablePadDetailsParameterId(const std::string& parameterId);

} // namespace nolk::desktop
