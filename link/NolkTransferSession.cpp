/*
 * Runs one import session from its first published state to its last. prepare makes a new pairing
 * code and a fresh state, start launches the thread, and run binds a port, advertises the desktop
 * and serves phones one after another. The thread and its callers share the cancel flag, the
 * decision gate and the published state; a stop raises the flag, wakes the gate and then waits on
 * threadEnded. prepare has to come before start, because the thread reads computerName without a
 * lock. After the wait the caller either joins the thread or leaves it to end alone.
 */
#include "link/NolkTransferSession.h"

#include "link/NolkLinkErrorCodes.h"
#include "link/NolkRandomSource.h"
#include "link/NolkSecureLabels.h"
#include "link/NolkTransferDiscovery.h"
#include "link/NolkTransferHelloLobby.h"
#include "link/NolkTransferPortListener.h"
#include "link/NolkTransferStatusTexts.h"
#include "link/NolkTransferUserMessages.h"
#include "link/NolkTransferUtilities.h"

#include <system_error>

namespace nolk::link
{
namespace
{
// The first IPv4 address a phone on the local network can reach, for connecting by hand.
std::string reachableHostAddress()
{
    for (const auto& address : juce::IPAddress::getAllAddresses(false))
    {
        const auto text = address.toString();

        if (! text.startsWith("127.") && text != "0.0.0.0")
            return text.toStdString();
    }

    // Reached only when the list held nothing but loopback and unset addresses, so the result may
    // be a loopback address too.
    return juce::IPAddress::getLocalAddress().toString().toStdString();
}
} // namespace

// Members are built in the order the header declares them, not the order written here, and later
// ones take references to earlier ones. The receiver must exist before clientHandler, which is
// given the object it points to.
NolkTransferSession::NolkTransferSession(NolkTransferServerOptions optionsToUse, NolkTransferStateListener listenerToUse)
    : options(std::move(optionsToUse)),
      listener(std::move(listenerToUse)),
      statePublisher(listener),
      advertising(options.advertiserFactory, statePublisher, cancelRequested),
      pairing(statePublisher, options.timeLimits, cancelRequested),
      receiver(options.receiverFactory(
          { statePublisher, options.libraryOptions, options.clock, options.freeSpace, *options.randomSource, options.timeLimits })),
      clientHandler({ statePublisher, advertising, decisionGate, pairing, *receiver, *options.randomSource, options.timeLimits,
                      cancelRequested })
{
}

NolkTransferSession::~NolkTransferSession()
{
    // The last owner may be the thread itself, when the server left it to end alone.
    if (thread.joinable())
    {
        // A thread that joins itself gets an exception, and an exception leaving a destructor ends
        // the program.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

bool NolkTransferSession::prepare()
{
    receiver->purgeStaleTransfers();
    cancelRequested.store(false);
    decisionGate.reset();
    receiver->cleanupTemporary(true);
    pairing.resetAttempts();

    // No code without trustworthy randomness, and no session without a code.
    auto code = randomSixDigitCode(*options.randomSource);

    if (code.empty())
    {
        statePublisher.publish([](auto& state) {
            state = {};
            state.statusText = statusTexts::importFailed;
            setLastMessage(state, userMessageForCode(errorCodes::secureInvalidKey), errorCodes::secureInvalidKey);
        });
        return false;
    }

    computerName = juce::SystemStats::getComputerName();
    const auto host = reachableHostAddress();

    // The lambda moves the code into the state, so the local variable must not be read after this
    // call.
    statePublisher.publish([&](auto& state) {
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

void NolkTransferSession::start()
{
    // The event is manual-reset, so a signal from an earlier start would stay set and let a waiter
    // pass while the new thread still runs.
    threadEnded.reset();

    try
    {
        // shared_from_this needs the session to be owned by a shared_ptr already. The signal comes
        // after run has returned, so a waiter that sees it knows that all of run's cleanup is
        // done.
        thread = std::thread([self = shared_from_this()] {
            juce::Thread::setCurrentThreadName("Nolk Project Transfer Server");
            self->run();
            self->threadEnded.signal();
        });
    }
    catch (const std::system_error&)
    {
        threadEnded.signal();
        statePublisher.publish([](auto& state) {
            state.pairingCode.clear();
            state.running = false;
            state.statusText = statusTexts::importFailed;
        });
    }
}

// The flag is raised before the gate is woken, so a thread that wakes there can already see that
// it has to stop.
void NolkTransferSession::signalStop()
{
    cancelRequested.store(true);
    decisionGate.wake();
    advertising.stopAdvertising();
}

// The event supplies the time limit that std::thread::join lacks. After a timeout the thread stays
// joinable and can be waited for again. Ask before leaveThreadToEnd: a detached thread is not
// joinable, so the answer for it is true at once.
bool NolkTransferSession::waitForThreadToEnd(int timeoutMs)
{
    if (! thread.joinable())
        return true;

    if (! threadEnded.wait(timeoutMs))
        return false;

    thread.join();
    return true;
}

void NolkTransferSession::finishStop(bool threadHasEnded)
{
    // A thread still running may be using the receiver; run removes the transfer itself once it
    // sees the cancel flag.
    if (threadHasEnded)
        receiver->cleanupTemporary(true);

    statePublisher.publish([](auto& state) {
        state.pairingCode.clear();
        state.running = false;
        state.statusText = "Server stopped";
        state.connectionText = "Closed";
        state.secureText = "Secure session cleaned";
    });
}

void NolkTransferSession::leaveThreadToEnd()
{
    statePublisher.stopDelivering();

    if (thread.joinable())
        thread.detach();
}

void NolkTransferSession::run()
{
    NolkTransferPortListener portListener;
    const auto port = portListener.bindFirstFreePort();

    // Port 0 means that nothing was bound. Advertising has not begun at this point, so there is
    // none to stop.
    if (port == 0)
    {
        statePublisher.publish([](auto& state) {
            state.running = false;
            state.statusText = statusTexts::importFailed;
            setLastMessage(state, "No free transfer port in 49320-49380.");
        });
        return;
    }

    statePublisher.publish([port](auto& state) {
        state.port = port;
        state.statusText = statusTexts::secureServerReady;
        state.connectionText = statusTexts::waitingForApp;
    });
    // Advertised only after binding, so a phone that finds the service meets a port that is
    // already taken.
    advertising.startAdvertising(computerName.isNotEmpty() ? computerName : juce::String("Desktop"));

    serveConnections(portListener);
    portListener.close();

    if (cancelRequested.load())
    {
        // The stop may have given up waiting for this thread; the transfer is this thread's
        // to remove.
        receiver->cleanupTemporary(true);
        return;
    }

    advertising.stopAdvertising();
    statePublisher.publish([](auto& state) {
        state.running = false;

        // Success is tested first. A failure text stays for the user to read, and other texts give
        // way to the stopped one.
        if (state.importComplete)
            state.statusText = "Import complete";
        else if (state.statusText != statusTexts::importFailed)
            state.statusText = "Server stopped";
    });
}

void NolkTransferSession::serveConnections(NolkTransferPortListener& portListener)
{
    NolkTransferHelloLobby lobby(options.timeLimits.clientHelloMs);

    while (! cancelRequested.load())
    {
        auto arrival = lobby.waitForFirstFrame(portListener, cancelRequested);

        if (! arrival)
            return;

        statePublisher.publish([](auto& state) { state.connectionText = "App connected"; });

        if (clientHandler.handleClient(*arrival->socket, arrival->firstFrame))
            return;

        // A copy taken after the handler returned. An empty code means that no further phone can
        // pair, so waiting for one would be pointless.
        const auto current = statePublisher.state();

        if (current.importComplete || current.pairingCode.empty())
            return;

        statePublisher.publish([](auto& state) {
            state.connectionText = statusTexts::waitingForApp;

            // A failure stays visible while the session waits for the next phone; only the
            // connection text goes back.
            if (state.statusText != statusTexts::importFailed)
                state.statusText = statusTexts::secureServerReady;
        });
    }
}

} // namespace nolk::link
