/*
 * Runs the desktop's receiving server against a test phone and checks how a package transfer ends
 * when something is wrong with it or it is stopped. ReceivingTransfer brings a transfer up to the
 * accepted manifest. The tests then send chunks, a commit, a cancel or a stop, and look at the
 * answer the phone reads, the states the server's recorder has collected and the files on disk.
 * Where one harness serves several cases, the recorder's count is taken before the action, so that
 * a wait is not met by a state from an earlier case.
 */
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/ReceiveHarness.h"

#include <gtest/gtest.h>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;
using test::serverGuardMs;
using test::TestPackage;
using State = NolkProjectTransferServerState;

const char* const packageFileName = "package.nolkstudioprojpkg.partial";

// A receiving transfer of a 3,000-byte package in chunks of at most 1,000 bytes.
struct ReceivingTransfer
{
    // The harness is held by reference and has to outlive the transfer. Cases on one harness share
    // the default id and with it one folder path, so a folder left by one case would still be
    // there for the next. The offer's result is checked with EXPECT_TRUE because gtest's ASSERT
    // macros cannot be used in a constructor; after a refusal the test body still runs.
    explicit ReceivingTransfer(ReceiveHarness& receiverToUse, const std::string& transferId = "receiving")
        : receiver(receiverToUse), package(TestPackage::ofSize(3000)), manifest(test::manifestFor(package, transferId))
    {
        // Set before prepare, which offers this manifest to the server; the chunk limit that the
        // tests probe comes from here.
        manifest.chunkSize = 1000;
        phone = receiver.pairedPhone();
        answer = receiver.prepare(*phone, manifest);
        EXPECT_TRUE(jsonBoolProperty(answer, "accepted", false));
    }

    juce::File folder() const { return receiver.transferFolder(manifest.transferId); }
    juce::File packageFile() const { return folder().getChildFile(packageFileName); }

    bool sendFirstChunk() { return phone->sendChunksWithAcks(package.bytes, 0, 1000, 1000); }

    // The error frame the phone gets.
    juce::var readError() { return phone->readAnswer(NolkTransferFrameType::error); }

    ReceiveHarness& receiver;
    // Declared before the manifest, because members are initialised in declaration order and
    // manifestFor reads the package.
    TestPackage package;
    NolkTransferManifest manifest;
    std::unique_ptr<test::TestPhone> phone;
    juce::var answer;
};

TEST(PackageReceive, AChunkTheManifestDoesNotAllowEndsTheTransferAndDeletesItsData)
{
    struct Case
    {
        const char* what;
        // Returns whether the phone could send, not whether the server accepted the chunk.
        std::function<bool(ReceivingTransfer&)> send;
    };
    // Every case starts with bytes 0 to 999 accepted, so the next valid chunk starts at 1000 and
    // holds at most 1,000 bytes. The first three break one limit apiece: 1001 leaves a gap, 0 goes
    // back, and 1,001 bytes from 1000 end at 2001, still inside the package, so only the chunk
    // size can refuse them.
    const std::vector<Case> cases {
        { "one byte past the expected offset", [](auto& t) { return t.phone->sendChunk(1001, 0, t.package.bytes.data() + 1001, 1000); } },
        { "back at the start", [](auto& t) { return t.phone->sendChunk(0, 0, t.package.bytes.data(), 1000); } },
        { "one byte more than the chunk size", [](auto& t) { return t.phone->sendChunk(1000, 0, t.package.bytes.data() + 1000, 1001); } },
        { "past the end of the package",
          [](auto& t) {
              // The valid chunks 1000 to 2000 and 2000 to 2500 go first, so the last one has the
              // expected offset and an allowed size. Only its end, 2500 + 1000 = 3500, lies beyond
              // the package's 3,000 bytes.
              const std::vector<std::uint8_t> tail(1000, 0x5a);
              return t.phone->sendChunksWithAcks(t.package.bytes, 1000, 2500, 1000) && t.phone->sendChunk(2500, 0, tail.data(), tail.size());
          } },
        { "a head too short for its index", [](auto& t) { return t.phone->sendRequestBytes(NolkTransferFrameType::chunk, { 0, 0, 0, 0, 0, 0, 3 }); } },
    };

    ReceiveHarness receiver;
    receiver.start();

    for (const auto& c : cases)
    {
        ReceivingTransfer transfer(receiver);
        ASSERT_TRUE(transfer.sendFirstChunk()) << c.what;
        // The first chunk has been acknowledged, so its bytes must already be in the partial file.
        // This also shows that there is data for the failure to delete.
        EXPECT_EQ(transfer.packageFile().getSize(), 1000) << c.what;
        // Counted before the bad chunk goes out: the cases share the server, and without this mark
        // the wait below could be met by the previous case's failure.
        const auto from = receiver.server->recorder.count();

        ASSERT_TRUE(c.send(transfer)) << c.what;
        const auto error = transfer.readError();
        EXPECT_EQ(jsonStringProperty(error, "code", {}), "protocol_error") << c.what;
        EXPECT_EQ(jsonStringProperty(error, "message", {}), "Invalid transfer chunk.") << c.what;

        const auto failed = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Import failed" && s.lastMessage == "Invalid transfer chunk."; }, from);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->connectionText, "Import failed");
        EXPECT_TRUE(transfer.phone->seesConnectionClosed()) << c.what;
        EXPECT_FALSE(transfer.folder().exists()) << c.what;
        EXPECT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return ! s.resumeAvailable; }, from)) << c.what;
    }
}

TEST(PackageReceive, AReplayedOrAlteredEnvelopeIsRefusedByTheSessionAndNothingOfItReachesTheFile)
{
    for (const bool replay : { true, false })
    {
        // Each variant needs a new harness, since the refusal ends the server's session and leaves
        // no pairing code for another phone.
        ReceiveHarness receiver;
        receiver.start();
        ReceivingTransfer transfer(receiver);
        auto& phone = *transfer.phone;

        // Sealing is separate from sending so that the very same sealed bytes can go out a second
        // time as the replay.
        const auto first = phone.sealFrame(NolkTransferFrameType::chunk, makeChunkPayload(0, 0, transfer.package.bytes.data(), 1000));
        ASSERT_TRUE(phone.sendRaw(first));
        // Waiting for the acknowledgement makes sure the first chunk was handled before the bad
        // envelope arrives.
        phone.readAnswer(NolkTransferFrameType::chunkAck);

        if (replay)
        {
            ASSERT_TRUE(phone.sendRaw(first));
        }
        else
        {
            // This chunk has the expected offset 1000 and an allowed size, so without the flipped
            // bit it would be a valid next chunk.
            const std::vector<std::uint8_t> other(1000, 0xee);
            auto altered = phone.sealFrame(NolkTransferFrameType::chunk, makeChunkPayload(1000, 0, other.data(), other.size()));
            // XOR with 1 changes exactly one bit, whatever value the byte had.
            altered[altered.size() / 2] ^= 0x01;
            ASSERT_TRUE(phone.sendRaw(altered));
        }

        EXPECT_TRUE(phone.seesConnectionClosed());
        const auto waiting = receiver.server->recorder.waitFor([](const State& s) { return s.statusText == "Waiting for reconnect"; });
        ASSERT_TRUE(waiting);
        // A peer that fails the secure layer is not served again.
        ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
        EXPECT_TRUE(receiver.server->server->state().pairingCode.empty());

        // Unlike after a protocol error, the partial file stays, and it must hold exactly the
        // first 1,000 bytes. An appended replay would make it 2,000 bytes long.
        const std::vector<std::uint8_t> firstChunk(transfer.package.bytes.begin(), transfer.package.bytes.begin() + 1000);
        EXPECT_EQ(TestPackage::ofFile(transfer.packageFile()).bytes, firstChunk) << (replay ? "replayed" : "altered");
    }
}

// The other package is also 3,000 bytes long and the commit repeats what the manifest says, so
// only the hash of the received bytes can fail.
TEST(PackageReceive, CompleteBytesWithAnotherHashAreRefusedAndEndTheSession)
{
    ReceiveHarness receiver;
    receiver.start();
    ReceivingTransfer transfer(receiver);
    const auto other = TestPackage::ofSize(3000, 7);

    ASSERT_TRUE(transfer.phone->sendChunksWithAcks(other.bytes, 0, 3000, 1000));
    ASSERT_TRUE(transfer.phone->sendCommit(transfer.manifest.transferId, 3000, transfer.package.sha256));
    const auto result = transfer.phone->readAnswer(NolkTransferFrameType::commitResult);
    // The fallback is the opposite of the expected value, so an answer without "ok" fails the
    // check instead of passing by default.
    EXPECT_FALSE(jsonBoolProperty(result, "ok", true));
    EXPECT_EQ(jsonStringProperty(result, "reason", {}), "hash_mismatch");
    EXPECT_EQ(jsonStringProperty(result, "transferId", {}), transfer.manifest.transferId);

    // State, advertisers and folders are read only after the session thread has ended; before that
    // they could still change.
    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
    const auto state = receiver.server->server->state();
    EXPECT_EQ(state.lastMessage, "Received package hash did not match.");
    EXPECT_EQ(state.connectionText, "Import failed");
    EXPECT_TRUE(state.pairingCode.empty());
    EXPECT_FALSE(state.running);
    EXPECT_EQ(receiver.server->advertisers->running(), 0);
    EXPECT_FALSE(transfer.folder().exists());
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.libraryFolder()).empty());
}

// With 1,000 of 3,000 bytes received, a commit that matches the manifest fails on size. Unlike a
// wrong hash, this does not end the session: the server has a pairing code again and waits for a
// phone.
TEST(PackageReceive, ACommitBeforeAllBytesIsASizeMismatchAndTheSessionWaitsForTheNextPhone)
{
    ReceiveHarness receiver;
    receiver.start();
    ReceivingTransfer transfer(receiver);
    ASSERT_TRUE(transfer.sendFirstChunk());
    const auto from = receiver.server->recorder.count();

    ASSERT_TRUE(transfer.phone->sendCommit(transfer.manifest.transferId, 3000, transfer.package.sha256));
    const auto result = transfer.phone->readAnswer(NolkTransferFrameType::commitResult);
    EXPECT_FALSE(jsonBoolProperty(result, "ok", true));
    EXPECT_EQ(jsonStringProperty(result, "reason", {}), "size_mismatch");

    const auto back = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Waiting for app"; }, from);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->pairingCode.empty());
    EXPECT_EQ(back->statusText, "Secure server ready");
    EXPECT_FALSE(transfer.folder().exists());

    // Looks through all published states, since a brief "Import failed" would not show in the
    // latest one.
    for (const auto& copy : receiver.server->recorder.published())
        EXPECT_NE(copy.state.connectionText, "Import failed");
}

TEST(PackageReceive, ACommitThatDoesNotMatchTheManifestIsAProtocolError)
{
    struct Case
    {
        const char* what;
        std::function<juce::var(const ReceivingTransfer&)> commit;
    };
    // Builds a commit that matches the manifest and then sets one property over it. A key that is
    // already there is replaced; a new one, such as "sha256", is added beside the valid
    // packageSha256.
    const auto commitWith = [](const ReceivingTransfer& t, const char* key, juce::var value) {
        auto commit = project::makeJsonObject();
        project::setJsonProperty(commit, "transferId", project::jsonText(t.manifest.transferId));
        project::setJsonProperty(commit, "packageBytes", 3000.0);
        project::setJsonProperty(commit, "packageSha256", project::jsonText(t.package.sha256));
        commit.getDynamicObject()->setProperty(key, value);
        return commit;
    };
    const std::vector<Case> cases {
        { "another transfer", [&](const auto& t) { return commitWith(t, "transferId", "another"); } },
        { "no transfer", [&](const auto& t) {
              // 3000 is the value already there, so this call changes nothing and only the removal
              // below makes the commit differ.
              auto commit = commitWith(t, "packageBytes", 3000.0);
              commit.getDynamicObject()->removeProperty("transferId");
              return commit;
          } },
        { "another size", [&](const auto& t) { return commitWith(t, "packageBytes", 2999.0); } },
        // "sha256" decides when both are there.
        { "another hash under sha256", [&](const auto& t) { return commitWith(t, "sha256", std::string(64, 'd').c_str()); } },
    };

    ReceiveHarness receiver;
    receiver.start();

    for (const auto& c : cases)
    {
        ReceivingTransfer transfer(receiver);
        // All bytes are sent and correct, so neither their size nor their hash can be the reason
        // for the refusal.
        ASSERT_TRUE(transfer.phone->sendChunksWithAcks(transfer.package.bytes, 0, 3000, 1000));
        const auto from = receiver.server->recorder.count();
        ASSERT_TRUE(transfer.phone->sendRequest(NolkTransferFrameType::commit, c.commit(transfer)));

        const auto result = transfer.phone->readAnswer(NolkTransferFrameType::commitResult);
        EXPECT_FALSE(jsonBoolProperty(result, "ok", true)) << c.what;
        EXPECT_EQ(jsonStringProperty(result, "reason", {}), "protocol_error") << c.what;
        // The answer names the manifest's transfer, even when the commit named another one or
        // none.
        EXPECT_EQ(jsonStringProperty(result, "transferId", {}), transfer.manifest.transferId) << c.what;
        EXPECT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Import failed" && s.lastMessage == "Invalid transfer commit."; }, from)) << c.what;
        EXPECT_TRUE(transfer.phone->seesConnectionClosed());
        EXPECT_FALSE(transfer.folder().exists()) << c.what;
    }

    // Anything but a chunk or a commit ends the transfer too.
    ReceivingTransfer transfer(receiver);
    ASSERT_TRUE(transfer.sendFirstChunk());
    // A bad commit is answered with a commit result, but a frame type that is not expected here
    // gets an error frame.
    ASSERT_TRUE(transfer.phone->sendRequest(NolkTransferFrameType::resumeRequest, project::makeJsonObject()));
    const auto error = transfer.readError();
    EXPECT_EQ(jsonStringProperty(error, "code", {}), "protocol_error");
    EXPECT_EQ(jsonStringProperty(error, "message", {}), "Expected CHUNK or COMMIT.");
    EXPECT_TRUE(transfer.phone->seesConnectionClosed());
    EXPECT_FALSE(transfer.folder().exists());
}

TEST(PackageReceive, ThePhonesCancelDeletesThePartialDataUnlessItAsksToKeepIt)
{
    struct Case
    {
        NolkTransferFrameType type;
        juce::var payload;
        bool kept;
    };
    auto keep = project::makeJsonObject();
    project::setJsonProperty(keep, "deletePartial", project::jsonFlag(false));
    auto drop = project::makeJsonObject();
    project::setJsonProperty(drop, "deletePartial", project::jsonFlag(true));
    // Deleting is the default: an empty payload drops the data with either frame type, and only an
    // explicit deletePartial of false keeps it. The kept case stands last, as its folder stays on
    // disk under the id that the cases share.
    const Case cases[] { { NolkTransferFrameType::cancel, project::makeJsonObject(), false },
                         { NolkTransferFrameType::cancelTransfer, drop, false },
                         { NolkTransferFrameType::cancelTransfer, project::makeJsonObject(), false },
                         { NolkTransferFrameType::cancelTransfer, keep, true } };

    ReceiveHarness receiver;
    receiver.start();

    for (const auto& c : cases)
    {
        ReceivingTransfer transfer(receiver);
        ASSERT_TRUE(transfer.sendFirstChunk());
        const auto from = receiver.server->recorder.count();
        ASSERT_TRUE(transfer.phone->sendRequest(c.type, c.payload));

        const auto cancelled = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Cancelled"; }, from);
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(cancelled->statusText, "Partial transfer deleted");
        EXPECT_TRUE(transfer.phone->seesConnectionClosed());
        EXPECT_EQ(transfer.folder().exists(), c.kept);

        if (c.kept)
        {
            EXPECT_EQ(transfer.packageFile().getSize(), 1000);
            // Forgotten in memory, the transfer no longer makes the desktop busy.
            ReceivingTransfer next(receiver, "next-one");
            // The constructor of next has already checked that the server accepted the offer; the
            // second id gives it a folder of its own beside the kept one.
            EXPECT_TRUE(next.folder().exists());
        }
    }
}

TEST(PackageReceive, AStopAfterTheLastChunkVerifiesAndImportsNothing)
{
    ReceiveHarness receiver;
    receiver.start();
    ReceivingTransfer transfer(receiver);
    ASSERT_TRUE(transfer.phone->sendChunksWithAcks(transfer.package.bytes, 0, 3000, 1000));

    // All 3,000 bytes are there, but no commit has asked for them to be verified. The stop may
    // return before the session thread is done, hence the wait before states and folders are read.
    receiver.server->server->stopImportSession();
    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));

    for (const auto& copy : receiver.server->recorder.published())
        EXPECT_NE(copy.state.connectionText, "Verifying package");

    EXPECT_FALSE(receiver.server->server->state().importComplete);
    EXPECT_FALSE(transfer.folder().exists());
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.libraryFolder()).empty());
}

} // namespace
} // namespace nolk::link
