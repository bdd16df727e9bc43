/*
 * Turns one source file into a prepared asset inside the project's own storage, from inputs fixed
 * at construction. Each run builds an asset store from the two folders, obtains a work folder from
 * it and hands that to the importer, together with a check for content the project already has.
 */
#include "runtime/AudioImportPreparation.h"

#include "audio/samples/AudioAssetImporter.h"
#include "domain/AudioAssetReference.h"
#include "project/ProjectAssetStore.h"

namespace nolk::runtime
{

// The hold is not read by these methods: owning a share of it keeps the object behind it alive for
// as long as this preparation or a copy of it exists.
AudioImportPreparation::AudioImportPreparation(audio::AudioAssetImportOptions optionsToUse, juce::File stagingRoot,
                                               juce::File packageRoot, std::uint32_t projectReplacementCount,
                                               std::shared_ptr<const void> saveHold)
    : options(optionsToUse),
      staging(std::move(stagingRoot)),
      package(std::move(packageRoot)),
      replacementCount(projectReplacementCount),
      hold(std::move(saveHold))
{
}

audio::PreparedAudioAsset AudioImportPreparation::run(const juce::File& source,
                                                      const std::function<bool(double)>& keepGoing) const
{
    const project::ProjectAssetStore store(staging, package);
    // Written beside the assets, on their volume, so that adopting the work is a rename.
    const auto alreadyStored = [&store](const std::string& contentHash, const juce::String& extension) {
        // Stored files are named after their content, so the hash and extension are enough to look
        // one up: hash ab12 with the normalized extension wav is sought as "assets/ab12.wav".
        domain::AudioAssetReference reference;
        reference.packageRelativeAssetPath =
            "assets/" + contentHash + "." + project::ProjectAssetStore::normalizedExtension(extension).toStdString();
        return store.resolveAsset(reference).existsAsFile();
    };
    const auto workFolder = store.prepareIncomingDirectory();
    // An empty File means there is no work folder. The refusal travels in the normal result type,
    // so callers handle it like other failed imports, and the importer is not started.
    if (workFolder == juce::File())
    {
        audio::PreparedAudioAsset refused;
        refused.sourceName = source.getFileName();
        refused.errorMessage = "Could not create project asset storage.";
        return refused;
    }
    return audio::AudioAssetImporter().prepare(source, options, workFolder, keepGoing, alreadyStored);
}

} // namespace nolk::runtime
