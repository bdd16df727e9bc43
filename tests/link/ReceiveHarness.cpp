/*
 * Builds the packages, manifests and resume requests that receive tests send, and drives one
 * import server through an offer. The harness's server gets a clock and a free-space figure that
 * read the harness's own atomics, so a test changes them while the server runs. The calls build on
 * each other: start() stores the listening state, pairedPhone() takes port and code from it, and
 * prepare() sends the manifest, accepts the question it raises and reads the answer. The folder
 * getters and whole-file helpers then let a test inspect what reached the disk.
 */
#include "tests/link/ReceiveHarness.h"

#include "link/NolkTransferFolders.h"
#include "link/NolkTransferJson.h"
#include "link/NolkTransferUtilities.h"
#include "project/ProjectLibraryPaths.h"
#include "project/json/JsonValueWriters.h"
#include "project/library/FolderEntries.h"

#include <gtest/gtest.h>


namespace nolk::link::test
{

TestPackage TestPackage::ofSize(std::size_t size, std::uint32_t seed)
{
    TestPackage package;
    package.bytes.resize(size);
    // Unsigned arithmetic wraps by definition, so one seed gives the same bytes, and so the same
    // SHA-256, on every run.
    auto value = seed * 2'654'435'761u + 1u;

    for (auto& byte : package.bytes)
    {
        value = value * 1'103'515'245u + 12'345u;
        // The byte comes from bits 16 to 23, because the low bits of such a generator repeat
        // quickly: the lowest byte alone would cycle after at most 256 steps.
        byte = static_cast<std::uint8_t>(value >> 16);
    }

    package.sha256 = sha256Hex(package.bytes.data(), package.bytes.size());
    return package;
}

TestPackage TestPackage::ofBytes(const std::string& bytes)
{
    TestPackage package;
    package.bytes.assign(bytes.begin(), bytes.end());
    package.sha256 = sha256Hex(package.bytes.data(), package.bytes.size());
    return package;
}

TestPackage TestPackage::ofFile(const juce::File& file)
{
    return ofBytes(readWholeFile(file));
}

NolkTransferManifest manifestFor(const TestPackage& package, const std::string& transferId, const std::string& sourceFormat,
                                 const std::string& projectName)
{
    NolkTransferManifest manifest;
    manifest.protocol = 2;
    manifest.transferProtocol = 4;
    manifest.transferId = transferId;
    manifest.projectId = "project-1";
    manifest.projectName = projectName;
    manifest.deviceName = "Test Phone";
    manifest.appVersion = "1.0";
    manifest.sourceFormat = sourceFormat;
    manifest.packageBytes = package.bytes.size();
    manifest.packageSha256 = package.sha256;
    manifest.fileCount = 1;
    return manifest;
}

// The identity, size and digest are copied from the manifest, so the request agrees with the offer
// it continues. A test that wants a mismatch changes the manifest or the returned object.
juce::var resumeRequestFor(const NolkTransferManifest& manifest, const std::string& token)
{
    auto request = project::makeJsonObject();
    project::setJsonProperty(request, "protocol", 2);
    project::setJsonProperty(request, "transferProtocol", 4);
    project::setJsonProperty(request, "transferId", project::jsonText(manifest.transferId));
    project::setJsonProperty(request, "projectId", project::jsonText(manifest.projectId));
    project::setJsonProperty(request, "packageBytes", jsonCount(manifest.packageBytes));
    project::setJsonProperty(request, "packageSha256", project::jsonText(manifest.packageSha256));
    project::setJsonProperty(request, "chunkSize", jsonCount(effectiveChunkSize(manifest)));
    project::setJsonProperty(request, "resumeToken", project::jsonText(token));
    return request;
}

// The server is made in the body, after the temporary folder, the isolated environment and the
// atomics its callbacks read have all been constructed.
ReceiveHarness::ReceiveHarness(const TransferServerHarness::Options& adjust, std::function<void(const State&)> beforeRecording)
    : environment(std::make_unique<nolk::test::IsolatedEnvironment>(temporary))
{
    server = makeServer(adjust, std::move(beforeRecording));
}

std::unique_ptr<TransferServerHarness> ReceiveHarness::makeServer(const TransferServerHarness::Options& adjust,
                                                                  std::function<void(const State&)> beforeRecording)
{
    // The callbacks capture this harness, so a second server made here must be destroyed before
    // the harness is. `adjust` is copied into the lambda and runs last, which lets a test override
    // the receiver, the clock or the free-space figure set before it.
    return std::make_unique<TransferServerHarness>(
        [this, adjust](NolkTransferServerOptions& options) {
            // The application's receiver, with the test's clock and free-space figure.
            options.receiverFactory = {};
            options.clock = [this] { return clockMs.load(); };
            options.freeSpace = [this](const juce::File&) { return freeBytes.load(); };

            if (adjust)
                adjust(options);
        },
        std::move(beforeRecording));
}

ReceiveHarness::~ReceiveHarness()
{
    server.reset();
}

ReceiveHarness::State ReceiveHarness::start()
{
    listening = server->startListening();
    // The state is kept because pairedPhone() needs its port and pairing code; without start()
    // there is nothing to pair with.
    EXPECT_GT(listening.port, 0);
    return listening;
}

bool ReceiveHarness::acceptNextOffer(std::size_t from)
{
    // Only copies from index `from` on count, so with a fitting index a question that was already
    // answered is not taken for the new one.
    if (! server->recorder.waitFor([](const State& state) { return state.awaitingDecision; }, from))
        return false;

    server->server->acceptImport();
    return true;
}

std::unique_ptr<TestPhone> ReceiveHarness::pairedPhone()
{
    auto phone = std::make_unique<TestPhone>(listening.port);
    const auto failure = phone->pair(listening.pairingCode);
    EXPECT_EQ(failure, "");
    return phone;
}

juce::var ReceiveHarness::prepare(TestPhone& phone, const NolkTransferManifest& manifest)
{
    // Counted before the request goes out: the server publishes from its own side, and a count
    // taken after sending could already include the question and skip past it.
    const auto from = server->recorder.count();

    if (! phone.sendRequest(NolkTransferFrameType::transferPrepare, manifestToJson(manifest)))
    {
        ADD_FAILURE() << "the prepare was not sent";
        return {};
    }

    // One thread plays both sides, so the question is answered before the phone's answer is read.
    // A failed accept is reported but does not stop the read.
    EXPECT_TRUE(acceptNextOffer(from));
    return phone.readAnswer(NolkTransferFrameType::transferPrepareResult);
}

juce::File ReceiveHarness::libraryFolder() const
{
    return project::ProjectLibraryPaths::projectLibraryDirectory();
}

juce::File ReceiveHarness::operationsFolder() const
{
    return project::ProjectLibraryPaths::temporaryProjectDirectory();
}

juce::File ReceiveHarness::transferRoot() const
{
    return transferTempRoot(operationsFolder());
}

std::vector<std::string> ReceiveHarness::entryNames(const juce::File& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : project::folderEntries(folder))
        names.push_back(entry.getFileName().toStdString());

    return names;
}

std::string readWholeFile(const juce::File& file)
{
    juce::MemoryBlock block;

    if (! file.loadFileAsData(block))
        return {};

    // The explicit size keeps zero bytes inside the file; without it the text would end at the
    // first one. A file that can't be loaded gives an empty string, as an empty file does.
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

bool writeWholeFile(const juce::File& file, const std::string& bytes)
{
    // The framework deletes a file it is to fill with nothing.
    if (bytes.empty())
        return file.getParentDirectory().createDirectory().wasOk() && file.deleteFile() && file.create().wasOk();

    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData(bytes.data(), bytes.size());
}

} // namespace nolk::link::test
