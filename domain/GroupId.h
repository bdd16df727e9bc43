#pragma once

#include <cstdint>

namespace nolk::domain
{

// Group number, counted from 1. Range rules belong to the group and project models.
struct GroupId
{
    std::uint16_t value {};

    bool operator==(const GroupId&) const = default;
};

} // namespace nolk::domain
