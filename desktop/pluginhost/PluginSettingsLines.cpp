/*
 * Converts between a stored settings text and its list of entries.
 */
#include "desktop/pluginhost/PluginSettingsLines.h"

namespace nolk::desktop
{

juce::StringArray readSettingsLines(const juce::String& stored)
{
    juce::StringArray entries;
    for (const auto& line : juce::StringArray::fromLines(stored))
    {
        const auto entry = line.trim();
        // Lines "A", " a " and "B" give the two entries A and B.
        if (entry.isNotEmpty() && !entries.contains(entry, true))
            entries.add(entry);
    }
    return entries;
}

juce::String joinSettingsLines(const juce::StringArray& entries)
{
    // An entry must not contain a line break, or it reads back as two.
    return entries.joinIntoString("\n");
}

} // namespace nolk::desktop
