#pragma once

#include "audio/samples/AudioAssetImporter.h"

namespace nolk::runtime
{

// The session's importer of users' audio files with the format the user chose (sample rate and
// bit depth), which every import of the project converts its files to.
class SessionAudioImporter
{
public:
    const audio::AudioAssetImporter& importer() const noexcept { return assetImporter; }
    audio::AudioAssetImportOptions options() const noexcept { return importOptions; }
    void setOptions(audio::AudioAssetImportOptions options) noexcept { importOptions = options; }

    // A file as an asset of `store` in the chosen format, sharing the stored copy of identical bytes.
    audio::AudioAssetImportResult importSharingIdenticalFiles(const juce::File& source,
                                                              const audio::AudioAssetStore& store) const;

private:
    audio::AudioAssetImporter assetImporter;
    audio::AudioAssetImportOptions importOptions;
};

} // namespace nolk::runtime
