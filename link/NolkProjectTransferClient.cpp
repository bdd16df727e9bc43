#include "link/NolkProjectTransferClient.h"

#include "link/NolkOutgoingTransfer.h"

#include <atomic>

namespace nolk::link
{
namespace
{
// The owner's wait in a cancel; the client thread notices the request within 250 ms.
constexpr int cancelWaitMs = 3'000;
} // namespace

class NolkProjectTransferClient::Impl
{
public:
    Impl(NolkTransferClientOptions options, const NolkTransferClientListener& listener)
        : buildPackage(std::move(options.packageBuilder)), publisher(listener, cancelRequested)
    {
        if (! buildPackage)
            buildPackage = [builder = NolkProjectPackageBuilder(std::move(options.libraryOptions))](const NolkProjectPackageBuildRequest& request) {
                return builder.buildPackage(request);
            };
    }

    NolkPackageBuildFunction buildPackage;
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> cancelMessageAbandoned { false };
    // The owner changes these only while no client thread runs.
    NolkProjectTransferClientConfig config;
    bool resumeRequested { false };
    NolkOutgoingTransfer outgoing;
    NolkTransferClientPublisher publisher;
};

NolkProjectTransferClient::NolkProjectTransferClient() : NolkProjectTransferClient(NolkTransferClientOptions {}) {}

NolkProjectTransferClient::NolkProjectTransferClient(NolkTransferClientOptions options)
    : juce::Thread("Nolk Project Transfer Client"), impl(std::make_unique<Impl>(std::move(options), stateListener))
{
}

NolkProjectTransferClient::~NolkProjectTransferClient()
{
    cancelTransfer();
    impl->cancelMessageAbandoned = true;
    waitForThreadToExit(-1);
}

void NolkProjectTransferClient::startTransfer(const NolkProjectTransferClientConfig& config)
{
    cancelTransfer();
    // A thread that outlived the cancel's wait has been told to give up its last write.
    waitForThreadToExit(-1);
    impl->outgoing.clear();

    impl->config = config;
    impl->resumeRequested = false;
    impl->cancelRequested = false;
    impl->cancelMessageAbandoned = false;

    // Published before the thread starts, so PREPARING is always the first copy of the run.
    impl->publisher.publish([](NolkProjectTransferClientState& state) {
        state = {};
        state.running = true;
        state.statusText = "PREPARING";
    });
    startThread();
}

void NolkProjectTransferClient::resumeTransfer(const std::string& pairingCode)
{
    if (! impl->outgoing.isResumable())
    {
        impl->publisher.publish([](NolkProjectTransferClientState& state) {
            state.statusText = "RESUME REJECTED";
            state.detailText = "No resumable transfer is available.";
        });
        return;
    }

    if (isThreadRunning())
        return;

    impl->config.pairingCode = pairingCode;
    impl->resumeRequested = true;
    impl->cancelRequested = false;
    impl->cancelMessageAbandoned = false;

    impl->publisher.publish([](NolkProjectTransferClientState& state) {
        state.running = true;
        state.completed = false;
        state.statusText = "RECONNECTING";
        state.detailText.clear();
        state.resumeAvailable = true;
    });
    startThread();
}

void NolkProjectTransferClient::startOverTransfer(const std::string& pairingCode)
{
    waitForThreadToExit(-1);
    auto config = impl->config;
    config.pairingCode = pairingCode;
    startTransfer(config);
}

void NolkProjectTransferClient::cancelTransfer()
{
    impl->cancelRequested = true;

    // Never killed: a thread still busy (packing, connecting) ends by itself and deletes the
    // package on its way out; its cancel message is given up rather than waited for.
    if (! waitForThreadToExit(cancelWaitMs))
        impl->cancelMessageAbandoned = true;

    impl->outgoing.clear();
    impl->publisher.publish([](NolkProjectTransferClientState& state) {
        state.running = false;
        state.resumeAvailable = false;
        state.resumeText.clear();
        state.resumeOffset = 0;
        state.lastChunkIndex = -1;

        if (! state.completed && state.statusText != "READY")
            state.statusText = "CANCELLED";
    });
}

NolkProjectTransferClientState NolkProjectTransferClient::state() const
{
    return impl->publisher.state();
}

void NolkProjectTransferClient::publishCurrent()
{
    impl->publisher.publishCurrent();
}

bool NolkProjectTransferClient::waitForTransferThreadToEnd(int timeoutMs) const
{
    return waitForThreadToExit(timeoutMs);
}

void NolkProjectTransferClient::run()
{
    const NolkTransferClientParts parts { impl->config,       impl->resumeRequested, impl->outgoing,
                                          impl->publisher,    impl->buildPackage,    impl->cancelRequested,
                                          impl->cancelMessageAbandoned };
    NolkTransferClientExchange(parts).run();
}

} // namespace nolk::link
