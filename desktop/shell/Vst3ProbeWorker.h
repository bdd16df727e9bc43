#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace nolk::desktop
{

// The probe worker of the plug-in host, a child process that tries one plug-in the way the
// application would load it, so that a plug-in crashing or hanging there takes only the child
// down:
//
//   --nolkstudio-probe-vst3 <request file> <result file>
//   --nolkstudio-probe-vst3 <plugin> <identifier> <result file>   (older form, default configuration)
//
// The plug-in is created, given its saved state, prepared, shown in its editor and prepared
// again, and run for a few blocks (an instrument gets one note). The result element
// "NOLKSTUDIO_PLUGIN_PROBE_RESULT" has "status" ("ok" or a failure code such as
// "process-exception"), "error" for a failure's detail, and what was found on the way.
//
// Without the switch it returns false and does nothing. Otherwise it writes the result file
// when it has a result path, sets the application's exit code (0 for "ok", else 1), asks the
// application to quit and returns true.
bool runVst3ProbeWorker(const juce::String& commandLine);

// The first format of the manager whose name matches, ignoring case; null when there is none.
juce::AudioPluginFormat* findPluginFormat(juce::AudioPluginFormatManager& manager, const juce::String& formatName);

} // namespace nolk::desktop
