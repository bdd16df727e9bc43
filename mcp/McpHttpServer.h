#pragma once

#include "mcp/ServerOptions.h"
#include "mcp/ToolRegistry.h"

#include <memory>

namespace nolk::mcp
{

// The loopback HTTP endpoint "/mcp" speaking JSON-RPC 2.0 (streamable HTTP without server-sent
// events). One thread reads and writes every connection without blocking, so an idle, slow or
// half-open connection delays nobody; whole requests go to a pool of workers, and every tool
// runs on the message thread. One object per start: a stopped server is destroyed, never
// started again.
class McpHttpServer
{
public:
    // The registry must outlive the server and stay unchanged while it runs.
    McpHttpServer(const ToolRegistry& registry, ServerOptions options);
    ~McpHttpServer();

    McpHttpServer(const McpHttpServer&) = delete;
    McpHttpServer& operator=(const McpHttpServer&) = delete;

    // Binds 127.0.0.1 on the first free port of the options' range and listens; false
    // without a token or a free port. True at once while running.
    bool start();
    // Makes running calls end (waiting ones give up, worker stages stop between blocks) and
    // sends their answers, then stops listening and joins the server's threads.
    void stop();
    bool isRunning() const noexcept;
    // The bound port; 0 until a start bound one.
    int boundPort() const noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace nolk::mcp
