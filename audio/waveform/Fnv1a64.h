#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nolk::audio
{

// The 64-bit FNV-1a hash, used for cache file names and to check cache file contents. A user
// that needs hashes of its own kept apart from other users' starts from its own value instead
// of the standard offset basis.
class Fnv1a64
{
public:
    static constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    constexpr Fnv1a64() noexcept = default;
    constexpr explicit Fnv1a64(std::uint64_t startValue) noexcept : hash(startValue) {}

    void add(const void* data, std::size_t numBytes) noexcept;
    std::uint64_t value() const noexcept { return hash; }

    static std::uint64_t of(const void* data, std::size_t numBytes) noexcept;
    static std::uint64_t of(std::string_view bytes) noexcept { return of(bytes.data(), bytes.size()); }

private:
    std::uint64_t hash { offsetBasis };
};

} // namespace nolk::audio
