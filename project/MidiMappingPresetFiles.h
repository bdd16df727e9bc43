#pragma once

// The user's MIDI-mapping preset files: where they live, how a name becomes a file, and
// reading and writing them. The settings dialog's MIDI page and the MCP preset tools both
// work through these, so both see the same folder and the same files.
#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace nolk::project
{

inline constexpr const char* midiMappingPresetExtension = ".nolkmidimap";
// A preset file above this size is not read: no mapping table comes near it.
inline constexpr juce::int64 maximumMidiMappingPresetFileBytes = 4 * 1024 * 1024;

// "MIDI Mapping Presets" in the per-user application folder, beside the settings file.
juce::File midiMappingPresetDirectory();

// The preset files of a folder: the files (not folders, not in sub-folders) matching
// "*.nolkmidimap;*.json", sorted by name without extension ignoring case.
std::vector<juce::File> listMidiMappingPresetFiles(const juce::File& folder);
// The same files' names without extension.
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

enum class MidiMappingPresetWrite
{
    written,
    folderNotCreated,
    fileNotWritten,
};

// Puts the whole preset text into a stream; false when it could not.
using MidiMappingPresetTextWriter = std::function<bool(juce::OutputStream& stream, const juce::String& text)>;

// UTF-8 without a byte-order mark, every line ending in CR LF.
bool writeMidiMappingPresetText(juce::OutputStream& stream, const juce::String& text);

// Writes the preset text, creating the folder. The text goes into a hidden file beside the
// preset that replaces it only once it is complete, so a write that fails half-way leaves the
// old preset as it was.
MidiMappingPresetWrite writeMidiMappingPresetFile(const juce::File& file,
                                                  const std::vector<domain::MidiMapping>& mappings,
                                                  const MidiMappingPresetTextWriter& writeText
                                                  = writeMidiMappingPresetText);

} // namespace nolk::project
