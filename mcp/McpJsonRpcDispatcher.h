#pragma once

#include "mcp/ServerOptions.h"
#include "mcp/McpWrittenJson.h"
#include "mcp/ToolRegistry.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::mcp
{

class MessageThreadCaller;

// Answers one JSON-RPC request object: "initialize", "ping", "tools/list" and "tools/call".
// Knows nothing of projects; tools come from the registry and run through the caller.
class McpJsonRpcDispatcher
{
public:
    McpJsonRpcDispatcher(const ToolRegistry& registry, const ServerOptions& options, MessageThreadCaller& caller);

    // The response text for a request (a success or an error response, never nothing), on one
    // line, in pieces (one, but for a tool's answer written in pieces). May be called from
    // several threads at once.
    std::vector<TextPiece> handleRequest(const juce::var& request);

private:
    std::vector<TextPiece> dispatch(const juce::var& id, const juce::String& method, const juce::var& params);
    juce::var handleInitialize(const juce::var& id, const juce::var& params) const;
    juce::var handleToolsList(const juce::var& id) const;
    std::vector<TextPiece> handleToolsCall(const juce::var& id, const juce::var& params);
    void report(const juce::String& name, bool succeeded, const juce::String& error, std::int64_t milliseconds) const;

    const ToolRegistry& registry;
    const ServerOptions& options;
    MessageThreadCaller& caller;
};

} // namespace nolk::mcp
