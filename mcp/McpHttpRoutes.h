#pragma once

#include "mcp/McpHttpMessage.h"
#include "mcp/McpJsonRpcDispatcher.h"
#include "mcp/MessageThreadCaller.h"

#include <atomic>
#include <optional>

namespace nolk::mcp
{

// What "/mcp" answers, and who may call it. Independent of sockets, so that any request can be
// fed to it.
class McpHttpRoutes
{
public:
    McpHttpRoutes(const ToolRegistry& registry, const ServerOptions& options);

    // The port clients reach the server on, which their Host header must name.
    void setListeningPort(int port) noexcept { listeningPort.store(port); }

    // What the head alone decides, before any body is read: the peer, the Host header, the
    // path and method, the browser origin, the bearer token, the protocol version and the
    // content coding. Nothing when the request is accepted and its body is to be read.
    std::optional<McpHttpResponse> answerHead(const McpHttpRequest& head) const;

    // The answer to a request whose head was accepted, with its body. A tool call waits here
    // for the message thread.
    McpHttpResponse answerAccepted(const McpHttpRequest& request);

    // Both, for a request given whole.
    McpHttpResponse answer(const McpHttpRequest& request);

    MessageThreadCaller& messageThreadCaller() noexcept { return caller; }

private:
    McpHttpResponse answerBody(const std::string& body, const std::string& protocolVersion);

    const ServerOptions& options;
    std::atomic<int> listeningPort { 0 };
    MessageThreadCaller caller;
    McpJsonRpcDispatcher dispatcher;
};

} // namespace nolk::mcp
