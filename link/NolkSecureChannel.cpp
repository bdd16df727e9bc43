/*
 * Seals outgoing messages and opens incoming ones, with a separate key, nonce prefix, label and
 * sequence number for each direction. The constructor picks them by role, so what one side sends
 * with is what the other receives with. Both sides must count alike, which is why the two methods
 * change their numbers only at fixed points.
 */
#include "link/NolkSecureChannel.h"

#include "link/NolkFrameTransfer.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkSecureEnvelope.h"
#include "link/NolkSecureLabels.h"

#include <algorithm>

namespace nolk::link
{
namespace
{
// Secrets cannot be copied as objects, so the bytes are; the channel's copy is wiped with the
// channel, the source stays its owner's to wipe.
template <std::size_t Size>
void copySecret(const NolkSecretBytes<Size>& source, NolkSecretBytes<Size>& destination)
{
    std::copy(source.bytes.begin(), source.bytes.end(), destination.bytes.begin());
}

// Tells readFrame which error fits an unencrypted frame: type 7 is reported as plaintext after
// ready, type 3 as an unexpected frame.
bool isMessageType(std::uint32_t type) noexcept
{
    return type >= 5 && type <= 19;
}
} // namespace

NolkSecureChannel::NolkSecureChannel(NolkSecureRole role, const NolkSecureKeys& keys, std::string sessionId)
    : sessionIdText(std::move(sessionId))
{
    const bool phone = role == NolkSecureRole::client;
    copySecret(phone ? keys.clientToServerKey : keys.serverToClientKey, sendKey);
    copySecret(phone ? keys.clientNoncePrefix : keys.serverNoncePrefix, sendNoncePrefix);
    copySecret(phone ? keys.serverToClientKey : keys.clientToServerKey, receiveKey);
    copySecret(phone ? keys.serverNoncePrefix : keys.clientNoncePrefix, receiveNoncePrefix);
    sendLabel = phone ? secureLabels::phoneToDesktopLabel : secureLabels::desktopToPhoneLabel;
    receiveLabel = phone ? secureLabels::desktopToPhoneLabel : secureLabels::phoneToDesktopLabel;
}

bool NolkSecureChannel::writeFrame(juce::StreamingSocket& socket, std::uint32_t innerType, std::span<const std::uint8_t> payload,
                                   const std::atomic<bool>& cancel, std::string& error)
{
    if (writeFailed)
        return errorCodes::failWith(error, errorCodes::socketWriteFailed);

    // Checked before a sequence number is taken, so a refused payload uses none up and the channel
    // can go on.
    if (! isFramePayloadSizeAllowed(innerType, payload.size()))
        return errorCodes::failWith(error, errorCodes::secureFrameTooLarge);

    const NolkEnvelopeKey key { sendKey.data(), sendNoncePrefix.data(), sendLabel, sessionIdText };
    const auto sequence = nextSendSequence++;
    std::vector<std::uint8_t> envelope;

    if (! sealEnvelope(key, sequence, innerType, payload, envelope))
        return errorCodes::failWith(error, errorCodes::secureEncryptFailed);

    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    if (! nolk::link::writeFrame(socket, NolkTransferFrameType::encrypted, envelope, cancel))
    {
        writeFailed = true;
        return errorCodes::failWith(error, errorCodes::socketWriteFailed);
    }

    return true;
}

bool NolkSecureChannel::readFrame(juce::StreamingSocket& socket, NolkTransferFrame& frame, int timeoutMs,
                                  const std::atomic<bool>& cancel, std::string& error)
{
    NolkTransferFrame outer;

    if (! nolk::link::readFrame(socket, outer, timeoutMs, cancel, error))
        return false;

    if (outer.type != NolkTransferFrameType::encrypted)
        return errorCodes::failWith(error, isMessageType(static_cast<std::uint32_t>(outer.type)) ? errorCodes::securePlaintextAfterReady
                                                                                 : errorCodes::unexpectedFrame);

    const NolkEnvelopeKey key { receiveKey.data(), receiveNoncePrefix.data(), receiveLabel, sessionIdText };

    if (! openEnvelope(key, nextReceiveSequence, outer.payload, frame, error))
        return false;

    // Counted only once the envelope has opened: after frames 0 and 1 the next is opened as number
    // 2, and a timeout or failed open leaves the number where it was.
    ++nextReceiveSequence;
    return true;
}

} // namespace nolk::link
