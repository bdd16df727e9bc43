#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nolk::link
{

// Overwrites bytes with zeros in a way the optimiser keeps.
void wipeSecret(void* bytes, std::size_t count) noexcept;

// A fixed-size secret that is overwritten with zeros when it goes or is wiped.
template <std::size_t Size>
struct NolkSecretBytes
{
    std::array<std::uint8_t, Size> bytes {};

    NolkSecretBytes() = default;
    NolkSecretBytes(const NolkSecretBytes&) = delete;
    NolkSecretBytes& operator=(const NolkSecretBytes&) = delete;
    ~NolkSecretBytes() { wipe(); }

    void wipe() noexcept { wipeSecret(bytes.data(), bytes.size()); }
    std::uint8_t* data() noexcept { return bytes.data(); }
    const std::uint8_t* data() const noexcept { return bytes.data(); }
    static constexpr std::size_t size() noexcept { return Size; }
};

} // namespace nolk::link
