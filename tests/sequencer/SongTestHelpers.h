#pragma once

#include "ArrangementTestHelpers.h"

#include "sequencer/SequencerSongEngine.h"

#include <cstdint>
#include <vector>

namespace nolk::sequencer::test
{

// An audio clip [start, start + length) on a fresh lane, playing asset 10 (registered on first use).
inline std::uint64_t addAudioClip(SequencerArrangementEngine& arrangement, std::int64_t start, std::int64_t length)
{
    if (! arrangement.hasAudioAsset(10))
    {
        EXPECT_TRUE(arrangement.registerAudioAssetMetadata({ 10, 96000, 48000.0, 2, {} }));
    }
    const auto lane = arrangement.createAudioLane(3, false);
    const auto clip = arrangement.createAudioClip(lane, 10, start, length, 0, 1000);
    EXPECT_NE(clip, 0u);
    return clip;
}

// The block ids in song entry order.
inline std::vector<std::uint64_t> entryIds(const SequencerSongEngine& song, const SequencerArrangementEngine& arrangement)
{
    std::vector<std::uint64_t> ids;
    for (const auto* block : song.sortedBlocks(arrangement))
        ids.push_back(block->blockId);
    return ids;
}

// The entries' (start, length) in entry order.
inline std::vector<std::pair<std::int64_t, std::int64_t>> entryRanges(const SequencerSongEngine& song,
                                                                      const SequencerArrangementEngine& arrangement)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto* block : song.sortedBlocks(arrangement))
        ranges.emplace_back(block->timelineStartTick, block->timelineLengthTicks);
    return ranges;
}

// A pattern engine, a sequence engine, the arrangement and the song engine over them.
class SongTest : public ArrangementTest
{
protected:
    SongLayoutAnalysis analysis() const { return song.analyse(patterns, arrangement); }

    SequencerSongEngine song;
};

} // namespace nolk::sequencer::test
