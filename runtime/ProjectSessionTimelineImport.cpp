// Audio files placed on the song timeline as clips.
#include "runtime/ProjectSession.h"

#include "project/ProjectAssetStore.h"
#include "runtime/TimelineAudioFileImport.h"

namespace nolk::runtime
{

// Entry for a file that still has to be imported. The null pointer makes the shared placement
// method take its import path.
TimelineAudioImportResult ProjectSession::importAudioFileToSongTimeline(const juce::File& file, std::int64_t startTick,
                                                                        SessionSequencerEngine& engine,
                                                                        std::uint64_t audioLaneId,
                                                                        std::uint64_t audioTrackId, juce::String name)
{
    return placeAudioOnSongTimeline(file, nullptr, startTick, engine, audioLaneId, audioTrackId, std::move(name));
}

// Entry for audio that was prepared beforehand. The file stays empty because the prepared asset is
// used in its place; only its address is passed on, and only for the length of this call.
TimelineAudioImportResult ProjectSession::placePreparedAudioOnSongTimeline(const audio::PreparedAudioAsset& prepared,
                                                                           std::int64_t startTick,
                                                                           SessionSequencerEngine& engine,
                                                                           std::uint64_t audioLaneId,
                                                                           std::uint64_t audioTrackId, juce::String name)
{
    return placeAudioOnSongTimeline({}, &prepared, startTick, engine, audioLaneId, audioTrackId, std::move(name));
}

// Common path of both entries. The import helper works on the arrangement and returns a placement;
// this method then adds a new track to the project if there is one, marks the state and tells the
// listeners.
TimelineAudioImportResult ProjectSession::placeAudioOnSongTimeline(const juce::File& file,
                                                                   const audio::PreparedAudioAsset* prepared,
                                                                   std::int64_t startTick,
                                                                   SessionSequencerEngine& engine,
                                                                   std::uint64_t audioLaneId,
                                                                   std::uint64_t audioTrackId, juce::String name)
{
    const auto store = packageLocations.assetStore();
    const TimelineAudioFileImport import(project, engine.sequencerArrangement(), audioImporter.importer(), store,
                                        audioImporter.options());

    TimelineAudioImportRequest request;
    request.file = file;
    request.startTick = startTick;
    request.audioLaneId = audioLaneId;
    request.audioTrackId = audioTrackId;
    request.name = std::move(name);
    // The tempo is read at the moment of placing, so the request carries the engine's current
    // value.
    request.tempoBpm = engine.getSequencerTempoBpm();

    // A prepared asset takes priority over the file; the file is only imported when there is none.
    auto placement = prepared != nullptr ? import.place(request, *prepared) : import.run(request);
    // Leaves before the project is touched, so a failed import adds no track, marks nothing dirty
    // and sends no notification.
    if (! placement.result.ok)
        return placement.result;

    // Recorded up front because the track itself is moved into the project, while the question is
    // asked again for the notifications.
    const bool createdTrack = placement.newTrack.has_value();
    if (createdTrack)
        project.addAudioTrack(std::move(*placement.newTrack));

    markSequencerStateDirty(engine, withoutPatternResync);

    // Listeners are called only after the track is in the project and the state is marked, so they
    // find both up to date when they look. A clip placed on an existing track leaves the list of
    // tracks alone and skips these calls.
    if (createdTrack)
    {
        callListeners([this](Listener& l) { l.projectModelChanged(*this); });
        notifyMixerChanged();
    }

    return placement.result;
}

} // namespace nolk::runtime
