#pragma once

#include "mcp/DesktopMcpService.h"

#include <memory>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class EngineSessionSequencer;
class ProjectSession;
}

namespace nolk::test
{
class TemporaryFolder;
}

namespace nolk::mcp::test
{

// The desktop's MCP side without a window or a device: a project session in a temporary
// library, an audio engine that is never opened, and the service with the test tools (and
// any the caller adds after them). Construct and use it on the message thread.
class HeadlessMcpHost
{
public:
    explicit HeadlessMcpHost(desktop::DesktopMcpService::ToolRegistration extraTools = {});
    ~HeadlessMcpHost();

    runtime::ProjectSession& session() noexcept { return *projectSession; }
    runtime::EngineSessionSequencer& sequencer() noexcept { return *sessionSequencer; }
    desktop::DesktopMcpService& service() noexcept { return *mcpService; }

private:
    std::unique_ptr<nolk::test::TemporaryFolder> library;
    std::unique_ptr<audio::PadAuditionEngine> engine;
    std::unique_ptr<runtime::EngineSessionSequencer> sessionSequencer;
    std::unique_ptr<runtime::ProjectSession> projectSession;
    std::unique_ptr<desktop::DesktopMcpService> mcpService;
};

} // namespace nolk::mcp::test
