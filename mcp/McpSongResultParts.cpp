/*
 * Builds the JSON answer to a song edit while reusing list text from earlier answers. Each of the
 * three long lists goes through one template, which asks its own store for runs of records,
 * converts the runs that have to be written, and joins the pieces into one array. The stores are
 * members that live from call to call, so the saving comes from using the same object again. Each
 * list carries both its values and its finished text, and the two must agree.
 */
#include "mcp/McpSongResultParts.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpSequencerResults.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace nolk::desktop
{
namespace
{
// The list of `records` as values and text, from the runs `kept` wrote before where the
// records are the same.
template <typename Record, typename IdOf, typename ToVar>
mcp::WrittenJsonValue listOf(sequencer::KeptRecordRuns<Record, McpSongResultParts::RunParts>& kept,
                             const std::vector<Record>& records, IdOf&& idOf, ToVar&& toVar)
{
    static const mcp::FixedJsonText open("[");
    static const mcp::FixedJsonText close("]");

    // The callback writes one run: first a value per record, then the joined text made from those
    // values. The text holds no brackets, since a run is only a piece of the list.
    const auto runs = kept.runsOf(records, idOf, [&](auto begin, auto end) {
        McpSongResultParts::RunParts run;
        for (auto record = begin; record != end; ++record)
            run.values.push_back(toVar(*record));
        run.text = mcp::joinedElementsText(run.values);
        return run;
    });
    juce::Array<juce::var> values;
    values.ensureStorageAllocated(static_cast<int>(records.size()));
    std::vector<const mcp::WrittenJsonValue*> texts;
    texts.reserve(runs.size());
    // Values and texts are gathered in the same pass and order, so the array and its text list the
    // same elements. The texts are pointers into the kept runs, which must stay in place until
    // they are joined below.
    for (const auto* run : runs)
    {
        for (const auto& value : run->values)
            values.add(value);
        texts.push_back(&run->text);
    }
    mcp::WrittenJsonValue written;
    open.appendTo(written);
    mcp::appendJoinedElements(written, texts);
    close.appendTo(written);
    written.value = juce::var(std::move(values));
    return written;
}

// Items of different kinds may share an id; the kind keeps their runs apart.
std::uint64_t itemKey(const TimelineItemContent& item)
{
    // Id 5 gives 20 for kind 0 and 21 for kind 1. Keys stay distinct only while kind values lie
    // within 0 to 3; a fifth kind would collide with the next id.
    return item.view.id * 4 + static_cast<std::uint64_t>(item.view.kind);
}
} // namespace

juce::var McpSongResultParts::songArrangementResult(const runtime::ProjectSession& session,
                                                    const audio::PadAuditionEngine& engine,
                                                    std::uint64_t firstCreatedBlockId,
                                                    std::uint64_t firstCreatedPadClipId)
{
    const auto& arrangement = engine.getSequencerArrangement();
    const auto layout = songLayoutAnalysisVar(engine.analyseSequencerSongLayout());

    auto* answer = new mcp::WrittenJsonObject();
    // The var takes shared ownership of the new object at once, so it is released if a later step
    // throws.
    juce::var result(answer);
    answer->add("ok", true);
    answer->add("modelGeneration", static_cast<int>(session.getModelGeneration()));
    answer->add("firstCreatedBlockId", idVar(firstCreatedBlockId));
    answer->add("firstCreatedPadClipId", idVar(firstCreatedPadClipId));
    answer->add("songRevision", idVar(engine.getSequencerSongRevision()));
    // The layout is analysed once and given under two keys, so both show the same state.
    answer->add("sequenceSongLayout", layout);
    answer->add("songLayout", layout);
    answer->add("songEntries", songEntriesVar(engine));
    answer->add("timelineItems", listOf(items, timelineItemContents(arrangement), itemKey, timelineItemVar));
    answer->add("sequenceBlocks", listOf(blocks, arrangement.sequenceBlockList(),
                                         [](const sequencer::SequenceBlock& block) { return block.blockId; },
                                         [](const sequencer::SequenceBlock& block) { return sequenceBlockVar(block); }));
    answer->add("padClips", listOf(padClips, arrangement.padClipList(),
                                   [](const sequencer::PadClip& clip) { return clip.clipId; },
                                   [](const sequencer::PadClip& clip) { return padClipVar(clip); }));
    return result;
}

} // namespace nolk::desktop
