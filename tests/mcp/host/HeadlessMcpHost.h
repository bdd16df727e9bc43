#pragma once

#include "domain/ProjectModel.h"
#include "mcp/DesktopMcpService.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
// any the caller adds after them). Its project undo-gesture hooks work as the desktop's do:
// a gesture keeps a copy of the project, and cancelling with restore puts it back through the
// session. Construct and use it on the message thread.
class HeadlessMcpHost
{
public:
    // Replaces hooks of the service before it is made; the hooks it sets may reach members of
    // the caller that are made after the host, as long as they exist when a tool runs.
    using CallbackOverrides = std::function<void(desktop::DesktopMcpService::Callbacks&)>;

    explicit HeadlessMcpHost(desktop::DesktopMcpService::ToolRegistration extraTools = {},
                             CallbackOverrides overrides = {});
    ~HeadlessMcpHost();

    runtime::ProjectSession& session() noexcept { return *projectSession; }
    runtime::EngineSessionSequencer& sequencer() noexcept { return *sessionSequencer; }
    audio::PadAuditionEngine& audioEngine() noexcept { return *engine; }
    desktop::DesktopMcpService& service() noexcept { return *mcpService; }

private:
    struct OpenProjectGesture
    {
        domain::ProjectModel project;
        std::string sequencerState;
    };

    desktop::DesktopMcpService::Callbacks makeCallbacks();

    std::unique_ptr<nolk::test::TemporaryFolder> library;
    std::unique_ptr<audio::PadAuditionEngine> engine;
    std::unique_ptr<runtime::EngineSessionSequencer> sessionSequencer;
    std::unique_ptr<runtime::ProjectSession> projectSession;
    std::optional<OpenProjectGesture> openGesture;
    std::unique_ptr<desktop::DesktopMcpService> mcpService;
};

} // namespace nolk::mcp::test
