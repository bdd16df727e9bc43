/*
 * Runs a scripted HTTP server on the loopback interface. The constructor binds and listens before
 * it starts the worker, so the port is known and clients can queue as soon as it returns. The
 * worker takes one connection per scripted answer, in order, stores the request's header lines
 * under the lock and sends the answer whatever was asked. The destructor sets the stop flag, joins
 * the worker and only then closes the listening socket, which the worker polls.
 */
#include "RawHttpRecorder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace nolk::audio::test
{
namespace
{
// Bounds each single wait for request bytes. It starts afresh after every chunk, so it does not
// limit a whole request.
constexpr int acceptWaitMs = 5000;
// Tested before each receive, so the data held can end up to 4095 bytes above it.
constexpr size_t maximumRequestBytes = 1 << 20;

/** Reads until `wanted` bytes are held or the peer stops sending for a while. */
bool readUntil(int socket, std::string& data, size_t wanted)
{
    char buffer[4096];
    while (data.size() < wanted && data.size() < maximumRequestBytes)
    {
        pollfd descriptor{socket, POLLIN, 0};
        if (::poll(&descriptor, 1, acceptWaitMs) <= 0)
            return false;
        const auto count = ::recv(socket, buffer, sizeof(buffer), 0);
        if (count <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(count));
    }
    // The loop also ends at the size cap, so getting here does not prove that enough bytes
    // arrived.
    return data.size() >= wanted;
}

// Header names are case-insensitive in HTTP, so the name is lowered before comparison. The first
// match wins, and 0 without one means that no body is awaited.
size_t contentLengthOf(const std::vector<std::string>& lines)
{
    for (const auto& line : lines)
    {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        auto name = line.substr(0, colon);
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "content-length")
            return static_cast<size_t>(std::stoul(line.substr(colon + 1)));
    }
    return 0;
}
} // namespace

RawHttpRecorder::RawHttpRecorder(std::vector<std::string> responses) : answers(std::move(responses))
{
    listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port, which getsockname then writes back into the
    // address. Parallel tests therefore do not compete for a fixed number.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listenSocket < 0 || ::bind(listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listenSocket, 8) != 0
        || ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the raw recorder could not listen on 127.0.0.1");
    boundPort = ntohs(address.sin_port);
    // Started last because serve uses the listening socket at once.
    worker = std::thread([this] { serve(); });
}

RawHttpRecorder::~RawHttpRecorder()
{
    // A worker waiting for a connection sees this within about 50 ms; one that is handling a
    // request finishes it first.
    stopping = true;
    if (worker.joinable())
        worker.join();
    ::close(listenSocket);
}

std::vector<std::vector<std::string>> RawHttpRecorder::requestHeaderLines() const
{
    // The copy is made while the lock is held, since the worker may be appending.
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::string RawHttpRecorder::jsonResponse(int status, const std::string& body)
{
    std::ostringstream text;
    text << "HTTP/1.1 " << status << " Scripted\r\nContent-Type: application/json\r\nContent-Length: " << body.size()
         << "\r\nConnection: close\r\n\r\n"
         << body;
    return text.str();
}

void RawHttpRecorder::serve()
{
    for (const auto& answer : answers)
    {
        int connection = -1;
        while (connection < 0 && !stopping)
        {
            pollfd descriptor{listenSocket, POLLIN, 0};
            // The short wait lets the loop look at the stop flag regularly even when no client
            // connects.
            if (::poll(&descriptor, 1, 50) > 0)
                connection = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (connection < 0)
            return;

        std::string data;
        char buffer[4096];
        // The blank line may be split between two receives, so the whole text is searched again
        // each time.
        while (data.find("\r\n\r\n") == std::string::npos && data.size() < maximumRequestBytes)
        {
            pollfd descriptor{connection, POLLIN, 0};
            if (::poll(&descriptor, 1, acceptWaitMs) <= 0)
                break;
            const auto count = ::recv(connection, buffer, sizeof(buffer), 0);
            if (count <= 0)
                break;
            data.append(buffer, static_cast<size_t>(count));
        }

        const auto headEnd = data.find("\r\n\r\n");
        std::vector<std::string> lines;
        if (headEnd != std::string::npos)
        {
            std::istringstream head(data.substr(0, headEnd));
            std::string line;
            std::getline(head, line); // the request line
            while (std::getline(head, line))
            {
                // getline splits at the line feed and leaves the carriage return behind.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line);
            }
            for (const auto& headerLine : lines)
                if (headerLine.rfind("Expect:", 0) == 0)
                {
                    // A client that sends Expect may hold its body back until it gets this interim
                    // reply.
                    const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
                    ::send(connection, goOn.data(), goOn.size(), MSG_NOSIGNAL);
                }
            // The body is drained, not kept: with headEnd at 100 and a length of 20 it reads up to
            // 124 bytes, 4 of them the blank line. Closing with unread data could reset the
            // connection and lose the answer.
            readUntil(connection, data, headEnd + 4 + contentLengthOf(lines));
        }
        {
            // Stored before the answer goes out, so a client that has its response can already
            // find its request. A request with an incomplete head adds an empty entry.
            std::lock_guard<std::mutex> guard(lock);
            received.push_back(lines);
        }
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::shutdown(connection, SHUT_WR);
        ::close(connection);
    }
}
} // namespace nolk::audio::test
