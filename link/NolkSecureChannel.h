#pragma once

#include "link/NolkSecretBytes.h"
#include "link/NolkSecureKeySchedule.h"
#include "link/NolkSecureRole.h"
#include "link/NolkTransferFrame.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace juce
{
class StreamingSocket;
}

namespace nolk::link
{

// The encrypted half of a secure session: every frame in a type-100 envelope under the
// role's sending key, numbered from 0 in each direction.
class NolkSecureChannel
{
public:
    NolkSecureChannel(NolkSecureRole role, const NolkSecureKeys& keys, std::string sessionId);

    NolkSecureChannel(const NolkSecureChannel&) = delete;
    NolkSecureChannel& operator=(const NolkSecureChannel&) = delete;

    // A sequence number is spent when its frame is sealed, whether or not the write then
    // succeeds, so no key and nonce ever seal two frames. After a failed write part of an
    // envelope may be on the wire: the channel then seals nothing more and every later write
    // fails with "socket-write-failed".
    bool writeFrame(juce::StreamingSocket& socket, std::uint32_t innerType, std::span<const std::uint8_t> payload,
                    const std::atomic<bool>& cancel, std::string& error);

    bool readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs, const std::atomic<bool>& cancel,
                   std::string& error);

    std::uint64_t sendSequence() const noexcept { return nextSendSequence; }
    std::uint64_t receiveSequence() const noexcept { return nextReceiveSequence; }

private:
    NolkSecretBytes<secureKeyBytes> sendKey;
    NolkSecretBytes<secureNoncePrefixBytes> sendNoncePrefix;
    NolkSecretBytes<secureKeyBytes> receiveKey;
    NolkSecretBytes<secureNoncePrefixBytes> receiveNoncePrefix;
    std::string sendLabel;
    std::string receiveLabel;
    std::string sessionIdText;
    std::uint64_t nextSendSequence { 0 };
    std::uint64_t nextReceiveSequence { 0 };
    bool writeFailed { false };
};

} // namespace nolk::link
