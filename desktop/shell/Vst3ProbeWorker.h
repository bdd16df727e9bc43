#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// The probe worker of the plug-in host: with "--nolkstudio-probe-vst3 <request>
// <result>" it probes one plug-in, writes the result file, sets the exit code,
// asks the application to quit and returns true; otherwise it returns false.
bool runVst3ProbeWorker(const juce::String& commandLine);

} // namespace nolk::desktop
