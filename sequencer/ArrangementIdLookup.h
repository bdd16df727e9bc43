#pragma once

#include "sequencer/LocalPadPhrase.h"
#include "sequencer/PadClip.h"
#include "sequencer/RecordsById.h"
#include "sequencer/SequenceBlock.h"

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

class SequencerArrangementEngine;

// The arrangement's pad-side records by id, for passes that resolve many ids at once (the
// engine's finders scan their lists). Of two records with one id the first in list order
// counts, as for the finders. Valid only while the arrangement is unchanged.
class ArrangementIdLookup
{
public:
    explicit ArrangementIdLookup(const SequencerArrangementEngine& arrangement);

    const PadClip* findPadClip(std::uint64_t clipId) const noexcept;
    const SequenceBlock* findSequenceBlock(std::uint64_t blockId) const noexcept;
    const LocalPadPhrase* findLocalPadPhrase(std::uint64_t localPhraseId) const noexcept;

private:
    RecordsById<PadClip> padClips;
    RecordsById<SequenceBlock> sequenceBlocks;
    RecordsById<LocalPadPhrase> localPhrases;
};

} // namespace nolk::sequencer
