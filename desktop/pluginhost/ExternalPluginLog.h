#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// Instance, probe, preparation and editor events: "Nolk Studio VST runtime: " + text, to the
// process-wide logger. Never called on the audio thread.
void logPluginRuntime(const juce::String& text);

// Scan events and the enable switch: "Nolk Studio VST scan: " + message, to the process-wide
// logger.
void logPluginScan(const juce::String& message);

// Who is calling, for the "thread=" of the log lines: "message" on the message thread, else the
// current juce::Thread's name, else "unknown".
juce::String pluginHostThreadLabel();

} // namespace nolk::desktop
