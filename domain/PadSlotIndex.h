#pragma once

#include <cstdint>

namespace nolk::domain
{

// Position of a pad inside its group, 1..16. Range and uniqueness are checked by the models.
struct PadSlotIndex
{
    std::uint16_t value {};

    bool operator==(const PadSlotIndex&) const = default;
};

} // namespace nolk::domain
