#pragma once

#include "link/NolkProjectTransferServerState.h"
#include "link/NolkTransferServerOptions.h"
#include "link/NolkTransferStatePublisher.h"

#include <memory>
#include <mutex>

namespace nolk::link
{

class NolkTransferSession;

// The desktop's side of the phone import link. While the import panel is open it runs one
// import session on its own thread ("Nolk Project Transfer Server"): it listens on the first
// free transfer port, makes itself findable on the local network, shows a six-digit pairing
// code, pairs with one phone at a time, and asks the user to IMPORT or REJECT what the phone
// offers. Everything the user sees is published as copies of one state record.
//
// start, stop, accept and reject are called by the panel on the message thread (accept and
// reject are safe from any thread). Nothing here waits long: a stop asks the session thread
// to end and waits for it at most 3 s. A thread still busy then (an import that has begun
// runs to its end) finishes by itself and cleans up on its way out; the next start and the
// destructor leave it to do so alone, with everything it touches, and from then on its
// publications reach nobody.
class NolkProjectTransferServer
{
public:
    NolkProjectTransferServer();
    explicit NolkProjectTransferServer(NolkTransferServerOptions options);
    ~NolkProjectTransferServer();

    NolkProjectTransferServer(const NolkProjectTransferServer&) = delete;
    NolkProjectTransferServer& operator=(const NolkProjectTransferServer&) = delete;

    // Stops any running session first, then starts a fresh one with a new code.
    void startImportSession();
    // Safe when no session runs.
    void stopImportSession();

    void acceptImport();
    void rejectImport();

    NolkProjectTransferServerState state() const;
    void publishCurrent();

    // True once the current session's thread has ended, waiting at most `timeoutMs` (-1: for
    // as long as it takes).
    bool waitForSessionThreadToEnd(int timeoutMs) const;

    // Called with a copy of the state after each change, on the thread that made it: the
    // caller of start and stop, or the server thread. Set it before the first start; each
    // session keeps the copy it started with. It may read state(); it must not start or stop
    // the session.
    NolkTransferStateListener stateListener;

private:
    std::shared_ptr<NolkTransferSession> currentSession() const;
    void replaceSession(std::shared_ptr<NolkTransferSession> next);

    NolkTransferServerOptions options;
    mutable std::mutex sessionLock;
    std::shared_ptr<NolkTransferSession> session;
};

} // namespace nolk::link
