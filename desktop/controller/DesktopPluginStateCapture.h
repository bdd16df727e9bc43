#pragma once

#include "domain/ExternalPluginInsertState.h"
#include "domain/PadTrackId.h"
#include "runtime/MixerInsertTarget.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// Writes the live states of the hosted plug-ins (inserts, pad instruments, instrument tracks)
// into the project before a save, so the package carries what the user hears now. Each state
// the host returns goes in through the session as an ordinary edit; a plug-in that is not
// loaded keeps its stored state. Message thread only.
class DesktopPluginStateCapture
{
public:
    // The state to save for the host's instance under a key, given the state the project stores
    // for it, or nothing when the host has none to give.
    using StateLookup = std::function<std::optional<domain::ExternalPluginInsertState>(
        const std::string& key, const domain::ExternalPluginInsertState& stored)>;

    DesktopPluginStateCapture(runtime::ProjectSession& session, StateLookup lookup);

    // Send A, send B, master, then each group with its pads (chain, then instrument), then
    // each audio track (chain, then instrument).
    void captureExternalPluginStates();
    void captureExternalPluginStatesForTarget(const runtime::MixerInsertTarget& target);
    void capturePadInstrumentPluginState(const domain::PadTrackId& padTrackId);
    void captureInstrumentTrackPluginState(std::uint64_t audioTrackId);

private:
    runtime::ProjectSession& session;
    StateLookup lookup;
};

} // namespace nolk::desktop
