#pragma once

#include "mcp/ToolDefinition.h"

#include <vector>

namespace nolk::mcp
{

// The tools in registration order, which is the order "tools/list" shows. Filled once before
// a server runs and never changed while one does: worker threads read it without a lock.
using ToolRegistry = std::vector<ToolDefinition>;

} // namespace nolk::mcp
