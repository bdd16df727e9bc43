#pragma once

#include "link/NolkTransferManifest.h"

#include <cstdint>
#include <string>

namespace nolk::link
{

// Everything the import panel shows of one import session. The server changes it under its
// lock and hands out copies.
struct NolkProjectTransferServerState
{
    bool running { false };
    // An offer waits for the user's IMPORT or REJECT.
    bool awaitingDecision { false };
    bool importComplete { false };
    // The desktop's IPv4 address, for typing into the phone by hand.
    std::string host { "0.0.0.0" };
    int port { 0 };
    // Six digits; empty once the session no longer pairs.
    std::string pairingCode;
    std::string statusText;
    std::string discoveryText;
    std::string serviceName;
    // Why discovery is unavailable, or how to connect without it.
    std::string discoveryHint;
    std::string sessionId;
    std::string connectionText;
    std::string secureText;
    std::string cryptoSuite;
    std::string peerDeviceName;
    int pairingAttemptsLeft { 3 };
    std::uint64_t bytesReceived { 0 };
    std::uint64_t totalBytes { 0 };
    std::uint64_t resumeOffset { 0 };
    int resumeChunkIndex { -1 };
    bool resumeAvailable { false };
    std::string resumeText;
    // ISO 8601 with milliseconds.
    std::string resumeExpiresAt;
    std::string transferId;
    NolkTransferManifest manifest;
    std::string importedPath;
    // The last failure or notice, as the user reads it.
    std::string lastMessage;
    // The machine code behind lastMessage, for the log and the support bundle; empty when the
    // message has none.
    std::string lastCode;
};

} // namespace nolk::link
