/*
 * Seals one typed frame into an encrypted envelope and opens it again. sealEnvelope builds the
 * plain inner frame, header then payload, and encrypts it behind a clear version byte and sequence
 * number; openEnvelope undoes the same layout and stops at the first check that fails. Both get
 * nonce and additional data from the same two helpers, so an envelope opens only under the key,
 * session id, direction label and sequence it was sealed with. No counter is kept here: the caller
 * supplies the sequence and must not reuse one under the same key, since that would repeat the
 * nonce.
 */
#include "link/NolkSecureEnvelope.h"

#include "link/NolkByteOrder.h"
#include "link/NolkLinkErrorCodes.h"
#include "link/NolkSecureLabels.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace nolk::link
{
namespace
{
constexpr std::size_t nonceBytes = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::uint32_t firstInnerType = 5;
constexpr std::uint32_t lastInnerType = 19;

// Prefix and sequence fill the 12 bytes of the IETF nonce exactly: sequence 1 gives the 4 prefix
// bytes, seven zero bytes and 01.
std::array<std::uint8_t, nonceBytes> envelopeNonce(const NolkEnvelopeKey& key, std::uint64_t sequence)
{
    std::array<std::uint8_t, nonceBytes> nonce {};
    std::copy_n(key.noncePrefix, 4, nonce.data());
    writeBigEndian(sequence, nonce.data() + 4, 8);
    return nonce;
}

// The opener rebuilds these bytes from its own values, so the order of the parts is fixed. An
// envelope sealed for another session id or direction fails its tag.
std::vector<std::uint8_t> additionalData(const NolkEnvelopeKey& key, std::uint64_t sequence)
{
    std::vector<std::uint8_t> data;
    data.reserve(secureLabels::frameLabel.size() + key.sessionId.size() + key.directionLabel.size() + 8);

    for (const auto text : { secureLabels::frameLabel, key.sessionId, key.directionLabel })
        data.insert(data.end(), text.begin(), text.end());

    std::array<std::uint8_t, 8> sequenceBytes {};
    writeBigEndian(sequence, sequenceBytes.data(), 8);
    data.insert(data.end(), sequenceBytes.begin(), sequenceBytes.end());
    return data;
}

} // namespace

bool sealEnvelope(const NolkEnvelopeKey& key, std::uint64_t sequence, std::uint32_t innerType, NolkByteView payload,
                  std::vector<std::uint8_t>& envelope)
{
    std::vector<std::uint8_t> inner(frameHeaderBytes + payload.size());
    const auto header = encodeFrameHeader(innerType, payload.size());
    std::copy(header.begin(), header.end(), inner.begin());
    std::copy(payload.begin(), payload.end(), inner.begin() + frameHeaderBytes);

    const auto nonce = envelopeNonce(key, sequence);
    const auto aad = additionalData(key, sequence);

    // A 100-byte payload makes an inner frame of 112 bytes and an envelope of 9 + 112 + 16 = 137.
    envelope.assign(envelopeHeadBytes + inner.size() + envelopeTagBytes, 0);
    envelope[0] = envelopeVersion;
    writeBigEndian(sequence, envelope.data() + 1, 8);

    unsigned long long sealedBytes = 0;
    const auto result = crypto_aead_chacha20poly1305_ietf_encrypt(envelope.data() + envelopeHeadBytes, &sealedBytes, inner.data(),
                                                                  inner.size(), aad.data(), aad.size(), nullptr, nonce.data(), key.key);
    return result == 0 && sealedBytes == inner.size() + envelopeTagBytes;
}

bool openEnvelope(const NolkEnvelopeKey& key, std::uint64_t expectedSequence, const std::vector<std::uint8_t>& envelope,
                  NolkTransferFrame& inner, std::string& error)
{
    // Past this check at least 25 bytes are present, head and tag, so the reads and subtractions
    // below stay in range.
    if (envelope.size() <= envelopeMinimumRefusedBytes)
        return errorCodes::failWith(error, errorCodes::secureFrameTooLarge);

    if (envelope[0] != envelopeVersion)
        return errorCodes::failWith(error, errorCodes::secureUnsupportedCrypto);

    if (readBigEndian(envelope.data() + 1, 8) != expectedSequence)
        return errorCodes::failWith(error, errorCodes::secureSequenceMismatch);

    const auto nonce = envelopeNonce(key, expectedSequence);
    const auto aad = additionalData(key, expectedSequence);
    const auto sealedBytes = envelope.size() - envelopeHeadBytes;
    // The inner frame is opened in place: its header is dropped from the front afterwards.
    auto& plain = inner.payload;
    plain.assign(sealedBytes - envelopeTagBytes, 0);
    unsigned long long plainBytes = 0;

    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &plainBytes, nullptr, envelope.data() + envelopeHeadBytes, sealedBytes,
                                                  aad.data(), aad.size(), nonce.data(), key.key)
        != 0)
    {
        // The caller's payload is the working buffer, so a failure from here on empties it;
        // inner.type is set only on success.
        plain.clear();
        return errorCodes::failWith(error, errorCodes::secureDecryptFailed);
    }

    // A 25-byte envelope can carry a valid tag over an empty plaintext, which has no header to
    // read.
    if (plain.size() < frameHeaderBytes)
    {
        plain.clear();
        return errorCodes::failWith(error, errorCodes::secureFrameTooLarge);
    }

    const auto innerType = static_cast<std::uint32_t>(readBigEndian(plain.data(), 4));
    const auto innerLength = readBigEndian(plain.data() + 4, 8);

    // The limit is tested first, which keeps the addition from wrapping for a length near 2^64.
    // With 112 plain bytes the header must say 100.
    if (innerLength > maximumEncryptedPayloadBytes || innerLength + frameHeaderBytes != plain.size() || innerType < firstInnerType
        || innerType > lastInnerType || ! isFramePayloadSizeAllowed(innerType, innerLength))
    {
        plain.clear();
        return errorCodes::failWith(error, errorCodes::secureFrameTooLarge);
    }

    inner.type = static_cast<NolkTransferFrameType>(innerType);
    plain.erase(plain.begin(), plain.begin() + frameHeaderBytes);
    return true;
}

} // namespace nolk::link
