#pragma once

#include "link/NolkProjectTransferServer.h"
#include "tests/link/FakeAdvertiser.h"
#include "tests/link/RecordingTransferReceiver.h"
#include "tests/link/PublishedStateRecorder.h"

#include <functional>
#include <memory>

namespace nolk::link::test
{

// An import server as the tests use it: fake discovery, a recording receiver, every state
// copy recorded, and the given time limits (the application's own unless a test shortens
// one).
struct TransferServerHarness
{
    using Options = std::function<void(NolkTransferServerOptions&)>;

    explicit TransferServerHarness(const Options& adjust = {}, std::function<void(const NolkProjectTransferServerState&)> beforeRecording = {});

    // Starts a session and waits until it listens or fails; the state then.
    NolkProjectTransferServerState startListening();

    std::shared_ptr<AdvertiserLog> advertisers { std::make_shared<AdvertiserLog>() };
    std::shared_ptr<ReceiverLog> receiver { std::make_shared<ReceiverLog>() };
    ServerStateRecorder recorder;
    // Last, so it goes first: its stop still reaches the recorder.
    std::unique_ptr<NolkProjectTransferServer> server;
};

// A six-digit code other than `code`.
std::string wrongCode(const std::string& code);

} // namespace nolk::link::test
