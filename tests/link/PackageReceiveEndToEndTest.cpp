#include "domain/ProjectModel.h"
#include "link/NolkTransferJson.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "project/json/JsonValueWriters.h"
#include "project/library/FolderEntries.h"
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

constexpr std::uint64_t mebibyte = 1'048'576;

// Every file below a folder by its relative path, with its bytes.
std::map<std::string, std::string> filesBelow(const juce::File& folder)
{
    std::map<std::string, std::string> files;

    for (const auto& entry : project::folderEntries(folder))
    {
        const auto name = entry.getFileName().toStdString();

        if (entry.isDirectory())
        {
            for (const auto& [path, bytes] : filesBelow(entry))
                files[name + "/" + path] = bytes;
        }
        else
        {
            files[name] = test::readWholeFile(entry);
        }
    }

    return files;
}

// A saved package whose first two pads play their own sample, as the library writes it.
juce::File savedPackageWithTwoSamples(const nolk::test::TemporaryFolder& temporary)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = temporary.file("phone/library");
    options.operationsDirectory = temporary.file("phone/operations");
    const project::ProjectLibraryService library(options);
    const auto staging = temporary.file("phone/operations/session");

    auto project = domain::createDefaultMobileProject();
    project.setName("Phone Song");
    const std::pair<const char*, std::uint32_t> samples[] { { "kick", 1 }, { "snare", 2 } };

    for (int pad = 0; pad < 2; ++pad)
    {
        const std::string name = samples[pad].first;
        // Noise does not compress, so the archive spans several chunks.
        const auto wav = nolk::test::pcmWavBytes(2, 48000, 16, 300'000, samples[pad].second);
        EXPECT_TRUE(test::writeWholeFile(staging.getChildFile("assets/" + name + ".wav"), wav));

        domain::AudioSampleSource sample;
        sample.asset = domain::AudioAssetReference { "asset-" + name, "assets/" + name + ".wav", name, "wav", "" };
        sample.metadata = domain::AudioSampleMetadata { 48000.0, 2, 300'000, 300'000 / 48000.0 };
        project.groups()[0].padTracks()[static_cast<std::size_t>(pad)].setAudioSampleSource(sample);
    }

    const auto package = options.libraryDirectory.getChildFile("Phone Song.nolkstudio");
    const auto saved = library.savePackage(project::ProjectDocument(project), package, staging, package);
    EXPECT_TRUE(saved.ok) << saved.code << ": " << saved.message;
    return package;
}

// The phone sends a real portable archive, keeps its partial data when it stops halfway,
// comes back, resumes and commits; the library then holds the very package it sent.
TEST(PackageReceiveEndToEnd, AnArchiveCancelledHalfwayResumesAndArrivesByteForByte)
{
    ReceiveHarness receiver;
    receiver.start();

    const auto source = savedPackageWithTwoSamples(receiver.temporary);
    const auto archive = receiver.temporary.file("phone/Phone Song.nolkstudioprojpkg");
    const auto exported = project::ProjectLibraryService().exportPortableArchive(source, archive);
    ASSERT_TRUE(exported.ok) << exported.message;
    const auto package = TestPackage::ofFile(archive);
    ASSERT_GT(package.bytes.size(), 2 * mebibyte);
    const auto half = (package.bytes.size() / 2 / mebibyte) * mebibyte;
    ASSERT_GT(half, 0u);
    const auto manifest = test::manifestFor(package, "6d0f6a4c2e1b4a7f9c3d8e5b1a2f0c9d", "nolkstudio", "Phone Song");

    std::string token;
    {
        const auto phone = receiver.pairedPhone();
        token = jsonStringProperty(receiver.prepare(*phone, manifest), "resumeToken", {});
        ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, 0, half));

        auto keepPartial = project::makeJsonObject();
        project::setJsonProperty(keepPartial, "transferId", project::jsonText(manifest.transferId));
        project::setJsonProperty(keepPartial, "deletePartial", project::jsonFlag(false));
        ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::cancelTransfer, keepPartial));
        EXPECT_TRUE(phone->seesConnectionClosed());
    }

    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Cancelled"; }));
    ASSERT_TRUE(receiver.server->recorder.waitFor([](const State& s) { return s.connectionText == "Waiting for app"; }));
    EXPECT_EQ(receiver.transferFolder(manifest.transferId).getChildFile("package.nolkstudioprojpkg.partial").getSize(),
              static_cast<juce::int64>(half));

    const auto phone = receiver.pairedPhone();
    ASSERT_TRUE(phone->sendRequest(NolkTransferFrameType::resumeRequest, test::resumeRequestFor(manifest, token)));
    const auto resumed = phone->readAnswer(NolkTransferFrameType::resumeResult);
    ASSERT_TRUE(jsonBoolProperty(resumed, "accepted", false)) << jsonStringProperty(resumed, "reason", {});
    ASSERT_EQ(jsonUint64Property(resumed, "committedOffset", 0), half);

    ASSERT_TRUE(phone->sendChunksWithAcks(package.bytes, half, package.bytes.size()));
    ASSERT_TRUE(phone->sendCommit(manifest.transferId, package.bytes.size(), package.sha256));
    const auto result = phone->readAnswer(NolkTransferFrameType::commitResult);
    ASSERT_TRUE(jsonBoolProperty(result, "ok", false)) << jsonStringProperty(result, "reason", {});

    const juce::File imported(jsonStringProperty(result, "importedPath", {}));
    EXPECT_EQ(imported.getParentDirectory(), receiver.libraryFolder());
    EXPECT_EQ(imported.getFileName(), "Phone Song.nolkstudio");

    const auto sent = filesBelow(source);
    EXPECT_EQ(filesBelow(imported), sent);
    EXPECT_EQ(sent.count("assets/kick.wav"), 1u);
    EXPECT_EQ(sent.count("assets/snare.wav"), 1u);

    ASSERT_TRUE(receiver.server->server->waitForSessionThreadToEnd(serverGuardMs));
    const auto state = receiver.server->server->state();
    EXPECT_TRUE(state.importComplete);
    EXPECT_EQ(state.importedPath, imported.getFullPathName().toStdString());
    EXPECT_EQ(state.statusText, "Import complete");
    EXPECT_TRUE(ReceiveHarness::entryNames(receiver.transferRoot()).empty());
    EXPECT_EQ(ReceiveHarness::entryNames(receiver.operationsFolder()), std::vector<std::string> { "Nolk Studio Transfers" });
}

} // namespace
} // namespace nolk::link
