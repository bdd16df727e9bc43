/*
 * Builds the full project state result from the session, the audition engine and optional service
 * callbacks. projectStateResult adds the members one by one: cheap or fast-changing ones are built
 * on each call, while groups, tracks, patterns, sequences, timeline content and MIDI inputs go
 * through the caller's McpProjectStateParts, which runs the matching builder only when its key has
 * changed. A builder used that way may read only what its key covers, or a change elsewhere would
 * leave the old part in the result. The transport and MIDI input builders also have external
 * linkage.
 */
#include "mcp/McpProjectStateResult.h"

#include "audio/engine/PadAuditionEngine.h"
#include "domain/PadTrackModel.h"
#include "mcp/DesktopMcpServiceCallbacks.h"
#include "mcp/McpJson.h"
#include "mcp/McpProjectStateParts.h"
#include "mcp/McpResultFragments.h"
#include "mcp/McpTimelineItemsResult.h"
#include "mcp/McpWrittenJson.h"
#include "runtime/ProjectSession.h"
#include "runtime/TransportState.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "sequencer/realtime/TimeSignature.h"

namespace nolk::desktop
{
namespace
{
using mcp::json::object;

// The tests run from song to sequence, and whatever is left is reported as a pattern. The number
// is added only if the target has one, so readers must accept its absence.
juce::var playbackTargetVar(const domain::PlaybackTarget& target)
{
    const char* kind = target.isSong() ? "song" : target.isSequence() ? "sequence" : "pattern";
    auto result = object({ { "kind", kind } });
    if (const auto number = target.sequenceNumber())
        result.getDynamicObject()->setProperty("sequenceNumber", static_cast<int>(number->value()));
    return result;
}

// Every pad gets the same set of members whatever its source. Members of a source it does not hold
// are filled with an empty string, a mute group of 0 or the analysis form of no value, unlike
// padResult, which attaches an object only for a source that is present.
juce::var padVar(const domain::GroupModel& group, const domain::PadTrackModel& pad)
{
    const auto* sample = pad.audioSampleSource();
    const auto* instrument = pad.instrumentPluginSource();
    const auto* midi = pad.midiInstrumentSource();
    // Group ids and pad indices count from 1 and the result from 0: group 2, pad 1 gives 1 * 16 +
    // 0 = 16.
    const int globalPadIndex = (static_cast<int>(group.id().value) - 1) * 16 + (static_cast<int>(pad.padIndex()) - 1);

    return object({ { "padIndex", static_cast<int>(pad.padIndex()) },
                    { "globalPadIndex", globalPadIndex },
                    { "name", utf8Text(pad.name()) },
                    { "hasSample", sample != nullptr },
                    { "hasInstrument", instrument != nullptr },
                    { "hasMidiInstrument", midi != nullptr },
                    { "sourceKind", padSourceKindName(pad.state()) },
                    { "sampleName", sample != nullptr ? utf8Text(sample->asset.displayName) : juce::String() },
                    { "sampleAnalysis", sampleAnalysisVar(sample != nullptr ? sample->analysis : std::nullopt) },
                    { "instrumentName", instrument != nullptr ? instrumentDisplayName(*instrument) : juce::String() },
                    { "instrumentSharedInstanceId",
                      instrument != nullptr ? effectiveInstanceId(*instrument) : juce::String() },
                    { "midiOutputName", midi != nullptr ? utf8Text(midi->midiOutputName) : juce::String() },
                    { "midiAudioInputName", midi != nullptr ? utf8Text(midi->audioInputName) : juce::String() },
                    { "muteGroup", sample != nullptr ? static_cast<int>(sample->playback.muteGroup) : 0 },
                    { "trackColour", trackColourVar(pad.trackColour()) } });
}

// Runs only when the content revision of some group or pad has changed, or their order has.
// Anything shown here must therefore be covered by those revisions; session state such as the
// selection does not belong in it.
juce::var groupsVar(const domain::ProjectModel& project)
{
    juce::Array<juce::var> groups;
    for (const auto& group : project.groups())
    {
        juce::Array<juce::var> pads;
        for (const auto& pad : group.padTracks())
            pads.add(padVar(group, pad));

        groups.add(object({ { "groupIndex", static_cast<int>(group.id().value) },
                            { "name", utf8Text(group.name()) },
                            { "trackColour", trackColourVar(group.trackColour()) },
                            { "pads", juce::var(std::move(pads)) } }));
    }
    return juce::var(std::move(groups));
}

// Goes from position to id to pattern and skips an id that finds nothing, so the list can be
// shorter than the count. Only summaries are listed; the events are in the result for a single
// pattern.
juce::var patternsVar(const sequencer::SequencerPatternEngine& patterns)
{
    juce::Array<juce::var> result;
    for (int index = 0; index < patterns.getPatternCount(); ++index)
        if (const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(index)))
            result.add(patternSummaryVar(*pattern));
    return juce::var(std::move(result));
}

// The same walk for sequences, by sequence number, again passing over a number with no sequence
// behind it.
juce::var sequencesVar(const sequencer::SequencerSequenceEngine& sequences)
{
    juce::Array<juce::var> result;
    for (int index = 0; index < sequences.getSequenceCount(); ++index)
        if (const auto* sequence = sequences.findSequence(sequences.getSequenceNumberAt(index)))
            result.add(object({ { "sequenceNumber", static_cast<int>(sequence->sequenceNumber) },
                                { "name", sequence->name },
                                { "bars", static_cast<int>(sequence->bars) } }));
    return juce::var(std::move(result));
}

// The members for every track come first, then those that depend on its kind. The list is kept by
// the tracks' content revisions, so it should show nothing that can change without them.
juce::var audioTracksVar(const domain::ProjectModel& project)
{
    juce::Array<juce::var> result;
    for (const auto& track : project.audioTracks())
    {
        auto item = object({ { "audioTrackId", idVar(track.id()) },
                             { "name", utf8Text(track.name()) },
                             { "kind", track.isInstrumentTrack() ? "instrument" : "audio" },
                             { "channelMode",
                               track.channelMode() == domain::AudioTrackChannelMode::mono ? "mono" : "stereo" },
                             { "trackColour", trackColourVar(track.trackColour()) } });
        // The two tests are separate: an instrument track reports its MIDI input even while it has
        // no plug-in, and "instrumentPlugin" is absent until one is set.
        if (track.isInstrumentTrack())
            item.getDynamicObject()->setProperty("instrumentMidiInputSourceId",
                                                 utf8Text(track.instrumentMidiInputSourceId()));
        if (const auto* plugin = track.instrumentPluginSource())
            item.getDynamicObject()->setProperty("instrumentPlugin", instrumentVar(*plugin));
        result.add(item);
    }
    return juce::var(std::move(result));
}

// This list has no kept part, so it is built again on each read.
juce::var loadedInstrumentsVar(const runtime::ProjectSession& session)
{
    juce::Array<juce::var> result;
    for (const auto& plugin : session.sharedInstrumentPlugins())
        result.add(instrumentVar(plugin));
    return juce::var(std::move(result));
}

// Builds a list from a count, a lookup by position and a builder for one entry, leaving out
// positions whose lookup gives null. Entry appears in no parameter, so the caller must name it;
// the other types are deduced.
template <typename Entry, typename Count, typename At, typename Build>
juce::var entriesVar(Count count, At at, Build build)
{
    juce::Array<juce::var> result;
    for (int index = 0; index < count(); ++index)
        if (const Entry* entry = at(index))
            result.add(build(*entry));
    return juce::var(std::move(result));
}

// The clip refers to its lane, not its track, so the track id is looked up through the
// arrangement. That is safe to keep under the arrangement's stamp because clip and lane are read
// from the same engine.
juce::var audioClipVar(const sequencer::SequencerArrangementEngine& arrangement, const sequencer::AudioClip& clip)
{
    return object({ { "audioClipId", idVar(clip.audioClipId) },
                    { "audioTrackId", idVar(audioLaneTrackId(arrangement, clip.audioLaneId)) },
                    { "audioLaneId", idVar(clip.audioLaneId) },
                    { "audioAssetId", idVar(clip.audioAssetId) },
                    { "timelineStartTick", tickVar(clip.timelineStartTick) },
                    { "timelineLengthTicks", tickVar(clip.timelineLengthTicks) },
                    { "sourceStartSample", tickVar(clip.sourceStartSample) },
                    { "sourceLengthSamples", tickVar(clip.sourceLengthSamples) },
                    { "gainDb", static_cast<double>(clip.gainDb) },
                    { "panPercent", static_cast<int>(clip.panPercent) },
                    { "reverse", clip.reverse },
                    { "holdTempo", clip.holdTempo },
                    { "muted", clip.muted } });
}

// Notes are listed whether or not they fall inside the part of the source that the clip plays, so
// a reader must compare their ticks with the clip's source range.
juce::var midiClipVar(const sequencer::MidiClip& clip)
{
    juce::Array<juce::var> notes;
    // Note starts are given twice, in source ticks and relative to the clip's source start. With a
    // source start of 960, a note at 1200 is at local tick 240 and one at 720 at -240.
    for (const auto& note : clip.notes)
        notes.add(object({ { "noteId", idVar(note.noteId) },
                           { "startTick", tickVar(note.startTick) },
                           { "clipLocalStartTick", tickVar(note.startTick - clip.sourceStartTick) },
                           { "lengthTicks", tickVar(note.lengthTicks) },
                           { "key", static_cast<int>(note.key) },
                           { "velocity", static_cast<int>(note.velocity) } }));

    // The end tick is the first one after the clip: a start of 3840 and a length of 1920 give
    // 5760, where a following clip may begin without overlap.
    return object({ { "midiClipId", idVar(clip.midiClipId) },
                    { "audioTrackId", idVar(clip.audioTrackId) },
                    { "timelineStartTick", tickVar(clip.timelineStartTick) },
                    { "timelineLengthTicks", tickVar(clip.timelineLengthTicks) },
                    { "timelineEndTickExclusive", tickVar(clip.timelineStartTick + clip.timelineLengthTicks) },
                    { "sourceStartTick", tickVar(clip.sourceStartTick) },
                    { "sourceLengthTicks", tickVar(clip.sourceLengthTicks) },
                    { "muted", clip.muted },
                    { "notes", juce::var(std::move(notes)) } });
}
} // namespace

// Takes the state as a plain integer, so values outside the listed cases can arrive; they read as
// "stopped", just like the stopped state itself.
const char* transportStatusName(std::int32_t state)
{
    switch (state)
    {
        case runtime::TransportState::playing: return "playing";
        case runtime::TransportState::recordArmed: return "recording_armed";
        case runtime::TransportState::recording: return "recording";
        default: return "stopped";
    }
}

// The status comes from the session's snapshot and "isSequencerPlaying" from the engine. Neither
// is derived from the other, so code that needs both should read both. Nothing here is kept
// between reads, as the playhead moves all the time during playback.
juce::var transportStateVar(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine)
{
    const int numerator = engine.getSequencerSignatureNumerator();
    const int denominator = engine.getSequencerSignatureDenominator();
    return object({ { "status", transportStatusName(session.getTransportSnapshot()) },
                    { "isSequencerPlaying", engine.isSequencerTransportPlaying() },
                    // Where the listener is, as drawn: within a looping source.
                    { "playheadTick", tickVar(engine.getSequencerHeardPlayheadTick()) },
                    { "playbackPatternId", idVar(engine.getSequencerPlaybackPatternId()) },
                    { "signatureNumerator", numerator },
                    { "signatureDenominator", denominator },
                    { "signature", signatureText(numerator, denominator) },
                    { "activePlaybackTarget", playbackTargetVar(session.getActivePlaybackTarget()) } });
}

// Two fixed entries stand ahead of the system's devices, so the list has two entries when no
// device is connected and five with three devices.
juce::var midiInputSourcesVar(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::Array<juce::var> sources;
    sources.add(object({ { "identifier", "" }, { "displayName", "ALL MIDI + KEYBOARD" }, { "internalKeyboard", false } }));
    sources.add(object({ { "identifier", "__internal_keyboard" },
                         { "displayName", "INTERNAL KEYBOARD" },
                         { "internalKeyboard", true } }));
    // A device that reports no name is shown by its identifier, so its display name is not left
    // blank.
    for (const auto& device : devices)
        sources.add(object({ { "identifier", device.identifier },
                             { "displayName", device.name.isNotEmpty() ? device.name : device.identifier },
                             { "internalKeyboard", false } }));
    return juce::var(std::move(sources));
}

// The session and engine are only read, but parts is updated along the way and must outlive the
// call for the next read to gain from it. Passing a new one still gives a complete result, with
// every part built afresh.
juce::var projectStateResult(const runtime::ProjectSession& session, const audio::PadAuditionEngine& engine,
                             const DesktopMcpServiceCallbacks& callbacks,
                             const juce::Array<juce::MidiDeviceInfo>& midiInputDevices, McpProjectStateParts& parts)
{
    const auto& project = session.getProject();
    const auto& selection = session.getSelection();
    const auto& arrangement = engine.getSequencerArrangement();
    const auto& patternEngine = engine.sequencerPatternEngine();
    const auto& sequenceEngine = engine.sequencerSequenceEngine();
    // One stamp serves the five parts built from the arrangement. Each compares it with the stamp
    // it was last built from, so any change to the arrangement rebuilds all five.
    const auto arrangementStamp = arrangement.contentStamp();
    const int numerator = engine.getSequencerSignatureNumerator();
    const int denominator = engine.getSequencerSignatureDenominator();
    // The layout is analysed and written once per read, then added under two names below, so both
    // members always show the same content.
    const auto songLayout = mcp::WrittenJsonValue::of(songLayoutAnalysisVar(engine.analyseSequencerSongLayout()));

    // Written member by member, the parts that did not change since the last read taken as
    // they were written then.
    auto* result = new mcp::WrittenJsonObject();
    // The var takes ownership at once, so the object is freed if a later step throws. The raw
    // pointer stays valid for the additions as long as resultVar lives.
    const juce::var resultVar(result);
    result->add("ok", true);
    result->add("modelGeneration", static_cast<int>(session.getModelGeneration()));
    result->add("projectName", utf8Text(session.getCurrentProjectDisplayName()));
    result->add("dirty", session.isDirty());
    result->add("tempoBpm", engine.getSequencerTempoBpm());
    result->add("signatureNumerator", numerator);
    result->add("signatureDenominator", denominator);
    result->add("signature", signatureText(numerator, denominator));
    result->add("transport", transportStateVar(session, engine));
    result->add("selection", object({ { "groupIndex", static_cast<int>(selection.groupId.value) },
                                      { "padIndex", static_cast<int>(selection.padTrackId.padNumber()) } }));
    // The callback captures by reference, which works because the part calls it, if at all, before
    // this call returns.
    result->add("groups", parts.groups(project, [&] { return groupsVar(project); }));
    // Patterns and sequences each use their own engine's stamp, so editing a pattern need not
    // rebuild the timeline parts, nor the other way round.
    result->add("patterns", parts.patterns.get(patternEngine.contentStamp(), [&] { return patternsVar(patternEngine); }));
    result->add("sequences",
                parts.sequences.get(sequenceEngine.contentStamp(), [&] { return sequencesVar(sequenceEngine); }));
    result->add("timelineItems", parts.timelineItems.get(arrangementStamp, [&] { return timelineItemsVar(arrangement); }));
    result->add("sequenceBlocks",
                parts.sequenceBlocks.get(arrangementStamp, [&] { return sequenceBlocksVar(arrangement); }));
    result->add("padClips", parts.padClips.get(arrangementStamp, [&] { return padClipsVar(arrangement); }));
    result->add("sequenceSongLayout", songLayout);
    result->add("songLayout", songLayout);
    result->add("audioTracks", parts.audioTracks(project, [&] { return audioTracksVar(project); }));
    result->add("loadedInstruments", loadedInstrumentsVar(session));
    result->add("midiInputSources",
                parts.midiInputSources(midiInputDevices, [&] { return midiInputSourcesVar(midiInputDevices); }));
    // The lambdas adapt the arrangement's count and lookup methods to entriesVar. This builder
    // also needs the arrangement itself, to find each clip's track.
    result->add("audioClips", parts.audioClips.get(arrangementStamp, [&] {
        return entriesVar<sequencer::AudioClip>(
            [&] { return arrangement.getAudioClipCount(); }, [&](int i) { return arrangement.getAudioClipAt(i); },
            [&](const auto& clip) { return audioClipVar(arrangement, clip); });
    }));
    // MIDI clips hold their track id directly, so their builder captures nothing.
    result->add("midiClips", parts.midiClips.get(arrangementStamp, [&] {
        return entriesVar<sequencer::MidiClip>(
            [&] { return arrangement.getMidiClipCount(); }, [&](int i) { return arrangement.getMidiClipAt(i); },
            [](const auto& clip) { return midiClipVar(clip); });
    }));
    // The cast selects juce::var's 64-bit integer constructor.
    result->add("ticksPerBar", static_cast<juce::int64>(sequencer::ticksPerBar(numerator, denominator)));

    // The three closing members depend on callbacks that may be unset. Each is tested before it is
    // called and its member left out when it is missing, so a reader must treat them as optional.
    // They are asked on every read, since no key tells when their answers change.
    if (callbacks.metronomeState)
        result->add("metronome", callbacks.metronomeState());
    if (callbacks.audioDeviceSettingsState)
        result->add("audioDeviceSettings", callbacks.audioDeviceSettingsState());
    if (callbacks.audioImportSettingsState)
        result->add("audioImportSettings", callbacks.audioImportSettingsState());

    return resultVar;
}

} // namespace nolk::desktop
