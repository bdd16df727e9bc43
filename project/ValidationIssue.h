#pragma once

#include <cstdint>
#include <string>

namespace nolk::project
{

// An error makes a project invalid; a warning is only reported.
enum class ValidationSeverity : std::uint8_t
{
    error = 0,
    warning = 1,
};

// One finding of the project validator, as a whole sentence for the user.
struct ValidationIssue
{
    std::string message;
    ValidationSeverity severity { ValidationSeverity::error };

    bool operator==(const ValidationIssue&) const = default;
};

} // namespace nolk::project
