#include "link/NolkFrameTransfer.h"
#include "link/NolkTransferJson.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/TransferClientHarness.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <thread>

namespace nolk::link
{
namespace
{
using test::DesktopConnection;
using test::TransferClientHarness;
using Frame = NolkTransferFrameType;

constexpr const char* closedConnection = "closed";
constexpr const char* cancelTransferSeen = "cancelTransfer";

// A desktop that takes whatever the phone sends and says what ended the connection: a
// well-formed cancel of either kind, the phone closing it, or anything it could not read. Given
// `firstChunkHeld`, it stops acknowledging chunks at the first one and tells the test, so the
// phone waits with that chunk on its way for as long as the test wants.
std::string serveUntilTheEnd(DesktopConnection& desktop, std::promise<void>* firstChunkHeld = nullptr)
{
    std::string transferId;
    bool holdingChunks = false;

    while (const auto type = desktop.peekFrameType())
    {
        if (*type == static_cast<std::uint32_t>(Frame::cancel))
        {
            // A cancel the phone had to give up (its owner stopped waiting) is cut short by the
            // close that follows: that is the connection closing, as for any other frame.
            juce::var message;
            std::string error;
            std::atomic<bool> never { false };
            if (! readJson(desktop.socket(), Frame::cancel, message, test::serverGuardMs, never, error))
                return error == "socket-read-failed" || error == "payload-read-failed" ? closedConnection
                                                                                       : "spoiled cancel: " + error;
            return jsonStringProperty(message, "reason", {}) == "user_cancelled" ? test::plainCancelSeen
                                                                                 : "plain cancel without its reason";
        }

        NolkTransferFrame frame;
        std::string error;
        std::atomic<bool> never { false };

        if (! desktop.session.readFrame(desktop.socket(), frame, test::serverGuardMs, never, error))
            return error == "socket-read-failed" || error == "payload-read-failed" ? closedConnection : "spoiled: " + error;

        const auto message = parseJsonPayload(frame.payload);

        switch (frame.type)
        {
            case Frame::transferPrepare:
                transferId = jsonStringProperty(message, "transferId", {});
                desktop.send(Frame::transferPrepareResult, test::jsonObject({ { "accepted", true }, { "resumeToken", project::jsonText("token") } }));
                break;
            case Frame::chunk:
            {
                std::uint64_t offset = 0;
                std::uint32_t index = 0;
                const std::uint8_t* data = nullptr;
                std::size_t size = 0;
                parseChunkPayload(frame.payload, offset, index, data, size);
                if (firstChunkHeld != nullptr && ! holdingChunks)
                {
                    holdingChunks = true;
                    firstChunkHeld->set_value();
                }
                if (! holdingChunks)
                    desktop.acknowledge(transferId, index, offset + size);
                break;
            }
            case Frame::commit:
                desktop.send(Frame::commitResult, test::jsonObject({ { "ok", true } }));
                break;
            case Frame::cancelTransfer:
            {
                // A cancel that overtook the prepare names the transfer the phone was about to offer.
                const auto named = jsonStringProperty(message, "transferId", {});
                const auto ofThisTransfer = transferId.empty() ? named.size() == 32 : named == transferId;
                return ofThisTransfer && jsonBoolProperty(message, "deletePartial", false)
                               && jsonStringProperty(message, "reason", {}) == "user_cancelled"
                           ? cancelTransferSeen
                           : "cancelTransfer of another transfer";
            }
            default:
                return "unexpected frame " + std::to_string(static_cast<int>(frame.type));
        }
    }

    return closedConnection;
}

// Cancels land at random points of a transfer, from packing to the commit. Only the client
// thread ever writes to the connection, so the desktop sees a well-formed cancel or the
// connection closing, never a spoiled frame; the package is always deleted. Run under the
// thread sanitizer this also shows that the owner and the client thread share nothing
// unguarded. Where the cancels land depends on the machine's scheduling; the test below lands
// one mid-transfer for certain.
TEST(TransferClientCancel, ACancelAtAnyPointEndsCleanlyAndTellsTheDesktop)
{
    TransferClientHarness harness;
    std::mt19937 random(76);

    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE(round);
        std::string outcome = "no phone";
        harness.desktop.serveNext([&](DesktopConnection& desktop) { outcome = serveUntilTheEnd(desktop); });

        const auto from = harness.recorder.count();
        harness.client->startTransfer(harness.config());

        // A transfer publishes up to 14 copies, counting the start's own two.
        const auto copies = std::uniform_int_distribution<std::size_t>(1, 14)(random);
        ASSERT_TRUE(harness.recorder.waitForIndex([](const auto&) { return true; }, from + copies - 1));
        for (auto spins = std::uniform_int_distribution<int>(0, 2'000)(random); spins > 0; --spins)
            std::this_thread::yield();

        harness.client->cancelTransfer();
        ASSERT_TRUE(harness.client->waitForTransferThreadToEnd(test::serverGuardMs));
        harness.desktop.stopWaiting();
        ASSERT_TRUE(harness.desktop.waitUntilServed());

        if (harness.desktop.sawPhone() && outcome == "no phone")
            outcome = harness.desktop.pairingFailure().rfind("no ", 0) == 0 ? closedConnection : harness.desktop.pairingFailure();

        const auto state = harness.client->state();
        const auto completed = state.statusText == "TRANSFER COMPLETE";
        EXPECT_TRUE(completed || state.statusText == "CANCELLED") << state.statusText;
        EXPECT_FALSE(state.running);
        EXPECT_FALSE(harness.packageFile.exists());
        EXPECT_TRUE(outcome == cancelTransferSeen || outcome == test::plainCancelSeen || outcome == closedConnection || outcome == "no phone")
            << outcome;
    }
}

// A cancel while a chunk waits for the desktop's acknowledgement tells the desktop which transfer
// ends and that its partial package goes, and deletes the phone's package.
TEST(TransferClientCancel, ACancelWhileAChunkIsOnItsWayTellsTheDesktopToDeleteThePartialTransfer)
{
    TransferClientHarness harness;
    std::promise<void> firstChunkHeld;
    auto held = firstChunkHeld.get_future();
    std::string outcome = "no phone";
    harness.desktop.serveNext([&](DesktopConnection& desktop) { outcome = serveUntilTheEnd(desktop, &firstChunkHeld); });

    harness.client->startTransfer(harness.config());
    ASSERT_EQ(held.wait_for(std::chrono::milliseconds(test::serverGuardMs)), std::future_status::ready)
        << "no chunk reached the desktop";
    harness.client->cancelTransfer();
    ASSERT_TRUE(harness.client->waitForTransferThreadToEnd(test::serverGuardMs));
    harness.desktop.stopWaiting();
    ASSERT_TRUE(harness.desktop.waitUntilServed());

    EXPECT_EQ(outcome, cancelTransferSeen);
    const auto state = harness.client->state();
    EXPECT_EQ(state.statusText, "CANCELLED");
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(harness.packageFile.exists());
}

} // namespace
} // namespace nolk::link
