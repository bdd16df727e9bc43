#pragma once

#include "link/NolkProjectTransferClient.h"
#include "tests/link/PublishedStateRecorder.h"
#include "tests/link/ScriptedDesktop.h"
#include "tests/support/TemporaryFolder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolk::link::test
{

// A transfer client whose package builder writes `packageBytes` known bytes into a file of
// the test's folder, aimed at a scripted desktop, with every state copy recorded.
struct TransferClientHarness
{
    explicit TransferClientHarness(std::size_t packageBytes = 2'500'000);
    ~TransferClientHarness();

    // The desktop's address and code, the test device.
    NolkProjectTransferClientConfig config(const std::string& code) const;
    NolkProjectTransferClientConfig config() const { return config(desktop.code()); }

    // The state once the client thread has ended.
    NolkProjectTransferClientState finalState();

    nolk::test::TemporaryFolder temporary;
    juce::File packageFile { temporary.file("outgoing.nolkstudioprojpkg") };
    std::size_t packageBytes;
    std::string packageSha256;
    ScriptedDesktop desktop;
    ClientStateRecorder recorder;
    std::unique_ptr<NolkProjectTransferClient> client;
};

inline constexpr const char* scriptedProjectId = "project-1";

} // namespace nolk::link::test
