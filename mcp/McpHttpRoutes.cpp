/*
 * Decides the HTTP answer to a parsed request in two stages. `answerHead` judges the head alone
 * and either gives a final answer or returns nullopt, which means the body is wanted.
 * `answerAccepted` then classifies the body and hands its requests to the dispatcher; it repeats
 * none of the head's checks, so it must only run after a nullopt. `answer` runs both stages for a
 * request that is already complete.
 */
#include "mcp/McpHttpRoutes.h"

#include "mcp/McpAccessRules.h"
#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"
#include "mcp/McpProtocolVersions.h"

namespace nolk::mcp
{
namespace
{
const char* const jsonContentType = "application/json; charset=utf-8";

McpHttpResponse jsonResponse(int status, std::string text)
{
    McpHttpResponse response;
    response.status = status;
    response.setContent(std::move(text), jsonContentType);
    return response;
}

// A dispatcher's answer, sent as the pieces it was written in.
McpHttpResponse jsonResponse(int status, std::vector<TextPiece> pieces)
{
    McpHttpResponse response;
    response.status = status;
    response.setContent({}, jsonContentType);
    response.bodyPieces = std::move(pieces);
    return response;
}

McpHttpResponse errorAnswer(int status, int code, const juce::String& message, const juce::var& id = {})
{
    return jsonResponse(status, json::toOneLineText(errorResponse(id, code, message)).toStdString());
}

std::string errorText(const McpJsonRpcMessage& message)
{
    return json::toOneLineText(errorResponse(message.id, message.errorCode, message.errorMessage)).toStdString();
}

std::string pathOf(const std::string& target)
{
    // Without a question mark, find returns npos and substr keeps the whole target; "/mcp?x=1"
    // gives "/mcp".
    return target.substr(0, target.find('?'));
}
} // namespace

// The dispatcher is built from the members `options` and `caller`, so both must be declared before
// it: members are initialised in the order of their declaration, not of this list.
McpHttpRoutes::McpHttpRoutes(const ToolRegistry& registry, const ServerOptions& optionsToUse)
    : options(optionsToUse), caller(optionsToUse.messageThreadWaitLimitMilliseconds), dispatcher(registry, options, caller)
{
}

// The first check that applies gives the answer, so the order decides what a caller learns. Peer
// and host come before everything else, and OPTIONS is answered before the origin and the token
// are looked at. The later answers, such as the 405 for GET, are given only to callers with the
// token.
std::optional<McpHttpResponse> McpHttpRoutes::answerHead(const McpHttpRequest& head) const
{
    if (! isLoopbackPeer(head.remoteAddress))
        return errorAnswer(403, -32000, "Forbidden peer");

    // No Host header and several of them are refused alike, as `header` would return only the
    // first of several.
    if (head.headerCount("host") != 1)
        return errorAnswer(403, -32000, "Forbidden host");

    if (const auto refusal = hostRefusal(head.header("host"), listeningPort.load()); refusal.isNotEmpty())
        return errorAnswer(403, -32000, refusal);

    const bool knownMethod = head.method == "POST" || head.method == "GET" || head.method == "OPTIONS";

    // An unknown method gets the same bare 404 as an unknown path, so PUT on "/mcp" is a 404 and
    // not a 405.
    if (pathOf(head.target) != "/mcp" || ! knownMethod)
    {
        McpHttpResponse notFound;
        notFound.status = 404;
        return notFound;
    }

    if (head.method == "OPTIONS")
    {
        McpHttpResponse allowed;
        allowed.status = 204;
        allowed.setHeader("Allow", "POST, GET, OPTIONS");
        return allowed;
    }

    // An absent Origin passes, as programs other than browsers usually send none. `hasHeader` is
    // needed because `header` returns empty text for both an absent and an empty one, and an empty
    // one is still judged.
    if (const auto origin = head.header("origin"); head.hasHeader("origin") && ! isAllowedOrigin(origin))
        return errorAnswer(403, -32000, "Forbidden origin");

    if (! authorizationMatchesToken(head.header("authorization"), options.token))
    {
        auto refused = errorAnswer(401, -32001, "Unauthorized");
        // HTTP requires a 401 to name the scheme the client should use.
        refused.setHeader("WWW-Authenticate", "Bearer");
        return refused;
    }

    if (const auto version = head.header("mcp-protocol-version");
        head.hasHeader("mcp-protocol-version") && ! isSupportedProtocolVersion(version))
        return errorAnswer(400, rpcError::invalidRequest,
                           "Unsupported MCP-Protocol-Version: " + juce::String::fromUTF8(version.c_str()));

    if (head.method == "GET")
    {
        McpHttpResponse noStream;
        noStream.status = 405;
        noStream.setHeader("Allow", "POST, OPTIONS");
        noStream.setContent("This Nolk Studio MCP server does not provide an SSE stream.", "text/plain; charset=utf-8");
        return noStream;
    }

    if (const auto coding = head.header("content-encoding"); ! coding.empty() && coding != "identity")
        return errorAnswer(415, rpcError::invalidRequest, "Compressed request bodies are not accepted");

    return std::nullopt;
}

McpHttpResponse McpHttpRoutes::answerAccepted(const McpHttpRequest& request)
{
    return answerBody(request.body, request.header("mcp-protocol-version"));
}

McpHttpResponse McpHttpRoutes::answer(const McpHttpRequest& request)
{
    if (auto early = answerHead(request))
        return *early;

    return answerAccepted(request);
}

McpHttpResponse McpHttpRoutes::answerBody(const std::string& text, const std::string& protocolVersion)
{
    using Kind = McpJsonRpcMessage::Kind;
    const auto body = classifyRequestBody(text);

    if (body.kind == McpRequestBody::Kind::parseError)
        return errorAnswer(400, rpcError::parseError, "Parse error");

    if (body.kind == McpRequestBody::Kind::single)
    {
        // Every kind returns from the switch, so the code after this block handles batches only.
        const auto& message = body.messages.front();

        switch (message.kind)
        {
            case Kind::request:
                return jsonResponse(200, dispatcher.handleRequest(message.message));
            case Kind::notification:
            case Kind::clientResponse:
            {
                // Neither kind expects a JSON-RPC answer, so the message is acknowledged with an
                // empty 202 and not dispatched.
                McpHttpResponse accepted;
                accepted.status = 202;
                return accepted;
            }
            case Kind::invalid:
                return jsonResponse(message.httpStatus, errorText(message));
        }
    }

    // The version is the request's header value, which is empty when the client sent none.
    if (! protocolVersionAllowsBatches(protocolVersion))
        return errorAnswer(400, rpcError::invalidRequest,
                           "Batch requests are not supported in protocol version "
                               + juce::String::fromUTF8(protocolVersion.c_str()));

    if (body.batchTooLarge)
        return errorAnswer(400, rpcError::invalidRequest,
                           "Batch of more than " + juce::String(maximumBatchMessages) + " messages");

    if (body.messages.empty())
        return errorAnswer(400, rpcError::invalidRequest, "Invalid Request");

    std::string responses;

    // Messages are handled one after another, so the answers keep the batch's order. An invalid
    // message or an "initialize" gets its own error and does not stop the rest; notifications and
    // client responses leave `response` empty and add nothing.
    for (const auto& message : body.messages)
    {
        std::string response;

        if (message.kind == Kind::invalid)
            response = errorText(message);
        else if (message.kind == Kind::request && message.message.getProperty("method", {}).toString() == "initialize")
            response = json::toOneLineText(errorResponse(message.id, rpcError::invalidRequest,
                                                         "initialize must not be part of a batch"))
                           .toStdString();
        else if (message.kind == Kind::request)
            response = joinedText(dispatcher.handleRequest(message.message));

        // The first answer opens the array and later ones add a comma: A and B give "[A, B", and
        // the return below adds the closing bracket.
        if (! response.empty())
            responses += (responses.empty() ? "[" : ", ") + response;
    }

    // A batch without a single answer gets an empty 202, since JSON-RPC does not allow an empty
    // array as a reply.
    if (responses.empty())
    {
        McpHttpResponse accepted;
        accepted.status = 202;
        return accepted;
    }

    return jsonResponse(200, responses + "]");
}

} // namespace nolk::mcp
