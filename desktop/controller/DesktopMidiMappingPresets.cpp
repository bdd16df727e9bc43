#include "desktop/controller/DesktopMidiMappingPresets.h"

#include "desktop/shell/DesktopApplicationFolder.h"

#include <algorithm>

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

} // namespace nolk::desktop
