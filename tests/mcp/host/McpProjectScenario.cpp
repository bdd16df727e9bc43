/*
 * Builds two fixed projects through the session and sequencer of a headless host: a small one with
 * varied content and a large one for bulk. Both set up the pads first, then the patterns, then the
 * blocks, tracks and clips that refer to earlier results by id. An id of 0 or a false result ends
 * the build with a message, and an empty string means success. Nothing is rolled back, so what was
 * made before a failure stays in the host.
 */
#include "McpProjectScenario.h"

#include "HeadlessMcpHost.h"
#include "domain/PadTrackModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/MixerInsertTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

namespace nolk::mcp::test
{
namespace
{
domain::PadTrackId padId(std::uint16_t group, std::uint16_t pad)
{
    return domain::PadTrackId(domain::GroupId { group }, pad);
}

// Describes a sample without writing a file. Id, path and hash all come from the name, so equal
// names give the same asset, and the hash is a label rather than a digest. The last metadata value
// is the length in seconds: 24000 frames give 0.5.
domain::AudioSampleSource describedSample(const std::string& name, std::int64_t frames)
{
    domain::AudioSampleSource sample;
    sample.asset = { "asset-" + name, "assets/" + name + ".wav", name, "wav", "hash-" + name };
    sample.metadata = { 48000.0, 2, frames, static_cast<double>(frames) / 48000.0 };
    return sample;
}

// Identifier and path follow from the name, while uniqueId is the same for each plug-in made here,
// so it cannot tell two of them apart.
domain::ExternalPluginInsertState synthState(const std::string& name, const std::string& sharedInstanceId)
{
    domain::ExternalPluginInsertState plugin;
    plugin.name = name;
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-" + name;
    plugin.fileOrIdentifier = "/plugins/" + name + ".vst3";
    plugin.manufacturerName = "Nolk Test";
    plugin.category = "Instrument|Synth";
    plugin.version = "1.0.0";
    plugin.stateBase64 = "U0VDUkVU";
    plugin.sharedInstanceId = sharedInstanceId;
    plugin.padNoteMidi = 48;
    plugin.uniqueId = 1234;
    return plugin;
}

// Adds four events for each listed pad, at ticks 0, 96, 192 and 288. Groups and pads count from 0
// here, unlike in padId, and pads are numbered through the groups in sixteens: group 1, pad 2
// becomes 18.
std::uint64_t patternWithEvents(sequencer::SequencerPatternEngine& patterns, int group, const juce::String& name,
                                std::initializer_list<int> pads)
{
    const auto id = patterns.createPattern(group, name);
    sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 24;
    for (const int pad : pads)
        for (std::int64_t tick = 0; tick < 384; tick += 96)
            patterns.addEvent(id, group * 16 + pad, tick, defaults);
    return id;
}

// The project allows only so many active inserts: the rest are added bypassed.
bool addInsert(runtime::ProjectSession& session, const domain::PadTrackId& pad, domain::InsertEffectType type,
               bool bypassed)
{
    const auto target = runtime::MixerInsertTarget::pad(pad);
    if (! session.addInsertEffect(target, type))
        return false;
    // The add call returns only success, so the id is read from the back of the chain; this relies
    // on a new insert being appended there.
    const auto id = session.findPadTrack(pad)->insertChain().effects.back().id;
    return ! bypassed || session.setInsertEffectBypassed(target, id, true);
}

// The arrangement written out and read back with one MIDI clip under another id.
bool renumberMidiClip(sequencer::SequencerArrangementEngine& arrangement, std::uint64_t from, std::uint64_t to)
{
    auto saved = arrangement.saveToVar();
    // The id is written as a double, which holds whole numbers of this size exactly; 3000000000
    // would not fit a signed 32-bit integer.
    if (auto* clips = saved["MidiClips"].getArray())
        for (auto& clip : *clips)
            if (static_cast<juce::int64>(clip["midiClipId"]) == static_cast<juce::int64>(from))
                clip.getDynamicObject()->setProperty("midiClipId", static_cast<double>(to));
    // The counter moves past the new id, so the next clip made cannot receive it again.
    saved["IdCounters"].getDynamicObject()->setProperty("nextMidiClipId", static_cast<double>(to + 1));
    // A successful load is not enough: had no clip matched the old id, only the lookup would show
    // it.
    return arrangement.loadFromVar(saved) && arrangement.findMidiClip(to) != nullptr;
}
} // namespace

// Both builders pass asset id 1 to createAudioClip, so this is registered before any audio clip is
// made. The source ranges they ask for stay within its 96000 samples.
sequencer::AudioAssetMetadata mcpLoopAsset()
{
    sequencer::AudioAssetMetadata asset;
    asset.audioAssetId = 1;
    asset.sourceLengthSamples = 96000;
    asset.sourceSampleRate = 48000.0;
    asset.numChannels = 2;
    asset.asset = describedSample("Loop", 96000).asset;
    return asset;
}

std::string buildMcpFixtureProject(HeadlessMcpHost& host)
{
    auto& session = host.session();
    auto& sequencer = host.sequencer();
    auto& patterns = sequencer.sequencerPatternEngine();
    auto& arrangement = sequencer.sequencerArrangement();

    auto kick = describedSample("Kick", 48000);
    kick.analysis = domain::AudioSampleAnalysis { 124.0, 0.75f, 9, domain::AudioSampleKeyMode::minor, 0.5f, 2,
                                                  "hash-Kick" };
    kick.chop = domain::sanitizeChopCuePoints({ 0.0, 0.25, 0.5 }, 48000);
    kick.playback.muteGroup = 3;
    auto snare = describedSample("Snare", 24000);
    snare.playback.triggerMode = domain::SampleTriggerMode::gate;

    domain::MidiInstrumentSource midi;
    midi.midiOutputIdentifier = "midi-out-1";
    midi.midiOutputName = "Outboard Synth";
    midi.audioInputName = "Input 3";
    midi.audioInputFirstChannel = 2;

    if (! session.assignAudioSampleToPad(padId(1, 1), kick) || ! session.assignAudioSampleToPad(padId(2, 3), snare)
        || ! session.assignInstrumentPluginToPad(padId(1, 2), synthState("Test Synth", "synth-a"))
        || ! session.setPadSource(padId(2, 1), domain::PadSource::midiInstrumentSource(midi)))
        return "could not set the pad sources";

    auto* colouredPad = session.findMutablePadTrack(padId(1, 4));
    if (colouredPad == nullptr || ! colouredPad->setTrackColour({ true, 10, 255, 60 }))
        return "could not colour a pad";

    // Beat lists pad 3 before pad 0, so its eight events are not added in pad order.
    const auto beat = patternWithEvents(patterns, 0, "Beat", { 3, 0 });
    const auto fill = patternWithEvents(patterns, 1, "Fill", { 2 });
    const auto number = sequencer.sequencerSequenceEngine().createSequence("Verse");
    if (beat == 0 || fill == 0 || number == 0
        || ! sequencer.sequencerSequenceEngine().addPatternClipToGroup(patterns, number, 0, beat, 0))
        return "could not make the patterns and the sequence";

    // The placements start 1536 ticks apart, at 0, 1536 and 3072, and are built from the ids made
    // above.
    if (arrangement.createSequenceBlockFromPattern(patterns, beat, 0) == 0
        || arrangement.createSequenceBlockFromSequence(patterns, sequencer.sequencerSequenceEngine(), number, 1536) == 0
        || arrangement.createDetachedPatternClips(patterns, fill, 3072) == 0)
        return "could not place the blocks and clips";

    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    if (! session.createAudioTrackForSongTimeline(sequencer, audioTrack, domain::AudioTrackChannelMode::mono)
        || ! session.createInstrumentTrackForSongTimeline(sequencer, instrumentTrack)
        || ! session.assignInstrumentPluginToInstrumentTrack(instrumentTrack, synthState("Pad Synth", "synth-b")))
        return "could not make the tracks";

    // An arrangement without lanes gives 0 here instead of a null dereference, and the check below
    // turns that into the error message.
    const auto lane = arrangement.getAudioLaneCount() > 0 ? arrangement.getAudioLaneAt(0)->audioLaneId : 0;
    if (! arrangement.registerAudioAssetMetadata(mcpLoopAsset()) || lane == 0
        || arrangement.createAudioClip(lane, 1, 384, 768, 0, 96000) == 0)
        return "could not place the audio clip";

    // The clip covers ticks 768 to 1152, and its notes use timeline ticks too, so the second
    // starts 192 ticks into it. Renumbering comes last because midiClip no longer names the clip
    // afterwards.
    const auto midiClip = arrangement.createMidiClip(instrumentTrack, 768, 384);
    if (midiClip == 0 || arrangement.addMidiClipNote(midiClip, 768, 96, 60, 100) == 0
        || arrangement.addMidiClipNote(midiClip, 960, 48, 67, 90) == 0 || ! renumberMidiClip(arrangement, midiClip, 3000000000ull))
        return "could not place the MIDI clip";

    return {};
}

std::string buildMcpLargeProject(HeadlessMcpHost& host)
{
    auto& session = host.session();
    auto& sequencer = host.sequencer();
    auto& patterns = sequencer.sequencerPatternEngine();
    auto& arrangement = sequencer.sequencerArrangement();

    // Each of the 128 pads gets two inserts, 256 in all. Only the reverbs of group 1 stay active,
    // which keeps the active count at 16.
    for (std::uint16_t group = 1; group <= 8; ++group)
        for (std::uint16_t pad = 1; pad <= 16; ++pad)
        {
            auto sample = describedSample("Sample " + std::to_string(group) + "-" + std::to_string(pad), 96000);
            sample.analysis = domain::AudioSampleAnalysis { 120.0, 0.5f, 0, domain::AudioSampleKeyMode::major, 0.5f, 1,
                                                            sample.asset.contentHash };
            if (! session.assignAudioSampleToPad(padId(group, pad), sample)
                || ! addInsert(session, padId(group, pad), domain::InsertEffectType::reverb, group > 1)
                || ! addInsert(session, padId(group, pad), domain::InsertEffectType::delay, true))
                return "could not set up pad " + std::to_string(group) + "-" + std::to_string(pad);
        }

    // The remainder spreads the 64 patterns evenly, eight to a group, with 12 events each. Index
    // 9, for example, lands in group 1 and plays pads 16, 21 and 25.
    std::vector<std::uint64_t> patternIds;
    for (int index = 0; index < 64; ++index)
        patternIds.push_back(patternWithEvents(patterns, index % 8, "Pattern " + juce::String(index + 1), { 0, 5, 9 }));

    // 25 blocks of three pad clips each: 100 items.
    for (int index = 0; index < 25; ++index)
        if (arrangement.createSequenceBlockFromPattern(patterns, patternIds[static_cast<std::size_t>(index)],
                                                       index * 384) == 0)
            return "could not place a block";

    // 20 x three detached pad clips, 20 audio clips and 20 MIDI clips: 100 more.
    std::uint64_t audioTrack = 0;
    std::uint64_t instrumentTrack = 0;
    if (! session.createAudioTrackForSongTimeline(sequencer, audioTrack, domain::AudioTrackChannelMode::stereo)
        || ! session.createInstrumentTrackForSongTimeline(sequencer, instrumentTrack)
        || ! arrangement.registerAudioAssetMetadata(mcpLoopAsset()) || arrangement.getAudioLaneCount() == 0)
        return "could not make the tracks";
    // The lane count was checked just above, so the first lane exists.
    const auto lane = arrangement.getAudioLaneAt(0)->audioLaneId;

    for (int index = 0; index < 20; ++index)
    {
        // The last block starts at 24 x 384 = 9216, so the clips begin one step later, at 9600,
        // and the last of them start at 9600 + 19 x 384 = 16896.
        const std::int64_t start = 9600 + index * 384;
        const auto midiClip = arrangement.createMidiClip(instrumentTrack, start, 384);
        // Indices 30 to 49 pick patterns that the blocks, which use 0 to 24, leave free. The MIDI
        // clip's id is tested before a note is added to it.
        if (arrangement.createDetachedPatternClips(patterns, patternIds[static_cast<std::size_t>(30 + index)], start) == 0
            || arrangement.createAudioClip(lane, 1, start, 384, 0, 48000) == 0 || midiClip == 0
            || arrangement.addMidiClipNote(midiClip, start, 96, 60, 100) == 0)
            return "could not place the clips";
    }

    return {};
}

} // namespace nolk::mcp::test
