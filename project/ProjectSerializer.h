#pragma once

#include "project/ProjectDocument.h"

#include <string>

namespace nolk::project
{

// Turns a project document into its stored text and back.
class ProjectSerializer
{
public:
    virtual ~ProjectSerializer() = default;

    virtual std::string serialize(const ProjectDocument& document) const = 0;

    // Throws std::runtime_error with a sentence for the user when the text is unusable.
    virtual ProjectDocument deserialize(const std::string& text) const = 0;
};

} // namespace nolk::project
