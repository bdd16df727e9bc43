/*
 * Drives a running receive server with a simulated phone, from pairing to the imported project in
 * the library. The packages are real archives exported from a saved phone project, so transfer,
 * hash check, import and cleanup all take part. One test cancels, reconnects and resumes; the
 * other sends an archive that arrives intact but is damaged inside. Final state is read only after
 * the session thread has ended, because the phone can have its answer before the server has
 * finished.
 */
#include "domain/ProjectModel.h"
#include "link/NolkTransferJson.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "project/json/JsonValueWriters.h"
#include "project/library/FolderEntries.h"
#include "project/library/ZipCentralDirectory.h"
#include "tests/link/LinkTestBytes.h"
#include "tests/link/PhoneProjects.h"
#include "tests/link/ReceiveHarness.h"
#include "tests/support/PalloTestFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace nolk::link
{
namespace
{
using test::ReceiveHarness;
using test::serverGuardMs;
using test::TestPackage;
using State = NolkProjectTransferServerState;

using test::mebibyte;

// The phone sends a real portable archive, keeps its partial data when it stops halfway,
// comes back, resumes and commits; the library then holds the very package it sent.
TEST(PackageReceiveEndToEnd, AnArchiveCancelledHalfwayResumesAndArrivesByteForByte)
{
    ReceiveHarness receiver;
    receiver.start();

    const auto source = test::savedPhoneProject(receiver.temporary).package;
    const auto archive = receiver.temporary.file("phone/Phone Song.nolkstudioprojpkg");
    const auto exported = project::ProjectLibraryService().exportPortableArchive(source, archive);
    ASSERT_TRUE(exported.ok) << exported.message;
    const auto package = TestPackage::ofFile(archive);
    ASSERT_GT(package.bytes.size(), 2 * mebibyte);
    // Rounded down to whole MiB: 5,000,000 bytes give 2,500,000 / 1,048,576 = 2, so 2,097,152. The
    // size check above guarantees at least 1 MiB, which leaves something to resume from.
    const auto half = (package.bytes.size() / 2 / mebibyte) * mebibyte;
    ASSERT_GT(half, 0u);
    const auto manifest = test::manifestFor(package, "6d0f6a4c2e1b4a7f9c3d8e5b1a2f0c9d", "nolkstudio", "Phone Song");

    std::string token;
    {
        const auto phone = receiver.pairedPhone();
        // Kept outside the block because the second connection must present the token that the
        // first one was given.
        token = jsonStringProperty(receiver.prepare(*phone, manifest), "resumeToken", {});
        ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, half));

        auto keepPartial = project::makeJsonObject();
        project::setJsonProperty(keepPartial, "transferId", project::jsonText(manifest.transferId));
        // With this flag false, the server drops the connection but leaves the partial file, whose
        // size is checked below.
        project::setJsonProperty(keepPartial, "deletePartial", project::jsonFlag(false));
        ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::cancelTransfer, keepPartial));
        EXPECT_TRUE(phone->seesConnectionClosed());
    }

    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Cancelled"; }));
    // The second wait matters: the server must be back to waiting before the phone pairs again.
    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Waiting for app"; }));
    EXPECT_EQ(receiver.transferFolder(manifest.transferId).getChildFile("package.nolkstudioprojpkg.partial").getSize(),
              static_cast<juce::int64>(half));

    const auto phone = receiver.pairedPhone();
    ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::resumeRequest, test::resumeRequestFor(manifest, token)));
    const auto resumed = phone->readAnswer(NolkTransferFrameType::resumeResult);
    ASSERT_TRUE(jsonBoolProperty(resumed, "accepted", false)) << jsonStringProperty(resumed, "reason", {});
    // The fallback of 0 cannot equal half, so a missing offset fails here. The phone goes on from
    // exactly this byte.
    ASSERT_EQ(jsonUint64Property(resumed, "committedOffset", 0), half);

    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, half, package.bytes.size()));
    ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));
    const auto result = phone->readAnswer(NolkTransferFrameType::commitResult);
    ASSERT_TRUE(jsonBoolProperty(result, "ok", false)) << jsonStringProperty(result, "reason", {});

    const juce::File imported(jsonStringProperty(result, "importedPath", {}));
    EXPECT_EQ(imported.getParentDirectory(), receiver.libraryFolder());
    EXPECT_EQ(imported.getFileName(), "Phone Song.nolkstudio");

    const auto sent = test::filesBelow(source);
    EXPECT_EQ(test::filesBelow(imported), sent);
    // The comparison above would also hold if both sides lacked the samples, so they are looked
    // for by name.
    EXPECT_EQ(sent.count("assets/kick.wav"), 1u);
    EXPECT_EQ(sent.count("assets/snare.wav"), 1u);

    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
    const auto state = receiver.server->server->state();
    EXPECT_TRUE(state.importComplete);
    EXPECT_EQ(state.importedPath, imported.getFullPathName().toStdString());
    EXPECT_EQ(state.statusText, "Import complete");
    // A finished import leaves no transfer folder behind; only the empty root remains in the
    // operations folder.
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
    EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
}

// Flips one bit of the CRC-32 that both the local header and the directory record hold for
// the entry: the data then no longer matches what the archive says of it.
void spoilRecordedChecksum(const juce::File& archive, const juce::String& entry)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(archive.loadFileAsData(bytes));
    auto* data = static_cast<std::uint8_t*>(bytes.getData());
    juce::MemoryInputStream input(bytes, false);
    const auto directory = project::readZipCentralDirectory(input);
    ASSERT_TRUE(directory);

    for (const auto& record : directory->records)
        if (record.name == entry)
            data[record.localHeaderOffset + 14] ^= 0x01;

    // Walks the directory records, each 46 fixed bytes followed by name, extra field and comment.
    // For "assets/kick.wav" with neither of the last two, the step is 46 + 15 = 61. The 22-byte
    // end record is too short for another pass when the archive has no comment.
    for (auto at = static_cast<std::size_t>(directory->offset); at + 46 < bytes.getSize();)
    {
        const auto nameLength = project::zipLittleEndian16(data + at + 28);

        if (juce::String::fromUTF8(reinterpret_cast<const char*>(data + at + 46), static_cast<int>(nameLength)) == entry)
            data[at + 16] ^= 0x01;

        at += 46 + nameLength + project::zipLittleEndian16(data + at + 30) + project::zipLittleEndian16(data + at + 32);
    }

    ASSERT_TRUE(archive.replaceWithData(bytes.getData(), bytes.getSize()));
}

// A package whose sample was damaged on its way is refused by name: the phone hears
// "import_failed", the panel reads which file broke, and the code goes to the log.
TEST(PackageReceiveEndToEnd, ADamagedPackageIsRefusedNamingTheEntry)
{
    ReceiveHarness receiver;
    receiver.start();

    const auto source = test::savedPhoneProject(receiver.temporary, 3'000).package;
    const auto archive = receiver.temporary.file("phone/Phone Song.nolkstudioprojpkg");
    ASSERT_TRUE(project::ProjectLibraryService().exportPortableArchive(source, archive).ok);
    spoilRecordedChecksum(archive, "assets/kick.wav");
    // Read after the damage, so the size and hash sent are those of the spoiled archive. The
    // transfer itself therefore matches, and the refusal has to come from the import.
    const auto package = TestPackage::ofFile(archive);
    const auto manifest = test::manifestFor(package, "damaged-on-the-way", "nolkstudio", "Phone Song");

    const auto phone = receiver.pairedPhone();
    ASSERT_TRUE(jsonBoolProperty(receiver.prepare(*phone, manifest), "accepted", false));
    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, package.bytes.size()));
    ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));
    const auto result = phone->readAnswer(NolkTransferFrameType::commitResult);
    // The fallback is true, so an answer without "ok" fails the test instead of passing as a
    // refusal.
    EXPECT_FALSE(jsonBoolProperty(result, "ok", true));
    EXPECT_EQ(jsonStringProperty(result, "reason", {}), "import_failed");

    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
    const auto state = receiver.server->server->state();
    EXPECT_EQ(state.lastMessage, "Portable project archive is damaged: assets/kick.wav does not match the archive's record of it.");
    EXPECT_EQ(state.lastCode, "archive-damaged");
    // The refused import must not leave a half-made project in the library.
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.libraryFolder()).empty());
}

} // namespace
} // namespace nolk::link
