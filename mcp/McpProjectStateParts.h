#pragma once

#include "domain/ProjectModel.h"
#include "sequencer/ContentIdentity.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace nolk::desktop
{

// The larger parts of the project state result as the last read built them, each kept while
// what it is built from has not changed: the groups and the tracks while their content
// revisions are the same, the patterns, sequences and song timeline while their engine's content stamp is
// the same. So a read after a tempo edit builds the transport and the clips again, not the 128
// pads and the patterns. The parts are shared by the results: nobody changes a result in
// place. Message thread only.
class McpProjectStateParts
{
public:
    juce::var groups(const domain::ProjectModel& project, const std::function<juce::var()>& build);
    juce::var audioTracks(const domain::ProjectModel& project, const std::function<juce::var()>& build);

    // A part built from one engine, kept by the engine's content stamp.
    class EnginePart
    {
    public:
        juce::var get(sequencer::ContentStamp stamp, const std::function<juce::var()>& build);

    private:
        std::optional<sequencer::ContentStamp> builtFrom;
        juce::var value;
    };

    EnginePart patterns;
    EnginePart sequences;
    EnginePart sequenceBlocks;
    EnginePart padClips;
    EnginePart audioClips;
    EnginePart midiClips;
    EnginePart timelineItems;

private:
    // The content revisions of the groups and their pads, and of the tracks, the parts were
    // built from.
    std::optional<std::vector<std::uint64_t>> groupsFrom;
    juce::var groupsValue;
    std::optional<std::vector<std::uint64_t>> tracksFrom;
    juce::var tracksValue;
};

} // namespace nolk::desktop
