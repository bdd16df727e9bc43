/*
 * Turns an engine's content into an immutable value and back. Each list is stored as runs of
 * records held by shared pointers, and a new value takes over the runs of the last one that still
 * read the same, so values kept one after another share their unchanged parts. The keeper
 * remembers its last value with the engine's content stamp, both to skip work and to find runs to
 * share. Restoring joins the runs into plain lists, puts back the id counters and replaces the
 * engine in one move.
 */
#include "sequencer/ArrangementEngineValue.h"

#include "sequencer/KeptEventRuns.h"

#include <algorithm>
#include <unordered_map>

namespace nolk::sequencer
{

namespace
{
// Runs end after the records whose ids `eventEndsRun` picks, or at 64 records, as the text
// writer cuts them: a record added, removed or changed changes the run it is in only.
constexpr std::size_t longestRun = 64;

template <typename Record, typename IdOf>
ArrangementEngineValue::Runs<Record> runsOf(const std::vector<Record>& records,
                                            const ArrangementEngineValue::Runs<Record>* before, IdOf idOf)
{
    // Points at the runs of the earlier value, which must outlive this call. Runs are cut with at
    // least one record in them, so front() has something to read.
    std::unordered_map<std::uint64_t, const std::shared_ptr<const std::vector<Record>>*> beforeByFirstId;
    if (before != nullptr)
        for (const auto& run : *before)
            beforeByFirstId.emplace(idOf(run->front()), &run);

    ArrangementEngineValue::Runs<Record> runs;
    std::size_t first = 0;
    for (std::size_t index = 0; index < records.size(); ++index)
    {
        // A run goes on until the last record, an id that ends runs, or the length limit. With 130
        // records and no such id, cuts fall after 64, 128 and 130, giving runs of 64, 64 and 2.
        if (index + 1 != records.size() && ! eventEndsRun(idOf(records[index])) && index + 1 - first < longestRun)
            continue;
        const auto begin = records.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = records.begin() + static_cast<std::ptrdiff_t>(index + 1);
        const auto found = beforeByFirstId.find(idOf(*begin));
        // The first id only proposes a candidate; the full comparison decides, as a record may
        // have changed or the run may have grown or shrunk under the same first id.
        if (found != beforeByFirstId.end() && std::equal(begin, end, (*found->second)->begin(), (*found->second)->end()))
            runs.push_back(*found->second);
        else
            runs.push_back(std::make_shared<const std::vector<Record>>(begin, end));
        first = index + 1;
    }
    return runs;
}

template <typename Record>
std::vector<Record> joined(const ArrangementEngineValue::Runs<Record>& runs)
{
    std::size_t count = 0;
    for (const auto& run : runs)
        count += run->size();
    std::vector<Record> records;
    records.reserve(count);
    for (const auto& run : runs)
        records.insert(records.end(), run->begin(), run->end());
    return records;
}
} // namespace

std::shared_ptr<const ArrangementEngineValue> ArrangementEngineValueKeeper::keep(const SequencerArrangementEngine& engine)
{
    // An equal stamp is taken to mean equal content, so the same value is handed out again without
    // reading the records.
    if (last != nullptr && engine.contentStamp() == lastStamp)
        return last;

    // A raw pointer is enough, since last keeps the earlier value alive until it is replaced at
    // the end.
    const auto* before = last.get();
    // The first value has no predecessor, and null makes runsOf build its runs anew.
    const auto runsBefore = [before](auto member) { return before != nullptr ? &(before->*member) : nullptr; };
    auto value = std::make_shared<ArrangementEngineValue>();
    using V = ArrangementEngineValue;
    value->padLanes = runsOf(engine.padLanes, runsBefore(&V::padLanes), [](const PadLane& r) { return r.laneId; });
    value->padClips = runsOf(engine.padClips, runsBefore(&V::padClips), [](const PadClip& r) { return r.clipId; });
    value->sequenceBlocks = runsOf(engine.sequenceBlocks, runsBefore(&V::sequenceBlocks),
                                   [](const SequenceBlock& r) { return r.blockId; });
    value->localPadPhrases = runsOf(engine.localPadPhrases, runsBefore(&V::localPadPhrases),
                                    [](const LocalPadPhrase& r) { return r.localPhraseId; });
    value->audioAssets = runsOf(engine.audioAssets, runsBefore(&V::audioAssets),
                                [](const AudioAssetMetadata& r) { return r.audioAssetId; });
    value->audioLanes = runsOf(engine.audioLanes, runsBefore(&V::audioLanes),
                               [](const AudioLane& r) { return r.audioLaneId; });
    value->audioClips = runsOf(engine.audioClips, runsBefore(&V::audioClips),
                               [](const AudioClip& r) { return r.audioClipId; });
    value->midiClips = runsOf(engine.midiClips, runsBefore(&V::midiClips),
                              [](const MidiClip& r) { return r.midiClipId; });
    value->timelineGrid = engine.timelineGrid;
    // The positions matter: restore reads the counters back by index, so a change of order here
    // must be made there too.
    value->nextIds = { engine.padLaneIdCounter,    engine.padClipIdCounter,    engine.sequenceBlockIdCounter,
                       engine.localPhraseIdCounter, engine.localEventIdCounter, engine.audioLaneIdCounter,
                       engine.audioClipIdCounter,   engine.midiClipIdCounter,   engine.midiNoteIdCounter };

    last = std::move(value);
    lastStamp = engine.contentStamp();
    return last;
}

void ArrangementEngineValueKeeper::restore(const ArrangementEngineValue& value, SequencerArrangementEngine& engine)
{
    // Made apart and moved in at the end, as a load is.
    SequencerArrangementEngine restored;
    restored.padLanes = joined(value.padLanes);
    restored.padClips = joined(value.padClips);
    restored.sequenceBlocks = joined(value.sequenceBlocks);
    restored.localPadPhrases = joined(value.localPadPhrases);
    restored.audioAssets = joined(value.audioAssets);
    restored.audioLanes = joined(value.audioLanes);
    restored.audioClips = joined(value.audioClips);
    restored.midiClips = joined(value.midiClips);
    restored.timelineGrid = value.timelineGrid;
    // Counters come back with the records, so numbering goes on from where it stood when the value
    // was kept.
    restored.padLaneIdCounter = value.nextIds[0];
    restored.padClipIdCounter = value.nextIds[1];
    restored.sequenceBlockIdCounter = value.nextIds[2];
    restored.localPhraseIdCounter = value.nextIds[3];
    restored.localEventIdCounter = value.nextIds[4];
    restored.audioLaneIdCounter = value.nextIds[5];
    restored.audioClipIdCounter = value.nextIds[6];
    restored.midiClipIdCounter = value.nextIds[7];
    restored.midiNoteIdCounter = value.nextIds[8];

    // What a load does after reading the records; on records an engine held, it finds them as
    // they are.
    restored.rebuildIdListsAfterLoad();
    restored.cleanupEmptyPadLanes();
    restored.removeUnusedLocalPhrases();
    restored.cleanupEmptyAudioLanes();
    restored.sortAll();

    // Counts on from the engine being replaced, so its revision rises although the content may be
    // older; it must be read before the move below overwrites it.
    restored.revision = engine.revision + 1;
    engine = std::move(restored);
}

} // namespace nolk::sequencer
