#pragma once

#include "mcp/McpHttpMessage.h"
#include "tests/support/MessageLoop.h"

#include <httplib.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace nolk::mcp::test
{

// One HTTP answer of the endpoint, with its body parsed when it is JSON.
struct McpHttpReply
{
    int status = 0; // 0 when the request got no answer at all
    httplib::Headers headers;
    std::string body;
    juce::var json;

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    int errorCode() const { return static_cast<int>(json["error"]["code"]); }
    juce::String errorMessage() const { return json["error"]["message"].toString(); }
};

// Raw requests to a local endpoint, one connection each.
class McpHttpExchange
{
public:
    McpHttpExchange(int port, juce::String token) : port(port), token(std::move(token)) {}

    // The request with "Authorization: Bearer <token>" added unless the headers name one.
    McpHttpReply post(const std::string& body, httplib::Headers headers = {}, const std::string& path = "/mcp") const;
    McpHttpReply get(httplib::Headers headers = {}) const;
    McpHttpReply options() const;
    McpHttpReply send(const std::string& method, const std::string& path, httplib::Headers headers,
                      const std::string& body = {}) const;

    httplib::Headers bearer() const { return { { "Authorization", "Bearer " + token.toStdString() } }; }

private:
    int port;
    juce::String token;
};

McpHttpReply replyOf(const httplib::Result& result);
McpHttpReply replyOf(int status, const httplib::Headers& headers, const std::string& body);
McpHttpReply replyOf(const McpHttpResponse& response);

// The port the routes of a test believe they listen on, named by its requests' Host header.
inline constexpr int routedPort = 55124;

// A request as the server hands it to the routes: from 127.0.0.1, with the Host header of
// `routedPort` and the bearer token.
McpHttpRequest routedRequest(const std::string& method, const std::string& body, const std::string& token);

// A JSON-RPC request text.
std::string rpcRequest(const juce::var& id, const juce::String& method, const juce::var& params = {});
std::string toolCall(const juce::var& id, const juce::String& tool, const juce::var& arguments);

// Runs `function` on another thread while this (the message) thread dispatches messages, so
// tool calls posted to the message thread run; returns its result.
template <typename Function>
auto whileDispatching(Function&& function) -> decltype(function())
{
    auto future = std::async(std::launch::async, std::forward<Function>(function));
    nolk::test::dispatchMessagesUntil(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, std::chrono::minutes(2));
    return future.get();
}

} // namespace nolk::mcp::test
