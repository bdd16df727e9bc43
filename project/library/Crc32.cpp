/*
 * Folds bytes into a running CRC remainder through a 256-entry table built at compile time; the
 * remainder carries over between add calls, so feeding 10 bytes as 4 and then 6 equals feeding
 * them at once.
 */
#include "project/library/Crc32.h"

#include <array>

namespace nolk::project
{
namespace
{
constexpr std::array<std::uint32_t, 256> makeCrc32Table() noexcept
{
    std::array<std::uint32_t, 256> table {};

    for (std::uint32_t n = 0; n < 256; ++n)
    {
        auto c = n;

        for (int k = 0; k < 8; ++k)
            c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;

        table[n] = c;
    }

    return table;
}

constexpr auto crc32Table = makeCrc32Table();
} // namespace

void Crc32::add(const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);

    for (std::size_t i = 0; i < size; ++i)
        remainder = crc32Table[(remainder ^ bytes[i]) & 0xffu] ^ (remainder >> 8);
}

} // namespace nolk::project
