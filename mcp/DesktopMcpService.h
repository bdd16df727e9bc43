#pragma once

#include "mcp/ToolRegistry.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::mcp
{
class McpDiscoveryFile;
class McpHttpServer;
struct ServerOptions;
}

namespace nolk::desktop
{

// The local MCP server through which AI agents reach the open project: owns the tool
// registry, the server while one runs, the bearer token and the discovery file. Everything
// here runs on the message thread.
class DesktopMcpService
{
public:
    // The hooks through which tools reach the desktop UI; the tools that need them come later.
    struct Callbacks
    {
    };

    // Appends tools after the catalogue's own, once, during construction.
    using ToolRegistration = std::function<void(mcp::ToolRegistry&)>;

    DesktopMcpService(runtime::ProjectSession& session, audio::PadAuditionEngine& engine, Callbacks callbacks,
                      ToolRegistration extraTools = {});
    ~DesktopMcpService();

    DesktopMcpService(const DesktopMcpService&) = delete;
    DesktopMcpService& operator=(const DesktopMcpService&) = delete;

    // True when a server runs afterwards; makes the token on the first start.
    bool start();
    // Stops and destroys the server and removes the discovery file; the token stays.
    void stop();
    bool isRunning() const noexcept;
    // A new server with the current token, replacing any earlier one; writes or removes the
    // discovery file to match.
    bool startWithFreshServer();
    // A new token; a running server is restarted with it, a stopped one stays stopped.
    bool restartWithNewToken();

    // "http://127.0.0.1:<port>/mcp" while running, else empty.
    juce::String url() const;
    int port() const noexcept;
    juce::String token() const;
    // Writes the discovery file while a server runs.
    void writeDiscoveryFile() const;

    // The instructions every "initialize" result carries.
    static const char* const instructions;

private:
    void registerTools();
    mcp::ServerOptions makeServerOptions() const;
    void destroyServer();

    runtime::ProjectSession& session;
    audio::PadAuditionEngine& engine;
    Callbacks callbacks;
    mcp::ToolRegistry registry;
    std::unique_ptr<mcp::McpHttpServer> server;
    juce::String bearerToken;
    std::unique_ptr<mcp::McpDiscoveryFile> discoveryFile;
};

} // namespace nolk::desktop
