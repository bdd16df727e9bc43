/*
 * Builds the JSON that tools return about events, sequences and the song, reading the engine and
 * the session through const references. For the steps of a phrase, activeStepsVar passes each
 * event's start through activeStepOf, which divides exactly on a grid and turns to freeTimingStep
 * when timing is free. songArrangementResult joins the arrangement's lists, the song entries and
 * the layout analysis into one object. Both complete results carry "ok" and the model generation,
 * which a client can send back as its stale-read guard.
 */
#include "mcp/McpSequencerResults.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpTimelineItemsResult.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/SongLayoutAnalysis.h"

#include <optional>
#include <string>

namespace nolk::desktop
{
namespace
{
using mcp::json::object;

// Written as a 32-bit integer, in line with the 0..2147483647 that expectedGenerationSchema
// declares for the value coming back.
juce::var generationVar(const runtime::ProjectSession& session)
{
    return static_cast<int>(session.getModelGeneration());
}

// Free timing: the nearest step (halves round up), a tick near the end wrapping round to the
// first step; nullopt when the pattern has no usable length.
std::optional<std::int64_t> freeTimingStep(std::int64_t startTick, const sequencer::PatternMetrics& metrics)
{
    // All three figures must be positive before any arithmetic: the step is a divisor and the
    // length is the period to wrap into.
    const auto stepTicks = metrics.gridTicks;
    const auto lengthTicks = metrics.lengthTicks;
    if (stepTicks <= 0 || lengthTicks <= 0 || metrics.stepCount <= 0)
        return std::nullopt;

    // Adding half a step before the integer division rounds to the nearest step. With 16 steps of
    // 24 ticks (length 384), tick 35 gives 47 / 24 = 1 and tick 36 gives 48 / 24 = 2. Tick 380
    // gives 392 / 24 = 16, which is past the last step, 15, and so becomes 0.
    const auto step = (sequencer::arrangement::wrapIntoPeriod(startTick, lengthTicks) + stepTicks / 2) / stepTicks;
    return step < metrics.stepCount ? step : 0;
}


} // namespace

juce::var songEntriesVar(const audio::PadAuditionEngine& engine)
{
    juce::Array<juce::var> entries;
    const int count = engine.getSequencerSongEntryCount();
    for (int index = 0; index < count; ++index)
    {
        // Made anew for each entry, so nothing carries over from the one before.
        sequencer::SongEntryView view;
        view.index = -1;
        // An entry the engine does not deliver is skipped, so the array can be shorter than the
        // count. A reader should go by the "index" member, not by the position in the array.
        if (! engine.getSequencerSongEntryAt(index, view))
            continue;
        entries.add(object({ { "index", static_cast<int>(view.index) },
                             { "sequenceBlockId", idVar(view.sequenceBlockId) },
                             { "sourceSequenceNumber", static_cast<int>(view.sourceSequenceNumber) },
                             { "sourcePatternId", idVar(view.sourcePatternId) },
                             { "timelineStartTick", tickVar(view.timelineStartTick) },
                             { "timelineLengthTicks", tickVar(view.timelineLengthTicks) },
                             { "timelineEndTickExclusive", tickVar(view.timelineEndTickExclusive) },
                             { "padClipCount", static_cast<int>(view.padClipCount) },
                             { "containsLocalPadClip", view.containsLocalPadClip } }));
    }
    return juce::var(std::move(entries));
}

// "startTick" is the stored start; "nudgePercent" stands beside it and is not worked into it. The
// step functions below use the same stored start.
juce::var eventVar(const sequencer::PadEvent& event)
{
    return object({ { "eventId", idVar(event.eventId) },
                    { "startTick", tickVar(event.startTick) },
                    { "lengthTicks", tickVar(event.lengthTicks) },
                    { "velocity", static_cast<int>(event.velocity) },
                    { "key", static_cast<int>(event.key) },
                    { "panPercent", static_cast<int>(event.panPercent) },
                    { "nudgePercent", static_cast<int>(event.nudgePercent) },
                    { "sliceNumber", static_cast<int>(event.sliceNumber) } });
}

// A null phrase gives an empty array, not a null value, so a reader can loop over the result
// without a special case.
juce::var activeStepsVar(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                         const sequencer::PatternMetrics& metrics)
{
    juce::Array<juce::var> steps;
    if (phrase == nullptr)
        return juce::var(std::move(steps));

    // The pattern is consulted only for its timing; the step size and count come from the metrics,
    // so both arguments must describe the same pattern.
    const bool freeTiming = pattern.timing == sequencer::TimingDivision::NoGrid;
    // Events without a step are left out, so the result cannot be matched with the phrase's events
    // by position.
    for (const auto& event : phrase->events)
        if (const auto step = activeStepOf(event.startTick, freeTiming, metrics))
            steps.add(tickVar(*step));
    return juce::var(std::move(steps));
}

std::optional<std::int64_t> activeStepOf(std::int64_t startTick, bool freeTiming,
                                         const sequencer::PatternMetrics& metrics)
{
    const auto stepTicks = metrics.gridTicks;
    // Has to come before the remainder below, which would otherwise divide by zero.
    if (stepTicks <= 0)
        return std::nullopt;
    if (freeTiming)
        return freeTimingStep(startTick, metrics);
    // On a grid the start is neither rounded nor wrapped: with 24-tick steps, tick 48 is step 2,
    // while tick 50 has no step and is left out.
    if (startTick % stepTicks == 0)
        return startTick / stepTicks;
    return std::nullopt;
}

juce::var sequenceResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                         int sequenceNumber)
{
    // Numbers are 8-bit: a larger one names no sequence rather than the one its low byte names.
    const auto* sequence = sequenceNumber >= 0 && sequenceNumber <= 255
                               ? engine.sequencerSequenceEngine().findSequence(static_cast<std::uint8_t>(sequenceNumber))
                               : nullptr;
    // A number outside 0 to 255 and one the engine does not know both arrive here as null, so they
    // end in the same error. The check must stay ahead of the first use of the sequence.
    if (sequence == nullptr)
        throw mcp::ToolError("Unknown sequenceNumber: " + std::to_string(sequenceNumber));

    // Slots keep the sequence's order, with the group shown from 1 as in the pattern summary.
    juce::Array<juce::var> slots;
    for (const auto& slot : sequence->patternSlots)
        slots.add(object({ { "groupIndex", static_cast<int>(slot.groupIndex) + 1 },
                           { "patternId", idVar(slot.patternId) },
                           { "startTick", tickVar(slot.startTick) } }));

    return object({ { "ok", true },
                    { "modelGeneration", generationVar(session) },
                    { "sequenceNumber", static_cast<int>(sequence->sequenceNumber) },
                    { "name", sequence->name },
                    { "bars", static_cast<int>(sequence->bars) },
                    { "tempoBpm", sequence->tempoBpm },
                    { "signatureNumerator", static_cast<int>(sequence->signatureNumerator) },
                    { "signatureDenominator", static_cast<int>(sequence->signatureDenominator) },
                    { "patternSlots", juce::var(std::move(slots)) } });
}

// The two created ids are written back just as the caller passes them; they are not looked up in
// the arrangement.
juce::var songArrangementResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                                std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId)
{
    const auto& arrangement = engine.getSequencerArrangement();
    const auto blocks = sequenceBlocksVar(arrangement);
    const auto padClips = padClipsVar(arrangement);
    const auto entries = songEntriesVar(engine);
    // Analysed once and written under both "sequenceSongLayout" and "songLayout", so the two keys
    // cannot disagree.
    const auto layout = songLayoutAnalysisVar(engine.analyseSequencerSongLayout());

    return object({ { "ok", true },
                    { "modelGeneration", generationVar(session) },
                    { "firstCreatedBlockId", idVar(firstCreatedBlockId) },
                    { "firstCreatedPadClipId", idVar(firstCreatedPadClipId) },
                    { "songRevision", idVar(engine.getSequencerSongRevision()) },
                    { "sequenceSongLayout", layout },
                    { "songLayout", layout },
                    { "songEntries", entries },
                    { "timelineItems", timelineItemsVar(arrangement) },
                    { "sequenceBlocks", blocks },
                    { "padClips", padClips } });
}

} // namespace nolk::desktop
