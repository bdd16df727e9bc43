#pragma once

#include "link/NolkSecureSession.h"
#include "link/NolkTransferFrame.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nolk::link::test
{

inline constexpr const char* plainCancelSeen = "plain cancel";

// One phone connection as a scripted desktop sees it once paired.
class DesktopConnection
{
public:
    explicit DesktopConnection(std::unique_ptr<juce::StreamingSocket> connected);

    // The server's side of the handshake with `code`; empty when paired, else what failed
    // (plainCancelSeen when the phone sent a well-formed plain cancel instead).
    std::string pair(const std::string& code);
    // Takes a plain cancel when it is the next frame; true when it carried "user_cancelled".
    bool takePlainCancel();

    // The type of the next frame without taking it; nothing when the phone closed the
    // connection or sent nothing within the guard.
    std::optional<std::uint32_t> peekFrameType();

    juce::var read(NolkTransferFrameType type, std::string* error = nullptr);
    bool send(NolkTransferFrameType type, const juce::var& message);
    // The next chunk with its index; false when something else came.
    bool readChunk(std::uint64_t& offset, std::uint32_t& index, std::size_t& size, std::string* error = nullptr);
    // A chunkAck; `committedOffset` left out when empty.
    bool acknowledge(const std::string& transferId, std::uint32_t index, std::optional<std::uint64_t> committedOffset);

    juce::StreamingSocket& socket() { return *stream; }
    NolkSecureSession session { NolkSecureRole::server };

private:
    std::unique_ptr<juce::StreamingSocket> stream;
    std::atomic<bool> cancel { false };
};

// A desktop reduced to the link's server session on 127.0.0.1: it takes one phone at a time,
// pairs with its code and hands the connection to the test's script, on a thread of its own.
class ScriptedDesktop
{
public:
    using Script = std::function<void(DesktopConnection&)>;

    explicit ScriptedDesktop(std::string code = "246810");
    ~ScriptedDesktop();

    int port() const { return listener.getBoundPort(); }
    const std::string& code() const { return pairingCode; }

    // Serves the next phone with `script` once it has paired; a phone that fails to pair is
    // recorded in pairingFailure(). Without a phone the serving ends at stopWaiting().
    void serveNext(Script script);
    // No phone will come any more: a connection already made is still served.
    void stopWaiting();
    // Waits for the serving to end; false when it outlasts the guard.
    bool waitUntilServed();

    std::string pairingFailure() const;
    bool sawPhone() const { return phoneSeen.load(); }

private:
    void serve(const Script& script);

    std::string pairingCode;
    juce::StreamingSocket listener;
    std::thread server;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> served { false };
    std::atomic<bool> phoneSeen { false };
    mutable std::mutex mutex;
    std::string failure;
};

// Ties `object` to JSON text keys without ceremony in scripts.
juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> properties);

} // namespace nolk::link::test
