/*
 * Holds new connections while their first frame trickles in, and hands over one whose frame is
 * whole, so a slow connection does not hold up the others. One poll loop watches the listener and
 * the waiting sockets together; each round reads what has arrived, looks for a finished frame,
 * drops expired connections and only then admits a new one. The pending list is used without a
 * lock, so these calls belong on a single thread.
 */
#include "link/NolkTransferHelloLobby.h"

#include "link/NolkSocketTransfer.h"
#include "link/NolkTransferPortListener.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>

namespace nolk::link
{

// One waiting connection and how far its first frame has come: the header fills first, then the
// payload, each with its own byte count so that reading can resume at any point.
struct NolkTransferHelloLobby::Pending
{
    std::unique_ptr<juce::StreamingSocket> socket;
    double deadline { 0.0 };
    std::array<std::uint8_t, frameHeaderBytes> header {};
    std::size_t headerBytes { 0 };
    NolkTransferFrame frame;
    std::size_t payloadBytes { 0 };
    // The whole first frame is in.
    bool complete { false };

    // Reads what has arrived, never past the end of the first frame: what follows it belongs
    // to the handshake. False when the connection is to be dropped.
    bool readAvailable()
    {
        if (headerBytes < header.size())
        {
            // The false argument makes the read return what is there instead of blocking for the
            // full count. Asking only for the missing bytes keeps it inside the frame.
            const auto count = socket->read(header.data() + headerBytes, static_cast<int>(header.size() - headerBytes), false);

            if (count <= 0)
                return false;

            headerBytes += static_cast<std::size_t>(count);

            if (headerBytes < header.size())
                return true;

            std::uint32_t type = 0;
            std::uint64_t length = 0;

            // Checked before the payload is allocated, so a header cannot claim more memory than
            // largestFirstFrameBytes.
            if (! decodeFrameHeader(header, type, length) || length > largestFirstFrameBytes)
                return false;

            frame.type = static_cast<NolkTransferFrameType>(type);
            frame.payload.assign(static_cast<std::size_t>(length), 0);
            // A frame without payload is finished now, as no further byte is due. Otherwise the
            // payload is left for a later round, where poll reports bytes still unread.
            complete = frame.payload.empty();
            return true;
        }

        const auto count = socket->read(frame.payload.data() + payloadBytes, static_cast<int>(frame.payload.size() - payloadBytes), false);

        if (count <= 0)
            return false;

        payloadBytes += static_cast<std::size_t>(count);
        complete = payloadBytes == frame.payload.size();
        return true;
    }
};

// At least one place is needed: with a capacity of 0, admit would erase from an empty list.
NolkTransferHelloLobby::NolkTransferHelloLobby(int deadline, std::size_t capacityToUse)
    : deadlineMs(deadline), capacity(std::max<std::size_t>(capacityToUse, 1))
{
}

// Defined here, where Pending is a complete type, as destroying the pending entries requires.
NolkTransferHelloLobby::~NolkTransferHelloLobby() = default;

void NolkTransferHelloLobby::admit(std::unique_ptr<juce::StreamingSocket> socket, double now)
{
    if (socket == nullptr)
        return;

    // New entries go to the back, so the front one has waited longest and gives way to the
    // newcomer.
    if (pending.size() >= capacity)
        pending.erase(pending.begin());

    auto waiting = std::make_unique<Pending>();
    waiting->socket = std::move(socket);
    waiting->deadline = now + deadlineMs;
    pending.push_back(std::move(waiting));
}

void NolkTransferHelloLobby::dropExpired(double now)
{
    pending.erase(std::remove_if(pending.begin(), pending.end(), [now](const auto& waiting) { return waiting->deadline <= now; }),
                  pending.end());
}

std::optional<NolkTransferHelloLobby::Arrival> NolkTransferHelloLobby::takeFirstComplete()
{
    // When several are complete, the one admitted earliest wins, not the one that finished first.
    const auto found = std::find_if(pending.begin(), pending.end(), [](const auto& waiting) { return waiting->complete; });

    if (found == pending.end())
        return std::nullopt;

    Arrival arrival { std::move((*found)->socket), std::move((*found)->frame) };
    pending.erase(found);
    return arrival;
}

std::optional<NolkTransferHelloLobby::Arrival> NolkTransferHelloLobby::waitForFirstFrame(NolkTransferPortListener& listener,
                                                                                       const std::atomic<bool>& cancel)
{
    // Several may have finished in one round; the others are given by the next calls.
    if (auto arrival = takeFirstComplete())
        return arrival;

    std::vector<pollfd> watched;

    while (! cancel.load())
    {
        auto now = juce::Time::getMillisecondCounterHiRes();
        // Capped at one slice so that the cancel flag is looked at regularly, and shortened below
        // to the nearest deadline.
        auto waitMs = static_cast<double>(socketWaitSliceMs);

        for (const auto& waiting : pending)
            waitMs = std::min(waitMs, waiting->deadline - now);

        // The listener takes slot 0, so pending[i] belongs to watched[i + 1]. The pending list
        // must not change between here and the reads.
        watched.assign(1, pollfd { listener.handle(), POLLIN, 0 });

        for (const auto& waiting : pending)
            watched.push_back(pollfd { waiting->socket->getRawSocketHandle(), POLLIN, 0 });

        // The cast drops the fraction and the added 1 makes up for it: 12.7 ms waits 13, and an
        // overdue deadline waits 1. Without it, the last fraction of a millisecond would be spent
        // polling without a pause.
        const auto ready = ::poll(watched.data(), watched.size(), static_cast<int>(std::max(waitMs, 0.0)) + 1);

        // After an interrupting signal the round goes on: the reads are skipped, but deadlines are
        // still checked.
        if (ready < 0 && errno != EINTR)
            return std::nullopt;

        if ((watched.front().revents & (POLLERR | POLLNVAL)) != 0)
            return std::nullopt;

        // Reads come before deadlines: a hello that arrived in time is not dropped for being
        // read late.
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (ready > 0 && watched[i + 1].revents != 0 && ! pending[i]->readAvailable())
                pending[i]->socket.reset();

        // A failed read only empties the socket; removal waits until the loop is over, so its
        // indices still match the watched slots.
        pending.erase(std::remove_if(pending.begin(), pending.end(), [](const auto& waiting) { return waiting->socket == nullptr; }),
                      pending.end());

        if (auto arrival = takeFirstComplete())
            return arrival;

        // The poll may have slept, so deadlines are tested against a fresh time.
        now = juce::Time::getMillisecondCounterHiRes();
        dropExpired(now);

        // Comes last because admit changes the pending list and may evict its front entry. The
        // newcomer is first watched in the next round, and admit ignores a null socket.
        if (ready > 0 && (watched.front().revents & POLLIN) != 0)
            admit(listener.acceptPending(), now);
    }

    return std::nullopt;
}

} // namespace nolk::link
