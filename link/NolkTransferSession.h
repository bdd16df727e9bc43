#pragma once

#include "link/NolkTransferAdvertising.h"
#include "link/NolkTransferClientHandler.h"
#include "link/NolkTransferDecisionGate.h"
#include "link/NolkTransferPairing.h"
#include "link/NolkTransferServerOptions.h"
#include "link/NolkTransferStatePublisher.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <thread>

namespace nolk::link
{

class NolkTransferPortListener;

// One import session: its state record, its parts and the thread that serves it, owned
// together. The thread holds the session as long as it runs, so a thread that a stop could
// not wait for (an import already running can only finish) keeps everything it touches
// alive, and the server can leave it to end alone without waiting.
class NolkTransferSession : public std::enable_shared_from_this<NolkTransferSession>
{
public:
    // `options` with every member set; `listener` is this session's own copy of the panel's.
    NolkTransferSession(NolkTransferServerOptions options, NolkTransferStateListener listener);
    ~NolkTransferSession();

    NolkTransferSession(const NolkTransferSession&) = delete;
    NolkTransferSession& operator=(const NolkTransferSession&) = delete;

    // Message thread, before the thread starts: a fresh state with a new code. False when the
    // session cannot start.
    bool prepare();
    // Starts the thread; on failure the state says so.
    void start();

    // Any thread: ends every wait of the thread within one socket wait slice.
    void signalStop();
    // True once the thread has ended (or never ran), waiting at most `timeoutMs` (-1: as long
    // as it takes).
    bool waitForThreadToEnd(int timeoutMs);
    // After the stop's wait. Only a thread that has ended leaves its transfer to the caller.
    void finishStop(bool threadHasEnded);
    // Lets a thread that is still running end by itself; from now on nobody hears of what it
    // publishes.
    void leaveThreadToEnd();

    NolkTransferStatePublisher& publisher() noexcept { return statePublisher; }
    NolkTransferDecisionGate& decisions() noexcept { return decisionGate; }

private:
    // The thread's whole life.
    void run();
    // One phone at a time, until the session imported a project, stopped pairing or was
    // stopped.
    void serveConnections(NolkTransferPortListener& listener);

    NolkTransferServerOptions options;
    NolkTransferStateListener listener;
    std::atomic<bool> cancelRequested { false };
    NolkTransferStatePublisher statePublisher;
    NolkTransferAdvertising advertising;
    NolkTransferDecisionGate decisionGate;
    NolkTransferPairing pairing;
    std::unique_ptr<NolkTransferReceiver> receiver;
    NolkTransferClientHandler clientHandler;
    // Set before the thread starts, read by it.
    juce::String computerName;

    std::thread thread;
    juce::WaitableEvent threadEnded { true };
};

} // namespace nolk::link
