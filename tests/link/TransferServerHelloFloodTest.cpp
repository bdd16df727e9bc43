#include "link/NolkFrameTransfer.h"
#include "link/NolkProjectTransferServer.h"
#include "link/NolkSecureSession.h"
#include "link/NolkSocketTransfer.h"
#include "link/NolkTransferHelloLobby.h"
#include "link/NolkTransferPortListener.h"
#include "link/NolkTransferJson.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace nolk::link
{
namespace
{
using test::serverGuardMs;
using State = NolkProjectTransferServerState;
using Clock = std::chrono::steady_clock;

std::int64_t millisecondsSince(Clock::time_point begin)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count();
}

// The bytes of a whole clientHello frame, as a phone would send it.
std::vector<std::uint8_t> helloFrameBytes(const std::string& code)
{
    NolkSecureSession client(NolkSecureRole::client);
    juce::var hello;
    std::string error;
    EXPECT_TRUE(client.beginClient("Trickler", "1.0", "manual", code, hello, error)) << error;
    const auto payload = jsonPayload(hello);
    const auto header = encodeFrameHeader(static_cast<std::uint32_t>(NolkTransferFrameType::clientHello), payload.size());
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Peers that connect and then hold their connection: silent ones send nothing, trickling
// ones send a real hello one byte at a time, too slowly to ever finish it.
class HostilePeers
{
public:
    HostilePeers(int port, int silent, int trickling, const std::string& code, int byteEveryMs)
        : hello(helloFrameBytes(code)), interval(byteEveryMs)
    {
        for (int i = 0; i < silent + trickling; ++i)
        {
            auto socket = std::make_unique<juce::StreamingSocket>();
            EXPECT_TRUE(socket->connect("127.0.0.1", port, serverGuardMs));
            (i < silent ? quiet : slow).push_back(std::move(socket));
        }

        sender = std::thread([this] {
            for (std::size_t next = 0; ! stop.load() && next < hello.size(); ++next)
            {
                for (auto& socket : slow)
                    writeExact(*socket, &hello[next], 1, stop);

                for (int waited = 0; waited < interval && ! stop.load(); waited += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }

    ~HostilePeers()
    {
        stop = true;
        sender.join();
    }

private:
    std::vector<std::uint8_t> hello;
    int interval;
    std::vector<std::unique_ptr<juce::StreamingSocket>> quiet;
    std::vector<std::unique_ptr<juce::StreamingSocket>> slow;
    std::atomic<bool> stop { false };
    std::thread sender;
};

// Anyone on the network can connect to the import port. Connections that never finish their
// hello must not keep a phone that does from pairing.
TEST(TransferServerHelloFlood, APhonePairsWithinTwoSecondsBesideSilentAndTricklingPeers)
{
    test::TransferServerHarness harness;
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);

    HostilePeers peers(listening.port, 8, 8, listening.pairingCode, 200);
    // Every hostile connection is in before the phone comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto begin = Clock::now();
    test::TestPhone phone(listening.port);
    ASSERT_TRUE(phone.isConnected());
    EXPECT_EQ(phone.pair(listening.pairingCode, "Real Phone"), "");
    const auto pairedMs = millisecondsSince(begin);

    std::cout << "[ figures  ] pairing beside 8 silent and 8 trickling peers took " << pairedMs << " ms" << std::endl;
    EXPECT_LT(pairedMs, 2'000);

    const auto paired = harness.recorder.waitFor([](const State& state) { return state.secureText == "Secure connection established"; });
    ASSERT_TRUE(paired);
    EXPECT_EQ(paired->peerDeviceName, "Real Phone");
    EXPECT_EQ(paired->pairingAttemptsLeft, 3);
}

// The whole hello has one deadline from the moment of connecting: a peer that sends each
// byte in time for the next read cannot stretch it to one deadline for the header and
// another for the payload.
TEST(TransferServerHelloFlood, AHelloTrickledInByteByByteIsDroppedAtOneDeadlineFromConnecting)
{
    constexpr int helloLimitMs = 2'000;
    test::TransferServerHarness harness([](auto& options) { options.timeLimits.clientHelloMs = helloLimitMs; });
    const auto listening = harness.startListening();
    ASSERT_GT(listening.port, 0);

    const auto hello = helloFrameBytes(listening.pairingCode);
    const std::atomic<bool> neverCancelled { false };
    juce::StreamingSocket peer;
    ASSERT_TRUE(peer.connect("127.0.0.1", listening.port, serverGuardMs));
    const auto begin = Clock::now();

    // The header takes most of the deadline, the payload would take the rest and more.
    std::int64_t closedAfterMs = -1;

    for (std::size_t next = 0; next < hello.size() && millisecondsSince(begin) < serverGuardMs; ++next)
    {
        // The desktop sends nothing before a hello, so a readable socket has been closed.
        if (peer.waitUntilReady(true, 0) != 0 || ! writeExact(peer, &hello[next], 1, neverCancelled))
        {
            closedAfterMs = millisecondsSince(begin);
            break;
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    ASSERT_GE(closedAfterMs, 0) << "the desktop never dropped the trickling peer";
    // A fresh deadline for the payload would keep the peer until well after 3,000 ms.
    EXPECT_LT(closedAfterMs, helloLimitMs + 900);
    EXPECT_GE(closedAfterMs, helloLimitMs - 200);

    // Nothing of the stranger's reaches the panel: it never said who it is.
    for (const auto& copy : harness.recorder.published())
    {
        EXPECT_NE(copy.state.peerDeviceName, "Trickler");
        EXPECT_NE(copy.state.connectionText, "Import failed");
    }
}

// However many connect, the lobby holds a bounded number: a newcomer takes the place of the
// connection that has waited longest, so a phone that says hello at once still gets in.
TEST(TransferHelloLobby, WhenFullTheConnectionWaitingLongestMakesRoom)
{
    NolkTransferPortListener listener;
    const auto port = listener.bindFirstFreePort();
    ASSERT_GT(port, 0);

    juce::StreamingSocket oldest;
    juce::StreamingSocket older;
    juce::StreamingSocket newcomer;

    for (auto* socket : { &oldest, &older, &newcomer })
        ASSERT_TRUE(socket->connect("127.0.0.1", port, serverGuardMs));

    const std::atomic<bool> cancel { false };
    const auto hello = helloFrameBytes("123456");
    ASSERT_TRUE(writeExact(newcomer, hello.data(), hello.size(), cancel));

    NolkTransferHelloLobby lobby(serverGuardMs, 2);
    const auto arrival = lobby.waitForFirstFrame(listener, cancel);

    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->firstFrame.type, NolkTransferFrameType::clientHello);
    EXPECT_EQ(arrival->firstFrame.payload.size() + frameHeaderBytes, hello.size());
    EXPECT_EQ(lobby.waiting(), 1u);

    // The oldest was closed to make room; the other still waits.
    char byte = 0;
    EXPECT_EQ(oldest.waitUntilReady(true, serverGuardMs), 1);
    EXPECT_EQ(oldest.read(&byte, 1, false), 0);
    EXPECT_EQ(older.waitUntilReady(true, 0), 0);
}

} // namespace
} // namespace nolk::link
