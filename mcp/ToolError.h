#pragma once

#include <stdexcept>

namespace nolk::mcp
{

// A tool's refusal ("Unknown jobId"): the transport answers it as the tool result
// {"ok": false, "error": message} with "isError" true, never as a protocol error.
class ToolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace nolk::mcp
