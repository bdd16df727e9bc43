// Audio imports whose decoding, conversion and copying run on a worker.
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

AudioImportPreparation ProjectSession::prepareAudioImport() const
{
    return AudioImportPreparation(audioImporter.options(), packageLocations.stagingRoot(), packageLocations.package(),
                                  revision.wholeProjectReplacementCount(), projectOperations.audioImportHold());
}

// Compares the three values that prepareAudioImport captured. A preparation stops matching once
// the whole project was replaced or the staging root or package changed; edits that leave the
// replacement count alone do not invalidate it.
bool ProjectSession::isCurrentProjectFor(const AudioImportPreparation& preparation) const
{
    return preparation.projectReplacementCount() == revision.wholeProjectReplacementCount()
           && preparation.stagingRoot() == packageLocations.stagingRoot()
           && preparation.packageRoot() == packageLocations.package();
}

} // namespace nolk::runtime
