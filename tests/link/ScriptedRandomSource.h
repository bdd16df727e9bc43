#pragma once

#include "link/NolkRandomSource.h"

#include <array>
#include <cstdint>
#include <vector>

namespace nolk::link::test
{

// A predictable random source: bytes count up from a seed, scalars are small fixed numbers,
// and every draw is recorded, so a test can pin outputs or recompute a peer's secrets.
class ScriptedRandomSource final : public NolkRandomSource
{
public:
    explicit ScriptedRandomSource(std::uint8_t seedToUse = 0x10) : seed(seedToUse) {}

    bool isUsable() override { return usable; }

    void fillBytes(std::uint8_t* destination, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i)
            destination[i] = static_cast<std::uint8_t>(seed + 0x20 * byteDraws + i);

        ++byteDraws;
    }

    std::uint32_t uniformBelow(std::uint32_t) override
    {
        ++uniformDraws;
        return uniformValue;
    }

    void randomScalar(std::uint8_t* destination) override
    {
        std::array<std::uint8_t, 32> scalar {};

        // Below the group order (its top byte is 0x10) and never zero.
        for (std::size_t i = 0; i < 31; ++i)
            scalar[i] = static_cast<std::uint8_t>(seed + 0x40 + scalars.size() + i);
        scalar[31] = 0x05;

        std::copy(scalar.begin(), scalar.end(), destination);
        scalars.push_back(scalar);
    }

    int draws() const noexcept { return byteDraws + uniformDraws + static_cast<int>(scalars.size()); }

    bool usable { true };
    std::uint32_t uniformValue { 0 };
    std::vector<std::array<std::uint8_t, 32>> scalars;

private:
    std::uint8_t seed;
    int byteDraws { 0 };
    int uniformDraws { 0 };
};

} // namespace nolk::link::test
