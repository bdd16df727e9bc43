#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The fixed texts and group elements of the secure session. Both peers must hold exactly
// these values: they enter every key, proof and frame of the link.
namespace nolk::link::secureLabels
{

// The only cipher suite: SPAKE2 over ristretto255 keyed by the pairing code, HKDF-SHA-256,
// ChaCha20-Poly1305.
inline constexpr std::string_view cryptoSuite = "spake2-ristretto255-hkdf-sha256-chacha20poly1305-v1";

inline constexpr std::string_view saltLabel = "nolkstudio.transfer.salt.v01";             // 28 bytes
inline constexpr std::string_view infoLabel = "nolkstudio.transfer.info.v01";             // 28 bytes
inline constexpr std::string_view transcriptLabel = "nolkstudio.transfer.transcript.v01"; // 34 bytes
inline constexpr std::string_view frameLabel = "nolkstudio.frame.aead.v1";                // 24 bytes
inline constexpr std::string_view serverProofLabel = "server-proof";                      // 12 bytes
inline constexpr std::string_view clientProofLabel = "client-proof";                      // 12 bytes
inline constexpr std::string_view phoneToDesktopLabel = "p2d";
inline constexpr std::string_view desktopToPhoneLabel = "d2p";

// The two parties' identities in the SPAKE2 transcript.
inline constexpr std::string_view phoneIdentity = "phone";
inline constexpr std::string_view desktopIdentity = "desktop";

// w = scalar_reduce(SHA-512(passwordLabel || six-digit code)).
inline constexpr std::string_view passwordLabel = "nolkstudio.spake2.password.v1";

// M and N are ristretto255 from_hash(SHA-512(label)): nobody knows their discrete logs.
inline constexpr std::string_view pointMLabel = "nolkstudio.spake2.ristretto255.M.v1";
inline constexpr std::string_view pointNLabel = "nolkstudio.spake2.ristretto255.N.v1";

inline constexpr std::array<std::uint8_t, 32> pointM {
    0x94, 0xc4, 0x07, 0xcc, 0x8f, 0x09, 0xe3, 0x63,
    0x72, 0x53, 0x83, 0xf8, 0x3d, 0x1e, 0xac, 0x91,
    0xc7, 0xc0, 0xa4, 0x53, 0x8b, 0x7e, 0x00, 0x96,
    0xd0, 0x19, 0x52, 0x3f, 0xf7, 0x4f, 0xb7, 0x59,
};

inline constexpr std::array<std::uint8_t, 32> pointN {
    0x10, 0x8c, 0x50, 0x2b, 0x6e, 0xf7, 0xf9, 0x62,
    0x2f, 0x9e, 0x9a, 0xde, 0x45, 0xd6, 0x5e, 0xf1,
    0x26, 0xa6, 0x57, 0x3a, 0x06, 0x57, 0xc5, 0x43,
    0xde, 0x30, 0xef, 0x9e, 0x48, 0x69, 0xfa, 0x40,
};

} // namespace nolk::link::secureLabels
