#pragma once

#include "project/ProjectDocument.h"
#include "project/ValidationIssue.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::project
{

// Checks a project against the rules a stored project must meet. Findings come in rule
// order, once per offending element; a project is valid when none is an error. Changes
// nothing, throws nothing, holds no state.
class ProjectValidator
{
public:
    // Every rule except the check that referenced audio files exist.
    std::vector<ValidationIssue> validate(const ProjectDocument& document) const;

    // Every rule; referenced audio files are looked up inside `packageFolder`, and a missing
    // one is a warning.
    std::vector<ValidationIssue> validate(const ProjectDocument& document, const juce::File& packageFolder) const;
};

} // namespace nolk::project
