#pragma once

#include "audio/samples/AudioAssetImporter.h"

namespace nolk::runtime
{

// The session's importer of users' audio files with the format the user chose (sample rate and
// bit depth), which every import of the project converts its files to: an import takes the
// importer with these options.
class SessionAudioImporter
{
public:
    const audio::AudioAssetImporter& importer() const noexcept { return assetImporter; }
    audio::AudioAssetImportOptions options() const noexcept { return importOptions; }
    void setOptions(audio::AudioAssetImportOptions options) noexcept { importOptions = options; }

private:
    audio::AudioAssetImporter assetImporter;
    audio::AudioAssetImportOptions importOptions;
};

} // namespace nolk::runtime
