/*
 * Carries a decoded Koala project over into the project model, writing the samples it uses as
 * assets on the way. convertKoalaProject sets name, tempo and playback target, lets
 * KoalaPadConversion fill the pad tracks, then sets group and master levels and finally the
 * sequencer state. The pad conversion first imports each distinct sample and then builds the pads'
 * sources from those results, so the second pass depends on the first being complete. Positions
 * and times become fractions of the sample's length, which needs the metadata read from its WAV
 * header.
 */
#include "project/importers/KoalaProjectConversion.h"

#include "domain/ProjectModel.h"
#include "project/ForeignProjectImporter.h"
#include "project/ProjectLibraryService.h"
#include "project/importers/ForeignAssetWriter.h"
#include "project/importers/ForeignImportLayout.h"
#include "project/importers/ForeignMixLevels.h"
#include "project/importers/ForeignZipArchive.h"
#include "project/importers/KoalaProjectReader.h"
#include "project/importers/KoalaSequencerState.h"
#include "project/importers/WavMetadata.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace nolk::project
{
namespace
{
// For levels that are already in decibels, as the bus and master volumes are taken to be; pad
// volumes are linear gains and go through levelDecibelsOfLinearGain instead.
double clampedLevel(double decibels)
{
    return std::clamp(decibels, foreignLowestLevelDecibels, foreignHighestLevelDecibels);
}

class KoalaPadConversion
{
public:
    KoalaPadConversion(const KoalaDecodedProject& project, ForeignZipArchive& zip, const ForeignImportContext& context)
        : decoded(project), archive(zip), writer(context, koalaMessages::sampleWriteFailed)
    {
    }

    // One pass writes the samples, in ascending pad order so that the lowest pad using a
    // sample names its file; a second gives the pads their sources and mixes.
    void convert(domain::ProjectModel& project)
    {
        // If pads 3 and 7 both use sample 12, pad 3 imports it and pad 7 finds it in `assets`, so
        // the entry is read, charged and written once.
        for (const auto& [index, pad] : decoded.pads)
            if (! assets.contains(pad.sampleId))
                assets.emplace(pad.sampleId, importSample(pad));

        for (const auto& [index, pad] : decoded.pads)
        {
            // With 16 pads to a group, pad 37 lands in group 2, slot 5, both counted from 0.
            const auto group = static_cast<std::size_t>(index / foreignPadsPerGroup);
            const auto slot = static_cast<std::size_t>(index % foreignPadsPerGroup);

            if (group >= project.groups().size() || slot >= project.groups()[group].padTracks().size())
                continue;

            auto& track = project.groups()[group].padTracks()[slot];
            // `at` finds the sample because the first pass stored one for each pad or threw.
            track.setAudioSampleSource(sampleSource(pad, assets.at(pad.sampleId)));

            // Starting from the track's present mix keeps the fields that are not set here.
            auto mix = track.mixState();
            mix.levelDecibels = levelDecibelsOfLinearGain(pad.volume);
            // Maps 0..1 with centre 0.5 to -1..1 with centre 0: 0.75 becomes 0.5, and values
            // outside the range end at the nearest side.
            mix.pan = std::clamp((pad.pan - 0.5) * 2.0, -1.0, 1.0);
            mix.muted = pad.muted;
            track.setMixState(mix);
        }
    }

private:
    ForeignImportedAsset importSample(const KoalaPad& pad)
    {
        const auto entry = "sampler/" + juce::String(pad.sampleId) + ".wav";
        const auto bytes = readZipEntry(archive, entry, koalaMessages::sourceLabel);
        const auto displayName = koalaSampleDisplayName(decoded, pad.sampleId);
        // The file is named after the pad's label when it has one, while the asset's display name
        // below is that of the sample, which several pads may share.
        const auto stem = ForeignAssetWriter::baseStem(pad.label.isNotEmpty() ? pad.label : displayName,
                                                       "koala-sample-" + juce::String(pad.sampleId));

        ForeignImportedAsset imported;
        imported.asset = writer.write(stem, bytes);
        imported.asset.displayName = displayName.toStdString();

        // A header that cannot be read still leaves the sample playable by its file.
        const auto wav = parseWavMetadata(bytes);
        // The zero length, duration and rate of an unreadable header make sampleSource skip the
        // conversions that would divide by them.
        imported.metadata.sampleRate = wav ? wav->sampleRate : 0.0;
        imported.metadata.numChannels = wav ? wav->numChannels : 2;
        imported.metadata.lengthInSamples = wav ? static_cast<std::int64_t>(wav->lengthInSamples) : 0;
        imported.metadata.durationSeconds = wav ? wav->durationSeconds : 0.0;
        return imported;
    }

    // The steps build on each other: the region comes first, the loop starts out as a copy of it,
    // a looping pad then overrides parts of the loop, and the validity checks run last.
    static domain::AudioSampleSource sampleSource(const KoalaPad& pad, const ForeignImportedAsset& imported)
    {
        domain::AudioSampleSource source;
        source.asset = imported.asset;
        source.metadata = imported.metadata;

        const auto length = static_cast<double>(imported.metadata.lengthInSamples);
        const auto duration = imported.metadata.durationSeconds;
        const auto sampleRate = imported.metadata.sampleRate;
        auto& playback = source.playback;

        if (length > 0.0)
        {
            // Frames become fractions of the sample: 12000 to 36000 of 48000 frames is 0.25 to
            // 0.75. An end past the sample is held at 1.
            const auto start = std::clamp(static_cast<double>(pad.start) / length, 0.0, 1.0);
            const auto end = std::clamp(static_cast<double>(pad.end) / length, 0.0, 1.0);

            // An empty or reversed region is ignored and the default one stays.
            if (end > start)
                playback.region = { start, end };
        }

        // Only whole semitones are kept, halves rounding away from zero: 1.5 becomes 2, and 30 is
        // held at 24.
        playback.pitchSemitones = static_cast<std::int32_t>(std::lround(std::clamp(pad.pitch, -24.0, 24.0)));
        playback.triggerMode = pad.oneShot ? domain::SampleTriggerMode::oneShot : domain::SampleTriggerMode::gate;
        playback.reverse = pad.reverse;
        playback.muteGroup = std::clamp(pad.chokeGroup, 0, foreignHighestMuteGroup);

        if (duration > 0.0)
        {
            // Seconds become a share of the whole sample: an attack of 0.5 s in a 2 s sample is
            // 0.25.
            playback.adsr.attackFraction = std::clamp(pad.attack / duration, 0.0, 1.0);
            playback.adsr.releaseFraction = std::clamp(pad.release / duration, 0.0, 1.0);
        }

        auto& loop = playback.loop;
        loop.loopStartNormalized = playback.region.startNormalized;
        loop.loopEndNormalized = playback.region.endNormalized;
        loop.loopReleaseNormalized = playback.region.endNormalized;

        if (pad.looping)
        {
            // Looping takes precedence over the pad's one-shot setting.
            playback.triggerMode = domain::SampleTriggerMode::gate;
            loop.loopActive = true;

            // The inner clamp bounds the frame before it is rounded, and the outer one lifts a
            // negative point to 0. Frame 12000.4 of 48000 gives 0.25.
            if (length > 0.0)
                loop.loopStartNormalized = std::clamp(std::round(std::clamp(pad.loopPoint, -1.0, length)) / length,
                                                      0.0, 1.0);

            // The crossfade is in frames: 480 at 48000 Hz is 0.01 s.
            if (sampleRate > 0.0)
                loop.crossfadeSeconds = pad.crossfade / sampleRate;
        }

        if (! playback.region.isValid())
            playback.region = {};

        // Runs after the region check because it copies the region: a loop that fails validation
        // is switched off and spans the region as it finally stands.
        if (! loop.isValid())
        {
            loop.loopActive = false;
            loop.loopStartNormalized = playback.region.startNormalized;
            loop.loopEndNormalized = playback.region.endNormalized;
            loop.loopReleaseNormalized = playback.region.endNormalized;
            loop.crossfadeSeconds = 0.0;
        }

        return source;
    }

    // Held by reference, so the conversion must not outlive the arguments of convertKoalaProject.
    const KoalaDecodedProject& decoded;
    ForeignZipArchive& archive;
    ForeignAssetWriter writer;
    std::map<int, ForeignImportedAsset> assets;
};
} // namespace

void convertKoalaProject(const KoalaDecodedProject& decoded, ForeignZipArchive& archive,
                         const ForeignImportContext& context, domain::ProjectModel& project)
{
    // A project without a name in the archive keeps the one the model came with.
    if (decoded.name.isNotEmpty())
        project.setName(ProjectLibraryService::sanitisePackageName(decoded.name).toStdString());

    project.setTempo(decoded.bpm);

    // A number that SequenceNumber does not accept leaves the playback target as it was.
    if (const auto number = domain::SequenceNumber::from(decoded.activeSequenceNumber))
        project.setActivePlaybackTarget(domain::PlaybackTarget::sequence(*number));

    KoalaPadConversion(decoded, archive, context).convert(project);

    // Stops at whichever runs out first, the buses or the model's groups; bus 0 goes to group 0.
    for (std::size_t group = 0; group < decoded.busVolumes.size() && group < project.groups().size(); ++group)
    {
        auto mix = project.groups()[group].mixState();
        mix.levelDecibels = clampedLevel(decoded.busVolumes[group]);
        project.groups()[group].setMixState(mix);
    }

    auto master = project.masterMixState();
    master.levelDecibels = clampedLevel(decoded.masterVolume);
    project.setMasterMixState(master);

    project.setSequencerStateJson(buildKoalaSequencerStateJson(decoded));
}

} // namespace nolk::project
