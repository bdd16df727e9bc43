#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/PreparedAudioAsset.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace nolk::runtime
{

// What a user's audio file needs to become an asset of the open project, copied on the message
// thread (ProjectSession::prepareAudioImport) so that the long work (decoding, converting,
// hashing, copying into the project's folder) can run on any thread. While one exists the
// session refuses to save: a save replaces the package the work is written into. The session
// adopts the result on the message thread, and only for the project it was made for.
class AudioImportPreparation
{
public:
    AudioImportPreparation(audio::AudioAssetImportOptions options, juce::File stagingRoot, juce::File packageRoot,
                           std::uint32_t projectReplacementCount, std::shared_ptr<const void> saveHold);

    // Any thread, any number of times. `keepGoing` is asked with the fraction done; false
    // cancels. A result that is not adopted must be discarded (PreparedAudioAsset::discard).
    audio::PreparedAudioAsset run(const juce::File& source, const std::function<bool(double)>& keepGoing = {}) const;

    const juce::File& stagingRoot() const noexcept { return staging; }
    const juce::File& packageRoot() const noexcept { return package; }
    std::uint32_t projectReplacementCount() const noexcept { return replacementCount; }

private:
    audio::AudioAssetImportOptions options;
    juce::File staging;
    juce::File package;
    std::uint32_t replacementCount;
    std::shared_ptr<const void> hold;
};

} // namespace nolk::runtime
