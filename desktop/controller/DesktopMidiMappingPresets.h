#pragma once

#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace nolk::desktop
{

inline constexpr const char* midiMappingPresetExtension = ".nolkmidimap";
// A preset file above this size is not read: no mapping table comes near it.
inline constexpr juce::int64 maximumMidiMappingPresetFileBytes = 4 * 1024 * 1024;

// The folder the user's MIDI-mapping presets are kept in.
juce::File midiMappingPresetDirectory();

// The preset names in a folder: the files (not folders, not in sub-folders) matching
// "*.nolkmidimap;*.json", named without extension, sorted by that name ignoring case.
std::vector<juce::String> listMidiMappingPresetNames(const juce::File& folder);

// Trimmed; blank gives "MIDI Mapping Preset"; each of \ / : * ? " < > | becomes '_'.
juce::String safeMidiMappingPresetName(const juce::String& name);
// The preset file of a name in the folder: the cleaned name with ".nolkmidimap" unless it
// already ends so (in any letter case).
juce::File midiMappingPresetFileForName(const juce::File& folder, const juce::String& name);
// The file a listed entry stands for: its ".nolkmidimap" file, or, when only a ".json" file
// of that name is there, that one.
juce::File listedMidiMappingPresetFile(const juce::File& folder, const juce::String& name);

// The mappings of a preset file; none, with `error` set, when the file is missing, too large
// or malformed (then the serializer's text).
std::optional<std::vector<domain::MidiMapping>> readMidiMappingPresetFile(const juce::File& file,
                                                                          juce::String& error);
// Writes the preset text (one line ending in CR LF, no byte-order mark), creating the folder.
bool writeMidiMappingPresetFile(const juce::File& file, const std::vector<domain::MidiMapping>& mappings,
                                juce::String& error);

} // namespace nolk::desktop
