#pragma once

#include "link/NolkHkdfSha256.h"
#include "link/NolkSecretBytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nolk::link
{

// What both ends of a handshake hold once SPAKE2 is done. T is the phone's share, S the
// desktop's; K and w are secret.
struct NolkSecureKeyInputs
{
    const std::uint8_t* clientShare = nullptr; // T
    const std::uint8_t* serverShare = nullptr; // S
    const std::uint8_t* sharedElement = nullptr; // K
    const std::uint8_t* passwordScalar = nullptr; // w
    const std::uint8_t* clientNonce = nullptr;
    const std::uint8_t* serverNonce = nullptr;
    std::string_view sessionId;
};

inline constexpr std::size_t secureHandshakeNonceBytes = 32;
inline constexpr std::size_t secureKeyBytes = 32;
inline constexpr std::size_t secureNoncePrefixBytes = 4;
inline constexpr std::size_t secureKeyMaterialBytes = 136;
// len("phone") "phone" len("desktop") "desktop" and four 32-byte values, each with its length.
inline constexpr std::size_t spake2TranscriptBytes = 8 + 5 + 8 + 7 + 4 * (8 + 32);

struct NolkSecureKeys
{
    NolkSecretBytes<secureKeyBytes> clientToServerKey;
    NolkSecretBytes<secureKeyBytes> serverToClientKey;
    NolkSecretBytes<secureNoncePrefixBytes> clientNoncePrefix;
    NolkSecretBytes<secureNoncePrefixBytes> serverNoncePrefix;
    NolkSecretBytes<secureKeyBytes> clientProofKey;
    NolkSecretBytes<secureKeyBytes> serverProofKey;
    NolkSecretBytes<sha256Bytes> transcriptHash;

    void wipe() noexcept;
};

// The SPAKE2 transcript TT: each of "phone", "desktop", T, S, K and w preceded by its length
// as 8 bytes little-endian.
void spake2Transcript(const NolkSecureKeyInputs& inputs, std::uint8_t* transcript);

// salt = SHA-256(salt label, session id, client nonce, server nonce);
// info = SHA-256(info label, T, S, client nonce, server nonce, session id, suite);
// PRK = HMAC(salt, TT); 136 bytes of HKDF-Expand(PRK, info) split into the two traffic keys,
// the two nonce prefixes and the two proof keys; transcript hash = SHA-256(transcript label,
// T, S, client nonce, server nonce, session id, suite). Every intermediate is wiped.
void deriveSecureKeys(const NolkSecureKeyInputs& inputs, NolkSecureKeys& keys);

// HMAC(key, label || transcript hash).
void secureProof(std::string_view label, const NolkSecretBytes<secureKeyBytes>& key, const NolkSecretBytes<sha256Bytes>& transcriptHash,
                 std::uint8_t* proof);
std::string secureProofHex(std::string_view label, const NolkSecretBytes<secureKeyBytes>& key,
                           const NolkSecretBytes<sha256Bytes>& transcriptHash);

// The text is 64 hexadecimal digits (either case) equal, compared in constant time, to the
// expected proof.
bool secureProofMatches(std::string_view hexText, std::string_view label, const NolkSecretBytes<secureKeyBytes>& key,
                        const NolkSecretBytes<sha256Bytes>& transcriptHash);

} // namespace nolk::link
