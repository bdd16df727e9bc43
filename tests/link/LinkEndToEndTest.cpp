/*
 * Runs both ends of the secure link against each other over a real loopback connection, the phone
 * on its own thread and the desktop on the test's. The four handshake messages go through the free
 * sendJson and readJson; after that, frames go through each side's NolkSecureSession. The phone
 * then sends a chunk and a JSON message, and the desktop answers with the same pair. Both sides
 * must keep this order, since each read expects one given frame type.
 */
#include "link/NolkFrameTransfer.h"
#include "link/NolkSecureSession.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"

#include <gtest/gtest.h>

#include <future>

namespace nolk::link
{
namespace
{
constexpr int endToEndGuardMs = 15'000;

struct Received
{
    std::vector<std::uint8_t> chunkData;
    std::uint64_t chunkOffset = 0;
    std::uint32_t chunkIndex = 0;
    juce::var json;
};

// The shifted term keeps the data from repeating every 256 bytes, so a misplaced block shows up.
// With seed 3, positions 0 and 256 both hold 3, but position 512 holds 3 + 6656 + 1 = 6660, which
// is 4 as a byte.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
    return data;
}

bool sendChunkAndJson(NolkSecureSession& session, juce::StreamingSocket& socket, const std::vector<std::uint8_t>& data,
                      NolkTransferFrameType jsonType, const juce::var& json, const std::atomic<bool>& cancel, std::string& error)
{
    // The offset and index are those of a second 1 MiB chunk, not zero, so the receiver's zero
    // defaults cannot pass for values that arrived.
    return session.writeFrame(socket, NolkTransferFrameType::chunk, makeChunkPayload(1'048'576, 1, data.data(), data.size()), cancel, error)
        && session.sendJson(socket, jsonType, json, cancel, error);
}

bool receiveChunkAndJson(NolkSecureSession& session, juce::StreamingSocket& socket, NolkTransferFrameType jsonType, Received& received,
                         const std::atomic<bool>& cancel, std::string& error)
{
    NolkTransferFrame frame;
    if (! session.readFrame(socket, frame, endToEndGuardMs, cancel, error) || frame.type != NolkTransferFrameType::chunk)
        return false;

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (! parseChunkPayload(frame.payload, received.chunkOffset, received.chunkIndex, data, size))
        return false;

    // Copied into the result, which outlives the frame local to this function.
    received.chunkData.assign(data, data + size);
    return session.readJson(socket, jsonType, received.json, endToEndGuardMs, cancel, error);
}

// The phone's whole side, on its own thread: pair, send, then receive.
std::string runPhone(int port, const std::vector<std::uint8_t>& data, const juce::var& manifest, Received& received)
{
    std::atomic<bool> cancel { false };
    std::string error;
    juce::StreamingSocket socket;
    if (! socket.connect("127.0.0.1", port, endToEndGuardMs))
        return "connect failed";

    NolkSecureSession session(NolkSecureRole::client);
    juce::var hello, serverHello, clientAuth, serverAuth;
    // The && chain stops at the first step that fails. The free sendJson takes no error text, so
    // the "handshake: " prefix is what keeps such a failure from looking like success.
    if (! session.beginClient("Phone", "2.0", "manual", "908172", hello, error)
        || ! sendJson(socket, NolkTransferFrameType::clientHello, hello, cancel)
        || ! readJson(socket, NolkTransferFrameType::serverHello, serverHello, endToEndGuardMs, cancel, error)
        || ! session.finishClientChallenge(serverHello, clientAuth, error)
        || ! sendJson(socket, NolkTransferFrameType::clientAuth, clientAuth, cancel)
        || ! readJson(socket, NolkTransferFrameType::serverAuth, serverAuth, endToEndGuardMs, cancel, error)
        || ! session.finishClientReady(serverAuth, error))
        return "handshake: " + error;

    if (! sendChunkAndJson(session, socket, data, NolkTransferFrameType::transferPrepare, manifest, cancel, error))
        return "send: " + error;

    if (! receiveChunkAndJson(session, socket, NolkTransferFrameType::transferPrepareResult, received, cancel, error))
        return "receive: " + error;

    return {};
}

TEST(LinkEndToEnd, PhoneAndDesktopPairAndExchangeAChunkAndJsonEachWay)
{
    juce::StreamingSocket listener;
    ASSERT_TRUE(listener.createListener(0, "127.0.0.1"));

    const auto phoneData = pattern(1'048'576, 3);
    // Another seed makes each byte differ from the phone's at the same position, so data echoed
    // back would fail the comparison.
    const auto desktopData = pattern(1'048'576, 101);
    NolkTransferManifest offered;
    offered.protocol = 2;
    offered.projectName = "Groove";
    offered.packageBytes = phoneData.size();
    Received atPhone;
    // The thread works on this test's locals by reference. If an assertion leaves the test early,
    // the desktop socket, declared later, closes first; the future's destructor then waits for the
    // thread before those locals go.
    auto phone = std::async(std::launch::async, [&] { return runPhone(listener.getBoundPort(), phoneData, manifestToJson(offered), atPhone); });

    std::unique_ptr<juce::StreamingSocket> socket(listener.waitForNextConnection());
    ASSERT_NE(socket, nullptr);

    std::atomic<bool> cancel { false };
    std::string error;
    NolkSecureSession session(NolkSecureRole::server);
    juce::var hello, serverHello, clientAuth, serverAuth;
    ASSERT_TRUE(readJson(*socket, NolkTransferFrameType::clientHello, hello, endToEndGuardMs, cancel, error)) << error;
    // Both sides are given the same six-digit value; the phone passes it to beginClient.
    ASSERT_TRUE(session.acceptClientHello(hello, "e2e-session", "Desktop", "908172", serverHello, error)) << error;
    ASSERT_TRUE(sendJson(*socket, NolkTransferFrameType::serverHello, serverHello, cancel));
    ASSERT_TRUE(readJson(*socket, NolkTransferFrameType::clientAuth, clientAuth, endToEndGuardMs, cancel, error)) << error;
    ASSERT_TRUE(session.finishServerAuth(clientAuth, serverAuth, error)) << error;
    ASSERT_TRUE(sendJson(*socket, NolkTransferFrameType::serverAuth, serverAuth, cancel));

    Received atDesktop;
    ASSERT_TRUE(receiveChunkAndJson(session, *socket, NolkTransferFrameType::transferPrepare, atDesktop, cancel, error)) << error;
    EXPECT_EQ(atDesktop.chunkData, phoneData);
    EXPECT_EQ(atDesktop.chunkOffset, 1'048'576u);
    EXPECT_EQ(atDesktop.chunkIndex, 1u);
    const auto manifest = manifestFromJson(atDesktop.json);
    EXPECT_EQ(manifest.projectName, "Groove");
    EXPECT_EQ(manifest.packageBytes, phoneData.size());

    // The juce::var made from this pointer below takes over ownership through the object's
    // reference count.
    auto* answer = new juce::DynamicObject();
    answer->setProperty("accepted", true);
    answer->setProperty("mode", "new");
    ASSERT_TRUE(sendChunkAndJson(session, *socket, desktopData, NolkTransferFrameType::transferPrepareResult, juce::var(answer), cancel, error))
        << error;

    // Bounded at 60 seconds, because the phone goes through several waits of up to 15 seconds
    // each. atPhone may be read only once the phone's thread has finished.
    ASSERT_EQ(phone.wait_for(std::chrono::milliseconds(4 * endToEndGuardMs)), std::future_status::ready);
    EXPECT_EQ(phone.get(), "");
    EXPECT_EQ(atPhone.chunkData, desktopData);
    EXPECT_EQ(atPhone.json["mode"].toString(), "new");
}

} // namespace
} // namespace nolk::link
