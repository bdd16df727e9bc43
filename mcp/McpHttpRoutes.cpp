#include "mcp/McpHttpRoutes.h"

#include "mcp/McpAccessRules.h"
#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"

namespace nolk::mcp
{
namespace
{
const char* const jsonContentType = "application/json; charset=utf-8";

void sendJson(httplib::Response& response, int status, const juce::var& message)
{
    response.status = status;
    response.set_content(json::toOneLineText(message).toStdString(), jsonContentType);
}

void sendError(httplib::Response& response, int status, int code, const char* message)
{
    sendJson(response, status, errorResponse({}, code, message));
}
} // namespace

McpHttpRoutes::McpHttpRoutes(const ToolRegistry& registry, const ServerOptions& optionsToUse)
    : options(optionsToUse), caller(optionsToUse.messageThreadWaitLimitMilliseconds), dispatcher(registry, options, caller)
{
}

bool McpHttpRoutes::isLocalPeer(const httplib::Request& request, httplib::Response& response) const
{
    if (isLoopbackPeer(request.remote_addr))
        return true;

    sendError(response, 403, -32000, "Forbidden peer");
    return false;
}

bool McpHttpRoutes::authorize(const httplib::Request& request, httplib::Response& response) const
{
    const auto origin = request.get_header_value("Origin");

    if (! origin.empty() && ! isAllowedOrigin(origin))
    {
        sendError(response, 403, -32000, "Forbidden origin");
        return false;
    }

    if (! authorizationMatchesToken(request.get_header_value("Authorization"), options.token))
    {
        response.set_header("WWW-Authenticate", "Bearer");
        sendError(response, 401, -32001, "Unauthorized");
        return false;
    }

    return true;
}

void McpHttpRoutes::handlePost(const httplib::Request& request, httplib::Response& response)
{
    if (isLocalPeer(request, response) && authorize(request, response))
        answerBody(request.body, response);
}

void McpHttpRoutes::handlePost(const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader)
{
    if (! isLocalPeer(request, response) || ! authorize(request, response))
    {
        // The body stays unread, so the connection cannot carry another request.
        response.set_header("Connection", "close");
        return;
    }

    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, std::size_t length) {
        tooLarge = body.size() + length > maximumRequestBodyBytes;
        if (! tooLarge)
            body.append(data, length);
        return ! tooLarge;
    });

    if (tooLarge || response.status == 413)
    {
        response.status = 413;
        response.set_header("Connection", "close");
        return;
    }

    if (! read)
    {
        response.status = 400;
        response.set_header("Connection", "close");
        return;
    }

    answerBody(body, response);
}

void McpHttpRoutes::answerBody(const std::string& text, httplib::Response& response)
{
    using Kind = McpRequestBody::Kind;
    const auto body = classifyRequestBody(text);

    switch (body.kind)
    {
        case Kind::parseError:
            sendError(response, 400, -32700, "Parse error");
            return;
        case Kind::batch:
            sendError(response, 400, -32600, "Batch requests are not supported");
            return;
        case Kind::invalidRequest:
            sendError(response, 400, -32600, "Invalid Request");
            return;
        case Kind::notification:
        case Kind::clientResponse:
            response.status = 202;
            return;
        case Kind::request:
            sendJson(response, 200, dispatcher.handleRequest(body.message));
            return;
    }
}

void McpHttpRoutes::handleGet(const httplib::Request& request, httplib::Response& response)
{
    if (! isLocalPeer(request, response) || ! authorize(request, response))
        return;

    response.status = 405;
    response.set_header("Allow", "POST, OPTIONS");
    response.set_content("This Nolk Studio MCP server does not provide an SSE stream.", "text/plain; charset=utf-8");
}

void McpHttpRoutes::handleOptions(const httplib::Request& request, httplib::Response& response)
{
    if (! isLocalPeer(request, response))
        return;

    response.status = 204;
    response.set_header("Allow", "POST, GET, OPTIONS");
}

} // namespace nolk::mcp
