#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// What the MCP dialog shows of the embedded server.
struct DesktopMcpConnectionInfo
{
    bool enabled = false; // the user's "mcpServerEnabled" switch
    bool running = false;
    int port = 0;         // 0 when none
    juce::String token;   // empty when none

    // "http://127.0.0.1:<port>/mcp" while running on a port; empty otherwise.
    juce::String url() const;

    bool operator==(const DesktopMcpConnectionInfo&) const = default;
};

// The value for the user's switch and a server with isRunning(), port() and token(); without a
// server it is not running, has no port and no token.
template <typename Server>
DesktopMcpConnectionInfo readMcpConnectionInfo(bool enabled, const Server* server)
{
    DesktopMcpConnectionInfo info;
    info.enabled = enabled;
    if (server != nullptr)
    {
        info.running = server->isRunning();
        info.port = server->port();
        info.token = server->token();
    }
    return info;
}

} // namespace nolk::desktop
