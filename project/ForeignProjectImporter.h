#pragma once

#include "project/ProjectOperationResult.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace nolk::project
{

class ProjectLibraryService;

// Turns another application's project file into a new package in the library. Runs on the
// caller's thread, never throws and keeps no state; `library` gives the folders, naming and
// validation to use.
class ForeignProjectImporter
{
public:
    virtual ~ForeignProjectImporter();

    virtual ProjectOperationResult importFile(const ProjectLibraryService& library, const juce::File& file) const = 0;
};

// One importer per application whose projects the library takes in; an absent one refuses
// its files.
struct ForeignProjectImporters
{
    std::shared_ptr<const ForeignProjectImporter> pallo;
    std::shared_ptr<const ForeignProjectImporter> koala;
    std::shared_ptr<const ForeignProjectImporter> ostra;
};

} // namespace nolk::project
