#include "mcp/DesktopMcpService.h"

#include <utility>

namespace nolk::desktop
{

DesktopMcpService::DesktopMcpService(runtime::ProjectSession& sessionToUse, audio::PadAuditionEngine& engineToUse,
                                     Callbacks callbacksToUse)
    : session(sessionToUse), engine(engineToUse), callbacks(std::move(callbacksToUse))
{
}

DesktopMcpService::~DesktopMcpService()
{
    stop();
}

bool DesktopMcpService::start()
{
    return false;
}

void DesktopMcpService::stop()
{
}

} // namespace nolk::desktop
