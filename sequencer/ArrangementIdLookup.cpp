#include "sequencer/ArrangementIdLookup.h"

#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

namespace nolk::sequencer
{
namespace
{
// Stable, so that of equal ids the first in list order comes first.
template <typename Entry>
void sortById(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
}
} // namespace

ArrangementIdLookup::ArrangementIdLookup(const SequencerArrangementEngine& arrangement)
{
    padClips.reserve(static_cast<std::size_t>(arrangement.getPadClipCount()));
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        if (const auto* clip = arrangement.getPadClipAt(index))
            padClips.push_back({ clip->clipId, clip });

    sequenceBlocks.reserve(static_cast<std::size_t>(arrangement.getSequenceBlockCount()));
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        if (const auto* block = arrangement.getSequenceBlockAt(index))
            sequenceBlocks.push_back({ block->blockId, block });

    localPhrases.reserve(static_cast<std::size_t>(arrangement.getLocalPadPhraseCount()));
    for (int index = 0; index < arrangement.getLocalPadPhraseCount(); ++index)
        if (const auto* phrase = arrangement.getLocalPadPhraseAt(index))
            localPhrases.push_back({ phrase->localPhraseId, phrase });

    sortById(padClips);
    sortById(sequenceBlocks);
    sortById(localPhrases);
}

template <typename Record>
const Record* ArrangementIdLookup::find(const std::vector<Entry<Record>>& entries, std::uint64_t id) noexcept
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                        [](const Entry<Record>& entry, std::uint64_t value) { return entry.id < value; });
    return found != entries.end() && found->id == id ? found->record : nullptr;
}

const PadClip* ArrangementIdLookup::findPadClip(std::uint64_t clipId) const noexcept
{
    return find(padClips, clipId);
}

const SequenceBlock* ArrangementIdLookup::findSequenceBlock(std::uint64_t blockId) const noexcept
{
    return find(sequenceBlocks, blockId);
}

const LocalPadPhrase* ArrangementIdLookup::findLocalPadPhrase(std::uint64_t localPhraseId) const noexcept
{
    return find(localPhrases, localPhraseId);
}

} // namespace nolk::sequencer
