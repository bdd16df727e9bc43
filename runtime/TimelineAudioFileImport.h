#pragma once

#include "audio/samples/AudioAssetImportOptions.h"
#include "audio/samples/PreparedAudioAsset.h"
#include "domain/AudioTrackModel.h"
#include "runtime/TimelineAudioImportResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::audio
{
class AudioAssetImporter;
class AudioAssetStore;
} // namespace nolk::audio

namespace nolk::domain
{
class ProjectModel;
}

namespace nolk::sequencer
{
class SequencerArrangementEngine;
}

namespace nolk::runtime
{

// Where and how one file goes onto the timeline. Lane and track id 0 mean "not given".
struct TimelineAudioImportRequest
{
    juce::File file;
    std::int64_t startTick { 0 };
    std::uint64_t audioLaneId { 0 };
    std::uint64_t audioTrackId { 0 };
    juce::String name;      // replaces the asset's display name in the arrangement when not blank
    double tempoBpm { 0.0 }; // the sequencer's tempo, for the clip's length
};

// The arrangement side of a finished import, and the track the project still has to take.
struct TimelineAudioPlacement
{
    TimelineAudioImportResult result;
    std::optional<domain::AudioTrackModel> newTrack;
};

// Puts one audio file into the project's assets (sharing the stored copy of identical bytes),
// registers it with the arrangement and places one clip for the whole file: on the given lane,
// on a new lane of the given track, or on a new lane of a new track. All or nothing: after a
// failure the arrangement holds no new asset, lane or clip, and a stored copy this import made
// is deleted (a shared one stays). The project is only read; the caller appends the new track
// and tells the listeners. Message thread.
class TimelineAudioFileImport
{
public:
    TimelineAudioFileImport(const domain::ProjectModel& project, sequencer::SequencerArrangementEngine& arrangement,
                            const audio::AudioAssetImporter& importer, const audio::AudioAssetStore& store,
                            audio::AudioAssetImportOptions options);

    // Prepares the request's file on this thread, then places it.
    TimelineAudioPlacement run(const TimelineAudioImportRequest& request) const;
    // Places a file prepared elsewhere (AudioAssetImporter::prepare); the request's file is
    // not read. A preparation that is not placed is discarded.
    TimelineAudioPlacement place(const TimelineAudioImportRequest& request,
                                 const audio::PreparedAudioAsset& prepared) const;

private:
    const domain::ProjectModel& project;
    sequencer::SequencerArrangementEngine& arrangement;
    const audio::AudioAssetImporter& importer;
    const audio::AudioAssetStore& store;
    audio::AudioAssetImportOptions options;
};

} // namespace nolk::runtime
