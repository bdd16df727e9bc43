/*
 * Moves an exact number of bytes over a stream socket in bounded slices, so both loops get back to
 * the cancel flag after each wait and each transfer. A pass waits for readiness, moves what the
 * socket takes or gives at that moment and advances a running count, which makes partial transfers
 * normal. Reading runs against a deadline, writing only against the cancel flag. After a false,
 * part of the data may already have moved, and the count is not reported.
 */
#include "link/NolkSocketTransfer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

namespace nolk::link
{
namespace
{
// Sends without blocking so a full peer buffer never holds the thread past a cancel, and
// without the process-wide SIGPIPE a reset connection raises by default.
bool prepareForSending(int handle)
{
    const auto flags = ::fcntl(handle, F_GETFL, 0);

    // F_SETFL replaces the whole flag set, so the present flags are carried over. The socket stays
    // non-blocking after the write returns.
    if (flags < 0 || (((flags & O_NONBLOCK) == 0) && ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) < 0))
        return false;

#if defined(SO_NOSIGPIPE)
    const int on = 1;
    if (::setsockopt(handle, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof(on)) < 0)
        return false;
#endif
    return true;
}

long sendSlice(int handle, const std::uint8_t* buffer, std::size_t n)
{
#if defined(MSG_NOSIGNAL)
    constexpr int flags = MSG_NOSIGNAL;
#else
    constexpr int flags = 0;
#endif
    // EINTR means a signal came before any byte was taken, so repeating the same slice sends
    // nothing twice.
    for (;;)
    {
        const auto sent = ::send(handle, buffer, n, flags);

        if (sent >= 0 || errno != EINTR)
            return static_cast<long>(sent);
    }
}
} // namespace

bool readExact(juce::StreamingSocket& socket, std::uint8_t* buffer, std::size_t n, int timeoutMs, const std::atomic<bool>& cancel)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    if (n == 0)
        return true;

    std::size_t received = 0;

    while (! cancel.load())
    {
        const auto elapsed = static_cast<std::int64_t>(juce::Time::getMillisecondCounterHiRes() - start);

        if (elapsed >= timeoutMs)
            return false;

        // With timeoutMs = 600 and no data, the waits are about 250, 250 and 100 ms. Elapsed is
        // below the limit here, so the wait is at least 1 ms.
        const auto wait = static_cast<int>(std::min<std::int64_t>(timeoutMs - elapsed, socketWaitSliceMs));
        const auto ready = socket.waitUntilReady(true, wait);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        const auto slice = std::min(n - received, socketTransferSliceBytes);
        // False asks for what has arrived instead of blocking until the slice is full.
        const auto got = socket.read(buffer + received, static_cast<int>(slice), false);

        if (got <= 0)
            return false;

        received += static_cast<std::size_t>(got);

        if (received == n)
            return true;
    }

    return false;
}

bool writeExact(juce::StreamingSocket& socket, const std::uint8_t* buffer, std::size_t n, const std::atomic<bool>& cancel)
{
    if (n == 0)
        return true;

    const auto handle = socket.getRawSocketHandle();

    if (! socket.isConnected() || handle < 0 || ! prepareForSending(handle))
        return false;

    std::size_t sent = 0;

    while (sent < n && ! cancel.load())
    {
        const auto ready = socket.waitUntilReady(false, socketWaitSliceMs);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        const auto wrote = sendSlice(handle, buffer + sent, std::min(n - sent, socketTransferSliceBytes));

        // Writable by the wait yet full again by the send: wait once more.
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;

        if (wrote <= 0)
            return false;

        sent += static_cast<std::size_t>(wrote);
    }

    // A cancel that comes after the last byte still counts as success.
    return sent == n;
}

} // namespace nolk::link
