/*
 * Answers id lookups for pad clips, sequence blocks and local phrases from three indexes filled
 * once in the constructor, each keyed by the id its lambda picks out. The finders only forward to
 * these indexes, so a pass that edits the arrangement needs a new lookup before it resolves
 * further ids.
 */
#include "sequencer/ArrangementIdLookup.h"

#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::sequencer
{

ArrangementIdLookup::ArrangementIdLookup(const SequencerArrangementEngine& arrangement)
    : padClips(arrangement.padClipList(), [](const PadClip& clip) { return clip.clipId; }),
      sequenceBlocks(arrangement.sequenceBlockList(), [](const SequenceBlock& block) { return block.blockId; }),
      localPhrases(arrangement.localPadPhraseList(), [](const LocalPadPhrase& phrase) { return phrase.localPhraseId; })
{
}

const PadClip* ArrangementIdLookup::findPadClip(std::uint64_t clipId) const noexcept
{
    return padClips.find(clipId);
}

const SequenceBlock* ArrangementIdLookup::findSequenceBlock(std::uint64_t blockId) const noexcept
{
    return sequenceBlocks.find(blockId);
}

const LocalPadPhrase* ArrangementIdLookup::findLocalPadPhrase(std::uint64_t localPhraseId) const noexcept
{
    return localPhrases.find(localPhraseId);
}

} // namespace nolk::sequencer
