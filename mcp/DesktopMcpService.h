#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// The local MCP server through which AI agents reach the open project. Until its HTTP transport
// and tools exist it never listens: start() reports that no port was free.
class DesktopMcpService
{
public:
    // The hooks through which tools reach the desktop UI; the tools that need them come later.
    struct Callbacks
    {
    };

    DesktopMcpService(runtime::ProjectSession& session, audio::PadAuditionEngine& engine, Callbacks callbacks);
    ~DesktopMcpService();

    DesktopMcpService(const DesktopMcpService&) = delete;
    DesktopMcpService& operator=(const DesktopMcpService&) = delete;

    // True when the server listens on 127.0.0.1.
    bool start();
    void stop();
    bool isRunning() const noexcept { return false; }
    // The port it listens on; 0 without a server.
    int port() const noexcept { return 0; }

private:
    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    Callbacks callbacks;
};

} // namespace nolk::desktop
