/*
 * Fills a package with repeatable bytes, hashes them, and hands the client a builder that writes
 * those bytes to disk when called. The constructor attaches the recorder before a test can start a
 * transfer. Tests start the client with config() and read the outcome through finalState(), which
 * waits for its thread.
 */
#include "tests/link/TransferClientHarness.h"

#include "link/NolkTransferUtilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::link::test
{

TransferClientHarness::TransferClientHarness(std::size_t bytes) : packageBytes(bytes)
{
    std::vector<std::uint8_t> content(packageBytes);

    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>((i * 2'654'435'761u) >> 11);

    packageSha256 = sha256Hex(content.data(), content.size());

    NolkTransferClientOptions options;
    // The content is captured by copy because the constructor's vector is gone by the time a
    // transfer runs; the captured harness must outlive the client.
    options.packageBuilder = [this, content](const NolkProjectPackageBuildRequest&) {
        NolkProjectPackageBuildResult result;
        result.ok = packageFile.replaceWithData(content.data(), content.size());
        result.message = "Package ready.";
        result.packageFile = packageFile;
        result.projectId = scriptedProjectId;
        result.projectName = "Groove";
        result.packageBytes = content.size();
        result.packageSha256 = packageSha256;
        result.fileCount = 3;
        return result;
    };
    client = std::make_unique<NolkProjectTransferClient>(std::move(options));
    recorder.attach(*client);
}

TransferClientHarness::~TransferClientHarness()
{
    client.reset();
}

NolkProjectTransferClientConfig TransferClientHarness::config(const std::string& code) const
{
    NolkProjectTransferClientConfig config;
    config.host = "127.0.0.1";
    config.port = desktop.port();
    config.pairingCode = code;
    config.deviceName = "Test Phone";
    config.appVersion = "1.0";
    return config;
}

NolkProjectTransferClientState TransferClientHarness::finalState()
{
    // A time-out is recorded as a test failure, yet the state is still returned.
    EXPECT_TRUE(client->waitForTransferThreadToEnd(serverGuardMs));
    return client->state();
}

} // namespace nolk::link::test
