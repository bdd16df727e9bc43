#pragma once

#include <cstdint>

namespace nolk::domain
{

// Format version a project model was made for. Carried, never interpreted by the model.
struct ProjectFormatVersion
{
    std::uint16_t majorVersion {};
    std::uint16_t minorVersion {};

    bool operator==(const ProjectFormatVersion&) const = default;
};

} // namespace nolk::domain
