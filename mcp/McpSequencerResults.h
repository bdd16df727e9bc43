#pragma once

// What agents read of the sequencer side: the fragments of a pattern's events and the steps
// they occupy (the pattern result itself is McpPatternResultParts); one sequence with its
// pattern slots; and the song arrangement with the ids a placing tool created.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::sequencer
{
struct PadEvent;
struct PadPhrase;
struct Pattern;
struct PatternMetrics;
}

namespace nolk::desktop
{

// The event's 8 members.
juce::var eventVar(const sequencer::PadEvent& event);

// The step of each event in the phrase's order, repeats kept. On a grid only events exactly
// on a step count; with free timing each event counts at its nearest step, the end wrapping
// round to step 0. Empty for a null phrase or a pattern without usable steps.
juce::var activeStepsVar(const sequencer::PadPhrase* phrase, const sequencer::Pattern& pattern,
                         const sequencer::PatternMetrics& metrics);
// The step one event of such a pattern counts at, if any.
std::optional<std::int64_t> activeStepOf(std::int64_t startTick, bool freeTiming,
                                         const sequencer::PatternMetrics& metrics);

// Throws ToolError "Unknown sequenceNumber: <number>".
juce::var sequenceResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                         int sequenceNumber);

// "songEntries": the song's entries in order, each with its block's place and pad clip count.
juce::var songEntriesVar(const audio::PadAuditionEngine& engine);

// Entries, timeline items, blocks, pad clips and the layout analysis; never throws.
juce::var songArrangementResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                                std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId);

} // namespace nolk::desktop
