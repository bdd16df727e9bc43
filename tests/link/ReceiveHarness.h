#pragma once

#include "link/NolkTransferManifest.h"
#include "tests/link/TestPhone.h"
#include "tests/link/TransferServerHarness.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolk::link::test
{

// A package as the phone sends it: its bytes and their SHA-256.
struct TestPackage
{
    std::vector<std::uint8_t> bytes;
    std::string sha256;

    // `size` bytes that depend on `seed`.
    static TestPackage ofSize(std::size_t size, std::uint32_t seed = 1);
    static TestPackage ofBytes(const std::string& bytes);
    static TestPackage ofFile(const juce::File& file);
};

// What the phone app offers for `package`: protocol 2, transfer protocol 4, chunks of 1 MiB.
NolkTransferManifest manifestFor(const TestPackage& package, const std::string& transferId = "4f1c2a9e0b7d4e3f8a6c5b2d1e0f9a8b",
                                 const std::string& sourceFormat = "nolkstudio", const std::string& projectName = "Groove");

// The resumeRequest the phone app sends to continue the transfer of `manifest`.
juce::var resumeRequestFor(const NolkTransferManifest& manifest, const std::string& token);

// An import server with the application's receiver in a temporary HOME (library, operations
// folder and transfer root all inside it), with a clock and a free-space figure the test sets.
class ReceiveHarness
{
public:
    using State = NolkProjectTransferServerState;

    // 2023-11-14 22:13:20 UTC.
    static constexpr std::int64_t startMs = 1'700'000'000'000;

    explicit ReceiveHarness(const TransferServerHarness::Options& adjust = {},
                            std::function<void(const State&)> beforeRecording = {});
    ~ReceiveHarness();

    // Another import server in the same HOME, with the same clock and free-space figure.
    std::unique_ptr<TransferServerHarness> makeServer(const TransferServerHarness::Options& adjust = {},
                                                      std::function<void(const State&)> beforeRecording = {});

    // Starts the session; its state once it listens.
    State start();

    // Waits for the next question after copy `from` and answers IMPORT.
    bool acceptNextOffer(std::size_t from = 0);

    // A phone paired with the session's code; a test failure when it could not pair.
    std::unique_ptr<TestPhone> pairedPhone();

    // Pairs, sends transferPrepare, accepts, and gives the answer.
    juce::var prepare(TestPhone& phone, const NolkTransferManifest& manifest);

    juce::File libraryFolder() const;
    juce::File operationsFolder() const;
    juce::File transferRoot() const;
    juce::File transferFolder(const std::string& folderName) const { return transferRoot().getChildFile(folderName); }
    // Names of the entries of a folder, sorted; empty when it is missing.
    static std::vector<std::string> entryNames(const juce::File& folder);

    nolk::test::TemporaryFolder temporary;
    std::unique_ptr<nolk::test::IsolatedEnvironment> environment;
    std::atomic<std::int64_t> clockMs { startMs };
    // 0: the volume reports no figure.
    std::atomic<std::int64_t> freeBytes { 0 };
    State listening;
    // Last, so that the server goes first.
    std::unique_ptr<TransferServerHarness> server;
};

std::string readWholeFile(const juce::File& file);
bool writeWholeFile(const juce::File& file, const std::string& bytes);

} // namespace nolk::link::test
