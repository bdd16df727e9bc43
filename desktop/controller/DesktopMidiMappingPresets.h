#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::desktop
{

// The folder the user's MIDI-mapping presets are kept in.
juce::File midiMappingPresetDirectory();

// The preset names in a folder: the files (not folders, not in sub-folders) matching
// "*.nolkmidimap;*.json", named without extension, sorted by that name ignoring case.
std::vector<juce::String> listMidiMappingPresetNames(const juce::File& folder);

} // namespace nolk::desktop
