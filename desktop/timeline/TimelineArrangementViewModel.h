#pragma once

// One derived, read-only index of the whole song arrangement, so that per-frame painting and
// per-mouse-move hit testing do only hash lookups and vector walks. Built from the engine's
// arrangement, pattern and sequence stores and tagged with their three revisions.
//
// The pointers point into the arrangement and are only valid for the arrangement revision the
// model was built from: nobody keeps the model or its vectors across an arrangement mutator.
// Edits read ids first and fetch the model again afterwards; `checkCurrent` (called by the track
// area before it walks the vectors) asserts that in debug builds.
#include "mcp/DesktopTimelineItemView.h"
#include "sequencer/AudioAssetMetadata.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{
struct AudioClip;
struct MidiClip;
struct PadClip;
struct SequenceBlock;
class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSequenceEngine;
} // namespace nolk::sequencer

namespace nolk::desktop
{

struct TimelineCachedSequenceBlock
{
    DesktopTimelineItemView view;
    const sequencer::SequenceBlock* block = nullptr;
    std::string label;
};

// The pad clips one pattern placed at one tick inside one sequence block: one pattern instance.
struct TimelinePadClipAggregateKey
{
    std::uint64_t sequenceBlockId = 0;
    std::uint64_t sourcePatternId = 0;
    std::uint64_t startTick = 0;

    bool operator==(const TimelinePadClipAggregateKey&) const = default;
};

struct TimelinePadClipAggregateKeyHash
{
    std::size_t operator()(const TimelinePadClipAggregateKey& key) const noexcept;
};

struct TimelineArrangementViewModel
{
    using PadClipList = std::vector<const sequencer::PadClip*>;
    using AudioClipList = std::vector<const sequencer::AudioClip*>;
    using MidiClipList = std::vector<const sequencer::MidiClip*>;

    bool valid = false;
    std::uint64_t arrangementRevision = 0;
    std::uint64_t patternRevision = 0;
    std::uint64_t sequenceRevision = 0;
    std::vector<DesktopTimelineItemView> items;
    std::vector<TimelineCachedSequenceBlock> sequenceBlocks;
    PadClipList padClips;
    AudioClipList audioClips;
    MidiClipList midiClips;
    std::unordered_map<std::uint64_t, const sequencer::SequenceBlock*> sequenceBlocksById;
    std::unordered_map<std::uint64_t, const sequencer::PadClip*> padClipsById;
    std::unordered_map<std::uint64_t, const sequencer::AudioClip*> audioClipsById;
    std::unordered_map<std::uint64_t, const sequencer::MidiClip*> midiClipsById;
    std::unordered_map<std::uint64_t, AudioClipList> audioClipsByLane;
    std::unordered_map<std::uint64_t, MidiClipList> midiClipsByTrack;
    std::unordered_map<std::int32_t, PadClipList> padClipsByPadIndex;
    std::unordered_map<std::int32_t, PadClipList> padClipsByGroup;
    std::unordered_map<std::uint64_t, std::string> padClipLabels;
    std::unordered_map<std::uint64_t, std::string> audioClipLabels;
    std::unordered_map<std::uint64_t, sequencer::AudioAssetMetadata> audioAssetMetadataById;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> patternInstancePadIndices;

    // Debug builds: asserts that the arrangement the pointers point into has not changed since
    // the build. Release builds: nothing.
    void checkCurrent() const noexcept;

    const sequencer::SequencerArrangementEngine* builtFrom = nullptr;
};

TimelineArrangementViewModel buildTimelineArrangementViewModel(const sequencer::SequencerArrangementEngine& arrangement,
                                                               const sequencer::SequencerPatternEngine& patterns,
                                                               const sequencer::SequencerSequenceEngine& sequences);

} // namespace nolk::desktop
