/*
 * Sorts a POST body into JSON-RPC messages and builds the responses sent back.
 * `classifyRequestBody` parses under size and nesting limits, then hands the single value or each
 * batch element to `classifyMessage`, which judges its shape before it looks at the parser's
 * refusal. Plain responses are built as values, whereas tool call responses are put together
 * directly as text, because the result appears in them twice. The two tool call forms must keep
 * the same layout, one as a single string and the other as pieces.
 */
#include "mcp/McpJsonRpcMessages.h"

#include "mcp/McpJson.h"
#include "sequencer/BoundedJsonParser.h"
#include "sequencer/JsonTextWriter.h"

namespace nolk::mcp
{
namespace
{
using sequencer::JsonTextRefusal;

// JSON-RPC ids are strings or numbers; null, booleans, objects and arrays are refused.
bool isUsableId(const juce::var& id)
{
    return id.isString() || id.isInt() || id.isInt64() || id.isDouble();
}

McpJsonRpcMessage invalid(const juce::var& id, int code, const juce::String& message, int httpStatus = 400)
{
    McpJsonRpcMessage judged;
    judged.kind = McpJsonRpcMessage::Kind::invalid;
    // An id of another type is dropped and left void, so the error response does not echo it.
    judged.id = isUsableId(id) ? id : juce::var();
    judged.errorCode = code;
    judged.errorMessage = message;
    judged.httpStatus = httpStatus;
    return judged;
}

// The refusal belongs to the whole body, not to this value: in a batch, one number out of range
// makes each request in it fail. Notifications and client responses are recognised before the
// refusal is looked at and keep their kind.
McpJsonRpcMessage classifyMessage(const juce::var& value, JsonTextRefusal refusal)
{
    auto* object = value.getDynamicObject();

    if (object == nullptr)
        return invalid({}, rpcError::invalidRequest, "Invalid Request");

    // A "method" that is not a string counts as missing, so an object with "method": 5 and no
    // "result" or "error" is invalid.
    const auto hasMethod = object->getProperty("method").isString();

    if (! hasMethod)
    {
        if (object->hasProperty("result") || object->hasProperty("error"))
            return { McpJsonRpcMessage::Kind::clientResponse, {}, {}, 0, {}, 202 };

        return invalid({}, rpcError::invalidRequest, "Invalid Request");
    }

    // Only a missing id makes a notification. An id that is present but of the wrong type goes on
    // to the refusal below, so that the sender hears of it.
    if (! object->hasProperty("id"))
        return { McpJsonRpcMessage::Kind::notification, {}, {}, 0, {}, 202 };

    const auto id = object->getProperty("id");

    if (! isUsableId(id))
        return invalid({}, rpcError::invalidRequest, "Invalid Request: id must be a string or a number");

    if (refusal == JsonTextRefusal::nestedTooDeeply)
        return invalid(id, rpcError::invalidRequest, "Invalid Request: nested too deeply");

    // The request itself is well formed and only its values are refused, hence status 200 where
    // the other refusals use 400.
    if (refusal == JsonTextRefusal::numberOutOfRange)
        return invalid(id, rpcError::invalidParams, "Invalid params: a number is out of range", 200);

    return { McpJsonRpcMessage::Kind::request, value, id, 0, {}, 200 };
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

namespace
{
// The response around the result: `appendTextInString` writes the result as it stands inside
// the text content's string, `appendText` as the structured content.
template <typename AppendTextInString, typename AppendText>
std::string toolCallResponse(const std::string& idText, std::size_t resultBytes, AppendTextInString appendTextInString,
                             AppendText appendText, bool isError)
{
    std::string response;
    // The fixed parts take 25 + 50 + 25 + 20 = 120 bytes with `false` at the end, and the two
    // quotes of the string literal make 122, so 128 covers them.
    response.reserve(resultBytes + idText.size() + 128);
    response += "{\"jsonrpc\": \"2.0\", \"id\": ";
    // The id goes in as it stands, so it must already be JSON text, with its quotes if it is a
    // string.
    response += idText;
    response += ", \"result\": {\"content\": [{\"type\": \"text\", \"text\": ";
    appendTextInString(response);
    response += "}], \"structuredContent\": ";
    appendText(response);
    response += isError ? ", \"isError\": true}}" : ", \"isError\": false}}";
    return response;
}
} // namespace

// A result of 1000 bytes asks for 2000 + 250 = 2250 bytes, which leaves 250 for backslashes before
// the string may have to grow.
std::string toolCallResponseText(const std::string& idText, const std::string& resultText, bool isError)
{
    // The result is written once; the text content carries it as a string literal and the
    // structured content as itself. Room for both, and for escaped quotes, up front.
    return toolCallResponse(
        idText, resultText.size() * 2 + resultText.size() / 4,
        [&](std::string& out) { sequencer::appendJsonStringLiteral(out, resultText); },
        [&](std::string& out) { out += resultText; }, isError);
}

std::vector<TextPiece> toolCallResponseText(const std::string& idText, const WrittenJsonObject& result, bool isError)
{
    // These pieces are the same in each response, so they are made once, on first use. The first
    // begins with the quote that closes the string opened at the end of the response's first
    // piece.
    static const auto betweenForms = textPiece("\"}], \"structuredContent\": ");
    static const auto endOfError = textPiece(", \"isError\": true}}");
    static const auto endOfSuccess = textPiece(", \"isError\": false}}");

    std::vector<TextPiece> response;
    response.reserve(result.pieceCount() + 3);
    response.push_back(
        textPiece("{\"jsonrpc\": \"2.0\", \"id\": " + idText + ", \"result\": {\"content\": [{\"type\": \"text\", \"text\": \""));
    // The order matters: the escaped form must stand between the two quotes, and the plain form
    // after "structuredContent".
    result.appendTextInStringPieces(response);
    response.push_back(betweenForms);
    result.appendTextPieces(response);
    response.push_back(isError ? endOfError : endOfSuccess);
    return response;
}

McpRequestBody classifyRequestBody(const std::string& body)
{
    sequencer::JsonParseLimits limits;
    limits.maximumBytes = maximumRequestBodyBytes;
    limits.maximumNesting = maximumRequestNesting;
    const auto document = sequencer::parseBoundedJsonKeepingShape(body, limits, sequencer::JsonRoot::anyValue);

    // A void value alone does not prove an empty body, since the text `null` may also read as
    // void. Only a body of nothing but whitespace is a parse error here; `null` goes on and is
    // refused as an invalid message.
    if (document.refusal == JsonTextRefusal::malformed || document.refusal == JsonTextRefusal::tooLarge
        || (document.value.isVoid() && body.find_first_not_of(" \t\r\n") == std::string::npos))
        return { McpRequestBody::Kind::parseError, {}, false };

    McpRequestBody classified;

    if (const auto* elements = document.value.getArray())
    {
        classified.kind = McpRequestBody::Kind::batch;
        // A batch of 100 is judged, one of 101 is only flagged and its `messages` stay empty. An
        // empty array is also a batch without messages, but without the flag.
        classified.batchTooLarge = elements->size() > maximumBatchMessages;

        if (! classified.batchTooLarge)
            for (const auto& element : *elements)
                classified.messages.push_back(classifyMessage(element, document.refusal));

        return classified;
    }

    classified.kind = McpRequestBody::Kind::single;
    classified.messages.push_back(classifyMessage(document.value, document.refusal));
    return classified;
}

} // namespace nolk::mcp
