/*
 * Turns the outcome of the project-level preset write into a success flag and a footer text for
 * the MIDI page.
 */
#include "desktop/controller/DesktopMidiMappingPresets.h"

namespace nolk::desktop
{

bool writeMidiMappingPresetFile(const juce::File& file, const std::vector<domain::MidiMapping>& mappings,
                                juce::String& error)
{
    switch (project::writeMidiMappingPresetFile(file, mappings))
    {
        case project::MidiMappingPresetWrite::written:
            return true;
        case project::MidiMappingPresetWrite::folderNotCreated:
            error = "Could not create preset folder";
            return false;
        // Breaks out to the text below, which also answers for a value no case names.
        case project::MidiMappingPresetWrite::fileNotWritten:
            break;
    }
    error = "Could not write MIDI mapping preset";
    return false;
}

} // namespace nolk::desktop
