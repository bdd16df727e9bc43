#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::audio
{

// A file that the store copied into the project's assets, and its reference.
struct StoredAudioAsset
{
    domain::AudioAssetReference reference;
    juce::File storedFile;
    // The store already held these bytes and handed out that file: it belongs to whatever else
    // names it too, so a failed import must leave it where it is.
    bool sharedExistingFile { false };
};

// Where imported audio is kept: the project's asset store implements this, so that the
// importer needs nothing else of the project.
class AudioAssetStore
{
public:
    virtual ~AudioAssetStore();

    // Copies the file into the project's assets under a new asset id, named with the
    // preferred extension (or the file's own when that is empty). Throws std::runtime_error
    // with a sentence for the user when it cannot.
    virtual StoredAudioAsset importAudioAsset(const juce::File& file, const juce::String& preferredExtension) const = 0;

    // The same for a file whose content hash is known: a store that keeps one copy per content
    // hands out the copy it holds already (sharedExistingFile), or takes the file in, moving it
    // when `moveFile` (the file is the caller's own temporary copy) and copying it otherwise.
    // A store without that keeps a new copy, as importAudioAsset does, and leaves the file alone.
    virtual StoredAudioAsset storeAudioAssetByContent(const juce::File& file, const juce::String& extension,
                                                      const std::string& contentHash, bool moveFile) const;
};

} // namespace nolk::audio
