#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"

#include <cstdint>
#include <string>

namespace nolk::runtime
{

// The key of a hosted instrument in the plug-in host. Pads and tracks naming one shared
// instance get one key, and so play one instance: "pad-instrument:" + the shared instance id;
// without one, the pad's own id, or "instrument-track:" + the track id.
std::string padInstrumentSlotId(const domain::ExternalPluginInsertState& state, const domain::PadTrackId& padTrackId);
std::string instrumentTrackSlotId(std::uint64_t trackId, const domain::ExternalPluginInsertState& state);

} // namespace nolk::runtime
