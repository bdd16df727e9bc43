#pragma once

#include <juce_core/juce_core.h>

namespace nolk::project
{

// The one per-user folder of the application, "Nolk Studio" in the user's application-data
// folder: the settings file, the logs, the diagnostics and the MIDI-mapping presets live in it.
juce::File userApplicationFolder();

} // namespace nolk::project
