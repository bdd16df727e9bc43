#pragma once

// A plain TCP connection to the endpoint for what an HTTP client library would not do: half a
// request, pipelined requests, a wrong Host header, a connection left open and idle.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nolk::mcp::test
{

struct McpRawReply
{
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

class McpRawConnection
{
public:
    explicit McpRawConnection(int port);
    ~McpRawConnection();

    McpRawConnection(const McpRawConnection&) = delete;
    McpRawConnection& operator=(const McpRawConnection&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }
    bool send(std::string_view bytes);
    // The next whole answer (its body read by Content-Length), or nothing when the connection
    // ended or `limit` passed first.
    std::optional<McpRawReply> readReply(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Whether the server ends the connection within `limit` (what was sent before is dropped).
    bool endedByServer(std::chrono::milliseconds limit);

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    // What one receive gives, at most `most` bytes, once some came before `deadline`; 0 when none
    // did or the connection ended.
    std::size_t receiveInto(char* into, std::size_t most, std::chrono::steady_clock::time_point deadline);

    int descriptor = -1;
    std::string received;
};

// A request's bytes: `method` on "/mcp" with a Host header naming `port`, the bearer token when
// one is given, `extraHeaders` (each "Name: value\r\n") and the body with its length.
std::string rawRequest(int port, const std::string& token, const std::string& body,
                       const std::string& extraHeaders = {}, const std::string& method = "POST");

} // namespace nolk::mcp::test
