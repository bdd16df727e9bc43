#pragma once

#include "link/NolkHkdfSha256.h"
#include "link/NolkTransferFrame.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nolk::link
{

// One direction of the encrypted channel: its key, nonce prefix and direction label.
struct NolkEnvelopeKey
{
    const std::uint8_t* key = nullptr;         // 32 bytes
    const std::uint8_t* noncePrefix = nullptr; // 4 bytes
    std::string_view directionLabel;
    std::string_view sessionId;
};

inline constexpr std::uint8_t envelopeVersion = 1;
inline constexpr std::size_t envelopeHeadBytes = 9;            // version, sequence
inline constexpr std::size_t envelopeTagBytes = 16;
inline constexpr std::size_t envelopeOverheadBytes = envelopeHeadBytes + frameHeaderBytes + envelopeTagBytes; // 37
// An envelope this short or shorter cannot hold a tag.
inline constexpr std::size_t envelopeMinimumRefusedBytes = 24;

// Version 1, the sequence number, then ChaCha20-Poly1305 (IETF) of the inner frame (12-byte
// header and payload). Nonce: prefix || sequence; additional data: frame label, session id,
// direction label, sequence (all big-endian). False when the cipher refuses.
bool sealEnvelope(const NolkEnvelopeKey& key, std::uint64_t sequence, std::uint32_t innerType, NolkByteView payload,
                  std::vector<std::uint8_t>& envelope);

// Checks in this order: length ("secure_frame_too_large"), version ("secure_unsupported_crypto"),
// sequence ("secure_sequence_mismatch"), authentication ("secure_decrypt_failed"), then the
// inner frame: a complete header whose length matches, type 5 to 19 within its limit
// ("secure_frame_too_large").
bool openEnvelope(const NolkEnvelopeKey& key, std::uint64_t expectedSequence, const std::vector<std::uint8_t>& envelope,
                  NolkTransferFrame& inner, std::string& error);

} // namespace nolk::link
