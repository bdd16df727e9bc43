#include "mcp/McpJsonRpcDispatcher.h"

#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"
#include "mcp/MessageThreadCaller.h"
#include "mcp/ToolError.h"
#include "mcp/TransportAbort.h"

#include <algorithm>
#include <array>

namespace nolk::mcp
{
namespace
{
constexpr int invalidRequestCode = -32600;
constexpr int methodNotFoundCode = -32601;
constexpr int invalidParamsCode = -32602;
constexpr int internalErrorCode = -32603;

const char* const defaultProtocolVersion = "2025-06-18";
constexpr std::array<const char*, 3> supportedProtocolVersions { "2025-06-18", "2025-03-26", "2024-11-05" };

bool isJsonObject(const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

// A rejected tool call: told to the listener and answered with the same text.
struct InvalidToolCall
{
    juce::String name;
    juce::String message;
};
} // namespace

McpJsonRpcDispatcher::McpJsonRpcDispatcher(const ToolRegistry& registryToUse, const ServerOptions& optionsToUse,
                                           MessageThreadCaller& callerToUse)
    : registry(registryToUse), options(optionsToUse), caller(callerToUse)
{
}

juce::var McpJsonRpcDispatcher::handleRequest(const juce::var& request)
{
    const juce::var id = request.getProperty("id", {});

    if (request.getProperty("jsonrpc", {}).toString() != "2.0")
        return errorResponse(id, invalidRequestCode, "Invalid JSON-RPC version");

    try
    {
        return dispatch(id, request.getProperty("method", {}).toString(), request.getProperty("params", {}));
    }
    catch (const TransportAbort& abort)
    {
        return errorResponse(id, internalErrorCode, abort.message);
    }
    catch (const std::exception& failure)
    {
        return errorResponse(id, internalErrorCode, juce::String::fromUTF8(failure.what()));
    }
}

juce::var McpJsonRpcDispatcher::dispatch(const juce::var& id, const juce::String& method, const juce::var& params)
{
    if (method == "initialize")
        return handleInitialize(id, params);
    if (method == "ping")
        return resultResponse(id, json::object({}));
    if (method == "tools/list")
        return handleToolsList(id);
    if (method == "tools/call")
        return handleToolsCall(id, params);

    return errorResponse(id, methodNotFoundCode, "Method not found: " + method);
}

juce::var McpJsonRpcDispatcher::handleInitialize(const juce::var& id, const juce::var& params) const
{
    juce::String negotiated = defaultProtocolVersion;

    if (isJsonObject(params))
    {
        const auto asked = params.getProperty("protocolVersion", {}).toString();

        if (std::any_of(supportedProtocolVersions.begin(), supportedProtocolVersions.end(),
                        [&](const char* version) { return asked == version; }))
            negotiated = asked;
    }

    return resultResponse(
        id, json::object({
                { "protocolVersion", negotiated },
                { "capabilities", json::object({ { "tools", json::object({ { "listChanged", false } }) } }) },
                { "serverInfo", json::object({ { "name", options.name },
                                               { "title", options.title },
                                               { "version", options.version } }) },
                { "instructions", options.instructions },
            }));
}

juce::var McpJsonRpcDispatcher::handleToolsList(const juce::var& id) const
{
    juce::Array<juce::var> tools;

    for (const auto& tool : registry)
        tools.add(json::object({ { "name", tool.name },
                                 { "title", tool.title },
                                 { "description", tool.description },
                                 { "inputSchema", tool.inputSchema },
                                 { "annotations", json::object({ { "readOnlyHint", tool.readOnly } }) } }));

    return resultResponse(id, json::object({ { "tools", juce::var(std::move(tools)) } }));
}

juce::var McpJsonRpcDispatcher::handleToolsCall(const juce::var& id, const juce::var& params)
{
    const auto began = juce::Time::currentTimeMillis();

    const auto refuse = [&](const InvalidToolCall& invalid) {
        report(invalid.name, false, invalid.message, juce::Time::currentTimeMillis() - began);
        return errorResponse(id, invalidParamsCode, invalid.message);
    };

    if (! isJsonObject(params))
        return refuse({ {}, "Invalid params" });

    const auto name = params.getProperty("name", {}).toString();
    const auto tool = std::find_if(registry.begin(), registry.end(), [&](const auto& entry) { return entry.name == name; });

    if (tool == registry.end())
        return refuse({ name, "Unknown tool: " + name });

    juce::var arguments = params.getProperty("arguments", {});

    if (arguments.isVoid() || arguments.isUndefined())
        arguments = json::object({});

    if (! isJsonObject(arguments))
        return refuse({ name, "Tool arguments must be an object" });

    juce::var toolResult;
    bool isError = false;
    juce::String errorMessage;

    try
    {
        toolResult = caller.invoke(tool->handler, arguments);
    }
    catch (const ToolError& refusal)
    {
        errorMessage = juce::String::fromUTF8(refusal.what());
        toolResult = json::object({ { "ok", false }, { "error", errorMessage } });
        isError = true;
    }

    report(name, ! isError, errorMessage, juce::Time::currentTimeMillis() - began);

    const auto text = json::object({ { "type", "text" }, { "text", json::toOneLineText(toolResult) } });
    return resultResponse(
        id, json::object({ { "content", json::array({ text }) }, { "structuredContent", toolResult }, { "isError", isError } }));
}

void McpJsonRpcDispatcher::report(const juce::String& name, bool succeeded, const juce::String& error,
                                  std::int64_t milliseconds) const
{
    if (options.toolCallListener)
        options.toolCallListener(name, succeeded, error, milliseconds);
}

} // namespace nolk::mcp
