#pragma once

#include "mcp/McpWrittenJson.h"
#include "sequencer/KeptEventRuns.h"
#include "sequencer/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// The pattern result (one pattern with its step metrics and, pad by pad, its events and active
// steps) put together from the parts the last results built and wrote: the pads of a pattern
// object it answered before (patterns are immutable values) are taken whole, and in a pattern
// that changed only the phrases that differ, and in them only the runs of events an edit
// touched (`sequencer::KeptEventRuns`), are built and written again. The answer reads as the
// object its members make and carries its written text (`mcp::WrittenJsonObject`), which the
// endpoint sends without writing it again. The parts are shared by the answers: nobody changes
// an answer in place. Message thread only.
class McpPatternResultParts
{
public:
    // Throws ToolError "Unknown patternId: <id>".
    juce::var patternResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                            long long patternId);

private:
    // What the active steps of a run depend on besides its events.
    struct StepGrid
    {
        sequencer::PatternMetrics metrics;
        bool freeTiming = false;

        bool operator==(const StepGrid& other) const noexcept;
    };

    // A run's events and active steps, as values and as text.
    struct RunParts
    {
        std::vector<juce::var> events;
        std::vector<juce::var> steps;
        mcp::WrittenJsonValue eventsText;
        mcp::WrittenJsonValue stepsText;
    };

    // One pad's phrase as last written, with the runs of its events: an edit changes one pad,
    // and the phrases of the others are taken whole.
    struct KeptPhrase
    {
        sequencer::PadPhrase source;
        StepGrid grid;
        mcp::WrittenJsonValue written;
        sequencer::KeptEventRuns<StepGrid, RunParts> runs;
        std::uint64_t use = 0;
    };

    struct KeptPattern
    {
        std::shared_ptr<const sequencer::Pattern> source;
        mcp::WrittenJsonValue pads;
        // By global pad index, plus padKeyStride for each earlier phrase of the same pad.
        std::unordered_map<int, KeptPhrase> phrases;
        std::uint64_t phraseUse = 0;
        std::uint64_t lastUse = 0;
    };

    // Above every global pad index (a byte).
    static constexpr int padKeyStride = 256;

    static RunParts writeRun(const std::vector<sequencer::PadEvent>& events, const StepGrid& grid);
    static void writePhrase(const sequencer::PadPhrase& phrase, const StepGrid& grid, KeptPhrase& kept);
    static mcp::WrittenJsonValue padsOf(const sequencer::Pattern& pattern, KeptPattern& kept);

    // The patterns answered last, by id: an agent reads and edits a few patterns at a time.
    std::unordered_map<std::uint64_t, KeptPattern> patterns;
    std::uint64_t uses = 0;
};

} // namespace nolk::desktop
