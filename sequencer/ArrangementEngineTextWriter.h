#pragma once

#include "domain/SharedText.h"
#include "sequencer/KeptRecordRuns.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nolk::sequencer
{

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

    KeptRecordRuns<PadLane, Piece> padLanes;
    KeptRecordRuns<PadClip, Piece> padClips;
    KeptRecordRuns<SequenceBlock, Piece> sequenceBlocks;
    KeptRecordRuns<LocalPadPhrase, Piece> localPadPhrases;
    KeptRecordRuns<AudioAssetMetadata, Piece> audioAssets;
    KeptRecordRuns<AudioLane, Piece> audioLanes;
    KeptRecordRuns<AudioClip, Piece> audioClips;
    KeptRecordRuns<MidiClip, Piece> midiClips;
    std::unordered_map<std::string, Piece> structuralPieces;
};

} // namespace nolk::sequencer
