#pragma once

// The project's model generation as the handlers' results report it.
#include "mcp/DesktopMcpService.h"
#include "runtime/ProjectSession.h"

namespace nolk::mcp::detail
{

inline int generationOf(const desktop::DesktopMcpService& service)
{
    return static_cast<int>(service.projectSession().getModelGeneration());
}

} // namespace nolk::mcp::detail
