#include "link/NolkTransferJson.h"
#include "link/NolkTransferManifest.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/LinkTestBytes.h"
#include "tests/link/TransferClientHarness.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace nolk::link
{
namespace
{
using test::DesktopConnection;
using test::TransferClientHarness;
using ClientState = NolkProjectTransferClientState;
using Frame = NolkTransferFrameType;

using test::mebibyte;
constexpr const char* token = "resume-token-1";

struct ReceivedChunk
{
    std::uint64_t offset;
    std::uint32_t index;
    std::size_t size;
    // The client had taken the previous chunk's ack when this one arrived.
    bool afterPreviousAck;

    bool operator==(const ReceivedChunk&) const = default;
};

// Takes the prepare and accepts it with a resume token; the transfer id the phone chose.
std::string acceptPrepare(DesktopConnection& desktop)
{
    const auto manifest = manifestFromJson(desktop.read(Frame::transferPrepare));
    desktop.send(Frame::transferPrepareResult, test::jsonObject({ { "accepted", true }, { "resumeToken", project::jsonText(token) },
                                                                  { "committedOffset", 0 } }));
    return manifest.transferId;
}

// Acknowledges every chunk, up to `acknowledged` of them (the next is taken whole and the
// connection dropped without its ack), until a commit, which it confirms.
std::vector<ReceivedChunk> receiveChunks(DesktopConnection& desktop, TransferClientHarness& harness, const std::string& transferId,
                                         bool withCommittedOffset, std::size_t acknowledged = 1'000)
{
    std::vector<ReceivedChunk> chunks;

    while (auto type = desktop.peekFrameType())
    {
        // Every inner frame is sealed in an encrypted one; the size tells a chunk from a commit.
        std::uint64_t offset = 0;
        std::uint32_t index = 0;
        std::size_t size = 0;
        std::string error;

        if (*type != static_cast<std::uint32_t>(Frame::encrypted))
            break;

        if (! desktop.readChunk(offset, index, size, &error))
        {
            // The commit: readChunk took it as a frame of another type.
            if (error == "frame of type 8")
                desktop.send(Frame::commitResult, test::jsonObject({ { "ok", true }, { "importedPath", project::jsonText("/library/Groove.nolkstudio") } }));
            break;
        }

        if (chunks.size() == acknowledged)
            break;

        const auto last = harness.client->state().lastChunkIndex;
        chunks.push_back({ offset, index, size, chunks.empty() || last == static_cast<int>(chunks.back().index) });
        desktop.acknowledge(transferId, index, withCommittedOffset ? std::optional(offset + size) : std::nullopt);
    }

    return chunks;
}

// 2,500,000 bytes leave as three chunks, stop and wait, whether or not the desktop names the
// committed offset in its acks; the transfer then completes and the package is deleted.
TEST(TransferClient, SendsThreeAcknowledgedChunksAndCompletes)
{
    for (const bool withCommittedOffset : { true, false })
    {
        SCOPED_TRACE(withCommittedOffset ? "acks with committedOffset" : "acks without committedOffset");
        TransferClientHarness harness;
        std::vector<ReceivedChunk> chunks;
        harness.desktop.serveNext([&](DesktopConnection& desktop) {
            chunks = receiveChunks(desktop, harness, acceptPrepare(desktop), withCommittedOffset);
        });

        harness.client->startTransfer(harness.config());
        const auto state = harness.finalState();
        ASSERT_TRUE(harness.desktop.waitUntilServed());

        const std::vector<ReceivedChunk> expected { { 0, 0, mebibyte, true }, { mebibyte, 1, mebibyte, true }, { 2 * mebibyte, 2, 402'848, true } };
        EXPECT_EQ(chunks, expected);
        EXPECT_EQ(state.statusText, "TRANSFER COMPLETE");
        EXPECT_TRUE(state.completed);
        EXPECT_FALSE(state.running);
        EXPECT_EQ(state.bytesSent, 2'500'000u);
        EXPECT_EQ(state.lastChunkIndex, 2);
        EXPECT_FALSE(harness.packageFile.exists());
    }
}

// The desktop takes two chunks and drops the connection; the phone resumes at the committed
// offset, finishes, and then has nothing left to resume or cancel.
TEST(TransferClient, ResumesFromTheCommittedOffsetAfterALostConnection)
{
    TransferClientHarness harness;
    std::string transferId;
    harness.desktop.serveNext([&](DesktopConnection& desktop) {
        transferId = acceptPrepare(desktop);
        receiveChunks(desktop, harness, transferId, true, 2);
    });

    harness.client->startTransfer(harness.config());
    const auto lost = harness.finalState();
    ASSERT_TRUE(harness.desktop.waitUntilServed());
    EXPECT_EQ(lost.statusText, "RESUME AVAILABLE");
    EXPECT_EQ(lost.detailText, "Connection lost. Resume available.");
    EXPECT_TRUE(lost.resumeAvailable);
    EXPECT_EQ(lost.resumeOffset, 2 * mebibyte);
    EXPECT_TRUE(harness.packageFile.existsAsFile());

    juce::var resumeRequest;
    std::vector<ReceivedChunk> chunks;
    harness.desktop.serveNext([&](DesktopConnection& desktop) {
        resumeRequest = desktop.read(Frame::resumeRequest);
        desktop.send(Frame::resumeResult, test::jsonObject({ { "accepted", true }, { "committedOffset", jsonCount(2 * mebibyte) } }));
        chunks = receiveChunks(desktop, harness, transferId, true);
    });

    const auto from = harness.recorder.count();
    harness.client->resumeTransfer(harness.desktop.code());
    const auto done = harness.finalState();
    ASSERT_TRUE(harness.desktop.waitUntilServed());

    EXPECT_EQ(jsonStringProperty(resumeRequest, "resumeToken", {}), token);
    EXPECT_EQ(jsonStringProperty(resumeRequest, "transferId", {}), transferId);
    EXPECT_EQ(jsonUint64Property(resumeRequest, "packageBytes", 0), 2'500'000u);
    EXPECT_EQ(jsonStringProperty(resumeRequest, "packageSha256", {}), harness.packageSha256);
    EXPECT_EQ(chunks, (std::vector<ReceivedChunk> { { 2 * mebibyte, 2, 402'848, true } }));

    const auto accepted = harness.recorder.waitFor([](const ClientState& s) { return s.statusText == "RESUME ACCEPTED"; }, from);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->resumeText, "Resuming from 83.9%");
    EXPECT_EQ(accepted->bytesSent, 2 * mebibyte);
    EXPECT_EQ(done.statusText, "TRANSFER COMPLETE");
    EXPECT_FALSE(harness.packageFile.exists());

    harness.client->cancelTransfer();
    EXPECT_EQ(harness.client->state().statusText, "TRANSFER COMPLETE");
    EXPECT_TRUE(harness.client->state().completed);

    harness.client->resumeTransfer(harness.desktop.code());
    EXPECT_EQ(harness.client->state().statusText, "RESUME REJECTED");
    EXPECT_EQ(harness.client->state().detailText, "No resumable transfer is available.");
}

// What the desktop or the package does wrong ends the transfer with the matching status.
TEST(TransferClient, EndsWithTheStatusOfWhatWentWrong)
{
    struct Case
    {
        const char* name;
        std::function<void(DesktopConnection&, TransferClientHarness&)> desktop;
        const char* status;
        const char* detail;
        bool packageKept;
    };

    const auto badAck = [](const char* transferId, int index) {
        return [=](DesktopConnection& desktop, TransferClientHarness&) {
            const auto id = acceptPrepare(desktop);
            std::uint64_t offset = 0;
            std::uint32_t chunk = 0;
            std::size_t size = 0;
            desktop.readChunk(offset, chunk, size);
            desktop.send(Frame::chunkAck, test::jsonObject({ { "transferId", project::jsonText(transferId == nullptr ? id : transferId) },
                                                               { "chunkIndex", index } }));
        };
    };
    // The package file changes after the first chunk left.
    const auto resized = [](std::int64_t newSize) {
        return [=](DesktopConnection& desktop, TransferClientHarness& harness) {
            const auto id = acceptPrepare(desktop);
            std::uint64_t offset = 0;
            std::uint32_t index = 0;
            std::size_t size = 0;

            for (bool first = true; desktop.readChunk(offset, index, size); first = false)
            {
                if (first)
                {
                    juce::FileOutputStream stream(harness.packageFile);
                    stream.setPosition(0);
                    stream.truncate();
                    std::vector<char> bytes(static_cast<std::size_t>(newSize), 'x');
                    stream.write(bytes.data(), bytes.size());
                }

                desktop.acknowledge(id, index, offset + size);
            }
        };
    };

    const Case cases[] {
        { "another transfer id", badAck("another-transfer", 0), "TRANSFER FAILED", "Invalid chunk acknowledgement.", true },
        { "another chunk index", badAck(nullptr, 1), "TRANSFER FAILED", "Invalid chunk acknowledgement.", true },
        { "package shrank", resized(1'500'000), "SEND FAILED", "Package size changed while sending.", true },
        { "package grew", resized(3'500'000), "SEND FAILED", "Package size changed while sending.", true },
        { "desktop busy",
          [](DesktopConnection& desktop, TransferClientHarness&) {
              desktop.read(Frame::transferPrepare);
              desktop.send(Frame::transferPrepareResult, test::jsonObject({ { "accepted", false }, { "reason", project::jsonText("busy") } }));
          },
          "REJECTED", "Desktop rejected the import: busy", false },
        { "desktop reports failure",
          [](DesktopConnection& desktop, TransferClientHarness&) {
              const auto id = acceptPrepare(desktop);
              std::uint64_t offset = 0;
              std::uint32_t index = 0;
              std::size_t size = 0;

              while (desktop.readChunk(offset, index, size))
                  desktop.acknowledge(id, index, offset + size);

              // The last frame read was the commit.
              desktop.send(Frame::commitResult, test::jsonObject({ { "ok", false }, { "reason", project::jsonText("hash_mismatch") } }));
          },
          "TRANSFER FAILED", "Desktop reported transfer failure: hash_mismatch", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TransferClientHarness harness;
        harness.desktop.serveNext([&](DesktopConnection& desktop) { c.desktop(desktop, harness); });
        harness.client->startTransfer(harness.config());
        const auto state = harness.finalState();
        ASSERT_TRUE(harness.desktop.waitUntilServed());

        EXPECT_EQ(state.statusText, c.status);
        EXPECT_EQ(state.detailText, c.detail);
        EXPECT_FALSE(state.running);
        EXPECT_FALSE(state.completed);
        // A package stays only while the desktop's token allows a resume.
        EXPECT_EQ(harness.packageFile.existsAsFile(), c.packageKept);
    }
}

// A wrong code fails at the desktop's proof, a malformed one before any hello leaves; either
// way the package of the new transfer is deleted.
TEST(TransferClient, ACodeThatDoesNotPairFailsTheHandshakeAndDeletesThePackage)
{
    struct Case
    {
        const char* code;
        const char* detail;
        bool helloSent;
    };

    for (const auto& c : { Case { "135791", "secure_invalid_server_proof", true }, Case { "12345", "secure_invalid_key", false },
                           Case { "12a456", "secure_invalid_key", false } })
    {
        SCOPED_TRACE(c.code);
        TransferClientHarness harness;
        harness.desktop.serveNext([](DesktopConnection&) { ADD_FAILURE() << "paired"; });
        harness.client->startTransfer(harness.config(c.code));
        const auto state = harness.finalState();
        harness.desktop.stopWaiting();
        ASSERT_TRUE(harness.desktop.waitUntilServed());

        EXPECT_EQ(state.statusText, "SECURE HANDSHAKE FAILED");
        EXPECT_EQ(state.detailText, c.detail);
        EXPECT_FALSE(state.running);
        EXPECT_FALSE(harness.packageFile.exists());
        // The desktop got a hello only for a well-formed code; it then never saw the phone's auth.
        EXPECT_EQ(harness.desktop.pairingFailure().rfind("no hello", 0) != 0, c.helloSent) << harness.desktop.pairingFailure();
    }
}

} // namespace
} // namespace nolk::link
