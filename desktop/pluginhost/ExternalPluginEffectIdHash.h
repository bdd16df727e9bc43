#pragma once

#include <cstdint>
#include <string_view>

namespace nolk::desktop
{

// Lets the audio thread find a published slot by comparing numbers instead of texts. A published
// slot's hash is never 0, so an unpublished slot (hash 0) never matches.
inline constexpr std::uint64_t effectIdHashStartValue = 0x14650fb0739d0383ull;

// 0 is kept for "unpublished": a text whose hash comes out as 0 hashes to 1.
constexpr std::uint64_t nonZeroEffectIdHash(std::uint64_t hash) noexcept
{
    return hash == 0 ? 1 : hash;
}

// FNV-1a over the effect id's bytes from effectIdHashStartValue, then nonZeroEffectIdHash.
// Allocates nothing; safe on the audio thread.
std::uint64_t effectIdHash(std::string_view effectId) noexcept;

} // namespace nolk::desktop
