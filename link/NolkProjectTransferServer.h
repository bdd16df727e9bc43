#pragma once

#include "link/NolkProjectTransferServerState.h"
#include "link/NolkTransferServerOptions.h"
#include "link/NolkTransferStatePublisher.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::link
{

// The desktop's side of the phone import link. While the import panel is open it runs one
// import session on its own thread: it listens on the first free transfer port, makes
// itself findable on the local network, shows a six-digit pairing code, pairs with one phone
// at a time, and asks the user to IMPORT or REJECT what the phone offers. Everything the
// user sees is published as copies of one state record.
//
// start, stop, accept and reject are called by the panel on the message thread (accept and
// reject are safe from any thread). A stop never kills the server thread: when the thread
// is still busy after the stop's wait, it finishes by itself and cleans up on its way out;
// the next start and the destructor wait for it.
class NolkProjectTransferServer : private juce::Thread
{
public:
    NolkProjectTransferServer();
    explicit NolkProjectTransferServer(NolkTransferServerOptions options);
    ~NolkProjectTransferServer() override;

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

    // True once no session thread runs, waiting at most `timeoutMs` (-1: for as long as it
    // takes).
    bool waitForSessionThreadToEnd(int timeoutMs) const;

    // Called with a copy of the state after each change, on the thread that made it: the
    // caller of start and stop, or the server thread. Set it before the first start. It may
    // read state(); it must not start or stop the session.
    NolkTransferStateListener stateListener;

private:
    void run() override;

    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace nolk::link
