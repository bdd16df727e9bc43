#pragma once

// The small pieces that recur in the tools' results: each turns one model value into a JSON
// value whose members keep the order written here. Ids and ticks are written as 64-bit
// integers, counts and indexes as 32-bit ones. None of them fails.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace nolk::domain
{
enum class PadSourceKind : std::uint32_t;
struct AudioSampleAnalysis;
struct ExternalPluginInsertState;
struct MixerChannelState;
struct PadTrackMixState;
struct TrackColour;
}

namespace nolk::sequencer
{
class SequencerArrangementEngine;
struct PadClip;
struct Pattern;
struct SequenceBlock;
struct SongLayoutAnalysis;
}

namespace nolk::desktop
{

// Model text is UTF-8.
juce::String utf8Text(const std::string& text);

// Ids (unsigned in the model) and ticks or sample positions, both written as 64-bit integers.
juce::var idVar(std::uint64_t id);
juce::var tickVar(std::int64_t tick);

// The track an audio lane plays through; 0 when the arrangement has no such lane.
std::uint64_t audioLaneTrackId(const sequencer::SequencerArrangementEngine& arrangement, std::uint64_t audioLaneId);

// "audioSample", "instrumentPlugin", "midiInstrument", else "empty".
const char* padSourceKindName(domain::PadSourceKind kind);

// "4/4", "7/8".
juce::String signatureText(int numerator, int denominator);

// {"custom", "hex", "red", "green", "blue"}; "hex" is "#RRGGBB" only for a custom colour.
juce::var trackColourVar(domain::TrackColour colour);

// {"analyzed": false} without an analysis; otherwise tempo, key and where they came from.
juce::var sampleAnalysisVar(const std::optional<domain::AudioSampleAnalysis>& analysis);

// descriptiveName, else name.
juce::String instrumentDisplayName(const domain::ExternalPluginInsertState& plugin);
// The id under which the session shares one live instance: sharedInstanceId, else identifier,
// else fileOrIdentifier.
juce::String effectiveInstanceId(const domain::ExternalPluginInsertState& plugin);
// The plug-in's 14 describing members; its saved state never leaves the application.
juce::var instrumentVar(const domain::ExternalPluginInsertState& plugin);

juce::var patternSummaryVar(const sequencer::Pattern& pattern);
juce::var sequenceBlockVar(const sequencer::SequenceBlock& block);
juce::var padClipVar(const sequencer::PadClip& clip);
juce::var songLayoutAnalysisVar(const sequencer::SongLayoutAnalysis& analysis);

// Every sequence block, or every pad clip, of the arrangement in its stored order.
juce::var sequenceBlocksVar(const sequencer::SequencerArrangementEngine& arrangement);
juce::var padClipsVar(const sequencer::SequencerArrangementEngine& arrangement);

// A channel's level, pan, sends, mute and solo.
juce::var mixVar(const domain::MixerChannelState& mix);
juce::var mixVar(const domain::PadTrackMixState& mix);

} // namespace nolk::desktop
