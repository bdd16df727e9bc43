// Audio imports whose decoding, conversion and copying run on a worker.
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

AudioImportPreparation ProjectSession::prepareAudioImport() const
{
    return AudioImportPreparation(importOptions, stagingRoot, currentProjectLocation, wholeProjectReplacementCount,
                                  audioImportSaveHold);
}

bool ProjectSession::isCurrentProjectFor(const AudioImportPreparation& preparation) const
{
    return preparation.projectReplacementCount() == wholeProjectReplacementCount
           && preparation.stagingRoot() == stagingRoot && preparation.packageRoot() == currentProjectLocation;
}

bool ProjectSession::refuseSaveWhileImporting()
{
    if (! isAudioImportInProgress())
        return false;
    project::ProjectOperationResult refused;
    refused.operation = "save";
    refused.code = "import-in-progress";
    refused.message = "An audio import is still running. Wait for it to finish or cancel it, then save.";
    lastProjectOperationResult = std::move(refused);
    return true;
}

} // namespace nolk::runtime
