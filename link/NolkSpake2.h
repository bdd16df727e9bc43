#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nolk::link
{

// SPAKE2 over ristretto255 keyed by the six-digit pairing code. The phone sends
// T = x*G + w*M, the desktop S = y*G + w*N; each side gets K = x*(S - w*N) = y*(T - w*M).
// A peer that guessed the code wrong learns nothing it could test offline.
inline constexpr std::size_t spake2ElementBytes = 32;
inline constexpr std::size_t spake2ScalarBytes = 32;

// Exactly six characters, each 0 to 9.
bool isSixDigitCode(std::string_view code) noexcept;

// w = scalar_reduce(SHA-512(password label || code)); false when the code is not six digits.
bool spake2PasswordScalar(std::string_view code, std::uint8_t* w);

// scalar*G + w*blinding (blinding is M for the phone, N for the desktop); false when a
// product is the identity.
bool spake2PublicShare(const std::uint8_t* scalar, const std::uint8_t* w, const std::uint8_t* blinding, std::uint8_t* share);

// scalar*(peerShare - w*peerBlinding); false when the peer's share is no valid group element,
// is the identity, or a result is the identity.
bool spake2SharedElement(const std::uint8_t* scalar, const std::uint8_t* w, const std::uint8_t* peerBlinding,
                         const std::uint8_t* peerShare, std::uint8_t* sharedElement);

} // namespace nolk::link
