#pragma once

#include <cstddef>
#include <cstdint>

namespace nolk::project
{

// The CRC-32 of zip entries (IEEE 802.3, reflected, as zlib computes it), fed piece by piece.
class Crc32
{
public:
    void add(const void* data, std::size_t size) noexcept;
    std::uint32_t value() const noexcept { return remainder ^ 0xffffffffu; }

private:
    std::uint32_t remainder { 0xffffffffu };
};

} // namespace nolk::project
