#pragma once

#include "desktop/controller/DesktopFileChooserSlot.h"
#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

class DesktopProjectUndoGesture;

// The MIDI page's mapping presets: a preset chosen in the list loads as one undo step, a file
// is imported into the preset folder and loaded, the mappings are saved to a chosen file and a
// copy in the folder, a preset is removed. Every outcome shows as a footer status text; a
// failure changes nothing. Message thread only.
class DesktopMidiMappingPresetCommands
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopProjectUndoGesture& projectGesture;
        DesktopFileChooserSlot& fileChooserSlot;
        // The folder presets are kept in (read on every use).
        std::function<juce::File()> presetFolder;
        // Closes an open run of mapped-control values, so a load is a step of its own.
        std::function<void()> finishMidiMappingValueUndoGesture;
        // The preset list again, selecting this name (empty: the current preset).
        std::function<void(const juce::String& selected)> refreshMidiMappingPresetList;
        std::function<void()> refreshMidiMappingSettingsList;
        // The footer MIDI monitor, switched on first.
        std::function<void(const juce::String& text)> setMidiMappingPresetStatus;
        // Where the choosers start.
        std::function<juce::File()> chooserFolder = [] {
            return juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
        };
    };

    explicit DesktopMidiMappingPresetCommands(Ports ports);

    void loadInternalMidiMappingPreset(const juce::String& name);
    void launchMidiMappingPresetLoadChooser();
    void launchMidiMappingPresetSaveChooser();
    void removeInternalMidiMappingPreset(const juce::String& name);
    void applyMidiMappingPreset(const juce::String& name, const std::vector<domain::MidiMapping>& mappings);
    // What a chooser answered.
    void importMidiMappingPresetFile(const juce::File& chosen);
    void saveMidiMappingPresetFile(juce::File chosen);

    // Set by a load or a save, cleared when that preset is removed.
    const juce::String& currentPresetName() const noexcept { return currentPreset; }

private:
    Ports ports;
    juce::String currentPreset;
};

} // namespace nolk::desktop
