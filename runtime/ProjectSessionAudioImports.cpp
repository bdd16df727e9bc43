// Audio imports whose decoding, conversion and copying run on a worker.
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

AudioImportPreparation ProjectSession::prepareAudioImport() const
{
    return AudioImportPreparation(importOptions, stagingRoot, currentProjectLocation, wholeProjectReplacementCount,
                                  projectOperations.audioImportHold());
}

bool ProjectSession::isCurrentProjectFor(const AudioImportPreparation& preparation) const
{
    return preparation.projectReplacementCount() == wholeProjectReplacementCount
           && preparation.stagingRoot() == stagingRoot && preparation.packageRoot() == currentProjectLocation;
}

} // namespace nolk::runtime
