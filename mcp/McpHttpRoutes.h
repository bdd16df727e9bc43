#pragma once

#include "mcp/McpJsonRpcDispatcher.h"
#include "mcp/MessageThreadCaller.h"

#include <httplib.h>

namespace nolk::mcp
{

// The three routes of "/mcp": who may call, and what each method answers. Independent of
// sockets, so that any request can be fed to it.
class McpHttpRoutes
{
public:
    McpHttpRoutes(const ToolRegistry& registry, const ServerOptions& options);

    // A POST whose body was already read (an empty one, or one fed directly).
    void handlePost(const httplib::Request& request, httplib::Response& response);
    // A POST as the server receives it: the caller is checked before the body is read, and
    // no more than the size cap is read (counted after any content encoding is undone).
    void handlePost(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
    void handleGet(const httplib::Request& request, httplib::Response& response);
    void handleOptions(const httplib::Request& request, httplib::Response& response);

    MessageThreadCaller& messageThreadCaller() noexcept { return caller; }

private:
    bool isLocalPeer(const httplib::Request& request, httplib::Response& response) const;
    bool authorize(const httplib::Request& request, httplib::Response& response) const;
    void answerBody(const std::string& body, httplib::Response& response);

    const ServerOptions& options;
    MessageThreadCaller caller;
    McpJsonRpcDispatcher dispatcher;
};

} // namespace nolk::mcp
