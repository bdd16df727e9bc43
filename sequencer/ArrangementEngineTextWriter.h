#pragma once

#include "domain/SharedText.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{

// What was written for each run of a list's records (clips, blocks, lanes), kept from one write
// to the next. Runs end after the records whose ids `eventEndsRun` picks, so a record added,
// removed, moved or changed changes the run it is in and leaves the others as they were, also
// when the list's order shifts around it. One thread at a time.
template <typename Record>
class KeptRecordRuns
{
public:
    using Piece = domain::SharedText::Piece;
    static constexpr std::size_t longestRun = 64;

    // The pieces of the runs of `records`, in order; a run whose records equal those of a run
    // written before is not written again. `idOf(record)` is the record's id, unique in the list;
    // `write(first, last)` writes the records of one run.
    template <typename IdOf, typename Write>
    std::vector<Piece> runsOf(const std::vector<Record>& records, IdOf&& idOf, Write&& write);

private:
    struct KeptRun
    {
        std::vector<Record> records;
        Piece written;
        std::uint64_t use = 0;
    };

    // By the id of the run's first record.
    std::unordered_map<std::uint64_t, KeptRun> runs;
    std::uint64_t currentUse = 1;
};

// Writes the arrangement's member of the sequencer state at the cost of what changed since its
// last write: the records of each list are written run by run (KeptRecordRuns), and only the
// runs an edit changed are written again. The pieces make up, byte for byte, the engine's
// `saveToVar()` as it stands as a member of the state in the multi-line layout (two spaces in).
// One thread at a time.
class ArrangementEngineTextWriter
{
public:
    using Piece = domain::SharedText::Piece;

    std::vector<Piece> write(const SequencerArrangementEngine& engine);

private:
    // The text between the lists, cut at each list's "[]", kept while it reads the same.
    std::vector<Piece> frame;

    KeptRecordRuns<PadLane> padLanes;
    KeptRecordRuns<PadClip> padClips;
    KeptRecordRuns<SequenceBlock> sequenceBlocks;
    KeptRecordRuns<LocalPadPhrase> localPadPhrases;
    KeptRecordRuns<AudioAssetMetadata> audioAssets;
    KeptRecordRuns<AudioLane> audioLanes;
    KeptRecordRuns<AudioClip> audioClips;
    KeptRecordRuns<MidiClip> midiClips;
    std::unordered_map<std::string, Piece> structuralPieces;
};

} // namespace nolk::sequencer
