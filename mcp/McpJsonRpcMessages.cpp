#include "mcp/McpJsonRpcMessages.h"

#include "audio/samples/BoundedJsonReader.h"
#include "mcp/McpJson.h"

namespace nolk::mcp
{
namespace
{
bool parsesAsObjectOrArray(const std::string& text, juce::var& parsed)
{
    return audio::BoundedJsonReader::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), parsed)
        .wasOk();
}

bool startsObjectOrArray(const std::string& body)
{
    const auto first = body.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (body[first] == '{' || body[first] == '[');
}

// The reader parses objects and arrays only: a bare value is read as the one element of an
// array around it.
bool isBareJsonValue(const std::string& body)
{
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;

    juce::var wrapped;
    return parsesAsObjectOrArray("[" + body + "\n]", wrapped) && wrapped.isArray() && wrapped.size() == 1;
}
} // namespace

juce::var resultResponse(const juce::var& id, const juce::var& result)
{
    return json::object({ { "jsonrpc", "2.0" }, { "id", id }, { "result", result } });
}

juce::var errorResponse(const juce::var& id, int code, const juce::String& message)
{
    return json::object(
        { { "jsonrpc", "2.0" }, { "id", id }, { "error", json::object({ { "code", code }, { "message", message } }) } });
}

McpRequestBody classifyRequestBody(const std::string& body)
{
    using Kind = McpRequestBody::Kind;

    if (body.size() > maximumRequestBodyBytes)
        return { Kind::parseError, {} };

    if (! startsObjectOrArray(body))
        return { isBareJsonValue(body) ? Kind::invalidRequest : Kind::parseError, {} };

    juce::var parsed;

    if (! parsesAsObjectOrArray(body, parsed))
        return { Kind::parseError, {} };

    if (parsed.isArray())
        return { Kind::batch, {} };

    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return { Kind::invalidRequest, {} };

    if (object->getProperty("method").isString())
        return { object->hasProperty("id") ? Kind::request : Kind::notification, parsed };

    if (object->hasProperty("result") || object->hasProperty("error"))
        return { Kind::clientResponse, {} };

    return { Kind::invalidRequest, {} };
}

} // namespace nolk::mcp
