/*
 * Builds the detailed result for one pad as a JSON object. padResult looks the pad up in the live
 * session, writes the members that every pad has, then attaches one nested object holding the
 * settings of its sound source. The helpers turn a sample or a MIDI instrument into such an
 * object, while the plug-in form and the mix come from shared result fragments. Nothing is kept
 * between calls, so each call reads the project as it stands.
 */
#include "mcp/McpPadResult.h"

#include "domain/PadTrackModel.h"
#include "mcp/McpJson.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpToolArguments.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{
namespace
{
using mcp::json::object;

// Flattens the asset, its metadata, playback settings, analysis and chop cues into one object. Any
// trigger mode other than gate is reported as "one_shot", so a new mode needs its own case here.
juce::var sampleVar(const domain::AudioSampleSource& sample)
{
    const auto& playback = sample.playback;
    juce::Array<juce::var> cues;
    // The stored count is limited to the range 0 to maximumCueCount before it drives the loop, so
    // a negative count gives an empty list and an oversized one cannot push the index past the
    // maximum.
    const int cueCount = juce::jlimit(0, domain::ChopCuePoints::maximumCueCount, static_cast<int>(sample.chop.cueCount));
    for (int index = 0; index < cueCount; ++index)
        cues.add(sample.chop.cuePositionsNormalized[static_cast<std::size_t>(index)]);

    return object({ { "displayName", utf8Text(sample.asset.displayName) },
                    { "lengthInSamples", tickVar(sample.metadata.lengthInSamples) },
                    { "numChannels", static_cast<int>(sample.metadata.numChannels) },
                    { "triggerMode", playback.triggerMode == domain::SampleTriggerMode::gate ? "gate" : "one_shot" },
                    { "pitchSemitones", static_cast<int>(playback.pitchSemitones) },
                    { "reverse", playback.reverse },
                    { "muteGroup", static_cast<int>(playback.muteGroup) },
                    { "region", object({ { "startNormalized", playback.region.startNormalized },
                                         { "endNormalized", playback.region.endNormalized } }) },
                    { "adsr", object({ { "attackFraction", playback.adsr.attackFraction },
                                       { "attackLevel", playback.adsr.attackLevel },
                                       { "decayFraction", playback.adsr.decayFraction },
                                       { "sustainLevel", playback.adsr.sustainLevel },
                                       { "releaseFraction", playback.adsr.releaseFraction } }) },
                    { "loop", object({ { "active", playback.loop.loopActive },
                                       { "startNormalized", playback.loop.loopStartNormalized },
                                       { "endNormalized", playback.loop.loopEndNormalized } }) },
                    { "analysis", sampleAnalysisVar(sample.analysis) },
                    { "chopCuesNormalized", juce::var(std::move(cues)) } });
}

// The two flags at the end come from the source's own methods, so a reader need not work out from
// the identifiers and names whether an output or input is set.
juce::var midiInstrumentVar(const domain::MidiInstrumentSource& midi)
{
    return object({ { "midiOutputIdentifier", utf8Text(midi.midiOutputIdentifier) },
                    { "midiOutputName", utf8Text(midi.midiOutputName) },
                    { "rootNoteMidi", static_cast<int>(midi.rootNoteMidi) },
                    { "audioInputFirstChannel", static_cast<int>(midi.audioInputFirstChannel) },
                    { "audioInputName", utf8Text(midi.audioInputName) },
                    { "latencyCompensationMs", static_cast<int>(midi.latencyCompensationMs) },
                    { "hasMidiOutput", midi.hasMidiOutput() },
                    { "hasAudioInput", midi.hasAudioInput() } });
}
} // namespace

juce::var padResult(const runtime::ProjectSession& session, std::int64_t groupIndex, std::int64_t padIndex)
{
    // The lookup comes first because it throws for a pad the project lacks; the narrowing casts
    // and index arithmetic below then see only numbers that named a real pad.
    const auto& pad = mcp::requirePad(session, groupIndex, padIndex);
    const auto* sample = pad.audioSampleSource();
    const auto* instrument = pad.instrumentPluginSource();
    const auto* midi = pad.midiInstrumentSource();

    // The global index counts from 0 across groups of 16, while the inputs count from 1: group 3,
    // pad 5 gives (3 - 1) * 16 + (5 - 1) = 36.
    auto result = object({ { "ok", true },
                           { "modelGeneration", static_cast<int>(session.getModelGeneration()) },
                           { "groupIndex", static_cast<int>(groupIndex) },
                           { "padIndex", static_cast<int>(padIndex) },
                           { "globalPadIndex", static_cast<int>((groupIndex - 1) * 16 + (padIndex - 1)) },
                           { "name", utf8Text(pad.name()) },
                           { "hasSample", sample != nullptr },
                           { "hasInstrument", instrument != nullptr },
                           { "hasMidiInstrument", midi != nullptr },
                           { "sourceKind", padSourceKindName(pad.state()) },
                           { "mix", mixVar(pad.mixState()) },
                           { "insertEffectCount", pad.insertChain().activeEffectCount() } });

    // The pointer refers to the object that result owns, so members set through it appear in the
    // returned value.
    auto* members = result.getDynamicObject();
    // At most one settings object is attached, with the sample ahead of the plug-in and the
    // plug-in ahead of the MIDI instrument. A pad with no source gets none, and its three "has"
    // flags are all false.
    if (sample != nullptr)
        members->setProperty("sample", sampleVar(*sample));
    else if (instrument != nullptr)
        members->setProperty("instrument", instrumentVar(*instrument));
    else if (midi != nullptr)
        members->setProperty("midiInstrument", midiInstrumentVar(*midi));

    return result;
}

} // namespace nolk::desktop
