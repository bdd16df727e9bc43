#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace nolk::desktop
{

// The scan worker: a child process that loads one plug-in file or identifier
// through one plug-in format and writes what it found to an XML result file, so
// that a plug-in crashing while it loads takes only the child down.
//
//   --nolkstudio-scan-plugin <format> <plugin> <result file>
//   --nolkstudio-scan-vst3 <plugin> <result file>        (older form, format "VST3")
//
// The result element "NOLKSTUDIO_PLUGIN_SCAN_RESULT" has the attributes format,
// plugin, status ("ok", "missing-format", "exception", "invalid-arguments"),
// count (on success) and error (after an exception), and one plug-in
// description child per type found.

// Runs the scan when the arguments ask for it and returns the process exit code:
// 0 when the status is "ok" (also when nothing was found), else 1. Too few
// arguments write no file. None when the arguments do not ask for a scan.
std::optional<int> runPluginScanWorker(const juce::StringArray& arguments);

// The result element for one scan through the formats of the manager.
std::unique_ptr<juce::XmlElement> scanPluginForResult(juce::AudioPluginFormatManager& formats,
                                                      const juce::String& formatName,
                                                      const juce::String& plugin);

} // namespace nolk::desktop
