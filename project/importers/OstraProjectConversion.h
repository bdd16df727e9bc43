#pragma once

#include "domain/VoiceSettings.h"
#include "project/importers/ForeignAssetWriter.h"
#include "project/importers/OstraDecodedProject.h"

#include <map>
#include <string>

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::project
{

struct ForeignImportContext;

// Writes each usable pad sample into the staging package's assets as it is read, named after
// the pad ("<name>.wav", else the entry's file name, else "ostra-pad-<n>.wav"; "-2", "-3"
// for names taken), so that the import holds one sample at a time.
class OstraAssetImport
{
public:
    explicit OstraAssetImport(const ForeignImportContext& context);

    // The reader's sample sink. Throws std::runtime_error when the file cannot be written.
    void take(const OstraPad& pad, const std::string& bytes);

    // By pad index.
    const std::map<int, ForeignImportedAsset>& assets() const noexcept { return imported; }

private:
    ForeignAssetWriter writer;
    std::map<int, ForeignImportedAsset> imported;
};

// The channel mode a pad's "channelMode" word selects: left, right, mono, else stereo.
domain::AudioChannelMode ostraChannelMode(const juce::String& word);

// Fills the start model from a decoded Ostra project and the assets written for it: tempo,
// the song or the selected sequence as playback target, the pads' sample sources and mixes
// on slots 1 to 8 of groups A to D, and the sequencer state. Throws std::runtime_error when
// the song would pass the import's event limit.
void convertOstraProject(const OstraDecodedProject& decoded, const std::map<int, ForeignImportedAsset>& assets,
                         const ForeignImportContext& context, domain::ProjectModel& project);

} // namespace nolk::project
