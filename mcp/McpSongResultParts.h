#pragma once

#include "mcp/McpTimelineItemsResult.h"
#include "mcp/McpWrittenJson.h"
#include "sequencer/KeptRecordRuns.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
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

// The song result (the arrangement's timeline items, sequence blocks and pad clips with the
// song's layout) put together from the parts the last results built and wrote: each list is
// kept run by run of its records (`sequencer::KeptRecordRuns`), and only the runs an edit
// changed are built and written again. The answer reads as the object its members make and
// carries its written text (`mcp::WrittenJsonObject`). The parts are shared by the answers:
// nobody changes an answer's lists in place. Message thread only.
class McpSongResultParts
{
public:
    juce::var songArrangementResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                                    std::uint64_t firstCreatedBlockId, std::uint64_t firstCreatedPadClipId);

    // A run's records as values and as the text of the list's elements.
    struct RunParts
    {
        std::vector<juce::var> values;
        mcp::WrittenJsonValue text;
    };

private:
    sequencer::KeptRecordRuns<TimelineItemContent, RunParts> items;
    sequencer::KeptRecordRuns<sequencer::SequenceBlock, RunParts> blocks;
    sequencer::KeptRecordRuns<sequencer::PadClip, RunParts> padClips;
};

} // namespace nolk::desktop
