/*
 * Builds plug-in host keys, where a set shared instance id wins over the pad's or track's own.
 */
#include "runtime/InstrumentSlotIds.h"

namespace nolk::runtime
{

namespace
{
constexpr const char* slotPrefix = "pad-instrument:";
}

std::string padInstrumentSlotId(const domain::ExternalPluginInsertState& state, const domain::PadTrackId& padTrackId)
{
    return slotPrefix + (state.sharedInstanceId.empty() ? padTrackId.value() : state.sharedInstanceId);
}

std::string instrumentTrackSlotId(std::uint64_t trackId, const domain::ExternalPluginInsertState& state)
{
    // Track 7 without a shared id gives "pad-instrument:instrument-track:7"; with "ab" it gives
    // "pad-instrument:ab".
    return slotPrefix
           + (state.sharedInstanceId.empty() ? "instrument-track:" + std::to_string(trackId) : state.sharedInstanceId);
}

} // namespace nolk::runtime
