#pragma once

#include <cstdint>
#include <vector>

namespace nolk::sequencer
{

struct LocalPadPhrase;
struct PadClip;
struct SequenceBlock;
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
    template <typename Record>
    struct Entry
    {
        std::uint64_t id;
        const Record* record;
    };

    template <typename Record>
    static const Record* find(const std::vector<Entry<Record>>& entries, std::uint64_t id) noexcept;

    std::vector<Entry<PadClip>> padClips;
    std::vector<Entry<SequenceBlock>> sequenceBlocks;
    std::vector<Entry<LocalPadPhrase>> localPhrases;
};

} // namespace nolk::sequencer
