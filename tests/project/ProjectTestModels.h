/*
 * Builds the project models that tests read, write and compare, and wraps the serializer in one
 * call for each direction. Small builders make single parts such as an insert, a chain, a group or
 * a mapping, and everyKindProject joins them into one large project whose lanes and mappings refer
 * to its own inserts, pads and tracks. The functions are inline and return by value, so several
 * test sources can include the header and each caller may change what it gets.
 */
#pragma once

#include "domain/ProjectModel.h"
#include "project/JsonProjectSerializer.h"

#include <string>
#include <vector>

namespace nolk::project::test
{

// A built-in insert that is valid and active.
inline domain::InsertEffectState activeInsert(std::string id)
{
    domain::InsertEffectState insert;
    insert.id = std::move(id);
    insert.type = domain::InsertEffectType::delay;
    // The parameters belong to the type, so code that changes the type afterwards has to fetch the
    // defaults again, as everyKindProject does for its filter.
    insert.params = domain::defaultInsertEffectParams(domain::InsertEffectType::delay);
    return insert;
}

// Keeps the order of the ids and does not remove repeats; an empty list gives an empty chain.
inline domain::InsertEffectChain chainOf(const std::vector<std::string>& ids)
{
    domain::InsertEffectChain chain;

    for (const auto& id : ids)
        chain.effects.push_back(activeInsert(id));

    return chain;
}

// A project with no groups, tracks, mappings or inserts.
inline domain::ProjectModel bareProject()
{
    return domain::ProjectModel(domain::ProjectId("project-1"), "SONG", 120.0, domain::ProjectFormatVersion { 0, 14 },
                                domain::PlaybackTarget::defaultTarget(), domain::MixerChannelState {}, {}, {}, {}, {}, {});
}

// A group of `padCount` empty pads, named after the group id.
inline domain::GroupModel emptyGroup(std::uint16_t id, std::uint16_t padCount = 16)
{
    std::vector<domain::PadTrackModel> pads;

    // Pads are numbered from 1 while the vector counts from 0, so padTracks()[0] has number 1.
    for (std::uint16_t n = 1; n <= padCount; ++n)
        pads.emplace_back(domain::PadTrackId(domain::GroupId { id }, n), n, "EMPTY", domain::PadSourceKind::empty);

    return domain::GroupModel(domain::GroupId { id }, id, "GROUP " + std::to_string(id), std::move(pads),
                              domain::MixerChannelState {}, {}, {});
}

inline domain::AudioTrackModel audioTrack(std::uint64_t id, domain::InsertEffectChain chain = {})
{
    return domain::AudioTrackModel(id, "AUDIO " + std::to_string(id), {}, std::move(chain), {},
                                   domain::AudioTrackChannelMode::stereo, domain::AudioTrackKind::audio, std::nullopt, {});
}

// The text of a whole document: one group (so it loads) plus the given top-level keys.
inline std::string documentWith(const std::string& keys)
{
    // The keys are raw JSON members without outer braces or a leading comma: "tempo": 90 gives
    // {"groups": [{"id": 1}], "tempo": 90}. Empty keys add no comma, so the text stays valid.
    return R"({"groups": [{"id": 1}])" + (keys.empty() ? std::string() : ", " + keys) + "}";
}

inline domain::ProjectModel readDocument(const std::string& text)
{
    // The model is returned by value, so nothing refers to the temporary objects once the
    // statement ends. When the text is refused, the exception passes on to the caller.
    return JsonProjectSerializer().deserialize(text).model();
}

inline std::string writeDocument(const domain::ProjectModel& project)
{
    return JsonProjectSerializer().serialize(ProjectDocument(project));
}

// The send A level on controller 20 of channel 1.
inline domain::MidiMapping sendALevelMapping()
{
    using namespace domain;
    // Pad and track ids are not set here. Callers that aim the mapping at a pad or track change
    // targetKind and fill in the matching id.
    MidiMapping mapping;
    mapping.source = MidiControlSource { MidiControlSourceKind::controller, 1, 20 };
    mapping.parameter.targetKind = MidiMappedTargetKind::sendA;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "SEND A";
    mapping.parameter.parameterLabel = "LEVEL";
    return mapping;
}

// A hosted plug-in whose every field is set.
inline domain::ExternalPluginInsertState everyKindPlugin(std::string name, std::string sharedInstanceId)
{
    using namespace domain;
    // The values are matched by position, so their order must follow the fields of the struct. A
    // name of "Verb" gives "Verb Deluxe", "VST3-Verb" and "/plugins/Verb.vst3".
    return ExternalPluginInsertState { name, name + " Deluxe", "VST3", "VST3-" + name, "/plugins/" + name + ".vst3", "Maker",
                                       "Instrument", "2.0", "QUJD", std::move(sharedInstanceId), 48, 7, -3 };
}

// A sample source with analysis, cues and changed playback settings.
inline domain::AudioSampleSource everyKindSampleSource()
{
    using namespace domain;
    AudioSampleSource source;
    source.asset = AudioAssetReference { "asset-1", "assets/asset-1.wav", "KICK", "wav", "hash-1" };
    // The numbers agree with each other: 96000 / 48000.0 = 2.0. Change them together.
    source.metadata = AudioSampleMetadata { 48000.0, 2, 96000, 2.0 };
    source.playback.pitchSemitones = -5;
    source.playback.reverse = true;
    source.analysis = AudioSampleAnalysis { 128.0, 0.75f, 9, AudioSampleKeyMode::minor, 0.5f, 1, "hash-1" };
    source.chop.cuePositionsNormalized[1] = 0.5;
    // A count of 2 takes in entries 0 and 1; entry 0 keeps its default.
    source.chop.cueCount = 2;
    return source;
}

// A project holding every kind of content the document stores: inserts of both kinds, groups,
// pads of every source, automation, instrument and audio tracks, mappings, a sequencer state.
inline domain::ProjectModel everyKindProject()
{
    using namespace domain;
    auto project = bareProject();
    project.setName("EVERY KIND");
    project.setTempo(87.333333333333);
    project.setActivePlaybackTarget(PlaybackTarget::song());
    project.setMasterMixState(MixerChannelState { -3.5, 0.25, 0.0, 1.0, true, false });
    project.setSequencerStateJson(R"({"patterns": [], "bars": 4})");

    auto hosted = activeInsert("fx-hosted");
    // Only the kind and the plug-in change; type and params keep the delay values from
    // activeInsert.
    hosted.kind = InsertEffectKind::externalPlugin;
    hosted.plugin = everyKindPlugin("Verb", "0123456789abcdef0123456789abcdef");
    auto bypassedInsert = activeInsert("fx-bypassed");
    bypassedInsert.type = InsertEffectType::filterLowPass;
    bypassedInsert.params = defaultInsertEffectParams(InsertEffectType::filterLowPass);
    bypassedInsert.bypassed = true;

    project.setSendAInsertChain(InsertEffectChain { { hosted, bypassedInsert } });
    project.setSendBInsertChain(chainOf({ "fx-b" }));
    project.setMasterInsertChain(chainOf({ "fx-m" }));

    // Five pads: the first four are given different sources below and the fifth stays empty.
    auto group = emptyGroup(1, 5);
    group.setMixState(MixerChannelState { 6.0, -1.0, 0.5, 0.25, false, true });
    group.setTrackColour(TrackColour { true, 255, 0, 12 });
    group.setInsertChain(chainOf({ "fx-g" }));
    group.setAutomationLane(AutomationLane { "mix.pan", AutomationCurve::step, false, { { 0.0, -1.0 }, { 4.0, 1.0 } } });

    // A reference into group, so it must not be used after group is moved into the project.
    auto& pads = group.padTracks();
    pads[0].setAudioSampleSource(everyKindSampleSource());
    pads[0].setCustomName("MY KICK");
    pads[0].setMixState(PadTrackMixState { -12.0, 0.5, 0.1, 0.2, true, true, PadTrackOutputRoute::parentGroup });
    pads[0].setTrackColour(TrackColour { true, 1, 2, 3 });
    pads[0].setInsertChain(chainOf({ "fx-p" }));
    pads[0].setAutomationLane(AutomationLane { "pad.pitch", AutomationCurve::linear, true, { { 2.0, 12.0 } } });
    // The lane id contains the insert id "fx-p", so it has to match the chain set on this pad
    // above.
    pads[0].setAutomationLane(AutomationLane { "insert:fx-p:bypass", AutomationCurve::step, true, { { 1.0, 1.0 } } });
    pads[1].setInstrumentPluginSource(everyKindPlugin("Synth", "fedcba9876543210fedcba9876543210"));
    pads[2].setInstrumentPluginSource(ExternalPluginInsertState {}); // an empty plug-in slot
    pads[3].setMidiInstrumentSource(MidiInstrumentSource { "port-1", "Hardware Synth", 48, 2, "Input 3/4", 12 });
    project.addGroup(std::move(group));
    project.addGroup(emptyGroup(2));
    project.addGroup(emptyGroup(3));
    project.addGroup(emptyGroup(4));

    // The largest unsigned 64-bit value. It does not fit a signed 64-bit integer, and a double
    // would round it to 2^64, so an id stored through either would come back changed.
    auto instrument = AudioTrackModel(18446744073709551615ull, "LEAD", MixerChannelState { 1.0, 0.0, 0.0, 0.0, false, false },
                                      chainOf({ "fx-t" }), TrackColour { true, 10, 20, 30 }, AudioTrackChannelMode::stereo,
                                      AudioTrackKind::instrument, everyKindPlugin("Keys", "00112233445566778899aabbccddeeff"),
                                      "midi-in-1");
    instrument.setAutomationLane(AutomationLane { "insert:fx-t:param:1", AutomationCurve::linear, true, { { 0.0, 0.25 } } });
    project.addAudioTrack(std::move(instrument));

    auto monoTrack = audioTrack(2);
    monoTrack.setChannelMode(AudioTrackChannelMode::mono);
    project.addAudioTrack(std::move(monoTrack));

    auto padMapping = sendALevelMapping();
    // Controllers 20, 21 and 22 give the three mappings different sources.
    padMapping.source.number = 21;
    padMapping.parameter.targetKind = MidiMappedTargetKind::pad;
    // Number 1 of group 1 is pads[0] above, the pad with the sample.
    padMapping.parameter.padTrackId = PadTrackId(GroupId { 1 }, 1);
    auto trackMapping = sendALevelMapping();
    trackMapping.source.number = 22;
    trackMapping.parameter.targetKind = MidiMappedTargetKind::audioTrack;
    // Must equal the id of the instrument track above, or the mapping points at no track.
    trackMapping.parameter.audioTrackId = 18446744073709551615ull;
    project.setMidiMappings({ sendALevelMapping(), padMapping, trackMapping });
    return project;
}

} // namespace nolk::project::test
