/*
 * Converts integers to and from bytes by shifting, so the result does not depend on the
 * processor's own byte order.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace nolk::link
{

// Fixed-width integers as the wire and the key schedule lay them out.

inline void writeBigEndian(std::uint64_t value, std::uint8_t* destination, std::size_t width) noexcept
{
    // Width 2 writes 0x1234 as 0x12, 0x34 and drops higher bytes. The width must not exceed 8,
    // since shifting by 64 bits or more is undefined.
    for (std::size_t i = 0; i < width; ++i)
        destination[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

inline std::uint64_t readBigEndian(const std::uint8_t* source, std::size_t width) noexcept
{
    std::uint64_t value = 0;

    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | source[i];

    return value;
}

inline void writeLittleEndian64(std::uint64_t value, std::uint8_t* destination) noexcept
{
    for (std::size_t i = 0; i < 8; ++i)
        destination[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace nolk::link
