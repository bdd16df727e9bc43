#include "desktop/controller/DesktopMidiMappingPresets.h"

#include "desktop/shell/DesktopApplicationFolder.h"
#include "project/JsonProjectSerializer.h"

#include <algorithm>
#include <exception>

namespace nolk::desktop
{

juce::File midiMappingPresetDirectory()
{
    return desktopApplicationFolder().getChildFile("MIDI Mapping Presets");
}

std::vector<juce::String> listMidiMappingPresetNames(const juce::File& folder)
{
    std::vector<juce::String> names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*.nolkmidimap;*.json"))
        names.push_back(file.getFileNameWithoutExtension());
    std::stable_sort(names.begin(), names.end(),
                     [](const juce::String& a, const juce::String& b) { return a.compareIgnoreCase(b) < 0; });
    return names;
}

juce::String safeMidiMappingPresetName(const juce::String& name)
{
    auto cleaned = name.trim();
    if (cleaned.isEmpty())
        cleaned = "MIDI Mapping Preset";
    for (const auto* unsafe : { "\\", "/", ":", "*", "?", "\"", "<", ">", "|" })
        cleaned = cleaned.replace(unsafe, "_");
    return cleaned.trim();
}

juce::File midiMappingPresetFileForName(const juce::File& folder, const juce::String& name)
{
    auto fileName = safeMidiMappingPresetName(name);
    if (!fileName.endsWithIgnoreCase(midiMappingPresetExtension))
        fileName += midiMappingPresetExtension;
    return folder.getChildFile(fileName);
}

juce::File listedMidiMappingPresetFile(const juce::File& folder, const juce::String& name)
{
    const auto preset = midiMappingPresetFileForName(folder, name);
    if (preset.existsAsFile())
        return preset;
    const auto json = folder.getChildFile(safeMidiMappingPresetName(name) + ".json");
    return json.existsAsFile() ? json : preset;
}

std::optional<std::vector<domain::MidiMapping>> readMidiMappingPresetFile(const juce::File& file,
                                                                          juce::String& error)
{
    if (!file.existsAsFile())
    {
        error = "MIDI mapping preset file does not exist";
        return std::nullopt;
    }
    if (file.getSize() > maximumMidiMappingPresetFileBytes)
    {
        error = "MIDI mapping preset file is too large";
        return std::nullopt;
    }
    try
    {
        return project::JsonProjectSerializer().deserializeMidiMappingPreset(file.loadFileAsString().toStdString());
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return std::nullopt;
    }
}

bool writeMidiMappingPresetFile(const juce::File& file, const std::vector<domain::MidiMapping>& mappings,
                                juce::String& error)
{
    if (!file.getParentDirectory().createDirectory())
    {
        error = "Could not create preset folder";
        return false;
    }
    const auto text = project::JsonProjectSerializer().serializeMidiMappingPreset(mappings);
    if (!file.replaceWithText(juce::String::fromUTF8(text.c_str()) + "\n", false, false, "\r\n"))
    {
        error = "Could not write MIDI mapping preset";
        return false;
    }
    return true;
}

} // namespace nolk::desktop
