#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace nolk::link
{

using NolkByteView = std::span<const std::uint8_t>;

inline NolkByteView bytesOf(std::string_view text) noexcept
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

inline constexpr std::size_t sha256Bytes = 32;
inline constexpr std::size_t hkdfSha256MaximumOutputBytes = 255 * sha256Bytes;

// SHA-256 and HMAC-SHA-256 of the concatenation of the parts.
void sha256Of(std::initializer_list<NolkByteView> parts, std::uint8_t* digest);
void hmacSha256Of(NolkByteView key, std::initializer_list<NolkByteView> parts, std::uint8_t* mac);

// HKDF with SHA-256 (RFC 5869): PRK = HMAC(salt, input key material); OKM = the first
// `length` bytes of T(1) T(2) ..., T(i) = HMAC(PRK, T(i-1) || info || i). False when length
// is over 255 blocks.
void hkdfSha256Extract(NolkByteView salt, NolkByteView inputKeyMaterial, std::uint8_t* pseudoRandomKey);
bool hkdfSha256Expand(const std::uint8_t* pseudoRandomKey, NolkByteView info, std::uint8_t* output, std::size_t length);

} // namespace nolk::link
