#pragma once

#include <cstdint>

namespace nolk::project
{

// What lies at a path that may hold a project.
enum class ProjectContainerKind : std::uint8_t
{
    missing = 0,       // nothing exists there
    packageFolder = 1, // a folder holding manifest.json and project.json as files
    plainFile = 2,     // a file (a portable archive, or another application's project)
    other = 3,         // a folder that is no package, or something that is neither
};

} // namespace nolk::project
