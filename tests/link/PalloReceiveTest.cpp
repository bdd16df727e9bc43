/*
 * Sends Pallo projects to the receiving server and follows them to the imported package in the
 * library. The path is pairing, offer, acceptance, chunks and commit, then an import on the
 * session thread, where ObservedPalloImporter records the file it was given and can be held in
 * beforeImport. Some tests offer the package through ReceiveHarness::prepare, the others as a
 * manifest frame without resume. Tests that import wait for the session thread to end before they
 * read the final state or check that the work folders are gone.
 */
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/json/JsonValueWriters.h"
#include "tests/link/PalloPackages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>

namespace nolk::link
{
namespace
{
using test::kickWav;
using test::palloProject;
using test::ReceiveHarness;
using test::withImporter;
using test::serverGuardMs;
using test::TestPackage;
using State = NolkProjectTransferServerState;

// Offers the package without resume, has it accepted, sends it in chunks without index and
// commits.
bool sendWithoutResume(test::TransferServerHarness& server, test::TestPhone& phone, const NolkTransferManifest& manifest,
                       const TestPackage& package)
{
    // Counted before the offer is sent, so awaitingDecision cannot be missed if the server
    // publishes it before the wait begins.
    const auto from = server.recorder.count();

    if (! phone.sendRequest(NolkTransferFrameType::manifest, manifestToJson(manifest))
        || ! server.recorder.waitFor([](const State& s) { return s.awaitingDecision; }, from))
        return false;

    // Accepting comes only after awaitingDecision was published, since until then there is no
    // offer to accept.
    server.server->acceptImport();

    if (! jsonBoolProperty(phone.readAnswer(NolkTransferFrameType::decision), "accepted", false))
        return false;

    // Walks the package in steps of 1,000 bytes, and the last chunk takes the rest. For 2,500
    // bytes the offsets are 0, 1000 and 2000, with sizes 1,000, 1,000 and 500. No acknowledgement
    // is read between chunks, and an empty package would send none.
    for (std::size_t offset = 0; offset < package.bytes.size(); offset += 1000)
    {
        const auto size = std::min<std::size_t>(1000, package.bytes.size() - offset);

        if (! phone.sendChunkWithoutIndex(offset, package.bytes.data() + offset, size))
            return false;
    }

    // Without resume the commit's content is not read.
    return phone.sendRequest(NolkTransferFrameType::commit, project::makeJsonObject());
}

TEST(PalloReceive, AProjectIsImportedFromAFileNamedAfterItsCleanedName)
{
    struct Case
    {
        std::string projectName;
        std::string importedFile;
        std::string package;
    };
    // A colon becomes a hyphen, outer spaces go while inner ones stay, and an empty name falls
    // back to "PALLO Project". The imported file and the package share the cleaned name and differ
    // in their extension.
    const Case cases[] { { "My:Beat", "My-Beat.pallo", "My-Beat.nolkstudio" },
                         { "", "PALLO Project.pallo", "PALLO Project.nolkstudio" },
                         { "  Loop One  ", "Loop One.pallo", "Loop One.nolkstudio" } };

    for (const auto& c : cases)
    {
        // A new importer and harness per case keep the number of imported files at one and the
        // library free of earlier packages.
        const auto importer = std::make_shared<test::ObservedPalloImporter>();
        ReceiveHarness receiver(withImporter(importer));
        receiver.start();
        const auto package = palloProject(kickWav(1));
        // The format is spelled "Pallo" here and "pallo" in the tests below; both lead to the
        // Pallo importer.
        const auto manifest = test::manifestFor(package, "pallo-transfer", "Pallo", c.projectName);

        const auto phone = receiver.pairedPhone();
        ASSERT_TRUE(jsonBoolProperty(receiver.prepare(*phone, manifest), "accepted", false));
        ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, package.bytes.size()));
        ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));

        const auto result = phone->readAnswer(NolkTransferFrameType::commitResult);
        const auto expected = receiver.libraryFolder().getChildFile(c.package);
        // Ends the test with the server's reason, because the checks that follow need the imported
        // package.
        ASSERT_TRUE(jsonBoolProperty(result, "ok", false)) << c.projectName << ": " << jsonStringProperty(result, "reason", {});
        EXPECT_EQ(jsonStringProperty(result, "importedPath", {}), expected.getFullPathName().toStdString());
        EXPECT_EQ(jsonStringProperty(result, "transferId", {}), "pallo-transfer");

        const auto files = importer->importedFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].getFileName().toStdString(), c.importedFile);
        // Relies on kickWav giving the same bytes for the same seed. Comparing hashes keeps raw
        // WAV bytes out of a failure message.
        EXPECT_EQ(sha256Hex(test::readWholeFile(expected.getChildFile("assets/kick.wav"))), sha256Hex(kickWav(1)));

        // The commit result alone does not show that the session thread has finished, so state and
        // folders are read after it has ended.
        ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
        const auto state = receiver.server->server->state();
        EXPECT_TRUE(state.importComplete);
        EXPECT_EQ(state.importedPath, expected.getFullPathName().toStdString());
        EXPECT_EQ(state.connectionText, "Import complete");
        EXPECT_EQ(state.statusText, "Import complete");
        EXPECT_TRUE(state.pairingCode.empty());
        EXPECT_FALSE(state.running);
        // Nothing is left of the transfer or the import's work.
        EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
        EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
    }
}

// Two sessions receive a project of the same name without resume at the same time: each
// has its own work folder, so neither imports the other's bytes.
TEST(PalloReceive, TwoReceivesWithoutResumeOfOneNameAtOnceEachImportTheirOwnBytes)
{
    // The callback below uses these by reference on the session threads. They are declared before
    // the harness, so they are destroyed after it.
    std::mutex mutex;
    std::condition_variable arrivedChanged;
    int arrived = 0;
    const auto importer = std::make_shared<test::ObservedPalloImporter>();
    // Both imports have their file in place before either reads it.
    importer->beforeImport = [&](const juce::File&) {
        // A meeting point for two threads. The first counts itself and waits, which frees the
        // mutex; the second raises the count to 2, wakes the first and passes without waiting. If
        // only one import comes, the wait ends after serverGuardMs, so the import is not held for
        // good.
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        arrivedChanged.notify_all();
        arrivedChanged.wait_for(lock, std::chrono::milliseconds(serverGuardMs), [&] { return arrived >= 2; });
    };

    ReceiveHarness receiver(withImporter(importer));
    // Both servers get the same importer, so both sessions meet in its beforeImport and both files
    // appear in its list.
    const auto second = receiver.makeServer(withImporter(importer));
    receiver.start();
    const auto secondListening = second->startListening();

    const auto firstPackage = palloProject(kickWav(1));
    const auto secondPackage = palloProject(kickWav(2));
    const auto firstPhone = receiver.pairedPhone();
    test::TestPhone secondPhone(secondListening.port);
    ASSERT_EQ(secondPhone.pair(secondListening.pairingCode), "");

    // Neither call reads the commit result. The first import is held until the second arrives, so
    // reading the first result before sending the second package would only use up the guard time.
    ASSERT_TRUE(sendWithoutResume(*receiver.server, *firstPhone, test::manifestFor(firstPackage, "first", "pallo", "Beat"), firstPackage));
    ASSERT_TRUE(sendWithoutResume(*second, secondPhone, test::manifestFor(secondPackage, "second", "pallo", "Beat"), secondPackage));

    const auto firstResult = firstPhone->readAnswer(NolkTransferFrameType::commitResult);
    const auto secondResult = secondPhone.readAnswer(NolkTransferFrameType::commitResult);
    ASSERT_TRUE(jsonBoolProperty(firstResult, "ok", false)) << jsonStringProperty(firstResult, "reason", {});
    ASSERT_TRUE(jsonBoolProperty(secondResult, "ok", false)) << jsonStringProperty(secondResult, "reason", {});

    const juce::File firstImported(jsonStringProperty(firstResult, "importedPath", {}));
    const juce::File secondImported(jsonStringProperty(secondResult, "importedPath", {}));
    // Both projects are called "Beat", yet each must get its own package; neither may replace the
    // other.
    EXPECT_NE(firstImported, secondImported);
    EXPECT_EQ(sha256Hex(test::readWholeFile(firstImported.getChildFile("assets/kick.wav"))), sha256Hex(kickWav(1)));
    EXPECT_EQ(sha256Hex(test::readWholeFile(secondImported.getChildFile("assets/kick.wav"))), sha256Hex(kickWav(2)));

    const auto files = importer->importedFiles();
    ASSERT_EQ(files.size(), 2u);
    // The two names are equal, so the order in which the imports ran does not matter here.
    EXPECT_EQ(files[0].getFileName(), "Beat.pallo");
    EXPECT_EQ(files[1].getFileName(), "Beat.pallo");
    EXPECT_NE(files[0].getParentDirectory(), files[1].getParentDirectory());

    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
    ASSERT_TRUE(second->server->waitForSessionThreadToEnd(serverGuardMs));
    EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
}

TEST(PalloReceive, AReceiveWithoutResumeThatIsCutLeavesNothingBehind)
{
    ReceiveHarness receiver;
    receiver.start();
    const auto package = palloProject(kickWav(1));
    const auto phone = receiver.pairedPhone();
    // Counted after pairing, so that the "Waiting for app" expected at the end is a new one, not
    // the one from before the phone came.
    const auto from = receiver.server->recorder.count();
    ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::manifest, manifestToJson(test::manifestFor(package, "cut", "pallo"))));
    ASSERT_TRUE(receiver.acceptNextOffer(from));
    ASSERT_TRUE(jsonBoolProperty(phone->readAnswer(NolkTransferFrameType::decision), "accepted", false));
    ASSERT_TRUE(phone->sendChunkWithoutIndex(0, package.bytes.data(), 100));
    // The server must have taken the 100 bytes before the connection closes; otherwise the cut
    // could come before any data was received.
    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.bytesReceived == 100; }, from));
    phone->close();

    const auto failed = receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Import failed"; }, from);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->lastMessage, "The connection was interrupted.");
    EXPECT_EQ(failed->lastCode, "socket-read-failed");
    // A receive without resume keeps nothing to continue from, so the failure must not offer it.
    EXPECT_FALSE(failed->resumeAvailable);
    EXPECT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Waiting for app"; }, from));
    EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
}

// An import that has begun completes on the server thread; the stop does not wait for it.
TEST(PalloReceive, AStopDuringTheImportReturnsAndTheImportStillCompletes)
{
    // importing tells the test that the import has begun, and release lets it go on. The callback
    // waits at most 60 s, so an assertion that fails before the release does not hold the server
    // thread for good.
    juce::WaitableEvent importing;
    juce::WaitableEvent release;
    const auto importer = std::make_shared<test::ObservedPalloImporter>();
    importer->beforeImport = [&](const juce::File&) {
        importing.signal();
        release.wait(60'000);
    };

    ReceiveHarness receiver(withImporter(importer));
    receiver.start();
    const auto package = palloProject(kickWav(3));
    const auto manifest = test::manifestFor(package, "slow-import", "pallo", "Slow");
    const auto phone = receiver.pairedPhone();
    ASSERT_TRUE(jsonBoolProperty(receiver.prepare(*phone, manifest), "accepted", false));
    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, package.bytes.size()));
    ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));
    // The stop must come after the import has begun; a stop before the commit would end the
    // transfer with nothing imported.
    ASSERT_TRUE(importing.wait(serverGuardMs));

    const auto begin = std::chrono::steady_clock::now();
    receiver.server->server->stopImportSession();
    const auto stopMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();

    // The import is held for up to a minute, until the test releases it after the stop: a
    // stop that waited for the import would take that minute. The stop itself gives the
    // thread 3 s; the wide margin keeps a loaded machine from failing the test.
    EXPECT_LT(stopMs, 30'000);
    // Read while the import is still held, so the server already reports the stop before the
    // import is done.
    EXPECT_EQ(receiver.server->server->state().statusText, "Server stopped");

    release.signal();
    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));

    const auto expected = receiver.libraryFolder().getChildFile("Slow.nolkstudio");
    EXPECT_EQ(sha256Hex(test::readWholeFile(expected.getChildFile("assets/kick.wav"))), sha256Hex(kickWav(3)));
    // The import that finishes after the stop still sets importComplete and importedPath.
    const auto state = receiver.server->server->state();
    EXPECT_TRUE(state.importComplete);
    EXPECT_EQ(state.importedPath, expected.getFullPathName().toStdString());
    EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
}

} // namespace
} // namespace nolk::link
