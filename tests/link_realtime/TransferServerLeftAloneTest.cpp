#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "tests/link/PalloPackages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace nolk::link
{
namespace
{
using test::kickWav;
using test::palloProject;
using test::ReceiveHarness;
using test::serverGuardMs;
using test::withImporter;

// Closing the panel destroys its server while an import that has begun still runs: the
// destructor waits its bounded time and leaves the import to finish on the session's own
// thread, which keeps everything it uses alive and tells no listener about it any more.
TEST(TransferServerLeftAlone, DestroyingTheServerDuringTheImportReturnsAndTheImportFinishesAlone)
{
    // Shared with the importing thread, which may still be inside a wait when the test ends.
    const auto importing = std::make_shared<juce::WaitableEvent>();
    const auto release = std::make_shared<juce::WaitableEvent>();
    const auto importer = std::make_shared<test::ObservedPalloImporter>();
    importer->beforeImport = [importing, release](const juce::File&) {
        importing->signal();
        release->wait(60'000);
    };

    ReceiveHarness receiver(withImporter(importer));
    receiver.start();
    const auto package = palloProject(kickWav(5));
    const auto manifest = test::manifestFor(package, "closing-import", "pallo", "Closing");
    const auto phone = receiver.pairedPhone();
    ASSERT_TRUE(jsonBoolProperty(receiver.prepare(*phone, manifest), "accepted", false));
    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, package.bytes.size()));
    ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));
    ASSERT_TRUE(importing->wait(serverGuardMs));

    const auto begin = std::chrono::steady_clock::now();
    receiver.server->server.reset();
    const auto closeMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
    const auto copiesWhenClosed = receiver.server->recorder.count();

    // The import is held for up to a minute; only a destructor that waited for it could take
    // that long. Its own wait is 3 s; the margin is for a loaded machine.
    EXPECT_LT(closeMs, 30'000);

    release->signal();
    const auto expected = receiver.libraryFolder().getChildFile("Closing.nolkstudio");
    const auto finished = [&] { return expected.isDirectory() && ReceiveHarness::entryNames(receiver.transferRoot()).empty(); };

    for (int waited = 0; ! finished() && waited < serverGuardMs; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    ASSERT_TRUE(finished());
    EXPECT_EQ(sha256Hex(test::readWholeFile(expected.getChildFile("assets/kick.wav"))), sha256Hex(kickWav(5)));
    // The session was stopped, so the phone hears no result; its connection ends with the
    // thread's work.
    EXPECT_TRUE(phone->seesConnectionClosed());
    EXPECT_EQ(receiver.server->recorder.count(), copiesWhenClosed) << "a destroyed server's session published to its listener";
}

} // namespace
} // namespace nolk::link
