#pragma once

#include "project/ProjectDocument.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::project
{

// What every project operation hands back, success and failure alike. Even a failed result
// carries a complete project: by default the four-group default project.
struct ProjectOperationResult
{
    ProjectOperationResult();

    bool ok { false };
    std::string operation;             // "save", "load", "export", "inspect" or "new"
    std::string code;                  // lower-case words joined by hyphens; empty on success
    std::string message;               // one sentence for the user
    std::vector<std::string> warnings; // messages of warning-level validation issues, in order
    juce::File packageLocation;        // the package folder the result is about, if any
    juce::File outputFile;             // the archive an export wrote, if any
    ProjectDocument document;
};

} // namespace nolk::project
