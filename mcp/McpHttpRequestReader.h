#pragma once

#include "mcp/McpHttpMessage.h"

#include <cstddef>
#include <string>

namespace nolk::mcp
{

// Reads the requests of one connection from its bytes as they arrive, one request at a time,
// without ever waiting: the head (request line and headers) first, then a body framed by
// Content-Length or chunked transfer coding. Bytes after a request stay for the next one, so
// pipelined requests are each read in turn.
class McpHttpRequestReader
{
public:
    struct Limits
    {
        std::size_t maximumHeadBytes = 16 * 1024;
        std::size_t maximumBodyBytes = 4u * 1024u * 1024u;
        int maximumHeaderCount = 100;
    };

    enum class Progress
    {
        needMore,        // nothing new to act on yet
        headComplete,    // the head is read; `request()` holds it, the body follows
        requestComplete, // the body is read too
        failed,          // the bytes are no acceptable request; see `failureStatus()`
    };

    explicit McpHttpRequestReader(Limits limits);

    void append(const char* data, std::size_t size);

    // Reads what the buffered bytes allow. Reports headComplete once per request, before its
    // body is read; the next call goes on with the body.
    Progress advance();

    const McpHttpRequest& request() const noexcept { return current; }
    // The request, moved out; the reader then starts on the next one with the bytes it holds.
    McpHttpRequest takeRequest();

    // The status to answer a failed request with (400, 413, 414, 431 or 501).
    int failureStatus() const noexcept { return failure; }
    // Whether bytes of a request that is not complete yet are held (of a next request, after
    // `takeRequest`).
    bool holdsBytes() const noexcept { return buffer.size() > consumed; }
    // Whether the current request has begun: a byte of it has arrived.
    bool requestBegun() const noexcept { return state != State::head || holdsBytes(); }
    // Whether the client waits for "100 Continue" before it sends the body.
    bool expectsContinue() const;
    // After the head: whether body bytes are still to come.
    bool bodyPending() const noexcept;

private:
    enum class State
    {
        head,
        fixedBody,
        chunkSize,
        chunkData,
        chunkDataEnd,
        trailers,
        complete,
        failed,
    };

    Progress fail(int status);
    int oversizedHeadStatus() const;
    Progress readHead();
    Progress chooseBodyFraming();
    Progress readBody();
    // The next line (without its line break) from the buffer, or false while it is incomplete.
    bool takeLine(std::string& line, std::size_t maximumLength, bool& tooLong);
    void compact();

    Limits limits;
    std::string buffer;
    std::size_t consumed = 0;
    std::size_t scannedForHeadEnd = 0;
    State state = State::head;
    McpHttpRequest current;
    std::size_t remainingBytes = 0;
    std::size_t trailerBytes = 0;
    int failure = 0;
};

} // namespace nolk::mcp
