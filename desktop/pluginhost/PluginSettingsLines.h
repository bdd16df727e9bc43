#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// How the host's list-valued settings are kept: one entry per line. Reading splits the text
// into lines, trims them, drops blank lines and drops later duplicates ignoring case, so the
// first form of an entry is the one kept.
juce::StringArray readSettingsLines(const juce::String& stored);

juce::String joinSettingsLines(const juce::StringArray& entries);

} // namespace nolk::desktop
