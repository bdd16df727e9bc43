/*
 * Writes Ostra pad samples into the package and fills the project model from the decoded data.
 * OstraAssetImport::take stores each sample with its metadata under the pad's index while the
 * archive is still being read; convertOstraProject later finds it by that index and joins it with
 * the pad's playback and mix values. A pad without a stored sample leaves its track untouched.
 */
#include "project/importers/OstraProjectConversion.h"

#include "domain/ProjectModel.h"
#include "project/ForeignProjectImporter.h"
#include "project/importers/ForeignImportLayout.h"
#include "project/importers/ForeignJsonProperties.h"
#include "project/importers/ForeignMixLevels.h"
#include "project/importers/OstraProjectReader.h"
#include "project/importers/OstraSequencerState.h"

#include <algorithm>

namespace nolk::project
{
namespace
{
domain::AudioSampleSource sampleSource(const OstraPad& pad, const ForeignImportedAsset& imported)
{
    domain::AudioSampleSource source;
    source.asset = imported.asset;
    source.metadata = imported.metadata;
    auto& playback = source.playback;

    // take() stores only samples with a length above zero, which the divisions below rely on.
    const auto length = static_cast<double>(imported.metadata.lengthInSamples);
    const auto start = std::min(static_cast<double>(pad.start) / length, 1.0);
    // An end of 0 means the sample's end. Frames 12000 to 36000 of 48000 give 0.25 to 0.75.
    const auto end = pad.end > 0 ? std::min(static_cast<double>(pad.end) / length, 1.0) : 1.0;

    // An empty or reversed region leaves the default in place; the loop points below copy
    // whichever region holds.
    if (end > start)
        playback.region = { start, end };

    playback.loop.loopStartNormalized = playback.region.startNormalized;
    playback.loop.loopEndNormalized = playback.region.endNormalized;
    playback.loop.loopReleaseNormalized = playback.region.endNormalized;
    playback.triggerMode = pad.playMode.trim().equalsIgnoreCase("gate") ? domain::SampleTriggerMode::gate
                                                                         : domain::SampleTriggerMode::oneShot;
    playback.pitchSemitones = pad.pitch;
    playback.voice.channelMode = ostraChannelMode(pad.channelMode);
    // Channels count from 0 and mute groups from 1: channel 3 gives group 4, high channels share
    // the highest group, and a negative channel gives 0.
    playback.muteGroup = pad.audioChannel < 0 ? 0 : std::min(pad.audioChannel, foreignHighestMuteGroup - 1) + 1;
    return source;
}
} // namespace

OstraAssetImport::OstraAssetImport(const ForeignImportContext& context)
    : writer(context, ostraMessages::sampleWriteFailed)
{
}

void OstraAssetImport::take(const OstraPad& pad, const std::string& bytes)
{
    if (! pad.hasUsableSample())
        return;

    // Only the name's cleaned stem reaches the package; the entry's path never does.
    auto sourceName = pad.name;

    // The reader gives a pad without a name a default one, so this serves names that are present
    // but empty.
    if (sourceName.isEmpty())
    {
        const auto fileName = fileNameFromPath(pad.wavPath);
        sourceName = fileName.containsChar('.') ? fileName.upToLastOccurrenceOf(".", false, false) : fileName;
    }

    const auto stem = ForeignAssetWriter::baseStem(sourceName, "ostra-pad-" + juce::String(pad.index + 1));

    ForeignImportedAsset asset;
    asset.asset = writer.write(stem, bytes);
    // The display name keeps the pad's own spelling, not the cleaned stem.
    asset.asset.displayName = (pad.name.isNotEmpty() ? pad.name : stem).toStdString();
    asset.metadata.sampleRate = pad.metadata.sampleRate;
    asset.metadata.numChannels = pad.metadata.numChannels;
    asset.metadata.lengthInSamples = static_cast<std::int64_t>(pad.metadata.lengthInSamples);
    asset.metadata.durationSeconds = pad.metadata.durationSeconds;
    imported[pad.index] = asset;
}

domain::AudioChannelMode ostraChannelMode(const juce::String& word)
{
    const auto text = word.trim().toLowerCase();

    if (text == "mono-left" || text == "left" || text == "mono_left")
        return domain::AudioChannelMode::monoLeft;

    if (text == "mono-right" || text == "right" || text == "mono_right")
        return domain::AudioChannelMode::monoRight;

    return text == "mono" ? domain::AudioChannelMode::mono : domain::AudioChannelMode::stereo;
}

void convertOstraProject(const OstraDecodedProject& decoded, const std::map<int, ForeignImportedAsset>& assets,
                         const ForeignImportContext& context, domain::ProjectModel& project)
{
    project.setTempo(decoded.bpm);

    // The reader leaves song entries only in song mode, so their presence alone selects the song.
    if (! decoded.songEntries.empty())
        project.setActivePlaybackTarget(domain::PlaybackTarget::song());
    else if (const auto number = domain::SequenceNumber::from(decoded.selectedSequenceNumber))
        project.setActivePlaybackTarget(domain::PlaybackTarget::sequence(*number));

    for (const auto& pad : decoded.pads)
    {
        const auto imported = assets.find(pad.index);
        // Pad 13 goes to group 1, slot 5, both counted from 0.
        const auto group = static_cast<std::size_t>(pad.index / ostraPadsPerBank);
        const auto slot = static_cast<std::size_t>(pad.index % ostraPadsPerBank);

        if (imported == assets.end() || group >= project.groups().size()
            || slot >= project.groups()[group].padTracks().size())
            continue;

        auto& track = project.groups()[group].padTracks()[slot];
        track.setAudioSampleSource(sampleSource(pad, imported->second));

        // The mix is changed as a copy of the track's own, so its other values survive. The reader
        // does not limit pan; the clamp here does.
        auto mix = track.mixState();
        mix.levelDecibels = levelDecibelsOfLinearGain(pad.gain);
        mix.pan = std::clamp(pad.pan, -1.0, 1.0);
        track.setMixState(mix);
    }

    project.setSequencerStateJson(buildOstraSequencerStateJson(decoded, context.limits.maximumSequencerEvents));
}

} // namespace nolk::project
