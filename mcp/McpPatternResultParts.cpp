/*
 * Assembles the result for one sequencer pattern while rebuilding as little as possible.
 * patternResult finds the pattern and its kept entry; if the pattern object differs from the one
 * last answered, padsOf walks its phrases and calls writePhrase for those that changed, which in
 * turn has writeRun build the event runs that are not kept. Each level yields a JSON value
 * together with its text, and the two must always describe the same content. Use counters decide
 * which kept phrases and patterns are dropped.
 */
#include "mcp/McpPatternResultParts.h"

#include "audio/engine/PadAuditionEngine.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpSequencerResults.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>
#include <array>
#include <string>

namespace nolk::desktop
{
namespace
{
using mcp::TextPiece;

// Patterns kept at most; the one answered longest ago goes first.
constexpr std::size_t keptPatterns = 8;

// The text is held as a shared constant string, so one piece can sit in several answers without
// being copied.
TextPiece pieceOfText(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

using mcp::FixedJsonText;
using mcp::appendJoinedElements;
using mcp::joinedElementsText;
} // namespace

// Only these members decide whether kept steps are reused. If the active step comes to depend on
// another metric, it has to be compared here too, or runs would keep steps worked out on the old
// grid.
bool McpPatternResultParts::StepGrid::operator==(const StepGrid& other) const noexcept
{
    return freeTiming == other.freeTiming && metrics.gridTicks == other.metrics.gridTicks
           && metrics.lengthTicks == other.metrics.lengthTicks && metrics.stepCount == other.metrics.stepCount;
}

// An event for which activeStepOf finds no step still appears among the events, so the step list
// can be shorter. Steps are not merged: two events on one step list it twice.
McpPatternResultParts::RunParts McpPatternResultParts::writeRun(const std::vector<sequencer::PadEvent>& events,
                                                                const StepGrid& grid)
{
    RunParts run;
    run.events.reserve(events.size());
    for (const auto& event : events)
    {
        run.events.push_back(eventVar(event));
        if (const auto step = activeStepOf(event.startTick, grid.freeTiming, grid.metrics))
            run.steps.push_back(tickVar(*step));
    }
    run.eventsText = joinedElementsText(run.events);
    run.stepsText = joinedElementsText(run.steps);
    return run;
}

// Builds the phrase twice from the same runs, once as a value and once as text. A member added to
// one form must be added to the other at the same place, since the text is sent without being
// written again from the value.
void McpPatternResultParts::writePhrase(const sequencer::PadPhrase& phrase, const StepGrid& grid, KeptPhrase& kept)
{
    static const FixedJsonText betweenStepsAndEvents("], \"events\": [");
    static const FixedJsonText closePhrase("]}");

    // The predicate accepts every event, so the runs together cover the whole phrase; writeRun
    // supplies the parts of a run that is not kept.
    const auto runs = kept.runs.runsOf(
        phrase.events, grid, [](const sequencer::PadEvent&) { return true; }, writeRun);
    juce::Array<juce::var> events;
    juce::Array<juce::var> steps;
    events.ensureStorageAllocated(static_cast<int>(phrase.events.size()));
    std::vector<const mcp::WrittenJsonValue*> eventTexts;
    std::vector<const mcp::WrittenJsonValue*> stepTexts;
    for (const auto* run : runs)
    {
        for (const auto& event : run->written.events)
            events.add(event);
        for (const auto& step : run->written.steps)
            steps.add(step);
        eventTexts.push_back(&run->written.eventsText);
        stepTexts.push_back(&run->written.stepsText);
    }
    kept.runs.dropUnused();

    // The index counts from 0 and the group and pad numbers from 1: 17 becomes group 2, pad 2.
    const int globalPadIndex = phrase.globalPadIndex;
    auto phraseVar = mcp::json::object({ { "globalPadIndex", globalPadIndex },
                                         { "groupIndex", globalPadIndex / 16 + 1 },
                                         { "padIndex", globalPadIndex % 16 + 1 },
                                         { "probabilityPercent", static_cast<int>(phrase.probabilityPercent) } });
    // The scalar members as written, the closing brace left off.
    auto headText = mcp::json::oneLineJson(phraseVar);
    headText.pop_back();
    phraseVar.getDynamicObject()->setProperty("activeSteps", juce::var(std::move(steps)));
    phraseVar.getDynamicObject()->setProperty("events", juce::var(std::move(events)));

    mcp::WrittenJsonValue written;
    headText += ", \"activeSteps\": [";
    // The escaped copy, for use inside a JSON string, must be made first, because the next line
    // moves headText away.
    written.textInString.push_back(pieceOfText(mcp::textInJsonString(headText)));
    written.text.push_back(pieceOfText(std::move(headText)));
    appendJoinedElements(written, stepTexts);
    betweenStepsAndEvents.appendTo(written);
    appendJoinedElements(written, eventTexts);
    closePhrase.appendTo(written);
    written.value = std::move(phraseVar);
    kept.written = std::move(written);
    // The phrase and grid are stored with the text they produced; padsOf compares against both to
    // decide whether the text still holds.
    kept.source = phrase;
    kept.grid = grid;
}

mcp::WrittenJsonValue McpPatternResultParts::padsOf(const sequencer::Pattern& pattern, KeptPattern& kept)
{
    static const FixedJsonText open("[");
    static const FixedJsonText close("]");

    const StepGrid grid { sequencer::patternMetrics(pattern), pattern.timing == sequencer::TimingDivision::NoGrid };
    // Each pass gets a new number, and a phrase still carrying an older one at the end was not in
    // this pattern.
    const auto use = ++kept.phraseUse;
    juce::Array<juce::var> pads;
    std::vector<const mcp::WrittenJsonValue*> phraseTexts;
    // A loaded pattern can hold two phrases for one pad: each needs its own kept copy, or the
    // second overwrites the text the first's entry in phraseTexts points at.
    std::array<int, padKeyStride> phrasesOfPad {};
    for (const auto& phrase : pattern.padPhrases)
    {
        // A phrase is left out only when it has no events and a probability of 0; either one alone
        // keeps it in the list.
        if (phrase.events.empty() && phrase.probabilityPercent == 0)
            continue;

        // The first phrase of pad 5 has key 5 and a second one 1 * 256 + 5 = 261. Later insertions
        // do not move entries of an unordered_map, so the pointers gathered in phraseTexts stay
        // valid.
        const int earlierOfPad = phrasesOfPad[phrase.globalPadIndex]++;
        auto& keptPhrase = kept.phrases[earlierOfPad * padKeyStride + phrase.globalPadIndex];
        // Empty text marks an entry that was just created and never written.
        if (keptPhrase.written.text.empty() || ! (keptPhrase.grid == grid) || ! (keptPhrase.source == phrase))
            writePhrase(phrase, grid, keptPhrase);
        keptPhrase.use = use;
        pads.add(keptPhrase.written.value);
        phraseTexts.push_back(&keptPhrase.written);
    }

    mcp::WrittenJsonValue written;
    open.appendTo(written);
    appendJoinedElements(written, phraseTexts);
    close.appendTo(written);
    std::erase_if(kept.phrases, [use](const auto& entry) { return entry.second.use != use; });
    written.value = juce::var(std::move(pads));
    return written;
}

juce::var McpPatternResultParts::patternResult(const runtime::ProjectSession& session,
                                               const audio::PadAuditionEngine& engine, long long patternId)
{
    // A negative id wraps to a large unsigned number for the lookup, while the error shows it as
    // given.
    const auto pattern = engine.sequencerPatternEngine().sharedPattern(static_cast<std::uint64_t>(patternId));
    if (pattern == nullptr)
        throw mcp::ToolError("Unknown patternId: " + std::to_string(patternId));

    auto& kept = patterns[pattern->patternId];
    kept.lastUse = ++uses;
    // Comparing the pointers is enough: the entry shares ownership of its pattern, so another
    // pattern cannot take the same address meanwhile. The source is set after the pads, so if
    // building throws, the next call builds again.
    if (kept.source != pattern)
    {
        kept.pads = padsOf(*pattern, kept);
        kept.source = pattern;
    }
    // At most one entry is added per call, so removing one restores the limit. The entry in use
    // has the highest lastUse and is never the one removed, which keeps the reference kept valid
    // below.
    if (patterns.size() > keptPatterns)
        patterns.erase(std::min_element(patterns.begin(), patterns.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        }));

    const auto metrics = sequencer::patternMetrics(*pattern);
    auto* answer = new mcp::WrittenJsonObject();
    juce::var result(answer);
    // The summary needs a name of its own, since the loop walks properties held inside it.
    const auto summary = patternSummaryVar(*pattern);
    for (const auto& member : summary.getDynamicObject()->getProperties())
        answer->add(member.name, member.value);
    answer->add("ok", true);
    answer->add("modelGeneration", static_cast<int>(session.getModelGeneration()));
    answer->add("barTicks", tickVar(metrics.ticksPerBar));
    answer->add("patternTicks", tickVar(metrics.lengthTicks));
    answer->add("stepCount", static_cast<int>(metrics.stepCount));
    answer->add("ticksPerStep", tickVar(metrics.gridTicks));
    answer->add("visiblePageCount", static_cast<int>(metrics.pageCount));
    answer->add("minimumBars", static_cast<int>(metrics.minimumBars));
    answer->add("pads", kept.pads);
    return result;
}

} // namespace nolk::desktop
