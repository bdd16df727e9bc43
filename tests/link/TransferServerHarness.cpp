/*
 * Builds an import server around fakes and starts sessions on it, giving tests the first state
 * that shows a port or a failure.
 */
#include "tests/link/TransferServerHarness.h"

namespace nolk::link::test
{

TransferServerHarness::TransferServerHarness(const Options& adjust, std::function<void(const NolkProjectTransferServerState&)> beforeRecording)
{
    NolkTransferServerOptions options;
    // Both factories capture their shared log by value, so a log lives as long as anything that
    // still holds it.
    options.advertiserFactory = [log = advertisers] { return std::make_unique<FakeAdvertiser>(log); };
    options.receiverFactory = [log = receiver](const NolkTransferReceiverParts&) {
        return std::make_unique<RecordingTransferReceiver>(log);
    };

    // Runs after the defaults, so a test can replace a factory as well as a limit.
    if (adjust)
        adjust(options);

    server = std::make_unique<NolkProjectTransferServer>(std::move(options));
    recorder.attach(*server, std::move(beforeRecording));
}

NolkProjectTransferServerState TransferServerHarness::startListening()
{
    const auto from = recorder.count();
    server->startImportSession();

    // The stop every start begins with still shows the old port; the new session's copies
    // follow its first one.
    const auto fresh = recorder.waitForIndex([](const auto& state) { return state.statusText == "Starting server" || state.statusText == "Import failed"; }, from);
    const auto listening = recorder.waitFor([](const auto& state) { return state.port > 0 || state.statusText == "Import failed"; },
                                            fresh.value_or(from));
    return listening.value_or(NolkProjectTransferServerState {});
}

std::string wrongCode(const std::string& code)
{
    auto wrong = code;

    // Only the first digit changes: 123456 gives 223456, and 912345 wraps to 012345. An empty code
    // stays empty.
    if (! wrong.empty())
        wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);

    return wrong;
}

} // namespace nolk::link::test
