#pragma once

#include "desktop/pluginhost/PluginProbeAudioContext.h"
#include "domain/ExternalPluginInsertState.h"

#include <string>

namespace nolk::desktop
{

// The key under which a probe's outcome is kept: the plug-in (format, identifier, file, version),
// the configuration (rate with one decimal, block, inputs, outputs, instrument) and the saved
// state's length and hash, so that a new state is probed again.
//   "VST3|<identifier>|<file>|1.0|probe-v3|rate=48000.0|block=512|inputs=2|outputs=2|instrument=0|state=0:<hash>"
std::string externalPluginProbeKey(const domain::ExternalPluginInsertState& state,
                                   const PluginProbeAudioContext& context);

} // namespace nolk::desktop
