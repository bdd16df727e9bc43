#pragma once

#include "domain/AudioAssetReference.h"

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// A file that the store copied into the project's assets, and its reference.
struct StoredAudioAsset
{
    domain::AudioAssetReference reference;
    juce::File storedFile;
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
};

} // namespace nolk::audio
