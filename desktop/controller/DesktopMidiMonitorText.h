#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::desktop
{

// The MIDI monitor's line for one message: what it is, then its raw bytes in hex
// ("NOTE ON CH 1 C3 VEL 100 | 90 3C 64").
juce::String midiMonitorText(const juce::MidiMessage& message);
juce::String midiMessageTypeText(const juce::MidiMessage& message);
// Upper-case hex bytes separated by blanks; a SysEx message shows its first 16 and " ..."
// when there are more.
juce::String midiRawBytesText(const juce::MidiMessage& message);

} // namespace nolk::desktop
