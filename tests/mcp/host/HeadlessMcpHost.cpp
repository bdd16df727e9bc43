#include "HeadlessMcpHost.h"

#include "McpTestTools.h"
#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

namespace nolk::mcp::test
{

HeadlessMcpHost::HeadlessMcpHost(desktop::DesktopMcpService::ToolRegistration extraTools)
    : library(std::make_unique<nolk::test::TemporaryFolder>()),
      engine(std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {})),
      sessionSequencer(std::make_unique<runtime::EngineSessionSequencer>(*engine))
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = library->file("library");
    options.operationsDirectory = library->file("operations");
    projectSession = std::make_unique<runtime::ProjectSession>(domain::createDefaultDesktopProject(),
                                                               project::ProjectLibraryService { std::move(options) });

    mcpService = std::make_unique<desktop::DesktopMcpService>(
        *projectSession, *engine, desktop::DesktopMcpService::Callbacks {},
        [this, extra = std::move(extraTools)](ToolRegistry& registry) {
            registerMcpTestTools(registry, *projectSession, *sessionSequencer);
            if (extra)
                extra(registry);
        });
}

HeadlessMcpHost::~HeadlessMcpHost()
{
    // The service goes first, as in the desktop: its server may still reach the session.
    mcpService.reset();
    projectSession.reset();
}

} // namespace nolk::mcp::test
