/*
 * Speaks HTTP/1.1 over a bare loopback socket: bytes leave exactly as given and answers are parsed
 * by hand. Bytes that arrive beyond one answer stay in `received`, so pipelined answers come out
 * one per readReply call, in order. Every wait polls against a deadline fixed when the call began,
 * so a slow trickle of data cannot stretch the limit. endedByServer reads the socket directly and
 * throws the data away, so the answers that matter have to be read before it is called.
 */
#include "McpRawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace nolk::mcp::test
{
namespace
{
// 256 MiB (268435456 bytes), the largest Content-Length that readReply accepts before it sizes the
// body.
constexpr std::size_t mostBodyBytes = std::size_t { 256 } << 20;
}

McpRawConnection::McpRawConnection(int port)
{
    // SOCK_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
    // would hold the connection open after the destructor closed ours.
    descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // A failed connect ends in the same state as a failed socket call, descriptor -1, so isOpen
    // reports both and the destructor does not close twice.
    if (descriptor >= 0 && ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(descriptor);
        descriptor = -1;
    }
}

McpRawConnection::~McpRawConnection()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool McpRawConnection::send(std::string_view bytes)
{
    while (! bytes.empty())
    {
        // The kernel may take only part of the bytes, so the loop goes on with the rest.
        // MSG_NOSIGNAL turns writing to a closed peer into an error return, where SIGPIPE would
        // end the whole test process.
        const auto sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool McpRawConnection::fill(std::chrono::steady_clock::time_point deadline)
{
    char buffer[16384];
    const auto got = receiveInto(buffer, sizeof buffer, deadline);

    if (got == 0)
        return false;

    received.append(buffer, got);
    return true;
}

std::size_t McpRawConnection::receiveInto(char* into, std::size_t most, std::chrono::steady_clock::time_point deadline)
{
    // The cast cuts to whole milliseconds, so less than one left counts as expired. The check for
    // that comes before poll because a negative timeout would make poll wait without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd waiting { descriptor, POLLIN, 0 };

    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
        return 0;

    const auto got = ::recv(descriptor, into, most, 0);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::optional<McpRawReply> McpRawConnection::readReply(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t headEnd = std::string::npos;

    // The buffer is searched before the socket is touched: an answer that came along with the
    // previous one is found without waiting.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos)
        if (! fill(deadline))
            return std::nullopt;

    McpRawReply reply;
    const auto head = received.substr(0, headEnd);
    // In "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 give 200.
    reply.status = std::stoi(head.substr(head.find(' ') + 1, 3));

    // The first line break ends the status line, so the loop begins at the first header. The head
    // was cut before the blank line, so the last header has no line break and its npos ends the
    // loop.
    for (auto lineStart = head.find("\r\n"); lineStart != std::string::npos;)
    {
        lineStart += 2;
        const auto lineEnd = head.find("\r\n", lineStart);
        const auto line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
        const auto colon = line.find(':');

        if (colon != std::string::npos)
        {
            auto name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            // Names are stored in lower case so that the lookup of "content-length" works however
            // the server writes it. A repeated header keeps its last value.
            reply.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }

        lineStart = lineEnd;
    }

    // A length that is no number or larger than any answer fails the read instead of
    // allocating what the server claims.
    std::size_t length = 0;
    if (const auto header = reply.headers.find("content-length"); header != reply.headers.end())
    {
        const auto& text = header->second;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), length);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || length > mostBodyBytes)
            return std::nullopt;
    }

    // The body is read straight into the reply, as much as the socket holds at a time: a large
    // answer is neither gathered in small pieces nor copied out of the buffer afterwards.
    const auto bodyStart = headEnd + 4;
    // With headEnd 100, 150 bytes received and a length of 20, the body starts at 104, min(46, 20)
    // = 20 bytes are copied and 124 erased; the other 26 belong to the next answer. If the body is
    // longer than what is buffered, the erase empties the buffer, so reading on from the socket
    // continues at the right byte.
    const auto buffered = std::min(received.size() - bodyStart, length);
    reply.body.resize(length);
    std::copy_n(received.begin() + static_cast<std::ptrdiff_t>(bodyStart), buffered, reply.body.begin());
    received.erase(0, bodyStart + buffered);

    for (auto have = buffered; have < length;)
    {
        const auto got = receiveInto(reply.body.data() + have, length - have, deadline);
        if (got == 0)
            return std::nullopt;
        have += got;
    }
    return reply;
}

bool McpRawConnection::endedByServer(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting { descriptor, POLLIN, 0 };

        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return false;

        char buffer[4096];
        const auto got = ::recv(descriptor, buffer, sizeof buffer, 0);

        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // ended. Data only sends the loop round again with less time left.
        if (got <= 0)
            return true;
    }
}

std::string rawRequest(int port, const std::string& token, const std::string& body, const std::string& extraHeaders,
                       const std::string& method)
{
    // The length is always that of the whole body, so a caller who wants half a request cuts the
    // returned string.
    std::string request = method + " /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";

    if (! token.empty())
        request += "Authorization: Bearer " + token + "\r\n";

    request += extraHeaders;
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return request + body;
}

} // namespace nolk::mcp::test
