#pragma once

#include "mcp/ToolRegistry.h"

namespace nolk::mcp::test
{

// A base of its own, made before the host, so that the pointer is set up before the service
// fills in its list while the host is made.
struct CapturedRegistry
{
    ToolRegistry* registry = nullptr;
};

} // namespace nolk::mcp::test
