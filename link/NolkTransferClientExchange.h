#pragma once

#include "link/NolkClientConnection.h"
#include "link/NolkProjectTransferClientConfig.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nolk::link
{

class NolkOutgoingTransfer;
class NolkTransferClientPublisher;

using NolkPackageBuildFunction = std::function<NolkProjectPackageBuildResult(const NolkProjectPackageBuildRequest&)>;

// Limits of the phone's waits for the desktop, in milliseconds.
struct NolkTransferClientTimeLimits
{
    int connectMs { 10'000 };
    int serverHelloMs { 15'000 };
    int serverAuthMs { 15'000 };
    // The user decides on the desktop meanwhile.
    int prepareResultMs { 120'000 };
    int resumeResultMs { 30'000 };
    int commitResultMs { 60'000 };
};

// What one run of the client thread works with; all of it outlives the run.
struct NolkTransferClientParts
{
    const NolkProjectTransferClientConfig& config;
    bool resuming;
    NolkOutgoingTransfer& outgoing;
    NolkTransferClientPublisher& publisher;
    const NolkPackageBuildFunction& buildPackage;
    // Set by the owner's cancel; every socket wait notices it within 250 ms.
    const std::atomic<bool>& cancelRequested;
    // Set once the owner stops waiting: the cancel message is then given up.
    const std::atomic<bool>& cancelMessageAbandoned;
};

// One run of the phone's client thread, one connection: pack the project (unless resuming),
// connect, pair, ask the desktop to take the package or to resume it, send it, commit, and
// report every step. On a cancel it tells the desktop when the stream allows, and the
// package is deleted; it is also deleted whenever no resume of it remains possible.
class NolkTransferClientExchange
{
public:
    explicit NolkTransferClientExchange(const NolkTransferClientParts& parts);

    void run();

private:
    // The start offset once the desktop took the transfer.
    std::optional<std::uint64_t> connectAndNegotiate(const NolkProjectPackageBuildResult& package, const std::string& transferId);
    bool pair();
    std::optional<std::uint64_t> prepare(const NolkProjectPackageBuildResult& package, const std::string& transferId);
    std::optional<std::uint64_t> resume(const NolkProjectPackageBuildResult& package, const std::string& transferId,
                                        const std::string& resumeToken);
    void commit(const NolkProjectPackageBuildResult& package, const std::string& transferId);
    void handshakeFailed(const std::string& error, const char* fallback);
    void finish(const std::string& transferId);

    NolkTransferClientParts parts;
    NolkTransferClientTimeLimits limits;
    NolkClientConnection connection;
};

} // namespace nolk::link
