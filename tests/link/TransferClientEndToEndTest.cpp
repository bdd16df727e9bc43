/*
 * Runs the transfer client against the import server over loopback, from pairing to the finished
 * package in the library. Client and server work on their own threads while the test thread starts
 * the transfer, waits for the server's question, accepts it and then waits for both to end.
 * Results are taken from the final states, the recorded server states and the files on disk. The
 * cases cover the built-in test project, a saved project, two sessions side by side and a
 * connection cut in the middle, and each ends by checking the work folders.
 */
#include "link/NolkProjectTransferClient.h"
#include "project/ProjectLibraryService.h"
#include "tests/link/CuttingRelay.h"
#include "tests/link/PhoneProjects.h"
#include "tests/link/ReceiveHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;
using test::serverGuardMs;
using ServerState = NolkProjectTransferServerState;
using ClientState = NolkProjectTransferClientState;

// A phone app: the link's transfer client with every state copy recorded.
struct Phone
{
    Phone() { recorder.attach(*client); }
    // The client has to go before the recorder it was attached to. The member order gives the
    // same: the client is declared last and so destroyed first.
    ~Phone() { client.reset(); }

    // The client's state once its thread has ended.
    ClientState finished()
    {
        // If the guard runs out, the failure is recorded and the state returned is the one at that
        // moment, not a final one.
        EXPECT_TRUE(client->waitForTransferThreadToEnd(serverGuardMs));
        return client->state();
    }

    test::ClientStateRecorder recorder;
    std::unique_ptr<NolkProjectTransferClient> client { std::make_unique<NolkProjectTransferClient>() };
};

NolkProjectTransferClientConfig configFor(int port, const std::string& code)
{
    NolkProjectTransferClientConfig config;
    config.host = "127.0.0.1";
    config.port = port;
    config.pairingCode = code;
    config.deviceName = "Test Phone";
    config.appVersion = "1.0";
    return config;
}

// The saved project as the phone would send it.
NolkProjectTransferClientConfig configSending(const test::PhoneProject& project, int port, const std::string& code)
{
    auto config = configFor(port, code);
    config.package.project = project.model;
    config.package.packageFolder = project.package;
    config.package.projectName = project.model.name();
    return config;
}

// Runs the server's question, then the end; the server's final state.
ServerState acceptAndFinish(test::TransferServerHarness& server)
{
    // The phone must have been started before, or the question never comes. The search begins at
    // the first recorded state, so a question asked before this call is found as well.
    EXPECT_TRUE(server.recorder.waitFor([](const ServerState& s) { return s.awaitingDecision; }));
    server.server->acceptImport();
    // Waiting for the thread first makes the state read below the final one.
    EXPECT_TRUE(server.server->waitForSessionThreadToEnd(serverGuardMs));
    return server.server->state();
}

// Nothing of either side is left in the shared work folder.
void expectNoWorkFilesLeft(const ReceiveHarness& desktop)
{
    EXPECT_TRUE(ReceiveHarness::entryNames(desktop.transferRoot()).empty());
    EXPECT_EQ(ReceiveHarness::entryNames(desktop.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
}

TEST(TransferClientEndToEnd, TheTestProjectArrivesInTheLibrary)
{
    ReceiveHarness desktop;
    const auto listening = desktop.start();
    Phone phone;
    auto config = configFor(listening.port, listening.pairingCode);
    config.package.useTestProject = true;

    // Has to return while the transfer is still running, because the accept it depends on comes
    // from this same thread.
    phone.client->startTransfer(config);
    const auto server = acceptAndFinish(*desktop.server);
    const auto client = phone.finished();

    EXPECT_EQ(client.statusText, "TRANSFER COMPLETE");
    EXPECT_TRUE(client.completed);
    EXPECT_TRUE(server.importComplete);
    const juce::File imported(server.importedPath);
    EXPECT_EQ(imported.getParentDirectory(), desktop.libraryFolder());
    EXPECT_EQ(imported.getFileName(), "PHONE TEST PROJECT.nolkstudio");
    const auto validated = project::ProjectLibraryService().validatePackage(imported, "load");
    EXPECT_TRUE(validated.ok) << validated.message;

    const std::vector<std::string> connection { "Waiting for app",         "App connected",   "Secure handshake started",
                                                "Secure connection established", "Waiting for import confirmation",
                                                "Receiving project",       "Verifying package", "Import complete" };
    // Texts published before the server began to wait are left out. Repeats are folded, so many
    // progress states under "Receiving project" count once, but an extra text or a step back to an
    // earlier one fails the comparison.
    const auto waiting = desktop.server->recorder.waitForIndex([](const ServerState& s) { return s.connectionText == "Waiting for app"; });
    ASSERT_TRUE(waiting);
    EXPECT_EQ(desktop.server->recorder.sequenceOf(&ServerState::connectionText, *waiting), connection);
    expectNoWorkFilesLeft(desktop);
}

TEST(TransferClientEndToEnd, ARealProjectArrivesWithItsSamplesAndPattern)
{
    ReceiveHarness desktop;
    const auto listening = desktop.start();
    const auto sent = test::savedPhoneProject(desktop.temporary);
    Phone phone;

    phone.client->startTransfer(configSending(sent, listening.port, listening.pairingCode));
    const auto server = acceptAndFinish(*desktop.server);
    // Fatal, like the next check, because the imported path below means nothing unless the import
    // completed.
    ASSERT_EQ(phone.finished().statusText, "TRANSFER COMPLETE");
    ASSERT_TRUE(server.importComplete) << server.lastMessage;

    const juce::File imported(server.importedPath);
    EXPECT_EQ(imported.getFileName(), "Phone Song.nolkstudio");
    const auto files = test::filesBelow(imported);
    const auto source = test::filesBelow(sent.package);
    for (const auto* asset : { "assets/kick.wav", "assets/snare.wav" })
    {
        // Checked first and fatally, since at() throws for a missing entry.
        ASSERT_EQ(files.count(asset), 1u) << asset;
        EXPECT_EQ(files.at(asset), source.at(asset)) << asset;
    }

    const auto validated = project::ProjectLibraryService().validatePackage(imported, "load");
    ASSERT_TRUE(validated.ok) << validated.message;
    EXPECT_EQ(test::normalisedJson(validated.document.model().sequencerStateJson()), test::normalisedJson(sent.model.sequencerStateJson()));
    expectNoWorkFilesLeft(desktop);
}

// The controller and the settings dialog each own an import session; two phones send to
// them at the same time.
TEST(TransferClientEndToEnd, TwoSessionsReceiveTwoProjectsAtOnce)
{
    ReceiveHarness desktop;
    const auto first = desktop.start();
    auto secondServer = desktop.makeServer();
    const auto second = secondServer->startListening();
    ASSERT_GT(second.port, 0);
    ASSERT_NE(first.port, second.port);

    Phone phones[2];
    const char* names[] { "First Beat", "Second Beat" };
    test::TransferServerHarness* servers[] { desktop.server.get(), secondServer.get() };
    const ServerState* sessions[] { &first, &second };

    // Both transfers are started before either question is answered, so neither session has to
    // finish for the other to begin.
    for (int i = 0; i < 2; ++i)
    {
        auto config = configFor(sessions[i]->port, sessions[i]->pairingCode);
        config.package.projectName = names[i];
        phones[i].client->startTransfer(config);
    }

    ServerState results[2];
    // acceptAndFinish() blocks until its session ends, so the second server gets its own thread.
    // Each thread writes its own slot of `results`, and the join comes before either is read.
    std::thread other([&] { results[1] = acceptAndFinish(*servers[1]); });
    results[0] = acceptAndFinish(*servers[0]);
    other.join();

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(phones[i].finished().statusText, "TRANSFER COMPLETE");
        ASSERT_TRUE(results[i].importComplete) << results[i].lastMessage;
        EXPECT_EQ(juce::File(results[i].importedPath).getFileName(), juce::String(names[i]) + ".nolkstudio");
        EXPECT_TRUE(project::ProjectLibraryService().validatePackage(juce::File(results[i].importedPath), "load").ok);
    }

    // The second session is closed before the shared folders are checked.
    secondServer.reset();
    expectNoWorkFilesLeft(desktop);
}

// The network drops after two of four chunks; the phone offers to resume and the resumed
// transfer delivers the project byte for byte.
TEST(TransferClientEndToEnd, ATransferCutHalfwayResumesAndArrivesByteForByte)
{
    ReceiveHarness desktop;
    const auto listening = desktop.start();
    // Two samples of 1.6 MB each: an archive of four chunks.
    const auto sent = test::savedPhoneProject(desktop.temporary, 400'000);
    test::CuttingRelay relay(listening.port, 3);
    Phone phone;

    // The phone gets the relay's port, not the server's, so its traffic can be cut on the way.
    const auto config = configSending(sent, relay.port(), listening.pairingCode);
    phone.client->startTransfer(config);
    ASSERT_TRUE(desktop.server->recorder.waitFor([](const ServerState& s) { return s.awaitingDecision; }));
    // Accepted directly, not through acceptAndFinish(): that would wait for the session to end,
    // while this session outlives the cut and waits for the phone to return.
    desktop.server->server->acceptImport();

    const auto cut = phone.finished();
    ASSERT_TRUE(relay.hasCut());
    EXPECT_EQ(cut.statusText, "RESUME AVAILABLE") << cut.detailText;
    EXPECT_TRUE(cut.resumeAvailable);
    // Three whole chunks of 1'048'576 bytes; what is left over makes the fourth.
    EXPECT_EQ(cut.totalBytes / 1'048'576, 3u);
    // Two chunks arrived, bytes 0 to 2'097'151, so the transfer goes on at 2'097'152.
    EXPECT_EQ(cut.resumeOffset, 2u * 1'048'576);
    // The desktop must have noticed the break and be ready for a reconnect before the phone tries
    // again.
    ASSERT_TRUE(desktop.server->recorder.waitFor([](const ServerState& s) { return s.statusText == "Waiting for reconnect"; }));

    // The same pairing code serves again, and the import is not accepted a second time: the first
    // answer still holds for the resumed transfer.
    phone.client->resumeTransfer(listening.pairingCode);
    EXPECT_EQ(phone.finished().statusText, "TRANSFER COMPLETE");
    ASSERT_TRUE(desktop.server->server->waitForSessionThreadToEnd(serverGuardMs));
    const auto server = desktop.server->server->state();
    ASSERT_TRUE(server.importComplete) << server.lastMessage;

    // Compares the whole set of files, so a missing or additional file fails as well as a changed
    // one.
    EXPECT_EQ(test::filesBelow(juce::File(server.importedPath)), test::filesBelow(sent.package));
    expectNoWorkFilesLeft(desktop);
}

} // namespace
} // namespace nolk::link
