#pragma once

#include "desktop/pluginhost/ExternalPluginLoadResult.h"
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "desktop/pluginhost/PluginProbeAudioContext.h"
#include "domain/ExternalPluginInsertState.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// A probe's result for the caller, and why the plug-in itself is to blame when it is: a crash,
// a time-out or an exception inside the plug-in gives a quarantine reason ("probe timeout",
// "probe crashed exit 139", "probe process-exception"); a failure of the host or of the
// configuration leaves it empty.
struct PluginProbeOutcome
{
    ExternalPluginLoadResult result;
    juce::String quarantineReason;
};

// The child runs with the probe switch: the scanner's worker settings with 45000 ms instead.
PluginScanWorkerOptions defaultPluginProbeWorkerOptions();

// The request file's element for the state and the configuration ("NOLKSTUDIO_PLUGIN_PROBE_REQUEST").
std::unique_ptr<juce::XmlElement> pluginProbeRequestXml(const domain::ExternalPluginInsertState& state,
                                                        const PluginProbeAudioContext& context);

// Tries the plug-in in a child process of the worker's executable: it is created, given the
// state, prepared, shown in its editor and run for a few blocks there, and the child's result
// file says how it went. Blocks the caller until the child ends or is killed at the time-out;
// never on the audio thread. The request and result files live in this user's private temporary
// folder and are gone when it returns. The state's file and identifier are written as given:
// callers take them from the user's scanned list.
PluginProbeOutcome runPluginProbe(const domain::ExternalPluginInsertState& state,
                                  const PluginProbeAudioContext& context, const PluginScanWorkerOptions& worker);

// runPluginProbe with the application itself as the worker; "PLUGIN PROBE OK" when it passed.
ExternalPluginLoadResult runOutOfProcessPluginProbe(const domain::ExternalPluginInsertState& state,
                                                    const PluginProbeAudioContext& context);

} // namespace nolk::desktop
