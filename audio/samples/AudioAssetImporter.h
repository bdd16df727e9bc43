#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/AudioAssetImportResult.h"
#include "audio/samples/AudioFileProbe.h"
#include "audio/samples/PreparedAudioAsset.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace nolk::audio
{

class AudioAssetStore;

// Turns a chosen, dropped or rendered audio file into a managed copy in the project's
// assets, either unchanged or converted to WAV at the options' rate and depth. The file is
// checked for decodability before and after it is stored. Stateless; runs on the caller's
// thread.
class AudioAssetImporter
{
public:
    const AudioFileProbe& probe() const noexcept { return fileProbe; }

    // Never throws for the failures it knows, a lack of memory among them; they come back in the
    // result. After a failure
    // neither a converted temporary file nor a new asset file is left behind.
    AudioAssetImportResult import(const juce::File& source, const AudioAssetStore& store,
                                  AudioAssetImportOptions options) const;

    // --- One stored copy per content, in two steps ---------------------------------------
    // A user's file becomes an asset that shares the stored copy of identical bytes. prepare
    // does the long work on any thread and changes nothing of the project; adopt puts the bytes
    // into the store on the thread that owns the project. importSharingIdenticalFiles runs both.

    // Probes, converts (into `workFolder`, the private temporary folder when empty) and hashes
    // the bytes to store. With a `workFolder`, a file that needs no conversion is copied there
    // too, unless `alreadyStored` says the store holds its bytes already, so that adopting it
    // only moves a file. `keepGoing` is asked with the fraction done; false cancels.
    PreparedAudioAsset prepare(const juce::File& source, AudioAssetImportOptions options,
                               const juce::File& workFolder = {},
                               const std::function<bool(double)>& keepGoing = {},
                               const std::function<bool(const std::string& contentHash, const juce::String& extension)>&
                                   alreadyStored = {}) const;

    // Stores a prepared file by its content (AudioAssetStore::storeAudioAssetByContent) and
    // checks that the stored copy decodes. The preparation's own copy is gone afterwards, taken
    // or deleted; a copy the store took in is deleted again after a failure, a shared one never.
    AudioAssetImportResult adopt(const PreparedAudioAsset& prepared, const AudioAssetStore& store) const;

    AudioAssetImportResult importSharingIdenticalFiles(const juce::File& source, const AudioAssetStore& store,
                                                       AudioAssetImportOptions options) const;

private:
    AudioAssetImportResult importChecked(const juce::File& source, const AudioAssetStore& store,
                                         AudioAssetImportOptions options) const;
    PreparedAudioAsset prepareChecked(
        PreparedAudioAsset& prepared, const juce::File& source, AudioAssetImportOptions options,
        const juce::File& workFolder, const std::function<bool(double)>& keepGoing,
        const std::function<bool(const std::string& contentHash, const juce::String& extension)>& alreadyStored) const;

    AudioFileProbe fileProbe;
};

} // namespace nolk::audio
