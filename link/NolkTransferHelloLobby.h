#pragma once

#include "link/NolkTransferFrame.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace juce
{
class StreamingSocket;
}

namespace nolk::link
{

class NolkTransferPortListener;

// The connections of an import session that have not yet sent their first frame, the hello.
// Anyone on the network can open such a connection, so the lobby serves many at once, reading
// whatever each has sent, and gives each one deadline for its whole first frame, counted from
// its arrival: a connection that sends nothing, or trickles its hello, cannot keep a phone
// that says hello at once from pairing. Connections that miss their deadline, close, or
// start with no valid frame header are dropped without a word: they never said who they are.
// The lobby belongs to the server thread.
class NolkTransferHelloLobby
{
public:
    // Connections waiting at once; when one more arrives, the one that has waited longest
    // makes room for it.
    static constexpr std::size_t defaultCapacity = 32;
    // A phone's hello is well under a kilobyte; a first frame announcing more is dropped.
    static constexpr std::size_t largestFirstFrameBytes = 65'536;

    explicit NolkTransferHelloLobby(int deadlineMs, std::size_t capacity = defaultCapacity);
    ~NolkTransferHelloLobby();

    NolkTransferHelloLobby(const NolkTransferHelloLobby&) = delete;
    NolkTransferHelloLobby& operator=(const NolkTransferHelloLobby&) = delete;

    struct Arrival
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        NolkTransferFrame firstFrame;
    };

    // Takes in connections from `listener` and reads them until one has sent a whole frame,
    // and gives it; the others wait on for the next call. Of several done at once, the one
    // that came first. None once `cancel` is set (seen within one socket wait slice) or when
    // the listener fails.
    std::optional<Arrival> waitForFirstFrame(NolkTransferPortListener& listener, const std::atomic<bool>& cancel);

    // Connections waiting now.
    std::size_t waiting() const noexcept { return pending.size(); }

private:
    struct Pending;

    std::optional<Arrival> takeFirstComplete();
    void admit(std::unique_ptr<juce::StreamingSocket> socket, double now);
    void dropExpired(double now);

    int deadlineMs;
    std::size_t capacity;
    std::vector<std::unique_ptr<Pending>> pending;
};

} // namespace nolk::link
