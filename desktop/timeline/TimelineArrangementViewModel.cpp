/*
 * Flattens the arrangement into one snapshot that can be looked up by id, lane, track, pad or
 * group. The build walks blocks, pad clips, audio clips and MIDI clips in turn, then derives the
 * lane lists and the pad sets from what it collected, and sorts at the end. Clips and blocks are
 * held as pointers into the arrangement engine, so the snapshot is usable only while that engine's
 * revision stands still. Labels are copied text, so a rename shows only after a rebuild.
 */
#include "desktop/timeline/TimelineArrangementViewModel.h"

#include "platform/UnicodeText.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/PadAddress.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>

namespace nolk::desktop
{
namespace
{
using ItemKind = DesktopTimelineItemKind;

// The meaning of owner and lane depends on the kind: a pad clip passes its block id and pad index,
// an audio clip its lane id and lane position, a MIDI clip its track id and -1, a block 0 and -1.
// The last value is the end tick: start 960 with length 480 gives 1440.
DesktopTimelineItemView makeView(ItemKind kind, std::uint64_t id, std::uint64_t owner, std::int32_t lane,
                                 std::int64_t start, std::int64_t length)
{
    return { kind, id, owner, lane, start, length, start + length };
}

// The trimmed, upper-cased name, empty when blank.
std::string shownName(const juce::String& name)
{
    return platform::upperCaseText(name.trim()).toStdString();
}

// Comes back empty for id 0, an unknown pattern or a blank name alike; each caller then puts in
// its own fallback word.
std::string patternName(const sequencer::SequencerPatternEngine& patterns, std::uint64_t patternId)
{
    if (patternId == 0)
        return {};
    const auto* pattern = patterns.findPattern(patternId);
    return pattern != nullptr ? shownName(pattern->name) : std::string {};
}

std::string blockLabel(const sequencer::SequenceBlock& block, const sequencer::SequencerPatternEngine& patterns,
                       const sequencer::SequencerSequenceEngine& sequences)
{
    // A sequence number takes precedence over the pattern. Number 7 with a missing or blank
    // sequence gives "SEQUENCE 7", even if the block also names a pattern; only number 0 leads to
    // the pattern's name.
    if (block.sourceSequenceNumber != 0)
    {
        if (const auto* sequence = sequences.findSequence(block.sourceSequenceNumber))
            if (auto name = shownName(sequence->name); !name.empty())
                return name;
        return "SEQUENCE " + std::to_string(block.sourceSequenceNumber);
    }
    auto name = patternName(patterns, block.sourcePatternId);
    return name.empty() ? std::string("SEQUENCE") : name;
}

template <typename T>
void reserveMap(std::unordered_map<std::uint64_t, T>& map, int count)
{
    // The load factor must be set before reserve, which works out the bucket count from it. A
    // negative count is raised to 0, since the cast would turn it into a huge size.
    map.max_load_factor(1.0f);
    map.reserve(static_cast<std::size_t>(std::max(0, count)));
}
} // namespace

std::size_t TimelinePadClipAggregateKeyHash::operator()(const TimelinePadClipAggregateKey& key) const noexcept
{
    const std::hash<std::uint64_t> hash;
    auto seed = hash(key.sequenceBlockId);
    // The running seed is mixed into each step, so the result depends on which field holds a
    // number and not just on the set of numbers.
    seed ^= hash(key.sourcePatternId) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= hash(key.startTick) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

void TimelineArrangementViewModel::checkCurrent() const noexcept
{
    // An assertion for debug builds only. It compares the arrangement alone, because the stored
    // pointers lead into that engine, and it reads through builtFrom, so the engine must still be
    // alive.
    jassert(!valid || builtFrom == nullptr || builtFrom->getRevision() == arrangementRevision);
}

TimelineArrangementViewModel buildTimelineArrangementViewModel(const sequencer::SequencerArrangementEngine& arrangement,
                                                               const sequencer::SequencerPatternEngine& patterns,
                                                               const sequencer::SequencerSequenceEngine& sequences)
{
    TimelineArrangementViewModel model;
    model.valid = true;
    // The three revisions record what the snapshot was read from, so a holder can compare them
    // with the engines and tell when to rebuild.
    model.arrangementRevision = arrangement.getRevision();
    model.patternRevision = patterns.getRevision();
    model.sequenceRevision = sequences.getRevision();
    model.builtFrom = &arrangement;

    const int blockCount = arrangement.getSequenceBlockCount();
    const int padCount = arrangement.getPadClipCount();
    const int audioCount = arrangement.getAudioClipCount();
    const int midiCount = arrangement.getMidiClipCount();
    const int laneCount = arrangement.getAudioLaneCount();
    model.items.reserve(static_cast<std::size_t>(blockCount + padCount + audioCount + midiCount));
    model.sequenceBlocks.reserve(static_cast<std::size_t>(blockCount));
    model.padClips.reserve(static_cast<std::size_t>(padCount));
    model.audioClips.reserve(static_cast<std::size_t>(audioCount));
    model.midiClips.reserve(static_cast<std::size_t>(midiCount));
    reserveMap(model.sequenceBlocksById, blockCount);
    reserveMap(model.padClipsById, padCount);
    reserveMap(model.audioClipsById, audioCount);
    reserveMap(model.midiClipsById, midiCount);
    reserveMap(model.audioClipsByLane, laneCount);
    // The number of tracks is not known at this point, so 0 reserves nothing and just sets the
    // load factor; the same goes for the assets, which several clips can share.
    reserveMap(model.midiClipsByTrack, 0);
    reserveMap(model.padClipLabels, padCount);
    reserveMap(model.audioClipLabels, audioCount);
    reserveMap(model.audioAssetMetadataById, 0);
    reserveMap(model.patternInstancePadIndices, padCount);
    model.padClipsByPadIndex.max_load_factor(1.0f);
    model.padClipsByGroup.max_load_factor(1.0f);

    // Maps a lane's id to its position, so each audio clip finds its row without a search through
    // the lanes.
    std::unordered_map<std::uint64_t, std::int32_t> lanePositions;
    reserveMap(lanePositions, laneCount);
    for (int index = 0; index < laneCount; ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index))
            lanePositions.emplace(lane->audioLaneId, index);

    for (int index = 0; index < blockCount; ++index)
    {
        const auto* block = arrangement.getSequenceBlockAt(index);
        if (block == nullptr)
            continue;
        const auto view = makeView(ItemKind::sequenceBlock, block->blockId, 0, -1, block->timelineStartTick,
                                   block->timelineLengthTicks);
        model.items.push_back(view);
        model.sequenceBlocksById[block->blockId] = block;
        model.sequenceBlocks.push_back({ view, block, blockLabel(*block, patterns, sequences) });
    }

    // Groups the pad clips that share block, pattern and start tick, which together count as one
    // placed pattern. The pad sets further down are built from these groups.
    std::unordered_map<TimelinePadClipAggregateKey, std::vector<const sequencer::PadClip*>,
                       TimelinePadClipAggregateKeyHash>
        instances;
    instances.max_load_factor(1.0f);
    instances.reserve(static_cast<std::size_t>(padCount));
    std::unordered_map<std::uint64_t, std::string> patternLabels;
    for (int index = 0; index < padCount; ++index)
    {
        const auto* clip = arrangement.getPadClipAt(index);
        if (clip == nullptr)
            continue;
        const int pad = clip->globalPadIndex;
        model.items.push_back(makeView(ItemKind::padClip, clip->clipId, clip->sequenceBlockId, pad,
                                       clip->timelineStartTick, clip->timelineLengthTicks));
        model.padClips.push_back(clip);
        model.padClipsById[clip->clipId] = clip;
        // Each pattern's name is resolved once and reused for its other clips, with "PATTERN"
        // cached for those that have none.
        auto cached = patternLabels.find(clip->sourcePatternId);
        if (cached == patternLabels.end())
        {
            auto name = patternName(patterns, clip->sourcePatternId);
            cached = patternLabels.emplace(clip->sourcePatternId, name.empty() ? std::string("PATTERN") : name).first;
        }
        model.padClipLabels[clip->clipId] = cached->second;
        // A clip with an invalid pad index stays in the item list and the id map but is left out
        // of the pad and group lists. Groups are keyed from 1, so group index 0 is found under 1.
        if (sequencer::isValidGlobalPadIndex(pad))
        {
            model.padClipsByPadIndex[pad].push_back(clip);
            model.padClipsByGroup[sequencer::groupIndexFromGlobalPadIndex(pad) + 1].push_back(clip);
        }
        instances[{ clip->sequenceBlockId, clip->sourcePatternId, static_cast<std::uint64_t>(clip->timelineStartTick) }]
            .push_back(clip);
    }

    for (int index = 0; index < audioCount; ++index)
    {
        const auto* clip = arrangement.getAudioClipAt(index);
        if (clip == nullptr)
            continue;
        // A clip whose lane is not among the arrangement's lanes is kept, with -1 as its position.
        const auto lane = lanePositions.find(clip->audioLaneId);
        model.items.push_back(makeView(ItemKind::audioClip, clip->audioClipId, clip->audioLaneId,
                                       lane != lanePositions.end() ? lane->second : -1, clip->timelineStartTick,
                                       clip->timelineLengthTicks));
        model.audioClips.push_back(clip);
        model.audioClipsById[clip->audioClipId] = clip;
        std::string label = "AUDIO";
        sequencer::AudioAssetMetadata metadata;
        if (arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata))
        {
            // The name is UTF-8, which a plain juce::String constructor would not decode. It has
            // to be read before the metadata is moved into the map below.
            if (auto name = shownName(juce::String::fromUTF8(metadata.asset.displayName.c_str())); !name.empty())
                label = std::move(name);
            model.audioAssetMetadataById.emplace(clip->audioAssetId, std::move(metadata));
        }
        model.audioClipLabels[clip->audioClipId] = std::move(label);
    }

    for (int index = 0; index < midiCount; ++index)
    {
        const auto* clip = arrangement.getMidiClipAt(index);
        if (clip == nullptr)
            continue;
        model.items.push_back(makeView(ItemKind::midiClip, clip->midiClipId, clip->audioTrackId, -1,
                                       clip->timelineStartTick, clip->timelineLengthTicks));
        model.midiClips.push_back(clip);
        model.midiClipsById[clip->midiClipId] = clip;
        model.midiClipsByTrack[clip->audioTrackId].push_back(clip);
    }

    for (int index = 0; index < laneCount; ++index)
    {
        const auto* lane = arrangement.getAudioLaneAt(index);
        if (lane == nullptr)
            continue;
        // Looking up the lane creates its entry even when it has no clips, so an empty lane is
        // present with an empty list. The clips follow the lane's own id order, and ids that match
        // no collected clip are skipped; this is why the audio clips are gathered first.
        auto& clips = model.audioClipsByLane[lane->audioLaneId];
        clips.reserve(lane->audioClipIds.size());
        for (const auto id : lane->audioClipIds)
            if (const auto found = model.audioClipsById.find(id); found != model.audioClipsById.end())
                clips.push_back(found->second);
    }

    for (const auto& [key, clips] : instances)
    {
        std::vector<std::int32_t> pads;
        pads.reserve(clips.size());
        // Only pads with at least one effective event count. With events on pads 5, 2 and 5 and
        // none on 7, the result is 2, 5.
        for (const auto* clip : clips)
            if (sequencer::isValidGlobalPadIndex(clip->globalPadIndex)
                && arrangement.getEffectivePadClipEventCount(patterns, clip->clipId) >= 1)
                pads.push_back(clip->globalPadIndex);
        std::sort(pads.begin(), pads.end());
        // std::unique removes only neighbouring duplicates, so it relies on the sort just before.
        pads.erase(std::unique(pads.begin(), pads.end()), pads.end());
        // Every clip of the group receives the same list, including one that has no events itself.
        for (const auto* clip : clips)
            model.patternInstancePadIndices[clip->clipId] = pads;
    }

    // Sorting can wait until the end because the maps hold pointers to clips and not positions in
    // this list. Items and blocks share one comparison, while the per-kind clip lists keep the
    // engine's order.
    std::sort(model.items.begin(), model.items.end(), desktopTimelineItemViewLess);
    std::sort(model.sequenceBlocks.begin(), model.sequenceBlocks.end(),
              [](const auto& a, const auto& b) { return desktopTimelineItemViewLess(a.view, b.view); });
    return model;
}

} // namespace nolk::desktop
