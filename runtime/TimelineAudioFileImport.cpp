/*
 * Places one whole audio file on the timeline as an edit that either completes or is taken back.
 * The request is first resolved to a lane and a track without changing anything; the prepared file
 * is then adopted into the store, registered as an asset, given a new lane if it needs one, and
 * placed as a clip. What was made on the way is noted in a rollback object, whose destructor
 * undoes it on an early return until the clip exists and the edit is committed. A new track is
 * returned as a description, because the project is read-only here.
 */
#include "runtime/TimelineAudioFileImport.h"

#include "audio/samples/AudioAssetImporter.h"
#include "domain/ProjectModel.h"
#include "runtime/TimelineAudioRules.h"
#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::runtime
{

namespace
{
// Where the clip goes; a message instead when the request names no usable place.
struct ImportTarget
{
    // The ids count only while the message is empty: an unknown track id is still copied here
    // beside its refusal.
    std::uint64_t trackId { 0 };
    std::uint64_t laneId { 0 };
    // A new track implies a new lane as well, so createsTrack is never set without createsLane.
    bool createsLane { false };
    bool createsTrack { false };
    juce::String message;
};

ImportTarget resolveTarget(const domain::ProjectModel& project, const sequencer::SequencerArrangementEngine& arrangement,
                           std::uint64_t laneId, std::uint64_t trackId)
{
    ImportTarget target;

    // A given lane wins over a given track: with both ids set the track id is ignored, and the
    // clip's track is the one the lane is routed to.
    if (laneId != 0)
    {
        const auto* lane = arrangement.findAudioLane(laneId);
        if (lane == nullptr)
            target.message = "Selected audio lane is not available.";
        else if (lane->outputRouteId == 0)
            target.message = "Selected audio lane has no audio track route.";
        else if (findTimelineTrack(project, lane->outputRouteId) == nullptr)
            target.message = "Selected audio lane is not routed to an audio track.";
        else
        {
            target.trackId = lane->outputRouteId;
            target.laneId = laneId;
        }
        return target;
    }

    target.createsLane = true;

    if (trackId != 0)
    {
        if (findTimelineTrack(project, trackId) == nullptr)
            target.message = "Selected audio track is not available.";
        target.trackId = trackId;
        return target;
    }

    target.createsTrack = true;
    // The id is computed here but not reserved; it is taken once the caller has appended the new
    // track to the project.
    target.trackId = nextTimelineTrackId(project);
    if (target.trackId == 0)
        target.message = "Could not allocate an audio track.";
    return target;
}

// Takes back what an import did so far unless it is committed: the new lane with its clips,
// then the asset (which the arrangement keeps while a clip uses it), then the stored copy.
class ImportRollback
{
public:
    // A shared stored copy belongs to whatever else names it too: only a new one is deleted.
    ImportRollback(sequencer::SequencerArrangementEngine& arrangementToUse, const audio::AudioAssetImportResult& imported)
        : arrangement(arrangementToUse), storedFile(imported.sharedExistingFile ? juce::File() : imported.storedFile)
    {
    }

    // Also runs after a successful import, where the committed flag stops it. An id of 0 marks a
    // step that was not reached, so a failure part-way undoes just what was done.
    ~ImportRollback()
    {
        if (committed)
            return;
        if (laneId != 0)
            arrangement.deleteAudioLane(laneId, true);
        if (assetId != 0)
            arrangement.unregisterAudioAsset(assetId);
        if (storedFile != juce::File() && storedFile.existsAsFile())
            storedFile.deleteFile();
    }

    ImportRollback(const ImportRollback&) = delete;
    ImportRollback& operator=(const ImportRollback&) = delete;

    void assetRegistered(std::uint64_t id) { assetId = id; }
    // Told only of a lane the import made itself. For a lane named by the request the id stays 0,
    // which keeps the user's own lane and its other clips from being deleted.
    void laneCreated(std::uint64_t id) { laneId = id; }
    void commit() { committed = true; }

private:
    sequencer::SequencerArrangementEngine& arrangement;
    juce::File storedFile;
    std::uint64_t assetId { 0 };
    std::uint64_t laneId { 0 };
    bool committed { false };
};

TimelineAudioPlacement failure(juce::String message)
{
    TimelineAudioPlacement placement;
    placement.result.message = std::move(message);
    return placement;
}

// The rate is tested for being above 0 rather than for not being 0, so a NaN rate fails too.
bool hasUsableLength(const domain::AudioSampleMetadata& metadata)
{
    return metadata.lengthInSamples >= 1 && metadata.sampleRate > 0.0 && metadata.numChannels >= 1;
}
} // namespace

TimelineAudioFileImport::TimelineAudioFileImport(const domain::ProjectModel& projectToRead,
                                                 sequencer::SequencerArrangementEngine& arrangementToEdit,
                                                 const audio::AudioAssetImporter& importerToUse,
                                                 const audio::AudioAssetStore& storeToUse,
                                                 audio::AudioAssetImportOptions optionsToUse)
    : project(projectToRead), arrangement(arrangementToEdit), importer(importerToUse), store(storeToUse),
      options(optionsToUse)
{
}

TimelineAudioPlacement TimelineAudioFileImport::run(const TimelineAudioImportRequest& request) const
{
    if (! request.file.existsAsFile())
        return failure("Dropped file is not available.");

    // A place that cannot take the clip is refused before the file is read.
    if (const auto target = resolveTarget(project, arrangement, request.audioLaneId, request.audioTrackId);
        target.message.isNotEmpty())
        return failure(target.message);

    return place(request, importer.prepare(request.file, options));
}

TimelineAudioPlacement TimelineAudioFileImport::place(const TimelineAudioImportRequest& request,
                                                      const audio::PreparedAudioAsset& prepared) const
{
    // Resolved again even after run has done so: a file prepared elsewhere arrives here directly,
    // and the lane or track may have gone while it was being prepared.
    const auto target = resolveTarget(project, arrangement, request.audioLaneId, request.audioTrackId);
    if (target.message.isNotEmpty())
    {
        // Nothing has been adopted and no rollback exists yet, so the preparation has to be given
        // up by hand.
        prepared.discard();
        return failure(target.message);
    }

    const auto imported = importer.adopt(prepared, store);
    if (! imported.succeeded)
        return failure(imported.errorMessage.isNotEmpty() ? imported.errorMessage
                                                          : juce::String("Selected file could not be decoded as audio."));

    // Stands directly after the adoption so that each failure return below passes through its
    // destructor. Moving it down would leave the stored copy behind when one of the checks in
    // between fails.
    ImportRollback rollback(arrangement, imported);
    const auto& source = imported.sampleSource;

    if (! hasUsableLength(source.metadata))
        return failure("Imported audio file has invalid metadata.");

    const auto assetId = nextTimelineAudioAssetId(arrangement);
    if (assetId == 0)
        return failure("Could not allocate an audio asset.");

    auto metadata = timelineAudioAssetMetadata(assetId, source);
    if (const auto name = request.name.trim(); name.isNotEmpty())
        metadata.asset.displayName = name.toStdString();
    if (! arrangement.registerAudioAssetMetadata(metadata))
        return failure("Could not register imported audio.");
    rollback.assetRegistered(assetId);

    auto laneId = target.laneId;
    if (target.createsLane)
    {
        // For a new track the lane gets the id of a track the project does not hold yet; the
        // caller completes the pair by appending newTrack.
        laneId = arrangement.createAudioLane(target.trackId, false);
        if (laneId == 0)
            return failure("Could not create an audio lane.");
        rollback.laneCreated(laneId);
    }

    // Also 0 for a tempo outside 20 to 320 BPM, so a request left at its default tempo of 0 is
    // refused here, and the asset and any new lane are taken back.
    const auto lengthTicks = timelineAudioLengthTicks(source.metadata, request.tempoBpm);
    if (lengthTicks == 0)
        return failure("Could not determine imported audio length.");

    // A negative start moves to tick 0 without shortening the clip: a start of -50 places the full
    // length from 0. The source range is the whole file, from sample 0 to its length.
    const auto clipId = arrangement.createAudioClip(laneId, assetId, std::max<std::int64_t>(request.startTick, 0),
                                                    lengthTicks, 0, source.metadata.lengthInSamples);
    if (clipId == 0)
        return failure("Could not create an audio clip.");

    // The clip is the last step that can fail, which is why its id is not tracked: on an existing
    // lane the rollback would have no means of removing it.
    rollback.commit();

    TimelineAudioPlacement placement;
    placement.result.ok = true;
    placement.result.audioTrackId = target.trackId;
    placement.result.audioLaneId = laneId;
    placement.result.audioClipId = clipId;
    placement.result.audioAssetId = assetId;

    if (target.createsTrack)
    {
        // The length check has ruled out 0 channels, so stereo stands for two or more; a file with
        // six channels gets a stereo track.
        const auto channelMode = source.metadata.numChannels == 1 ? domain::AudioTrackChannelMode::mono
                                                                  : domain::AudioTrackChannelMode::stereo;
        placement.newTrack = defaultTimelineTrack(target.trackId,
                                                  importedAudioTrackName(source, request.file, target.trackId),
                                                  channelMode, domain::AudioTrackKind::audio);
    }

    return placement;
}

} // namespace nolk::runtime
