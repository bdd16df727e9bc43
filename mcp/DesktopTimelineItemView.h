#pragma once

// One item of the song timeline as agents and the sequence headers see it: every block and
// clip of the arrangement in one flat list, in the order in which they start.
#include <cstdint>
#include <vector>

namespace nolk::sequencer
{
class SequencerArrangementEngine;
struct AudioClip;
struct MidiClip;
struct PadClip;
struct SequenceBlock;
}

namespace nolk::desktop
{

enum class DesktopTimelineItemKind : std::int32_t
{
    sequenceBlock = 0,
    padClip = 1,
    audioClip = 2,
    midiClip = 3,
};

struct DesktopTimelineItemView
{
    DesktopTimelineItemKind kind { DesktopTimelineItemKind::sequenceBlock };
    std::uint64_t id { 0 };
    // Block: 0; pad clip: its block (0 when detached); audio clip: its lane; MIDI clip: its track.
    std::uint64_t parentId { 0 };
    // Block and MIDI clip: -1; pad clip: its global pad; audio clip: its lane's position, -1
    // when the lane is gone.
    std::int32_t laneIndex { -1 };
    std::int64_t timelineStartTick { 0 };
    std::int64_t timelineLengthTicks { 0 };
    std::int64_t timelineEndTickExclusive { 0 };

    bool operator==(const DesktopTimelineItemView&) const = default;
};

// Start tick, then lane (so lane -1 comes first), then kind, then id.
bool desktopTimelineItemViewLess(const DesktopTimelineItemView& a, const DesktopTimelineItemView& b);

// One record's item; an audio clip's lane position is `laneIndex` (see `desktopAudioLaneIndex`).
DesktopTimelineItemView desktopTimelineItemView(const sequencer::SequenceBlock& block);
DesktopTimelineItemView desktopTimelineItemView(const sequencer::PadClip& clip);
DesktopTimelineItemView desktopTimelineItemView(const sequencer::AudioClip& clip, std::int32_t laneIndex);
DesktopTimelineItemView desktopTimelineItemView(const sequencer::MidiClip& clip);
// The position of the audio lane `laneId` in the arrangement, -1 when it is gone.
std::int32_t desktopAudioLaneIndex(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t laneId);

// Every block, pad clip, audio clip and MIDI clip, sorted.
std::vector<DesktopTimelineItemView> buildDesktopTimelineItems(const sequencer::SequencerArrangementEngine& arrangement);

} // namespace nolk::desktop
