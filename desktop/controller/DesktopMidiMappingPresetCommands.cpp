/*
 * Loads, imports, saves and removes named sets of MIDI mappings, kept as files in a preset folder.
 * Loading and importing both end in one apply step, which swaps the project's mappings inside an
 * undo gesture; saving and removing leave the project alone. The choosers only collect a file and
 * pass it on. The name of the last preset loaded or saved is remembered, but only once the work
 * has succeeded, and it becomes the next suggestion for saving. Failures end early with a status
 * text.
 */
#include "desktop/controller/DesktopMidiMappingPresetCommands.h"

#include "desktop/controller/DesktopMidiMappingPresets.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopMidiMappingPresetCommands::DesktopMidiMappingPresetCommands(Ports portsToUse) : ports(std::move(portsToUse)) {}

void DesktopMidiMappingPresetCommands::applyMidiMappingPreset(const juce::String& name,
                                                              const std::vector<domain::MidiMapping>& mappings)
{
    // A run of mapped values may still hold the shared project gesture, so it is finished before
    // the load opens its own.
    if (ports.finishMidiMappingValueUndoGesture)
        ports.finishMidiMappingValueUndoGesture();
    const auto loaded = "LOADED MIDI PRESET " + platform::upperCaseText(name);
    if (mappings == ports.session.midiMappings())
    {
        // The mappings are already these: nothing to record, but the load did succeed.
        currentPreset = name;
        ports.refreshMidiMappingPresetList(currentPreset);
        ports.setMidiMappingPresetStatus(loaded);
        return;
    }
    const auto stepName = "Load MIDI mapping preset " + platform::upperCaseText(name);
    ports.projectGesture.beginProjectSnapshotUndoGesture(stepName);
    if (!ports.session.setMidiMappings(mappings))
    {
        // A refused set leaves no step behind, and the remembered preset name stays as it was.
        ports.projectGesture.cancelProjectSnapshotUndoGesture();
        ports.setMidiMappingPresetStatus("MIDI PRESET LOAD FAILED");
        return;
    }
    currentPreset = name;
    ports.projectGesture.finishProjectSnapshotUndoGesture(stepName);
    ports.refreshMidiMappingSettingsList();
    ports.refreshMidiMappingPresetList(currentPreset);
    ports.setMidiMappingPresetStatus(loaded);
}

void DesktopMidiMappingPresetCommands::loadInternalMidiMappingPreset(const juce::String& name)
{
    // The cleaned name serves for both the lookup and the remembered name, so later comparisons
    // use the same form.
    const auto cleaned = safeMidiMappingPresetName(name);
    juce::String error;
    const auto mappings = readMidiMappingPresetFile(listedMidiMappingPresetFile(ports.presetFolder(), cleaned), error);
    if (!mappings)
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET LOAD FAILED: " + error);
        return;
    }
    applyMidiMappingPreset(cleaned, *mappings);
}

void DesktopMidiMappingPresetCommands::launchMidiMappingPresetLoadChooser()
{
    DesktopFileChooserRequest request;
    request.title = "Load MIDI mapping preset";
    request.initialLocation = ports.chooserFolder();
    request.patterns = "*.nolkmidimap;*.json";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    ports.fileChooserSlot.launch(request, [this](juce::File chosen) {
        // JUCE passes an empty File when the dialog is cancelled, and then nothing happens.
        if (chosen != juce::File())
            importMidiMappingPresetFile(chosen);
    });
}

// The order is read, copy, apply. An unreadable file is never copied into the preset folder, and a
// failed copy leaves the project's mappings untouched. The preset takes its name from the file
// name without the extension.
void DesktopMidiMappingPresetCommands::importMidiMappingPresetFile(const juce::File& chosen)
{
    juce::String error;
    const auto mappings = readMidiMappingPresetFile(chosen, error);
    if (!mappings)
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET LOAD FAILED: " + error);
        return;
    }
    const auto name = safeMidiMappingPresetName(chosen.getFileNameWithoutExtension());
    if (!writeMidiMappingPresetFile(midiMappingPresetFileForName(ports.presetFolder(), name), *mappings, error))
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET COPY FAILED: " + error);
        return;
    }
    applyMidiMappingPreset(name, *mappings);
}

void DesktopMidiMappingPresetCommands::launchMidiMappingPresetSaveChooser()
{
    // The suggestion is the last preset used or, when there is none, the project's name followed
    // by "MIDI Mapping". It is cleaned because it becomes part of a file name.
    auto proposed = currentPreset;
    if (proposed.isEmpty())
        proposed = juce::String(ports.session.getCurrentProjectDisplayName()).trim() + " MIDI Mapping";
    proposed = safeMidiMappingPresetName(proposed);
    DesktopFileChooserRequest request;
    request.title = "Save MIDI mapping preset";
    request.initialLocation = ports.chooserFolder().getChildFile(proposed + midiMappingPresetExtension);
    request.patterns = "*.nolkmidimap";
    request.flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting;
    ports.fileChooserSlot.launch(request, [this](juce::File chosen) {
        if (chosen != juce::File())
            saveMidiMappingPresetFile(chosen);
    });
}

void DesktopMidiMappingPresetCommands::saveMidiMappingPresetFile(juce::File chosen)
{
    // The extension is added, not swapped: "Set.json" keeps its ".json" and gets the preset
    // extension after it. Letter case does not matter in the test.
    if (!chosen.getFileName().endsWithIgnoreCase(midiMappingPresetExtension))
        chosen = chosen.getSiblingFile(chosen.getFileName() + midiMappingPresetExtension);
    const auto name = safeMidiMappingPresetName(chosen.getFileNameWithoutExtension());
    const auto& mappings = ports.session.midiMappings();
    juce::String error;
    if (!writeMidiMappingPresetFile(chosen, mappings, error))
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET SAVE FAILED: " + error);
        return;
    }
    // The second write puts the same mappings in the preset folder. If it fails, the file at the
    // chosen place remains, but the remembered name does not change.
    if (!writeMidiMappingPresetFile(midiMappingPresetFileForName(ports.presetFolder(), name), mappings, error))
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET INTERNAL SAVE FAILED: " + error);
        return;
    }
    currentPreset = name;
    ports.refreshMidiMappingPresetList(currentPreset);
    ports.setMidiMappingPresetStatus("SAVED MIDI PRESET " + platform::upperCaseText(name));
}

void DesktopMidiMappingPresetCommands::removeInternalMidiMappingPreset(const juce::String& name)
{
    const auto cleaned = safeMidiMappingPresetName(name);
    const auto file = listedMidiMappingPresetFile(ports.presetFolder(), cleaned);
    // With no file behind the name, the list is refreshed as well. When the deletion below fails
    // the file still exists, so the list is left alone.
    if (!file.existsAsFile())
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET REMOVE FAILED");
        ports.refreshMidiMappingPresetList({});
        return;
    }
    if (!file.deleteFile())
    {
        ports.setMidiMappingPresetStatus("MIDI PRESET REMOVE FAILED");
        return;
    }
    // Forgetting the name keeps the save dialog from suggesting a removed preset. Removing a
    // different preset leaves it in place.
    if (currentPreset == cleaned)
        currentPreset.clear();
    ports.refreshMidiMappingPresetList({});
    ports.setMidiMappingPresetStatus("REMOVED MIDI PRESET " + platform::upperCaseText(cleaned));
}

} // namespace nolk::desktop
