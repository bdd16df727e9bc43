#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// Instance, probe, preparation and editor events: "Nolk Studio VST runtime: " + text, to the
// process-wide logger. Never called on the audio thread.
void logPluginRuntime(const juce::String& text);

// Scan events and the enable switch: "Nolk Studio VST scan: " + message, to the process-wide
// logger, and the line "<local time> | scan | <message>" appended to the scan log file. Any
// thread; a line the file cannot take is lost without further effect.
void logPluginScan(const juce::String& message);

// "plugin-scan.log" in the application's per-user folder, next to its settings file.
juce::File pluginScanLogFile();

// Who is calling, for the "thread=" of the log lines: "message" on the message thread, else the
// current juce::Thread's name, else "unknown".
juce::String pluginHostThreadLabel();

} // namespace nolk::desktop
