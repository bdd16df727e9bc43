#pragma once

// The MIDI page's view of the preset files (project/MidiMappingPresetFiles): the same folder,
// names and files, with the failure texts its footer shows.
#include "project/MidiMappingPresetFiles.h"

namespace nolk::desktop
{

using project::listedMidiMappingPresetFile;
using project::listMidiMappingPresetNames;
using project::maximumMidiMappingPresetFileBytes;
using project::midiMappingPresetDirectory;
using project::midiMappingPresetExtension;
using project::midiMappingPresetFileForName;
using project::readMidiMappingPresetFile;
using project::safeMidiMappingPresetName;

// Writes the preset file; on failure `error` reads "Could not create preset folder" or
// "Could not write MIDI mapping preset".
bool writeMidiMappingPresetFile(const juce::File& file, const std::vector<domain::MidiMapping>& mappings,
                                juce::String& error);

} // namespace nolk::desktop
