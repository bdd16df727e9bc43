/*
 * Relays bytes between a phone and a desktop socket on one background thread, which the
 * constructor starts and the destructor stops and joins. serve accepts a phone, connects to the
 * desktop and hands both sockets to pump, which returns when an end closes, a send fails, the cut
 * is made or stop is set. Both sockets belong to one pass of serve's loop, so the end of that pass
 * closes them. On the first pumped connection the phone's bytes also go through ChunkCounter,
 * which finds where to cut.
 */
#include "tests/link/CuttingRelay.h"

#include "link/NolkByteOrder.h"
#include "link/NolkTransferFrame.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

namespace nolk::link::test
{
namespace
{
constexpr int pollSliceMs = 50;

bool sendAll(juce::StreamingSocket& socket, const std::uint8_t* bytes, std::size_t n)
{
    while (n > 0)
    {
        // MSG_NOSIGNAL makes a closed peer an error result instead of a SIGPIPE that would end the
        // test process.
        const auto sent = ::send(socket.getRawSocketHandle(), bytes, n, MSG_NOSIGNAL);

        if (sent <= 0)
            return false;

        bytes += sent;
        n -= static_cast<std::size_t>(sent);
    }

    return true;
}

// Follows the frames the phone sends and tells where a chunk frame starts: every chunk
// travels sealed, and only a chunk makes an envelope over 1 MiB.
class ChunkCounter
{
public:
    // The number of bytes of `n` that come before the start of chunk frame `target`.
    std::size_t bytesBefore(const std::uint8_t* bytes, std::size_t n, int target)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            if (remainingPayload > 0)
            {
                // Skips payload without reading it, one short because the loop adds one. With
                // 100,000 bytes remaining and 65,536 in the buffer, 34,464 carry over to the next
                // call.
                const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(remainingPayload, n - i));
                remainingPayload -= skip;
                i += skip - 1;
                continue;
            }

            header[headerBytes++] = bytes[i];

            if (headerBytes < frameHeaderBytes)
                continue;

            headerBytes = 0;
            remainingPayload = readBigEndian(header + 4, 8);

            // The size test comes first, so smaller frames are not counted. If the header began in
            // an earlier buffer, its first bytes have already been passed on and the answer is 0.
            if (remainingPayload > maximumMessagePayloadBytes && ++chunks == target)
                return i + 1 >= frameHeaderBytes ? i + 1 - frameHeaderBytes : 0;
        }

        return n;
    }

private:
    std::uint8_t header[frameHeaderBytes] {};
    std::size_t headerBytes { 0 };
    std::uint64_t remainingPayload { 0 };
    int chunks { 0 };
};
} // namespace

CuttingRelay::CuttingRelay(int port, int chunk) : desktopPort(port), cutAtChunk(chunk)
{
    EXPECT_TRUE(listener.createListener(0, "127.0.0.1"));
    thread = std::thread([this] { serve(); });
}

CuttingRelay::~CuttingRelay()
{
    stop = true;
    thread.join();
}

void CuttingRelay::serve()
{
    bool first = true;

    while (! stop.load())
    {
        if (listener.waitUntilReady(true, pollSliceMs) != 1)
            continue;

        std::unique_ptr<juce::StreamingSocket> phone(listener.waitForNextConnection());
        juce::StreamingSocket desktop;

        if (phone == nullptr || ! desktop.connect("127.0.0.1", desktopPort, 10'000))
            continue;

        pump(*phone, desktop, first);
        // A failed desktop connection does not get here, so the cut stays due for the next phone.
        first = false;
    }
}

void CuttingRelay::pump(juce::StreamingSocket& phone, juce::StreamingSocket& desktop, bool cutting)
{
    ChunkCounter counter;
    std::vector<std::uint8_t> buffer(65'536);

    while (! stop.load())
    {
        pollfd ends[2] { { phone.getRawSocketHandle(), POLLIN, 0 }, { desktop.getRawSocketHandle(), POLLIN, 0 } };

        if (::poll(ends, 2, pollSliceMs) <= 0)
            continue;

        for (int side = 0; side < 2; ++side)
        {
            // A hang-up or an error counts too: recv then returns 0 or less, which ends the pump.
            if (ends[side].revents == 0)
                continue;

            auto& from = side == 0 ? phone : desktop;
            auto& to = side == 0 ? desktop : phone;
            const auto received = ::recv(from.getRawSocketHandle(), buffer.data(), buffer.size(), 0);

            if (received <= 0)
                return;

            auto n = static_cast<std::size_t>(received);

            if (cutting && side == 0)
            {
                const auto before = counter.bytesBefore(buffer.data(), n, cutAtChunk);

                if (before < n)
                {
                    sendAll(to, buffer.data(), before);
                    // Set before the sockets close, so a test that sees the drop also finds hasCut
                    // true.
                    cut = true;
                    return;
                }
            }

            if (! sendAll(to, buffer.data(), n))
                return;
        }
    }
}

} // namespace nolk::link::test
