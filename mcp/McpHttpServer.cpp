#include "mcp/McpHttpServer.h"

#include "mcp/McpHttpRoutes.h"
#include "mcp/McpJsonRpcMessages.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace nolk::mcp
{
namespace
{
// The library's default also sets SO_REUSEPORT, which would let a second instance bind a port
// this one holds and take half its connections. Address reuse alone still allows a quick
// rebind after a stop.
void reuseAddressOnly(int socket)
{
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}
} // namespace

class McpHttpServer::Impl
{
public:
    Impl(const ToolRegistry& registry, ServerOptions optionsToUse)
        : options(std::move(optionsToUse)), routes(registry, options)
    {
        server.set_socket_options(reuseAddressOnly);
        // Replies go out in more than one write; without this each small one waits for the
        // client's delayed acknowledgement.
        server.set_tcp_nodelay(true);
        server.set_payload_max_length(maximumRequestBodyBytes);
        // Bodies are read by the route itself, after the caller was checked; an empty body
        // comes through the plain handler.
        server.Post("/mcp", [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) { routes.handlePost(request, response, reader); });
        server.Post("/mcp", [this](const httplib::Request& request, httplib::Response& response) {
            routes.handlePost(request, response);
        });
        server.Get("/mcp", [this](const httplib::Request& request, httplib::Response& response) {
            routes.handleGet(request, response);
        });
        server.Options("/mcp", [this](const httplib::Request& request, httplib::Response& response) {
            routes.handleOptions(request, response);
        });
    }

    ~Impl() { stop(); }

    bool start()
    {
        if (running.load())
            return true;

        if (options.token.isEmpty())
            return false;

        boundPort = 0;
        const int attempts = std::max(options.portAttempts, 1);

        for (int port = options.port; port < options.port + attempts; ++port)
        {
            if (server.bind_to_port("127.0.0.1", port))
            {
                boundPort = port;
                break;
            }
        }

        if (boundPort == 0)
            return false;

        routes.messageThreadCaller().open();
        running.exchange(true);
        listenThread = std::thread([this] {
            server.listen_after_bind();
            running.exchange(false);
        });

        // A stop that came before the accept loop began would find nothing to stop.
        while (! server.is_running() && running.load())
            std::this_thread::yield();

        return true;
    }

    void stop()
    {
        routes.messageThreadCaller().shutDown();
        server.stop();

        if (listenThread.joinable())
            listenThread.join();

        running.exchange(false);
    }

    ServerOptions options;
    McpHttpRoutes routes;
    httplib::Server server;
    std::thread listenThread;
    std::atomic<bool> running { false };
    int boundPort = 0;
};

McpHttpServer::McpHttpServer(const ToolRegistry& registry, ServerOptions options)
    : impl(std::make_unique<Impl>(registry, std::move(options)))
{
}

McpHttpServer::~McpHttpServer() = default;

bool McpHttpServer::start()
{
    return impl->start();
}

void McpHttpServer::stop()
{
    impl->stop();
}

bool McpHttpServer::isRunning() const noexcept
{
    return impl->running.load();
}

int McpHttpServer::boundPort() const noexcept
{
    return impl->boundPort;
}

} // namespace nolk::mcp
