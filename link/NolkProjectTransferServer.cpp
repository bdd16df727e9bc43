/*
 * Keeps one transfer session behind a shared pointer and forwards the panel's calls to it. Each
 * call takes its own copy of the pointer under the lock and works on that copy once the lock is
 * left, so a stop that waits does not hold up the others, and a session replaced meanwhile lives
 * until the call returns.
 */
#include "link/NolkProjectTransferServer.h"

#include "link/NolkBonjourAdvertiser.h"
#include "link/NolkProjectPackageReceiver.h"
#include "link/NolkRandomSource.h"
#include "link/NolkTransferSession.h"

namespace nolk::link
{
namespace
{
// How long a stop waits for the session thread; a thread still busy after it is left to end
// by itself.
constexpr int stopWaitMs = 3'000;

// Fills only the parts the caller left empty; a part that was given is kept.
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
} // namespace

NolkProjectTransferServer::NolkProjectTransferServer() : NolkProjectTransferServer(NolkTransferServerOptions {}) {}

// Members are initialised in the header's order, so stateListener and the completed options exist
// before the session is built from them. This first session is never started, but it keeps the
// pointer from being null: stop and state() work before any start.
NolkProjectTransferServer::NolkProjectTransferServer(NolkTransferServerOptions optionsToUse)
    : options(withApplicationDefaults(std::move(optionsToUse))), session(std::make_shared<NolkTransferSession>(options, stateListener))
{
}

NolkProjectTransferServer::~NolkProjectTransferServer()
{
    stopImportSession();
    currentSession()->leaveThreadToEnd();
}

void NolkProjectTransferServer::startImportSession()
{
    stopImportSession();
    // A thread the stop left running is finishing an import; it goes on alone.
    currentSession()->leaveThreadToEnd();
    replaceSession(std::make_shared<NolkTransferSession>(options, stateListener));

    const auto fresh = currentSession();

    // A session that fails to prepare still stays current, so state() answers from it.
    if (fresh->prepare())
        fresh->start();
}

void NolkProjectTransferServer::stopImportSession()
{
    const auto current = currentSession();
    // The signal has to come before the wait, or the wait could use up its full time. finishStop
    // is told whether the thread ended within it.
    current->signalStop();
    current->finishStop(current->waitForThreadToEnd(stopWaitMs));
}

void NolkProjectTransferServer::acceptImport()
{
    currentSession()->decisions().accept();
}

void NolkProjectTransferServer::rejectImport()
{
    currentSession()->decisions().reject();
}

NolkProjectTransferServerState NolkProjectTransferServer::state() const
{
    return currentSession()->publisher().state();
}

void NolkProjectTransferServer::publishCurrent()
{
    currentSession()->publisher().publishCurrent();
}

bool NolkProjectTransferServer::waitForSessionThreadToEnd(int timeoutMs) const
{
    return currentSession()->waitForThreadToEnd(timeoutMs);
}

std::shared_ptr<NolkTransferSession> NolkProjectTransferServer::currentSession() const
{
    const std::lock_guard<std::mutex> lock(sessionLock);
    return session;
}

void NolkProjectTransferServer::replaceSession(std::shared_ptr<NolkTransferSession> next)
{
    const std::lock_guard<std::mutex> lock(sessionLock);
    session = std::move(next);
}

} // namespace nolk::link
