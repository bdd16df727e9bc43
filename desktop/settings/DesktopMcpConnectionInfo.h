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

} // namespace nolk::desktop
