/*
 * Tests two directions separately: JSON text read into the project model, and models written back
 * to JSON. The reading tests splice a small fragment into a larger document, parse it with
 * readDocument and inspect the track, group or pad that results, mostly from tables that pair the
 * JSON with its expected outcome. The writing tests build models in code, serialise them and
 * compare lists of keys, so both the set of keys and their order are fixed. The two halves share
 * no round trip, so a change to the format has to be made in both.
 */
#include "project/json/AudioTrackJson.h"
#include "project/json/GroupJson.h"
#include "project/json/PadTrackJson.h"
#include "tests/project/JsonTestSupport.h"
#include "tests/project/ProjectTestModels.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::activeInsert;
using nolk::project::test::chainOf;
using nolk::project::test::documentWith;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;
using nolk::project::test::readDocument;

// Audio tracks, groups and pads as project.json holds them, read through the whole document.
namespace
{
// A complete JSON object, meant to follow a key directly. A plugin given only a name is expected
// to read as no plugin at all, so the other keys matter here.
constexpr const char* usablePlugin = R"({"name": "Synth", "formatName": "VST3", "identifier": "VST3-Synth", "sharedInstanceId": "s1"})";
// Bare members without enclosing braces, so the same text fits both inside a "source" object after
// its "kind" and inside the older "audioSampleSource" object. It has no leading or trailing comma;
// the caller adds what the place needs.
constexpr const char* sampleKeys =
    R"("asset": {"assetId": "a1", "packageRelativeAssetPath": "assets/a1.wav", "displayName": "KICK", "fileExtension": "wav"}, )"
    R"("metadata": {"sampleRate": 48000.0, "numChannels": 2, "lengthInSamples": 48000.0, "durationSeconds": 1.0})";

// Model counterpart of usablePlugin for the writing tests, with the same name, format and
// identifier but no shared instance id set. A default-constructed state would not do, because a
// pad holding one is written without a "plugin" key.
ExternalPluginInsertState usablePluginState()
{
    ExternalPluginInsertState plugin;
    plugin.name = "Synth";
    plugin.formatName = "VST3";
    plugin.identifier = "VST3-Synth";
    return plugin;
}

// ---- audio tracks

struct TrackCase
{
    // Becomes the last part of the GoogleTest name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    std::string name;
    // Inserted as the sole element of the audioTracks array. It need not be an object: one case
    // passes the number 3.
    std::string trackJson;
    std::function<void(const AudioTrackModel&)> check; // empty: the element is skipped
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failure would print the struct as raw bytes.
void PrintTo(const TrackCase& c, std::ostream* out) { *out << c.name; }

class AudioTrackReadTest : public testing::TestWithParam<TrackCase> {};

TEST_P(AudioTrackReadTest, ReadsOrSkipsTheElement)
{
    const auto project = readDocument(documentWith(R"("audioTracks": [)" + GetParam().trackJson + "]"));

    // A case built with nullptr holds an empty std::function. Calling that would throw
    // std::bad_function_call, so the skipped case has to return before the check below.
    if (! GetParam().check)
    {
        EXPECT_TRUE(project.audioTracks().empty());
        return;
    }

    // Fatal on purpose, because the next line indexes the first element.
    ASSERT_EQ(project.audioTracks().size(), 1u);
    GetParam().check(project.audioTracks()[0]);
}

// Expected defaults when the file gives nothing but id 3. The name is derived from the id, which
// is why it reads "AUDIO 3".
void expectPlainAudioTrack(const AudioTrackModel& track)
{
    EXPECT_EQ(track.id(), 3u);
    EXPECT_EQ(track.name(), "AUDIO 3");
    EXPECT_EQ(track.kind(), AudioTrackKind::audio);
    EXPECT_EQ(track.channelMode(), AudioTrackChannelMode::stereo);
    EXPECT_EQ(track.mixState(), MixerChannelState {});
    EXPECT_EQ(track.trackColour(), TrackColour {});
    EXPECT_TRUE(track.insertChain().effects.empty());
    EXPECT_TRUE(track.automationState().lanes.empty());
    EXPECT_EQ(track.instrumentPluginSource(), nullptr);
}

// The returned lambda copies its arguments, since it is stored in the case table and runs long
// after this function has returned. The plugin is only tested for presence; cases that care about
// its content check that themselves.
auto instrumentNamed(std::string name, bool withPlugin)
{
    return [name, withPlugin] (const AudioTrackModel& track) {
        EXPECT_TRUE(track.isInstrumentTrack());
        EXPECT_EQ(track.name(), name);
        EXPECT_EQ(track.instrumentPluginSource() != nullptr, withPlugin);
    };
}

auto withId(std::uint64_t id)
{
    return [id] (const AudioTrackModel& track) { EXPECT_EQ(track.id(), id); };
}

// A kind is matched after trimming blanks and ignoring case. An automatic audio name is replaced
// when the track is an instrument, and the new number comes from the id: "AUDIO 9" with id 3
// becomes "INSTRUMENT 3", while "LEAD" stays. An id may be an integer, decimal text up to the
// 64-bit maximum, or a float such as 3.0. Zero, negative, missing or non-numeric ids drop the
// element, which the table marks with nullptr.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    AudioTrackReadTest,
    testing::Values(
        TrackCase { "idOnly", R"({"id": 3})", expectPlainAudioTrack },
        TrackCase { "kindInCapitalsWithBlanks", R"({"id": 3, "kind": " INSTRUMENT "})", instrumentNamed("INSTRUMENT 3", false) },
        TrackCase { "automaticAudioNameBecomesInstrumentName", R"({"id": 3, "kind": "instrument", "name": "AUDIO 9"})",
                    instrumentNamed("INSTRUMENT 3", false) },
        TrackCase { "instrumentKeepsItsOwnName", R"({"id": 3, "kind": "instrument", "name": "LEAD"})", instrumentNamed("LEAD", false) },
        TrackCase { "instrumentWithPluginAndInput",
                    std::string(R"({"id": 3, "kind": "instrument", "instrumentMidiInputSourceId": "in-1", "instrumentPlugin": )")
                        + usablePlugin + "}",
                    [] (const AudioTrackModel& track) {
                        // Builds the shared check and calls it at once, so this case can add its
                        // own expectations. No name is given in the JSON, hence the one derived
                        // from the id.
                        instrumentNamed("INSTRUMENT 3", true)(track);
                        EXPECT_EQ(track.instrumentMidiInputSourceId(), "in-1");
                        EXPECT_EQ(track.instrumentPluginSource()->sharedInstanceId, "s1");
                    } },
        TrackCase { "instrumentWithUnusablePlugin", R"({"id": 3, "kind": "instrument", "instrumentPlugin": {"name": "Synth"}})",
                    instrumentNamed("INSTRUMENT 3", false) },
        TrackCase { "audioTrackHoldsNoPluginOrInput",
                    std::string(R"({"id": 3, "kind": "audio", "instrumentMidiInputSourceId": "in-1", "instrumentPlugin": )")
                        + usablePlugin + "}",
                    [] (const AudioTrackModel& track) {
                        // The JSON differs from the instrument case above only in its kind, so it
                        // is the kind that makes the reader leave out the plugin and the MIDI
                        // input.
                        EXPECT_FALSE(track.isInstrumentTrack());
                        EXPECT_EQ(track.instrumentPluginSource(), nullptr);
                        EXPECT_TRUE(track.instrumentMidiInputSourceId().empty());
                    } },
        TrackCase { "monoWithBlanks", R"({"id": 3, "channelMode": " Mono"})",
                    [] (const AudioTrackModel& track) { EXPECT_EQ(track.channelMode(), AudioTrackChannelMode::mono); } },
        TrackCase { "mixColourAndChain",
                    R"({"id": 3, "mix": {"levelDecibels": -6.5, "pan": -1, "sendALevel": 0.5, "muted": 1, "soloed": "yes"},)"
                    R"( "trackColour": {"custom": true, "red": 9, "green": 8, "blue": 7},)"
                    R"( "insertChain": [{"id": "fx-1", "type": "delay"}]})",
                    [] (const AudioTrackModel& track) {
                        // The values run level, pan, send A, send B, muted, soloed. The integer
                        // pan -1 reads as -1.0, the absent send B stays 0.0, and both the number 1
                        // and the text "yes" count as true.
                        EXPECT_EQ(track.mixState(), (MixerChannelState { -6.5, -1.0, 0.5, 0.0, true, true }));
                        EXPECT_EQ(track.trackColour(), (TrackColour { true, 9, 8, 7 }));
                        ASSERT_EQ(track.insertChain().effects.size(), 1u);
                        EXPECT_EQ(track.insertChain().effects[0].id, "fx-1");
                    } },
        TrackCase { "decimalTextId", R"({"id": "3"})", withId(3) },
        TrackCase { "largestIdAsText", R"({"id": "18446744073709551615"})", withId(18446744073709551615ull) },
        TrackCase { "olderFloatingPointId", R"({"id": 3.0})", withId(3) },
        TrackCase { "zeroId", R"({"id": 0})", nullptr },
        TrackCase { "negativeId", R"({"id": -2})", nullptr },
        TrackCase { "missingId", R"({"name": "AUDIO 1"})", nullptr },
        TrackCase { "nonNumericTextId", R"({"id": "three"})", nullptr },
        TrackCase { "notAnObject", "3", nullptr }),
    [] (const auto& info) { return info.param.name; });

// A plain test beside the parameterised ones of the same name. Those are registered under the
// "Cases/" prefix, so the two do not clash, but a filter of AudioTrackReadTest.* selects only this
// one.
TEST(AudioTrackReadTest, KeepsFileOrderAndSkipsOnlyUnusableElements)
{
    // Five elements go in and three come out: null and the zero id are dropped without failing the
    // document or disturbing the order of the rest.
    const auto project = readDocument(documentWith(R"("audioTracks": [{"id": 7}, null, {"id": 0}, {"id": 2}, {"id": 7}])"));

    ASSERT_EQ(project.audioTracks().size(), 3u);
    EXPECT_EQ(project.audioTracks()[0].id(), 7u);
    EXPECT_EQ(project.audioTracks()[1].id(), 2u);
    EXPECT_EQ(project.audioTracks()[2].id(), 7u); // repeated ids are the validator's to report
}

// ---- groups

struct GroupCase
{
    std::string name;
    std::string groupJson;
    // This and the two fields after it are the expected results, not input; the input is groupJson
    // alone.
    std::uint16_t id;
    std::uint16_t index;
    std::string groupName;
};

void PrintTo(const GroupCase& c, std::ostream* out) { *out << c.name; }

class GroupReadTest : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupReadTest, IdAndIndexDefaultToEachOther)
{
    // The root object holds no key besides "groups", and the group under test is the first in its
    // array.
    const auto project = readDocument("{\"groups\": [" + GetParam().groupJson + "]}");
    const auto& group = project.groups().at(0);

    EXPECT_EQ(group.id().value, GetParam().id);
    EXPECT_EQ(group.groupIndex(), GetParam().index);
    EXPECT_EQ(group.name(), GetParam().groupName);
}

// Whichever of id and groupIndex is missing takes the other's value: id 5 alone gives index 5, and
// index 3 alone gives id 3. With both present they may differ, as in 2 and 7. Unlike an audio
// track, a group takes only true integers: the text "4" counts as missing, so both fall back to 1,
// and 2.0 is ignored, so the index follows id 6. A name that is not text becomes "GROUP".
INSTANTIATE_TEST_SUITE_P(Cases,
                         GroupReadTest,
                         testing::Values(GroupCase { "empty", "{}", 1, 1, "GROUP" },
                                         GroupCase { "idOnly", R"({"id": 5})", 5, 5, "GROUP" },
                                         GroupCase { "indexOnly", R"({"groupIndex": 3})", 3, 3, "GROUP" },
                                         GroupCase { "both", R"({"id": 2, "groupIndex": 7, "name": "BASS"})", 2, 7, "BASS" },
                                         GroupCase { "textIdIsNotAnInteger", R"({"id": "4", "name": 12})", 1, 1, "GROUP" },
                                         GroupCase { "fractionalIndexIsNotAnInteger", R"({"id": 6, "groupIndex": 2.0})", 6, 6, "GROUP" }),
                         [] (const auto& info) { return info.param.name; });

TEST(GroupReadTest, ReadsChannelContentAndPadsInFileOrder)
{
    const auto project = readDocument(
        R"({"groups": [{"id": 1, "mix": {"levelDecibels": 3.0, "sendBLevel": 0.75}, "trackColour": {"custom": true, "green": 200},)"
        R"( "insertChain": [{"id": "fx-g", "type": "reverb"}],)"
        R"( "automation": {"lanes": [{"parameterId": "mix.pan", "points": [{"beat": 1.0, "value": 0.5}]},)"
        R"( {"parameterId": "pad.pitch", "points": [{"beat": 1.0, "value": 2.0}]}]},)"
        R"( "padTracks": [{"index": 2}, 5, "x", {"index": 1}, {"index": 2}]}]})");

    const auto& group = project.groups().at(0);
    // Fields absent from the JSON keep zero or false, so only the level and send B differ from the
    // default.
    EXPECT_EQ(group.mixState(), (MixerChannelState { 3.0, 0.0, 0.0, 0.75, false, false }));
    EXPECT_EQ(group.trackColour(), (TrackColour { true, 0, 200, 0 }));
    ASSERT_EQ(group.insertChain().effects.size(), 1u);

    // A group has no pad parameters: only its mix lane stays.
    ASSERT_EQ(group.automationState().lanes.size(), 1u);
    EXPECT_EQ(group.automationState().lanes[0].parameterId, "mix.pan");

    // Elements that are not objects are skipped; repeated slots are kept as the file has them.
    ASSERT_EQ(group.padTracks().size(), 3u);
    // The slots come from each pad's own "index" and are neither sorted nor renumbered: 2, 1, 2.
    EXPECT_EQ(group.padTracks()[0].slotIndex(), 2);
    EXPECT_EQ(group.padTracks()[1].slotIndex(), 1);
    EXPECT_EQ(group.padTracks()[2].slotIndex(), 2);
    // This pad is fifth in the file and third among those kept, yet its id ends in 2: the id is
    // built from the group id and the slot, not from the position.
    EXPECT_EQ(group.padTracks()[2].id().value(), "pad-track-1-2");
}

// ---- pads

struct PadCase
{
    std::string name;
    std::string padJson;
    // Must be set in each case. Unlike the audio track test, the pad test calls it without
    // looking, because a pad object is expected to be kept whatever it holds.
    std::function<void(const PadTrackModel&)> check;
};

void PrintTo(const PadCase& c, std::ostream* out) { *out << c.name; }

class PadReadTest : public testing::TestWithParam<PadCase> {};

// Each pad is read third into group 2.
TEST_P(PadReadTest, ReadsThePadObject)
{
    // The two empty pads in front make the position visible: a pad without an index has to come
    // out as slot 3. Group 2 differs from that slot, so swapped numbers in a derived id would
    // show.
    const auto project = readDocument(R"({"groups": [{"id": 2, "padTracks": [{}, {}, )" + GetParam().padJson + "]}]}");
    ASSERT_EQ(project.groups().at(0).padTracks().size(), 3u);
    GetParam().check(project.groups()[0].padTracks()[2]);
}

// What an empty object yields: slot 3 from its position, an id derived from group 2 and that slot,
// and defaults for the rest.
void expectEmptyThirdPad(const PadTrackModel& pad)
{
    EXPECT_EQ(pad.slotIndex(), 3);
    EXPECT_EQ(pad.id().value(), "pad-track-2-3");
    EXPECT_EQ(pad.name(), "EMPTY");
    EXPECT_EQ(pad.metadata().nameMode, PadNameMode::automatic);
    EXPECT_EQ(pad.state(), PadSourceKind::empty);
    EXPECT_EQ(pad.mixState(), PadTrackMixState {});
    EXPECT_EQ(pad.runtimeFlags(), PadTrackRuntimeFlags {});
    EXPECT_FALSE(pad.trackColour().custom);
}

// Checks slot and id together because they can diverge: an id given in the file is kept as it
// stands, while a missing or empty one is derived from the group and slot.
auto slotAndId(std::uint16_t slot, std::string id)
{
    return [slot, id] (const PadTrackModel& pad) {
        EXPECT_EQ(pad.slotIndex(), slot);
        EXPECT_EQ(pad.id().value(), id);
    };
}

auto midiInstrument(MidiInstrumentSource expected)
{
    return [expected] (const PadTrackModel& pad) {
        EXPECT_EQ(pad.state(), PadSourceKind::midiInstrument);
        // Stops this lambda before the pointer is dereferenced. ASSERT macros need a function
        // returning void, so the lambda must not return a value.
        ASSERT_NE(pad.midiInstrumentSource(), nullptr);
        EXPECT_EQ(*pad.midiInstrumentSource(), expected);
    };
}

// The pitch belongs to the pad, read from "pitchSemitones" beside the source, not from the sample
// itself. A case without that key expects 0.
auto sampleWithPitch(std::int32_t pitch)
{
    return [pitch] (const PadTrackModel& pad) {
        ASSERT_NE(pad.audioSampleSource(), nullptr);
        EXPECT_EQ(pad.state(), PadSourceKind::audioSample);
        EXPECT_EQ(pad.audioSampleSource()->asset.assetId, "a1");
        EXPECT_EQ(pad.pitch().value, pitch);
    };
}

// Shared by the cases whose source is refused or not recognised. They fall back to the empty
// source instead of losing the pad.
void expectEmptySource(const PadTrackModel& pad)
{
    EXPECT_EQ(pad.state(), PadSourceKind::empty);
    EXPECT_EQ(pad.source(), PadSource::empty());
}

// Compares the whole colour. Channels are clamped, so red 300 becomes 255 and green -1 becomes 0,
// and a missing channel is 0. When custom is false the given channels are dropped and the default
// colour results.
auto colour(TrackColour expected)
{
    return [expected] (const PadTrackModel& pad) { EXPECT_EQ(pad.trackColour(), expected); };
}

// A pad's "kind" and "nameMode" must match exactly, without the trimming and case folding used for
// audio tracks. "index" wins over the older "padIndex". The older "state" and "audioSampleSource"
// pair counts only when there is no "source" object, and only when the state says "audioSample".
// MIDI root notes are held to 36..96, so 20 becomes 36 and 120 becomes 96; latency is held to
// 0..100, so -5 becomes 0 and 250 becomes 100. The first input channel is not clamped: -7 passes
// through.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PadReadTest,
    testing::Values(
        PadCase { "emptyObject", "{}", expectEmptyThirdPad },
        PadCase { "index", R"({"index": 9})", slotAndId(9, "pad-track-2-9") },
        PadCase { "legacyPadIndex", R"({"padIndex": 5})", slotAndId(5, "pad-track-2-5") },
        PadCase { "indexBeforeLegacyPadIndex", R"({"index": 4, "padIndex": 5})", slotAndId(4, "pad-track-2-4") },
        PadCase { "ownIdText", R"({"id": "my-pad", "index": 4})", slotAndId(4, "my-pad") },
        PadCase { "emptyIdText", R"({"id": ""})", slotAndId(3, "pad-track-2-3") },
        PadCase { "customName", R"({"name": "SNARE", "nameMode": "custom"})",
                  [] (const PadTrackModel& pad) {
                      EXPECT_EQ(pad.metadata(), (PadTrackMetadata { "SNARE", PadNameMode::custom }));
                  } },
        PadCase { "nameModeComparedExactly", R"({"nameMode": "Custom"})",
                  [] (const PadTrackModel& pad) { EXPECT_EQ(pad.metadata().nameMode, PadNameMode::automatic); } },
        PadCase { "pluginSlotWithoutPlugin", R"({"source": {"kind": "instrumentPlugin"}})",
                  [] (const PadTrackModel& pad) {
                      // The kind and the plugin are separate facts: a pad can be a plugin slot
                      // while its plugin pointer is null, so code must test the pointer and not
                      // just the state.
                      EXPECT_EQ(pad.state(), PadSourceKind::instrumentPlugin);
                      EXPECT_EQ(pad.instrumentPluginSource(), nullptr);
                  } },
        PadCase { "pluginWithUsableState", std::string(R"({"source": {"kind": "instrumentPlugin", "plugin": )") + usablePlugin + "}}",
                  [] (const PadTrackModel& pad) {
                      ASSERT_NE(pad.instrumentPluginSource(), nullptr);
                      EXPECT_EQ(pad.instrumentPluginSource()->name, "Synth");
                      // The JSON names no pad note, so 60 is the default.
                      EXPECT_EQ(pad.instrumentPluginSource()->padNoteMidi, 60);
                  } },
        PadCase { "midiInstrumentWithoutSettings", R"({"source": {"kind": "midiInstrument"}})", midiInstrument({}) },
        PadCase { "midiInstrumentSettings",
                  R"({"source": {"kind": "midiInstrument", "midiInstrument": {"midiOutputIdentifier": "port-1", "midiOutputName": "Synth",)"
                  R"( "rootNoteMidi": 48, "audioInputFirstChannel": -7, "audioInputName": "In", "latencyCompensationMs": 12}}})",
                  midiInstrument({ "port-1", "Synth", 48, -7, "In", 12 }) },
        PadCase { "midiRootNoteAndLatencyClampedLow",
                  R"({"source": {"kind": "midiInstrument", "midiInstrument": {"rootNoteMidi": 20, "latencyCompensationMs": -5}}})",
                  midiInstrument({ "", "", 36, -1, "", 0 }) },
        PadCase { "midiRootNoteAndLatencyClampedHigh",
                  R"({"source": {"kind": "midiInstrument", "midiInstrument": {"rootNoteMidi": 120, "latencyCompensationMs": 250}}})",
                  midiInstrument({ "", "", 96, -1, "", 100 }) },
        PadCase { "sample", std::string(R"({"source": {"kind": "audioSample", )") + sampleKeys + "}}", sampleWithPitch(0) },
        PadCase { "refusedSampleKeepsThePad", R"({"name": "KICK", "mix": {"pan": 0.5}, "source": {"kind": "audioSample"}})",
                  [] (const PadTrackModel& pad) {
                      // A sample source without asset and metadata is refused, but only the source
                      // is lost; the name and mix read from the same object remain.
                      expectEmptySource(pad);
                      EXPECT_EQ(pad.name(), "KICK");
                      EXPECT_EQ(pad.mixState().pan, 0.5);
                  } },
        PadCase { "kindComparedExactly", std::string(R"({"source": {"kind": "AudioSample", )") + sampleKeys + "}}", expectEmptySource },
        PadCase { "unknownKind", R"({"source": {"kind": "drumSynth"}})", expectEmptySource },
        PadCase { "legacySampleState",
                  std::string(R"({"pitchSemitones": 7, "state": "audioSample", "audioSampleSource": {)") + sampleKeys + "}}",
                  sampleWithPitch(7) },
        PadCase { "legacyOtherState", std::string(R"({"state": "empty", "audioSampleSource": {)") + sampleKeys + "}}",
                  expectEmptySource },
        PadCase { "sourceObjectWinsOverLegacyState",
                  std::string(R"({"source": {"kind": "empty"}, "state": "audioSample", "audioSampleSource": {)") + sampleKeys + "}}",
                  expectEmptySource },
        PadCase { "outputRouteIsNotRead", R"({"mix": {"levelDecibels": -6.0, "outputRoute": "master"}})",
                  [] (const PadTrackModel& pad) {
                      // The level beside it is read as usual; only the route "master" is ignored,
                      // leaving the pad on its parent group.
                      EXPECT_EQ(pad.mixState().levelDecibels, -6.0);
                      EXPECT_EQ(pad.mixState().outputRoute, PadTrackOutputRoute::parentGroup);
                      EXPECT_TRUE(pad.mixState().isValid());
                  } },
        PadCase { "colourClamped", R"({"trackColour": {"custom": true, "red": 300, "green": -1}})", colour({ true, 255, 0, 0 }) },
        PadCase { "colourNotCustom", R"({"trackColour": {"custom": false, "red": 10}})", colour({}) },
        PadCase { "colourCustomAsText", R"({"trackColour": {"custom": "yes", "blue": 7}})", colour({ true, 0, 0, 7 }) },
        PadCase { "colourNotAnObject", R"({"trackColour": true})", colour({}) },
        PadCase { "padAndInsertLanes",
                  R"({"insertChain": [{"id": "fx-p", "type": "delay"}], "automation": {"lanes": [)"
                  R"({"parameterId": "pad.pitch", "points": [{"beat": 0.0, "value": 99.0}]},)"
                  R"( {"parameterId": "insert:fx-p:bypass", "points": []},)"
                  R"( {"parameterId": "insert:fx-gone:bypass", "points": []}]}})",
                  [] (const PadTrackModel& pad) {
                      // Three lanes go in. The one for "fx-gone" is dropped because no insert in
                      // this pad's chain has that id, so lanes can only be judged against the
                      // chain. The "fx-p" lane stays even though it has no points.
                      ASSERT_EQ(pad.automationState().lanes.size(), 2u);
                      const auto* pitch = pad.automationState().laneForParameter("pad.pitch");
                      ASSERT_NE(pitch, nullptr);
                      // The file holds 99.0 for this point.
                      EXPECT_EQ(pitch->points.at(0).value, 24.0); // clamped into the parameter's range
                      EXPECT_NE(pad.automationState().laneForParameter("insert:fx-p:bypass"), nullptr);
                  } }),
    [] (const auto& info) { return info.param.name; });

// ---- writing

TEST(ProjectContainerWriteTest, AudioTrackKeysInOrderWithOptionalKeysOnlyWhenSet)
{
    // Everything optional is left unset here, so the colour, instrument and automation keys must
    // be absent, while the mix and the insert chain are written even at their defaults.
    const auto plain = AudioTrackModel(3, "AUDIO 3", {}, {}, {}, AudioTrackChannelMode::mono, AudioTrackKind::audio, std::nullopt, {});
    const auto plainJson = serializeAudioTrack(plain);
    EXPECT_EQ(keysOf(plainJson), (std::vector<std::string> { "id", "name", "kind", "channelMode", "mix", "insertChain" }));
    EXPECT_EQ(plainJson["kind"].toString(), "audio");
    EXPECT_EQ(plainJson["channelMode"].toString(), "mono");

    // Sets each optional part at once, so one comparison fixes where all the optional keys fall
    // among the required ones.
    auto instrument = AudioTrackModel(4, "LEAD", {}, chainOf({ "fx-1" }), TrackColour { true, 1, 2, 3 },
                                      AudioTrackChannelMode::stereo, AudioTrackKind::instrument,
                                      usablePluginState(), "in-1");
    // Fatal, since a refused lane would leave the "automation" key out and make the key list below
    // fail for a misleading reason.
    ASSERT_TRUE(instrument.setAutomationLane(AutomationLane { "mix.sendA", AutomationCurve::linear, true, { { 0.0, 0.5 } } }));
    const auto instrumentJson = serializeAudioTrack(instrument);
    EXPECT_EQ(keysOf(instrumentJson),
              (std::vector<std::string> { "id", "name", "kind", "channelMode", "mix", "trackColour", "insertChain",
                                          "instrumentMidiInputSourceId", "instrumentPlugin", "automation" }));
    EXPECT_EQ(instrumentJson["kind"].toString(), "instrument");
    EXPECT_EQ(keysOf(instrumentJson["mix"]),
              (std::vector<std::string> { "levelDecibels", "pan", "sendALevel", "sendBLevel", "muted", "soloed" }));
    EXPECT_EQ(keysOf(instrumentJson["trackColour"]), (std::vector<std::string> { "custom", "red", "green", "blue" }));
}

TEST(ProjectContainerWriteTest, GroupAndPadKeysInOrder)
{
    // Serialised once before any change, to show the keys of an untouched group. The later steps
    // build on the same object, so their order matters.
    auto group = nolk::project::test::emptyGroup(1, 2);
    EXPECT_EQ(keysOf(serializeGroup(group)),
              (std::vector<std::string> { "id", "groupIndex", "name", "mix", "insertChain", "padTracks" }));

    // Black with the custom flag set: channels that are all zero do not keep the key from being
    // written.
    group.setTrackColour(TrackColour { true, 0, 0, 0 });
    // The lane has no points, yet its presence is enough for "automation" to appear.
    ASSERT_TRUE(group.setAutomationLane(AutomationLane { "mix.mute", AutomationCurve::step, true, {} }));
    EXPECT_EQ(keysOf(serializeGroup(group)),
              (std::vector<std::string> { "id", "groupIndex", "name", "mix", "trackColour", "insertChain", "automation", "padTracks" }));

    // A reference, so the setters below change the pad inside the group and not a copy.
    auto& pad = group.padTracks()[0];
    // Taken before the pad is edited; "nameMode" is absent here and appears only after the custom
    // name is set.
    const auto plainPad = serializePadTrack(pad);
    EXPECT_EQ(keysOf(plainPad), (std::vector<std::string> { "id", "index", "name", "source", "mix", "insertChain" }));
    EXPECT_EQ(writeSingleLineJson(plainPad["source"]), R"({"kind": "empty"})");
    EXPECT_EQ(keysOf(plainPad["mix"]),
              (std::vector<std::string> { "levelDecibels", "pan", "sendALevel", "sendBLevel", "muted", "soloed", "outputRoute" }));
    // The route is written although the reading tests expect a route in the file to be ignored.
    EXPECT_EQ(plainPad["mix"]["outputRoute"].toString(), "parentGroup");

    pad.setCustomName("HAT");
    pad.setTrackColour(TrackColour { true, 4, 5, 6 });
    ASSERT_TRUE(pad.setAutomationLane(AutomationLane { "pad.pitch", AutomationCurve::linear, true, {} }));
    EXPECT_EQ(keysOf(serializePadTrack(pad)),
              (std::vector<std::string> { "id", "index", "name", "nameMode", "source", "mix", "trackColour", "insertChain",
                                          "automation" }));
}

// One pad is switched from kind to kind. The exact key lists also show that nothing of the
// previous source is left behind after a switch.
TEST(ProjectContainerWriteTest, PadSourceKeysByKind)
{
    auto pad = PadTrackModel(PadTrackId(GroupId { 1 }, 1), 1, "EMPTY", PadSourceKind::empty);

    // Metadata and playback are not touched here, and their keys are still expected in the output.
    AudioSampleSource sample;
    sample.asset = AudioAssetReference { "a1", "assets/a1.wav", "KICK", "wav", "" };
    sample.analysis = AudioSampleAnalysis { 120.0, 0.5f, 2, AudioSampleKeyMode::major, 0.5f, 1, "" };
    sample.chop.cueCount = 1;
    pad.setAudioSampleSource(sample);
    EXPECT_EQ(keysOf(serializePadTrack(pad)["source"]),
              (std::vector<std::string> { "kind", "asset", "metadata", "playback", "analysis", "chop" }));

    // A default plugin state stands for an empty plugin slot and is written as the kind alone, the
    // same shape that the reading case "pluginSlotWithoutPlugin" takes in.
    pad.setInstrumentPluginSource(ExternalPluginInsertState {});
    EXPECT_EQ(writeSingleLineJson(serializePadTrack(pad)["source"]), R"({"kind": "instrumentPlugin"})");

    pad.setInstrumentPluginSource(usablePluginState());
    EXPECT_EQ(keysOf(serializePadTrack(pad)["source"]), (std::vector<std::string> { "kind", "plugin" }));

    // In contrast to the plugin, default MIDI settings are written out with all their keys.
    pad.setMidiInstrumentSource(MidiInstrumentSource {});
    const auto midi = serializePadTrack(pad)["source"];
    EXPECT_EQ(midi["kind"].toString(), "midiInstrument");
    EXPECT_EQ(keysOf(midi["midiInstrument"]),
              (std::vector<std::string> { "midiOutputIdentifier", "midiOutputName", "rootNoteMidi", "audioInputFirstChannel",
                                          "audioInputName", "latencyCompensationMs" }));
}

} // namespace
