#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// {"jsonrpc": "2.0", "id": id, "result": result}; the id is sent back unchanged.
juce::var resultResponse(const juce::var& id, const juce::var& result);

// {"jsonrpc": "2.0", "id": id or null, "error": {"code": code, "message": message}}.
juce::var errorResponse(const juce::var& id, int code, const juce::String& message);

// What one POST body holds, decided before anything is dispatched.
struct McpRequestBody
{
    enum class Kind
    {
        parseError,      // not JSON, empty, too deep or a number out of range
        batch,           // a JSON array
        request,         // an object with a string "method" and an "id" member
        notification,    // an object with a string "method" and no "id"
        clientResponse,  // an object without a string "method" but with "result" or "error"
        invalidRequest,  // any other object or bare value
    };

    Kind kind = Kind::parseError;
    juce::var message; // the object, for a request
};

// Largest POST body the endpoint reads.
inline constexpr std::size_t maximumRequestBodyBytes = 4u * 1024u * 1024u;

// Classifies a body through the bounded reader, which reads only objects and arrays, so a
// bare value (5, null, "x") is recognised first.
McpRequestBody classifyRequestBody(const std::string& body);

} // namespace nolk::mcp
