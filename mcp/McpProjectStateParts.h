#pragma once

#include "domain/ProjectModel.h"
#include "mcp/McpWrittenJson.h"
#include "sequencer/ContentIdentity.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace nolk::desktop
{

// The larger parts of the project state result as the last read built and wrote them, each
// kept while what it is built from has not changed: the groups and the tracks while their
// content revisions are the same, the patterns, sequences and song timeline while their
// engine's content stamp is the same, the MIDI inputs while the system lists the same devices.
// So a read after a tempo edit builds and writes the transport and the clips again, not the 128
// pads and the patterns. The parts are shared by the results: nobody changes a result in
// place. Message thread only.
class McpProjectStateParts
{
public:
    using Written = mcp::WrittenJsonValue;
    using Build = std::function<juce::var()>;

    const Written& groups(const domain::ProjectModel& project, const Build& build);
    const Written& audioTracks(const domain::ProjectModel& project, const Build& build);
    const Written& midiInputSources(const juce::Array<juce::MidiDeviceInfo>& devices, const Build& build);

    // A part kept while a key built from its sources is the same.
    template <typename Key>
    class Part
    {
    public:
        const Written& get(const Key& key, const Build& build)
        {
            if (builtFrom != key)
            {
                written = Written::of(build());
                builtFrom = key;
            }
            return written;
        }

    private:
        std::optional<Key> builtFrom;
        Written written;
    };

    // Parts built from one engine, kept by the engine's content stamp.
    Part<sequencer::ContentStamp> patterns;
    Part<sequencer::ContentStamp> sequences;
    Part<sequencer::ContentStamp> sequenceBlocks;
    Part<sequencer::ContentStamp> padClips;
    Part<sequencer::ContentStamp> audioClips;
    Part<sequencer::ContentStamp> midiClips;
    Part<sequencer::ContentStamp> timelineItems;

private:
    // By the content revisions of the groups and their pads, of the tracks, and by the devices'
    // identifiers and names.
    Part<std::vector<std::uint64_t>> groupsPart;
    Part<std::vector<std::uint64_t>> tracksPart;
    Part<std::vector<juce::String>> midiInputsPart;
};

} // namespace nolk::desktop
