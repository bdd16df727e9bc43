/*
 * Sends HTTP requests to a local endpoint and turns each answer into an McpHttpReply, so tests
 * check a socket answer and a direct route answer in the same way. The post, get and options calls
 * pass through send, whose httplib result goes to replyOf; a response taken straight from the
 * routes joins the same path through its own overload. The request builders at the end supply the
 * JSON-RPC text that such a body carries.
 */
#include "McpHttpExchange.h"

#include "mcp/McpJson.h"
#include "sequencer/BoundedJsonParser.h"

namespace nolk::mcp::test
{

std::string McpHttpReply::header(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

McpHttpReply replyOf(int status, const httplib::Headers& headers, const std::string& body)
{
    McpHttpReply reply;
    reply.status = status;
    reply.headers = headers;
    reply.body = body;
    // Our own reader: the framework's overflows a signed integer on the 64-bit extremes the
    // answers carry back.
    sequencer::parseBoundedJson(body, reply.json, {}, sequencer::JsonRoot::anyValue);
    return reply;
}

McpHttpReply replyOf(const McpHttpResponse& response)
{
    // httplib::Headers is a multimap, so a header name that the response repeats keeps each of its
    // values.
    httplib::Headers headers;
    for (const auto& [name, value] : response.headers)
        headers.emplace(name, value);
    return replyOf(response.status, headers, response.bodyText());
}

McpHttpRequest routedRequest(const std::string& method, const std::string& body, const std::string& token)
{
    McpHttpRequest request;
    request.method = method;
    request.target = "/mcp";
    request.remoteAddress = "127.0.0.1";
    request.headers = { { "host", "127.0.0.1:" + std::to_string(routedPort) }, { "authorization", "Bearer " + token } };
    request.body = body;
    return request;
}

McpHttpReply replyOf(const httplib::Result& result)
{
    // Without a response there is nothing to dereference; the default reply has status 0.
    if (! result)
        return {};

    return replyOf(result->status, result->headers, result->body);
}

McpHttpReply McpHttpExchange::send(const std::string& method, const std::string& path, httplib::Headers headers,
                                   const std::string& body) const
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(false);
    // Shorter than the two minutes whileDispatching waits, so a stalled read ends as a status 0
    // reply first.
    client.set_read_timeout(std::chrono::seconds(60));

    if (method == "POST")
        return replyOf(client.Post(path, headers, body, "application/json"));
    if (method == "GET")
        return replyOf(client.Get(path, headers));
    if (method == "OPTIONS")
        return replyOf(client.Options(path, headers));
    if (method == "PUT")
        return replyOf(client.Put(path, headers, body, "application/json"));

    return {};
}

McpHttpReply McpHttpExchange::post(const std::string& body, httplib::Headers headers, const std::string& path) const
{
    // Header names compare without case here, so a test's own "authorization", even with a wrong
    // token, keeps the real one out.
    if (headers.find("Authorization") == headers.end())
        headers.merge(bearer());

    return send("POST", path, std::move(headers), body);
}

McpHttpReply McpHttpExchange::get(httplib::Headers headers) const
{
    // No token is added here; a test that wants one passes bearer().
    return send("GET", "/mcp", std::move(headers));
}

McpHttpReply McpHttpExchange::options() const
{
    return send("OPTIONS", "/mcp", {});
}

std::string rpcRequest(const juce::var& id, const juce::String& method, const juce::var& params)
{
    auto request = json::object({ { "jsonrpc", "2.0" }, { "id", id }, { "method", method } });

    // The default params are void, and such a request carries no "params" member.
    if (! params.isVoid())
        request.getDynamicObject()->setProperty("params", params);

    return json::toOneLineText(request).toStdString();
}

std::string toolCall(const juce::var& id, const juce::String& tool, const juce::var& arguments)
{
    return rpcRequest(id, "tools/call", json::object({ { "name", tool }, { "arguments", arguments } }));
}

} // namespace nolk::mcp::test
