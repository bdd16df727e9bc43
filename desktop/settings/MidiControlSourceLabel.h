#pragma once

#include "domain/MidiControlSource.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// How a MIDI source is shown: "CC CH 1 #74", "PITCH CH 16", "PRESSURE CH 3",
// "POLY PRESSURE CH 2 #60", and "MIDI" for a kind it does not know.
juce::String midiControlSourceLabel(const domain::MidiControlSource& source);

} // namespace nolk::desktop
