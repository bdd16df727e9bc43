/*
 * Runs each import with the options currently held here, so callers supply only the source file
 * and the store.
 */
#include "runtime/SessionAudioImporter.h"

namespace nolk::runtime
{

audio::AudioAssetImportResult SessionAudioImporter::importSharingIdenticalFiles(const juce::File& source,
                                                                                const audio::AudioAssetStore& store) const
{
    return assetImporter.importSharingIdenticalFiles(source, store, importOptions);
}

} // namespace nolk::runtime
