#pragma once

#include "domain/AudioTrackModel.h"

#include <cstdint>
#include <string>
#include <vector>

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

// How timeline tracks are numbered, what a new one holds and where its audio lanes are.

// 1 + the largest id among the project's audio and instrument tracks, 1 without tracks; 0 when
// the largest id is already the largest 64-bit value. Ids are never reused below the largest.
std::uint64_t nextTimelineTrackId(const domain::ProjectModel& project);

// The track with the id, or null.
const domain::AudioTrackModel* findTimelineTrack(const domain::ProjectModel& project, std::uint64_t trackId);
// Where the track with the id stands in the list, or the list's end.
std::vector<domain::AudioTrackModel>::iterator timelineTrackPosition(std::vector<domain::AudioTrackModel>& tracks,
                                                                     std::uint64_t trackId);

// A new track: 0 dB, centred, no sends, not muted or soloed, no inserts, no custom colour, no
// instrument plug-in and no MIDI input.
domain::AudioTrackModel defaultTimelineTrack(std::uint64_t id, std::string name,
                                             domain::AudioTrackChannelMode channelMode, domain::AudioTrackKind kind);

// The lanes that play through the track, in arrangement order.
std::vector<std::uint64_t> timelineAudioLaneIdsForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                                        std::uint64_t trackId);

// The first of them, or 0 when the track has no lane.
std::uint64_t firstTimelineAudioLaneIdForTrack(const sequencer::SequencerArrangementEngine& arrangement,
                                               std::uint64_t trackId);

} // namespace nolk::runtime
