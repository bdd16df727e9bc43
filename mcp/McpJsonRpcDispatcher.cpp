/*
 * Answers one JSON-RPC request by running it through `handleRequest`, which checks the version and
 * turns exceptions into error responses, then `dispatch`, which picks the handler by method name.
 * Initialize, ping and tools/list build a value that is written out as a single piece, while
 * tools/call composes its own text and may answer in several pieces. A tools/call fails in two
 * ways: a JSON-RPC error when the tool or its arguments object cannot be determined, or an
 * ordinary result marked `isError` when the schema or the handler refuses. The registry, options
 * and caller are held by reference, so they must outlive the dispatcher.
 */
#include "mcp/McpJsonRpcDispatcher.h"

#include "mcp/McpArgumentSchemaCheck.h"
#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"
#include "mcp/McpProtocolVersions.h"
#include "mcp/MessageThreadCaller.h"
#include "mcp/ToolError.h"
#include "mcp/TransportAbort.h"

#include <algorithm>

namespace nolk::mcp
{
namespace
{
bool isJsonObject(const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

std::string textOf(const juce::var& message)
{
    return json::oneLineJson(message);
}

std::vector<TextPiece> answerOf(const juce::var& message)
{
    return { textPiece(textOf(message)) };
}

// A handler's answer that says it did not do what was asked: an object whose "ok" is false.
bool isRefusal(const juce::var& result)
{
    auto* object = result.getDynamicObject();

    // A value that is no object, such as the void result left when no handler ran, is not a
    // refusal; `handleToolsCall` relies on this to know when it must build the error object
    // itself.
    if (object == nullptr)
        return false;

    const auto* ok = object->getProperties().getVarPointer("ok");
    // Only a real boolean counts: an object without "ok", or with 0 or the text "false" there,
    // passes as a success.
    return ok != nullptr && ok->isBool() && ! static_cast<bool>(*ok);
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

std::vector<TextPiece> McpJsonRpcDispatcher::handleRequest(const juce::var& request)
{
    const juce::var id = request.getProperty("id", {});

    if (request.getProperty("jsonrpc", {}).toString() != "2.0")
        return answerOf(errorResponse(id, rpcError::invalidRequest, "Invalid JSON-RPC version"));

    // A request must be answered even when its handler throws, so each exception ends here as an
    // internal error under the request's id. A `ToolError` thrown by a tool's handler does not get
    // this far, because `handleToolsCall` turns it into a tool result.
    try
    {
        return dispatch(id, request.getProperty("method", {}).toString(), request.getProperty("params", {}));
    }
    catch (const TransportAbort& abort)
    {
        return answerOf(errorResponse(id, rpcError::internalError, abort.message));
    }
    catch (const std::exception& failure)
    {
        return answerOf(errorResponse(id, rpcError::internalError, juce::String::fromUTF8(failure.what())));
    }
    catch (...)
    {
        return answerOf(errorResponse(id, rpcError::internalError, "Internal error"));
    }
}

std::vector<TextPiece> McpJsonRpcDispatcher::dispatch(const juce::var& id, const juce::String& method, const juce::var& params)
{
    if (method == "initialize")
        return answerOf(handleInitialize(id, params));
    if (method == "ping")
        return answerOf(resultResponse(id, json::object({})));
    if (method == "tools/list")
        return answerOf(handleToolsList(id));
    if (method == "tools/call")
        return handleToolsCall(id, params);

    return answerOf(errorResponse(id, rpcError::methodNotFound, "Method not found: " + method));
}

juce::var McpJsonRpcDispatcher::handleInitialize(const juce::var& id, const juce::var& params) const
{
    // The latest version is the answer unless the client named a supported one, which is then
    // echoed. An unknown version is therefore not an error: the client is told what the server
    // speaks instead.
    juce::String negotiated = latestProtocolVersion;

    if (isJsonObject(params))
    {
        const auto asked = params.getProperty("protocolVersion", {}).toString();

        if (isSupportedProtocolVersion(asked.toStdString()))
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
    // The whole registry goes out in one answer, in registry order, with no paging.
    juce::Array<juce::var> tools;

    for (const auto& tool : registry)
        tools.add(json::object({ { "name", tool.name },
                                 { "title", tool.title },
                                 { "description", tool.description },
                                 { "inputSchema", tool.inputSchema },
                                 { "annotations", json::object({ { "readOnlyHint", tool.readOnly } }) } }));

    return resultResponse(id, json::object({ { "tools", juce::var(std::move(tools)) } }));
}

std::vector<TextPiece> McpJsonRpcDispatcher::handleToolsCall(const juce::var& id, const juce::var& params)
{
    // Taken before the checks, so that refused calls are reported with their elapsed time too.
    const auto began = juce::Time::currentTimeMillis();

    // For calls that never reach a known tool with an object of arguments. The listener hears of
    // the refusal before the error response is built.
    const auto refuse = [&](const InvalidToolCall& invalid) {
        report(invalid.name, false, invalid.message, juce::Time::currentTimeMillis() - began);
        return answerOf(errorResponse(id, rpcError::invalidParams, invalid.message));
    };

    if (! isJsonObject(params))
        return refuse({ {}, "Invalid params" });

    const auto name = params.getProperty("name", {}).toString();
    const auto tool = std::find_if(registry.begin(), registry.end(), [&](const auto& entry) { return entry.name == name; });

    if (tool == registry.end())
        return refuse({ name, "Unknown tool: " + name });

    juce::var arguments = params.getProperty("arguments", {});

    // A call may leave "arguments" out, which is read as an empty object so the schema check can
    // still complain about required members. Other values that are no object, such as an array,
    // are refused next.
    if (arguments.isVoid() || arguments.isUndefined())
        arguments = json::object({});

    if (! isJsonObject(arguments))
        return refuse({ name, "Tool arguments must be an object" });

    juce::var toolResult;
    // An empty text means the arguments fit the schema. A violation skips the handler and is
    // answered as a tool result with `isError`, not as a JSON-RPC error.
    juce::String errorMessage = firstSchemaViolation(tool->inputSchema, arguments);
    bool isError = errorMessage.isNotEmpty();

    if (! isError)
    {
        try
        {
            // A handler can refuse by returning an object with "ok": false or by throwing
            // `ToolError`. A returned refusal is sent on unchanged, with its other members, and
            // its "error" text is copied only for the listener.
            toolResult = caller.invoke(tool->handler, arguments);
            isError = isRefusal(toolResult);

            if (isError)
                errorMessage = toolResult.getProperty("error", {}).toString();
        }
        catch (const ToolError& refusal)
        {
            errorMessage = juce::String::fromUTF8(refusal.what());
            isError = true;
        }
    }

    // Reached with a void `toolResult` after a schema violation or a thrown `ToolError`, since the
    // assignment never happened. Both then look like a refusal the handler returned itself.
    if (isError && ! isRefusal(toolResult))
        toolResult = json::object({ { "ok", false }, { "error", errorMessage } });

    report(name, ! isError, errorMessage, juce::Time::currentTimeMillis() - began);
    // A result already written in pieces is passed on as those pieces; others are turned into text
    // here and sent as one.
    if (const auto* written = writtenObjectOf(toolResult))
        return toolCallResponseText(textOf(id), *written, isError);
    return { textPiece(toolCallResponseText(textOf(id), textOf(toolResult), isError)) };
}

void McpJsonRpcDispatcher::report(const juce::String& name, bool succeeded, const juce::String& error,
                                  std::int64_t milliseconds) const
{
    // The listener is optional and runs on the calling thread before the response is returned, so
    // its running time delays the reply.
    if (options.toolCallListener)
        options.toolCallListener(name, succeeded, error, milliseconds);
}

} // namespace nolk::mcp
