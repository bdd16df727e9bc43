#pragma once

#include "project/ProjectOperationResult.h"

#include <memory>

namespace nolk::runtime
{

// One project operation (new, save, load, export) at a time, what the last one answered, and
// the hold every audio import in preparation keeps, which refuses saves: a save replaces the
// package the import's work is written into.
class ProjectOperationGate
{
public:
    // False, with the refusal as the last result, while another operation runs.
    bool begin(const char* operation);
    void finish(project::ProjectOperationResult result);
    bool isInProgress() const noexcept { return inProgress; }
    const project::ProjectOperationResult& lastResult() const noexcept { return last; }

    // Shared by every AudioImportPreparation; while copies exist, saves are refused.
    const std::shared_ptr<const int>& audioImportHold() const noexcept { return importHold; }
    bool isAudioImportInProgress() const noexcept { return importHold.use_count() > 1; }
    // True, with the refusal as the last result, while an audio import is prepared.
    bool refuseSaveWhileImporting();

private:
    bool inProgress { false };
    project::ProjectOperationResult last;
    std::shared_ptr<const int> importHold { std::make_shared<const int>(0) };
};

} // namespace nolk::runtime
