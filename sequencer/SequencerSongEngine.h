#pragma once

#include "sequencer/SongLayoutAnalysis.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace nolk::sequencer
{

struct SequenceBlock;
class SequencerArrangementEngine;
class SequencerPatternEngine;
class SequencerSequenceEngine;

// The song as an ordered list of entries: the arrangement's sequence blocks in timeline order
// (start, then block id). Analyses the layout, gives read views of entries and edits the list
// through the arrangement's block operations; insert, duplicate, remove and move end by
// laying all blocks end to end from the song's start again. Owns no song data, only a
// revision that each successful list edit raises. Every list edit needs a linear song (see
// SongLayoutAnalysis), except appending to an arrangement without entries. A failed edit
// leaves the blocks that were there before where they were. Message thread only.
class SequencerSongEngine
{
public:
    static constexpr int minimumRepeats = 1;
    static constexpr int maximumRepeats = 99;

    // Analysis and entries ----------------------------------------------------------------
    SongLayoutAnalysis analyse(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement) const;
    bool canMutateLinearSong(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                             SongLayoutAnalysis& analysis) const;
    // The blocks in entry order, made afresh on every call.
    std::vector<const SequenceBlock*> sortedBlocks(const SequencerArrangementEngine& arrangement) const;
    int getEntryCount(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement) const;
    // False, with the view untouched, for an index outside the entries.
    bool getEntryAt(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement, int index,
                    SongEntryView& view) const;
    bool buildEntry(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                    const SequenceBlock& block, int index, SongEntryView& view) const;

    // List edits. Repeats and copies are 1..99; firstCreatedBlockId is 0 unless blocks were made.
    // Appending adds blocks from the song end on (which pad and audio clips may push past the
    // last entry); it never reflows.
    bool appendPattern(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                       std::uint64_t patternId, int repeats, std::uint64_t& firstCreatedBlockId);
    bool appendSequence(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                        SequencerArrangementEngine& arrangement, std::uint8_t sequenceNumber, int repeats,
                        std::uint64_t& firstCreatedBlockId);
    // An entry index equal to the entry count inserts after the last entry. Audio and MIDI
    // clips keep their places; later entries move with their pad clips.
    bool insertPatternAtEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                              int entryIndex, std::uint64_t patternId, int repeats, std::uint64_t& firstCreatedBlockId);
    bool insertSequenceAtEntry(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                               SequencerArrangementEngine& arrangement, int entryIndex, std::uint8_t sequenceNumber,
                               int repeats, std::uint64_t& firstCreatedBlockId);
    bool duplicateEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement, int entryIndex,
                        int copies, std::uint64_t& firstCreatedBlockId);
    // Deleting a block also removes the arrangement's other empty blocks; the song could then
    // not be laid out again, so the removal is undone and the result is false.
    bool removeEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement, int entryIndex);
    // The entry ends up at toIndex; ids are kept, only starts change.
    bool moveEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement, int fromIndex,
                   int toIndex);

    // Creation checks and the undo of created blocks, as the list edits use them.
    bool validatePatternForInsert(const SequencerPatternEngine& patterns, std::uint64_t patternId, int repeats,
                                  std::int64_t& lengthTicks) const;
    bool validateSequenceForInsert(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                                   std::uint8_t sequenceNumber, int repeats, std::int64_t& lengthTicks) const;
    // Deletes the blocks, last first.
    void rollbackCreatedBlocks(SequencerArrangementEngine& arrangement, const std::vector<std::uint64_t>& blockIds) const;

    std::uint64_t getRevision() const noexcept;

private:
    // Makes one block at the given start tick; its id, or 0 when it cannot.
    using BlockCreator = std::function<std::uint64_t(std::int64_t startTick)>;

    bool appendBlocks(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement, int repeats,
                      std::int64_t lengthTicks, std::uint64_t& firstCreatedBlockId, const BlockCreator& createBlock);
    bool insertBlocksAtEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                             int entryIndex, int repeats, std::int64_t lengthTicks, std::uint64_t& firstCreatedBlockId,
                             const BlockCreator& createBlock);

    std::uint64_t revision { 0 };
};

} // namespace nolk::sequencer
