#pragma once

#include "mcp/ToolError.h"

#include <functional>
#include <string>

namespace nolk::mcp::test
{

// The message of the ToolError the call throws, or "no error" when it returns.
inline std::string messageOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ToolError& error)
    {
        return error.what();
    }
    return "no error";
}

} // namespace nolk::mcp::test
