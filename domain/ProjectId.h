#pragma once

#include <string>

namespace nolk::domain
{

// Identity text of a project. No format is imposed; only emptiness makes it unusable.
class ProjectId
{
public:
    ProjectId() = default;
    explicit ProjectId(std::string text);

    const std::string& value() const noexcept { return text; }
    bool isValid() const noexcept { return ! text.empty(); }

    bool operator==(const ProjectId&) const = default;

private:
    std::string text;
};

} // namespace nolk::domain
