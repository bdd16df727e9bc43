#pragma once

#include "link/NolkProjectTransferClientConfig.h"
#include "link/NolkProjectTransferClientState.h"
#include "link/NolkTransferClientExchange.h"
#include "link/NolkTransferClientPublisher.h"
#include "project/ProjectLibraryOptions.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace nolk::link
{

// What a transfer client works with. Members left empty take the application's own: the
// library's work folder and the real package builder.
struct NolkTransferClientOptions
{
    project::ProjectLibraryOptions libraryOptions;
    NolkPackageBuildFunction packageBuilder;
};

// The phone's side of the phone import link: packs a project, connects to a desktop by
// address and port, pairs with the code the desktop shows, asks it to take the project,
// sends the package in acknowledged chunks and commits it; after a dropped connection it
// resumes from the last acknowledged byte. The desktop application never starts one: it is
// the peer that drives the import server over loopback in tests, as the phone app would.
//
// The public operations are called from one owner thread. Only the client thread touches the
// socket and the secure session: a cancel is a request that the client thread carries out
// within its next 250 ms wait. The owner never kills the thread; it waits at most 3 s in a
// cancel, and a new start and the destructor wait for the thread to end.
class NolkProjectTransferClient : private juce::Thread
{
public:
    NolkProjectTransferClient();
    explicit NolkProjectTransferClient(NolkTransferClientOptions options);
    ~NolkProjectTransferClient() override;

    NolkProjectTransferClient(const NolkProjectTransferClient&) = delete;
    NolkProjectTransferClient& operator=(const NolkProjectTransferClient&) = delete;

    // Cancels what runs, then sends a freshly packed project.
    void startTransfer(const NolkProjectTransferClientConfig& config);
    // Continues the current transfer on a new connection, with the code the desktop shows.
    void resumeTransfer(const std::string& pairingCode);
    // A new transfer of the same project with a new code.
    void startOverTransfer(const std::string& pairingCode);
    // Ends everything and tells the desktop; the package is deleted.
    void cancelTransfer();

    NolkProjectTransferClientState state() const;
    void publishCurrent();

    // True once no client thread runs, waiting at most `timeoutMs` (-1: for as long as it
    // takes).
    bool waitForTransferThreadToEnd(int timeoutMs) const;

    // Called with a copy of the state after each change, on the thread that made it: the
    // owner or the client thread. It must not call the client's operations.
    NolkTransferClientListener stateListener;

private:
    void run() override;

    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace nolk::link
