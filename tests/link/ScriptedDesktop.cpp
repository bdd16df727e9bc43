/*
 * Plays the desktop's end of a transfer so that a phone client can be tested against scripted
 * answers. serveNext() starts a thread that waits for a connection, pairs with it and runs the
 * script; the test meanwhile drives the phone and then calls waitUntilServed(). The handshake uses
 * the plain frame functions on the socket, and everything after it goes through the secure
 * session. The atomic flags carry progress between the two threads, and the mutex guards the
 * pairing failure text.
 */
#include "tests/link/ScriptedDesktop.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkTransferJson.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/PublishedStateRecorder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

namespace nolk::link::test
{

DesktopConnection::DesktopConnection(std::unique_ptr<juce::StreamingSocket> connected) : stream(std::move(connected)) {}

std::string DesktopConnection::pair(const std::string& code)
{
    juce::var hello, serverHello, clientAuth, serverAuth;
    std::string error;

    // A phone may cancel before its hello or after the serverHello, so both places look for a
    // cancel before they read the expected frame.
    if (takePlainCancel())
        return plainCancelSeen;

    if (! readJson(*stream, NolkTransferFrameType::clientHello, hello, serverGuardMs, cancel, error))
        return "no hello: " + error;

    // The hello is sent only when the session accepted the phone's; `||` stops at the first
    // failure, and either one ends the pairing.
    if (! session.acceptClientHello(hello, "scripted-session", "Scripted Desktop", code, serverHello, error)
        || ! sendJson(*stream, NolkTransferFrameType::serverHello, serverHello, cancel))
        return "no serverHello: " + error;

    if (takePlainCancel())
        return plainCancelSeen;

    if (! readJson(*stream, NolkTransferFrameType::clientAuth, clientAuth, serverGuardMs, cancel, error))
        return "no clientAuth: " + error;

    if (! session.finishServerAuth(clientAuth, serverAuth, error) || ! sendJson(*stream, NolkTransferFrameType::serverAuth, serverAuth, cancel))
        return "no serverAuth: " + error;

    return {};
}

bool DesktopConnection::takePlainCancel()
{
    // Looking first leaves any other frame in place for the next read. A cancel is consumed
    // whatever its reason, and gives true only for "user_cancelled".
    if (peekFrameType() != static_cast<std::uint32_t>(NolkTransferFrameType::cancel))
        return false;

    juce::var message;
    std::string error;
    return readJson(*stream, NolkTransferFrameType::cancel, message, serverGuardMs, cancel, error)
        && jsonStringProperty(message, "reason", {}) == "user_cancelled";
}

std::optional<std::uint32_t> DesktopConnection::peekFrameType()
{
    if (stream->waitUntilReady(true, serverGuardMs) != 1)
        return std::nullopt;

    std::uint8_t type[4] {};
    // MSG_PEEK leaves the bytes in the socket for the real read, and MSG_WAITALL waits for all
    // four, which may arrive in pieces. Fewer than four means the connection ended or failed.
    const auto peeked = ::recv(stream->getRawSocketHandle(), type, sizeof type, MSG_PEEK | MSG_WAITALL);

    if (peeked != static_cast<ssize_t>(sizeof type))
        return std::nullopt;

    // The type is sent with its highest byte first: bytes 0, 0, 1, 2 give 258.
    return (std::uint32_t { type[0] } << 24) | (std::uint32_t { type[1] } << 16) | (std::uint32_t { type[2] } << 8) | type[3];
}

juce::var DesktopConnection::read(NolkTransferFrameType type, std::string* error)
{
    juce::var message;
    std::string failure;

    // A failed read returns a void value, even if something had already been put into the message.
    if (! session.readJson(*stream, type, message, serverGuardMs, cancel, failure))
        message = juce::var();

    if (error != nullptr)
        *error = failure;

    return message;
}

bool DesktopConnection::send(NolkTransferFrameType type, const juce::var& message)
{
    std::string error;
    return session.sendJson(*stream, type, message, cancel, error);
}

bool DesktopConnection::readChunk(std::uint64_t& offset, std::uint32_t& index, std::size_t& size, std::string* error)
{
    NolkTransferFrame frame;
    std::string failure;
    const std::uint8_t* data = nullptr;
    // The payload is parsed only when a frame came and is a chunk. Its data pointer is dropped
    // here, so a script learns the offset, index and size but not the bytes.
    const auto read = session.readFrame(*stream, frame, serverGuardMs, cancel, failure) && frame.type == NolkTransferFrameType::chunk
                   && parseChunkPayload(frame.payload, offset, index, data, size);

    // The text is empty on success. With no failure text from the session, the frame itself was
    // unsuitable, and its type number is reported instead.
    if (error != nullptr)
        *error = read ? "" : failure.empty() ? "frame of type " + std::to_string(static_cast<int>(frame.type)) : failure;

    return read;
}

bool DesktopConnection::acknowledge(const std::string& transferId, std::uint32_t index, std::optional<std::uint64_t> committedOffset)
{
    auto ack = jsonObject({ { "transferId", project::jsonText(transferId) }, { "chunkIndex", static_cast<int>(index) } });

    if (committedOffset.has_value())
        project::setJsonProperty(ack, "committedOffset", jsonCount(*committedOffset));

    return send(NolkTransferFrameType::chunkAck, ack);
}

ScriptedDesktop::ScriptedDesktop(std::string code) : pairingCode(std::move(code))
{
    // Port 0 lets the system pick a free port, so tests running side by side don't collide; port()
    // tells which one it was.
    EXPECT_TRUE(listener.createListener(0, "127.0.0.1"));
}

ScriptedDesktop::~ScriptedDesktop()
{
    // Stopping comes first, or the join could wait forever for a phone that never connects. The
    // join is needed because destroying a joinable std::thread terminates the program.
    stopWaiting();

    if (server.joinable())
        server.join();
}

void ScriptedDesktop::serveNext(Script script)
{
    // Assigning over a joinable thread would also terminate the program. This waits for the
    // previous serving to end but doesn't stop it, so that one needs its phone or a stopWaiting()
    // first.
    if (server.joinable())
        server.join();

    // Cleared before the thread starts, so the new serving can't see an old stop and a waiter
    // can't mistake the last serving's end for this one's.
    stopRequested = false;
    served = false;
    phoneSeen = false;
    server = std::thread([this, script = std::move(script)] {
        serve(script);
        served = true;
    });
}

void ScriptedDesktop::serve(const Script& script)
{
    // Polled so that a phone that never connects ends the serving at stopWaiting; a
    // connection already queued is taken even then.
    for (;;)
    {
        // Read once per pass, before the poll. If a stop arrives during the 50 ms wait, the loop
        // goes round once more with a wait of 0, and that last look picks up a connection already
        // queued.
        const auto stopping = stopRequested.load();

        if (listener.waitUntilReady(true, stopping ? 0 : 50) == 1)
            break;

        if (stopping)
            return;
    }

    std::unique_ptr<juce::StreamingSocket> connected(listener.waitForNextConnection());

    if (connected == nullptr)
        return;

    // Set before pairing, so sawPhone() is also true for a phone that then fails to pair.
    phoneSeen = true;
    DesktopConnection connection(std::move(connected));
    const auto paired = connection.pair(pairingCode);

    if (! paired.empty())
    {
        const std::lock_guard<std::mutex> lock(mutex);
        failure = paired;
        return;
    }

    script(connection);
}

void ScriptedDesktop::stopWaiting()
{
    stopRequested = true;
}

bool ScriptedDesktop::waitUntilServed()
{
    // Polls in steps of 5 ms until the sleeps add up to more than the guard. On false the thread
    // is still running and is left for the destructor or the next serveNext() to join.
    for (int waited = 0; ! served.load(); waited += 5)
    {
        if (waited > serverGuardMs)
            return false;

        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Joining uses the thread up, so a second successful wait needs another serveNext() before it.
    server.join();
    return true;
}

std::string ScriptedDesktop::pairingFailure() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return failure;
}

juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto object = project::makeJsonObject();

    for (const auto& [key, value] : properties)
        project::setJsonProperty(object, key, value);

    return object;
}

} // namespace nolk::link::test
