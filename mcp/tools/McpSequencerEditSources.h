#pragma once

// What the pattern, sequence, event and step tools edit through: the service (session, engine,
// undo hooks and results) and the session's view of the engine's sequencer. The desktop passes
// the engine's own view; tests may pass a double of it.
#include <memory>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::runtime
{
class SessionSequencerEngine;
}

namespace nolk::mcp
{

struct McpSequencerEditSources
{
    desktop::DesktopMcpService& service;
    std::shared_ptr<runtime::SessionSequencerEngine> sequencer;
};

// The service with a view of its own engine's sequencer.
McpSequencerEditSources sequencerEditSources(desktop::DesktopMcpService& service);

} // namespace nolk::mcp
