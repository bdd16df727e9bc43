#include "link/NolkProjectTransferServer.h"

#include "link/NolkBonjourAdvertiser.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkProjectPackageReceiver.h"
#include "link/NolkRandomSource.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferClientHandler.h"
#include "link/NolkTransferDecisionGate.h"
#include "link/NolkTransferDiscovery.h"
#include "link/NolkTransferPairing.h"
#include "link/NolkTransferPortListener.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUtilities.h"

namespace nolk::link
{
namespace
{
// How long a stop waits for the server thread; a thread still busy after it is left to end
// by itself.
constexpr int stopWaitMs = 3'000;

NolkTransferServerOptions withApplicationDefaults(NolkTransferServerOptions options)
{
    if (! options.advertiserFactory)
        options.advertiserFactory = [] { return std::make_unique<NolkBonjourAdvertiser>(); };

    if (options.randomSource == nullptr)
        options.randomSource = &systemRandomSource();

    if (! options.clock)
        options.clock = systemTransferClock();

    if (! options.freeSpace)
        options.freeSpace = systemFreeSpaceQuery();

    if (! options.receiverFactory)
        options.receiverFactory = [](const NolkTransferReceiverParts& parts) { return std::make_unique<NolkProjectPackageReceiver>(parts); };

    return options;
}

// The first IPv4 address a phone on the local network can reach, for connecting by hand.
std::string reachableHostAddress()
{
    for (const auto& address : juce::IPAddress::getAllAddresses(false))
    {
        const auto text = address.toString();

        if (! text.startsWith("127.") && text != "0.0.0.0")
            return text.toStdString();
    }

    return juce::IPAddress::getLocalAddress().toString().toStdString();
}
} // namespace

class NolkProjectTransferServer::Impl
{
public:
    Impl(NolkTransferServerOptions optionsToUse, const NolkTransferStateListener& listener)
        : options(withApplicationDefaults(std::move(optionsToUse))),
          publisher(listener),
          advertising(options.advertiserFactory, publisher, cancelRequested),
          pairing(publisher, options.timeLimits, cancelRequested),
          receiver(options.receiverFactory(
              { publisher, options.libraryOptions, options.clock, options.freeSpace, *options.randomSource, options.timeLimits })),
          clientHandler({ publisher, advertising, decisions, pairing, *receiver, *options.randomSource, options.timeLimits,
                          cancelRequested })
    {
    }

    // Message thread, with no server thread running. False when the session cannot start.
    bool prepareSession()
    {
        receiver->purgeStaleTransfers();
        cancelRequested.store(false);
        decisions.reset();
        receiver->cleanupTemporary(true);
        pairing.resetAttempts();

        // No code without trustworthy randomness, and no session without a code.
        auto code = randomSixDigitCode(*options.randomSource);

        if (code.empty())
        {
            publisher.publish([](auto& state) {
                state = {};
                state.statusText = statusTexts::importFailed;
                state.lastMessage = errorCodes::secureInvalidKey;
            });
            return false;
        }

        computerName = juce::SystemStats::getComputerName();
        const auto host = reachableHostAddress();

        publisher.publish([&](auto& state) {
            state = {};
            state.running = true;
            state.host = host;
            state.pairingCode = std::move(code);
            state.sessionId = juce::Uuid().toDashedString().toStdString();
            state.serviceName = makeTransferServiceName(computerName);
            state.cryptoSuite = std::string(secureLabels::cryptoSuite);
            state.pairingAttemptsLeft = NolkTransferPairing::allowedFailures;
            state.statusText = "Starting server";
            state.discoveryText = "Discovery idle";
            state.secureText = statusTexts::secureServerReady;
            state.connectionText = statusTexts::waitingForApp;
        });
        return true;
    }

    void signalStop()
    {
        cancelRequested.store(true);
        decisions.wake();
        advertising.stopAdvertising();
    }

    // After the stop's wait. Only a thread that has ended leaves its transfer to this thread.
    void finishStop(bool threadEnded)
    {
        if (threadEnded)
            receiver->cleanupTemporary(true);

        publisher.publish([](auto& state) {
            state.pairingCode.clear();
            state.running = false;
            state.statusText = "Server stopped";
            state.connectionText = "Closed";
            state.secureText = "Secure session cleaned";
        });
    }

    void failToStartThread()
    {
        publisher.publish([](auto& state) {
            state.pairingCode.clear();
            state.running = false;
            state.statusText = statusTexts::importFailed;
        });
    }

    // The server thread's whole life.
    void runSession(const juce::Thread& thread)
    {
        NolkTransferPortListener listener;
        const auto port = listener.bindFirstFreePort();

        if (port == 0)
        {
            publisher.publish([](auto& state) {
                state.running = false;
                state.statusText = statusTexts::importFailed;
                state.lastMessage = "No free transfer port in 49320-49380.";
            });
            return;
        }

        publisher.publish([port](auto& state) {
            state.port = port;
            state.statusText = statusTexts::secureServerReady;
            state.connectionText = statusTexts::waitingForApp;
        });
        advertising.startAdvertising(computerName.isNotEmpty() ? computerName : juce::String("Desktop"));

        serveConnections(listener, thread);
        listener.close();

        if (cancelRequested.load())
        {
            // The stop may have given up waiting for this thread; the transfer is this
            // thread's to remove.
            receiver->cleanupTemporary(true);
            return;
        }

        advertising.stopAdvertising();
        publisher.publish([](auto& state) {
            state.running = false;

            if (state.importComplete)
                state.statusText = "Import complete";
            else if (state.statusText != statusTexts::importFailed)
                state.statusText = "Server stopped";
        });
    }

    NolkTransferServerOptions options;
    std::atomic<bool> cancelRequested { false };
    NolkTransferStatePublisher publisher;
    NolkTransferAdvertising advertising;
    NolkTransferDecisionGate decisions;
    NolkTransferPairing pairing;
    std::unique_ptr<NolkTransferReceiver> receiver;
    NolkTransferClientHandler clientHandler;
    // Set before the thread starts, read by it.
    juce::String computerName;

private:
    // One phone at a time, until the session imported a project, stopped pairing or was
    // stopped.
    void serveConnections(NolkTransferPortListener& listener, const juce::Thread& thread)
    {
        while (! thread.threadShouldExit() && ! cancelRequested.load())
        {
            const auto connection = listener.waitForNextConnection(cancelRequested);

            if (connection == nullptr)
                return;

            publisher.publish([](auto& state) { state.connectionText = "App connected"; });

            if (clientHandler.handleClient(*connection))
                return;

            const auto current = publisher.state();

            if (current.importComplete || current.pairingCode.empty())
                return;

            publisher.publish([](auto& state) {
                state.connectionText = statusTexts::waitingForApp;

                if (state.statusText != statusTexts::importFailed)
                    state.statusText = statusTexts::secureServerReady;
            });
        }
    }
};

NolkProjectTransferServer::NolkProjectTransferServer() : NolkProjectTransferServer(NolkTransferServerOptions {}) {}

NolkProjectTransferServer::NolkProjectTransferServer(NolkTransferServerOptions options)
    : juce::Thread("Nolk Project Transfer Server"), impl(std::make_unique<Impl>(std::move(options), stateListener))
{
}

NolkProjectTransferServer::~NolkProjectTransferServer()
{
    stopImportSession();
    // The thread uses the parts about to go; it never runs long after a stop.
    waitForThreadToExit(-1);
}

void NolkProjectTransferServer::startImportSession()
{
    stopImportSession();
    // A thread the stop left running is finishing an import; the new session waits for it.
    waitForThreadToExit(-1);

    if (! impl->prepareSession())
        return;

    if (! startThread())
        impl->failToStartThread();
}

void NolkProjectTransferServer::stopImportSession()
{
    signalThreadShouldExit();
    impl->signalStop();
    impl->finishStop(waitForThreadToExit(stopWaitMs));
}

void NolkProjectTransferServer::acceptImport()
{
    impl->decisions.accept();
}

void NolkProjectTransferServer::rejectImport()
{
    impl->decisions.reject();
}

NolkProjectTransferServerState NolkProjectTransferServer::state() const
{
    return impl->publisher.state();
}

void NolkProjectTransferServer::publishCurrent()
{
    impl->publisher.publishCurrent();
}

bool NolkProjectTransferServer::waitForSessionThreadToEnd(int timeoutMs) const
{
    return waitForThreadToExit(timeoutMs);
}

void NolkProjectTransferServer::run()
{
    impl->runSession(*this);
}

} // namespace nolk::link
