#pragma once

#include "mcp/McpWrittenJson.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::mcp
{

// {"jsonrpc": "2.0", "id": id, "result": result}; the id is sent back unchanged.
juce::var resultResponse(const juce::var& id, const juce::var& result);

// {"jsonrpc": "2.0", "id": id or null, "error": {"code": code, "message": message}}.
juce::var errorResponse(const juce::var& id, int code, const juce::String& message);

// The "tools/call" response as text: the tool's result, written once, stands both as its text
// content (quoted) and as its structured content.
std::string toolCallResponseText(const std::string& idText, const std::string& resultText, bool isError);
// The same of a result written in pieces (`WrittenJsonObject`): its text, and the same text as
// it stands inside a JSON string. The response is those pieces between its own, so that a large
// result goes out as it was kept, not copied into the response first.
std::vector<TextPiece> toolCallResponseText(const std::string& idText, const WrittenJsonObject& result, bool isError);

// The JSON-RPC error codes the endpoint answers with.
namespace rpcError
{
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
} // namespace rpcError

// Largest POST body the endpoint reads.
inline constexpr std::size_t maximumRequestBodyBytes = 4u * 1024u * 1024u;
// Deepest nesting of a request's JSON.
inline constexpr int maximumRequestNesting = 64;
// Most messages in one batch.
inline constexpr int maximumBatchMessages = 100;

// One JSON-RPC message (a body, or an element of a batch), judged before anything runs.
struct McpJsonRpcMessage
{
    enum class Kind
    {
        request,        // an object with a string "method" and a string or number "id"
        notification,   // an object with a string "method" and no "id"
        clientResponse, // an object without a string "method" but with "result" or "error"
        invalid,        // anything else; answered with `errorCode`, `errorMessage` and `id`
    };

    Kind kind = Kind::invalid;
    juce::var message; // the object, for a request
    juce::var id;      // the id of a request, or of an invalid message when it has a usable one
    int errorCode = 0;
    juce::String errorMessage;
    // The HTTP status of an invalid message answered alone: 400 when it could not be taken as a
    // request, 200 when it is a request whose parameters are refused.
    int httpStatus = 400;
};

// What one POST body holds.
struct McpRequestBody
{
    enum class Kind
    {
        parseError, // not JSON, empty or too large
        single,     // one message
        batch,      // an array of messages (maybe none)
    };

    Kind kind = Kind::parseError;
    std::vector<McpJsonRpcMessage> messages;
    // A batch with more messages than the endpoint takes.
    bool batchTooLarge = false;
};

// Reads a body through the bounded parser. A well-formed body refused for its nesting or for a
// number out of range still gives its messages, each request answered with an error and its id.
McpRequestBody classifyRequestBody(const std::string& body);

} // namespace nolk::mcp
