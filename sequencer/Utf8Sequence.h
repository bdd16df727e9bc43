#pragma once

#include <cstddef>
#include <cstdint>

namespace nolk::sequencer
{

// The length of the well-formed UTF-8 sequence at `at` (before `end`), or 0 when it is not one:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.
inline std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end) noexcept
{
    const auto lead = at[0];
    const auto available = static_cast<std::size_t>(end - at);
    const auto continues = [&](std::size_t index, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return index < available && at[index] >= low && at[index] <= high;
    };

    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF)
    {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4)
    {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// The code point of a well-formed sequence of `length` bytes (see utf8SequenceLength).
inline std::uint32_t utf8CodePoint(const unsigned char* at, std::size_t length) noexcept
{
    static constexpr unsigned char leadBits[] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
    std::uint32_t code = at[0] & leadBits[length];

    for (std::size_t index = 1; index < length; ++index)
        code = (code << 6) | (at[index] & 0x3Fu);

    return code;
}

inline constexpr std::uint32_t utf8ReplacementCharacter = 0xFFFD;

} // namespace nolk::sequencer
