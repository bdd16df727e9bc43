/*
 * Pins how a pad keeps its source, name, mix, insert chain and automation consistent. Builders
 * make sample, plug-in and MIDI sources, some deliberately incomplete, and the tests feed them
 * through constructors and setters. The entry point matters: constructors, setSource and the
 * setters for one kind of source each repair or rename differently. Setters that can refuse return
 * false and leave the pad as it was. Insert effects and automation are linked, because a lane for
 * an insert lives only as long as that insert is in the chain.
 */
#include "domain/PadTrackModel.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;

const PadTrackId padId { GroupId { 2 }, 5 };

// The display name is a parameter because it drives the pad's automatic name.
AudioSampleSource sample(std::string displayName = "Kick")
{
    AudioSampleSource result;
    result.asset.assetId = "asset-1";
    result.asset.displayName = std::move(displayName);
    result.metadata = { 48000.0, 2, 48000, 1.0 };
    return result;
}

using nolk::domain::test::plugin;

MidiInstrumentSource midiInstrument(std::string output, int rootNote)
{
    MidiInstrumentSource result;
    result.midiOutputIdentifier = std::move(output);
    result.rootNoteMidi = rootNote;
    return result;
}

PadTrackModel emptyPad()
{
    return { padId, 5, "EMPTY", PadSourceKind::empty };
}

// The pad's name equals the sample's display name and is in automatic mode, so a later "Kick"
// shows that no rename took place.
PadTrackModel samplePad()
{
    return { padId, 5, "Kick", PadSource::audioSampleSource(sample()), PitchSemitones { 0 } };
}

// Sets the kind without a payload, a combination the PadSource factories for samples, plug-ins and
// MIDI instruments do not give.
PadSource sourceOfKind(PadSourceKind kind)
{
    PadSource source;
    source.kind = kind;
    return source;
}

InsertEffectState reverb(std::string id)
{
    InsertEffectState effect;
    effect.id = std::move(id);
    // The type has to be set first, because the default parameters are chosen from it.
    effect.type = InsertEffectType::reverb;
    effect.params = defaultInsertEffectParams(effect.type);
    return effect;
}

AutomationLane laneWithPointAtZero(std::string id, double value)
{
    AutomationLane result;
    result.parameterId = std::move(id);
    result.points = { { 0.0, value } };
    return result;
}

// Compares every observable member of two pads.
void expectSamePad(const PadTrackModel& a, const PadTrackModel& b)
{
    // EXPECT is used throughout so that one run reports every member that differs.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.slotIndex(), b.slotIndex());
    EXPECT_EQ(a.metadata(), b.metadata());
    EXPECT_EQ(a.source(), b.source());
    EXPECT_EQ(a.mixState(), b.mixState());
    EXPECT_EQ(a.insertChain(), b.insertChain());
    EXPECT_EQ(a.automationState(), b.automationState());
    EXPECT_EQ(a.runtimeFlags(), b.runtimeFlags());
    EXPECT_EQ(a.trackColour(), b.trackColour());
}

TEST(PadTrackModelTest, NameAndKindConstructorAlwaysMakesAnEmptyPad)
{
    // The kind argument leaves no trace, not even for the unknown value 7: without a payload the
    // pad starts out empty.
    for (const auto kind : { PadSourceKind::empty, PadSourceKind::audioSample, PadSourceKind::instrumentPlugin,
                             PadSourceKind::midiInstrument, static_cast<PadSourceKind>(7) })
    {
        const PadTrackModel pad { padId, 5, "EMPTY", kind };
        EXPECT_EQ(pad.source(), PadSource::empty()) << static_cast<int>(kind);
        EXPECT_EQ(pad.id().value(), "pad-track-2-5");
        EXPECT_EQ(pad.slotIndex(), 5);
        EXPECT_EQ(pad.padIndex(), 5);
        EXPECT_EQ(pad.metadata(), (PadTrackMetadata { "EMPTY", PadNameMode::automatic }));
        EXPECT_EQ(pad.mixState(), PadTrackMixState {});
        EXPECT_TRUE(pad.insertChain().effects.empty());
        EXPECT_TRUE(pad.automationState().lanes.empty());
        EXPECT_EQ(pad.runtimeFlags().value, 0);
        EXPECT_EQ(pad.trackColour(), TrackColour {});
        EXPECT_EQ(pad.pitch().value, 0);
    }
}

// The two expected results differ only for a midiInstrument source without settings. setSource
// fills in default settings, while the constructors leave them absent.
struct NormalisationCase
{
    std::string name;
    PadSource given;
    PadSource constructed; // after steps 1 to 3
    PadSource set;         // after steps 1 to 4
};

class SourceNormalisationTest : public testing::TestWithParam<NormalisationCase> {};

TEST_P(SourceNormalisationTest, ConstructorsAndSetSource)
{
    const auto& c = GetParam();
    // Both constructors that take a source must normalise it alike, so each is checked against the
    // same expectation.
    const PadTrackModel built { padId, 1, "X", c.given, PitchSemitones { 0 } };
    EXPECT_EQ(built.source(), c.constructed);

    const PadTrackModel read { padId, PadSlotIndex { 1 }, {}, c.given, {}, {}, {}, {} };
    EXPECT_EQ(read.source(), c.constructed);

    auto pad = samplePad();
    // The custom name is set before the source changes, to show that it survives even when the new
    // source turns out empty.
    pad.setCustomName("MINE");
    pad.setSource(c.given);
    EXPECT_EQ(pad.source(), c.set);
    EXPECT_EQ(pad.name(), "MINE");

    auto automaticPad = samplePad();
    automaticPad.setSource(c.given);
    EXPECT_EQ(automaticPad.name(), "Kick") << "setSource never renames";
}

// Kind and plug-in are set separately, so a plug-in can be paired with a kind that does not use
// it.
PadSource withPlugin(PadSourceKind kind, ExternalPluginInsertState state)
{
    auto source = sourceOfKind(kind);
    source.instrumentPlugin = std::move(state);
    return source;
}

PadSource sampleWithExtraMidi()
{
    auto source = PadSource::audioSampleSource(sample());
    source.midiInstrument = midiInstrument("out", 60);
    return source;
}

// The sample itself is present, so only the unknown kind can be the reason the source is emptied.
PadSource unknownKindWithSample()
{
    auto source = PadSource::audioSampleSource(sample());
    source.kind = static_cast<PadSourceKind>(7);
    return source;
}

PadSource midiWithDefaults()
{
    return PadSource::midiInstrumentSource(MidiInstrumentSource {});
}

// An unknown kind, or the sample kind without a sample, becomes an empty source. The plug-in kind
// is kept even when its plug-in is missing, and an invalid plug-in is dropped only under that
// kind. Root note 20 passes unchanged here, although setMidiInstrumentSource would raise it to 36.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    SourceNormalisationTest,
    testing::Values(
        NormalisationCase { "unknownKind", unknownKindWithSample(), PadSource::empty(), PadSource::empty() },
        NormalisationCase { "sampleKindWithoutSample", sourceOfKind(PadSourceKind::audioSample), PadSource::empty(),
                            PadSource::empty() },
        NormalisationCase { "invalidPluginDropped", withPlugin(PadSourceKind::instrumentPlugin, plugin("", "Synth")),
                            sourceOfKind(PadSourceKind::instrumentPlugin), sourceOfKind(PadSourceKind::instrumentPlugin) },
        NormalisationCase { "pluginKindWithoutPluginKept", sourceOfKind(PadSourceKind::instrumentPlugin),
                            sourceOfKind(PadSourceKind::instrumentPlugin), sourceOfKind(PadSourceKind::instrumentPlugin) },
        NormalisationCase { "midiWithoutSettings", sourceOfKind(PadSourceKind::midiInstrument),
                            sourceOfKind(PadSourceKind::midiInstrument), midiWithDefaults() },
        NormalisationCase { "midiRootNoteNotClamped", PadSource::midiInstrumentSource(midiInstrument("o", 20)),
                            PadSource::midiInstrumentSource(midiInstrument("o", 20)),
                            PadSource::midiInstrumentSource(midiInstrument("o", 20)) },
        NormalisationCase { "otherPartsKept", sampleWithExtraMidi(), sampleWithExtraMidi(), sampleWithExtraMidi() },
        NormalisationCase { "invalidPluginOnOtherKindKept", withPlugin(PadSourceKind::midiInstrument, plugin("", "")),
                            withPlugin(PadSourceKind::midiInstrument, plugin("", "")),
                            [] {
                                // The nameless plug-in stays because the kind is not
                                // instrumentPlugin, and setSource adds default MIDI settings
                                // beside it.
                                auto s = withPlugin(PadSourceKind::midiInstrument, plugin("", ""));
                                s.midiInstrument = MidiInstrumentSource {};
                                return s;
                            }() }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(PadTrackModelTest, MidiDefaultsAndPluginVisibility)
{
    auto pad = emptyPad();
    pad.setSource(sourceOfKind(PadSourceKind::midiInstrument));
    ASSERT_NE(pad.midiInstrumentSource(), nullptr);
    EXPECT_EQ(pad.midiInstrumentSource()->rootNoteMidi, 60);
    EXPECT_EQ(pad.midiInstrumentSource()->audioInputFirstChannel, -1);
    EXPECT_EQ(pad.midiInstrumentSource()->latencyCompensationMs, 0);

    // Built this way, the pad has the MIDI kind but no settings, so callers must test the pointer
    // for null even after checking the kind.
    const PadTrackModel built { padId, 1, "X", sourceOfKind(PadSourceKind::midiInstrument), PitchSemitones { 0 } };
    EXPECT_EQ(built.midiInstrumentSource(), nullptr);

    // An empty descriptive name does not make a plug-in invalid, so this one remains visible.
    const PadTrackModel withBadPlugin { padId, 1, "X", PadSource::instrumentPluginSource(plugin("Synth", "")),
                                        PitchSemitones { 0 } };
    EXPECT_NE(withBadPlugin.instrumentPluginSource(), nullptr);

    auto noIdentifier = plugin("Synth", "");
    noIdentifier.identifier.clear();
    // The constructor removes a plug-in without an identifier but keeps the kind, which leaves an
    // instrument pad with nothing loaded.
    const PadTrackModel dropped { padId, 1, "X", PadSource::instrumentPluginSource(noIdentifier), PitchSemitones { 0 } };
    EXPECT_EQ(dropped.state(), PadSourceKind::instrumentPlugin);
    EXPECT_EQ(dropped.instrumentPluginSource(), nullptr);
    EXPECT_FALSE(dropped.source().instrumentPlugin.has_value());
}

TEST(PadTrackModelTest, SourceConstructorGivesTheSampleItsPitch)
{
    // The pitch argument is written into the sample's playback settings, so both ways of reading
    // it give -7.
    const PadTrackModel pad { padId, 3, "Kick", PadSource::audioSampleSource(sample()), PitchSemitones { -7 } };
    EXPECT_EQ(pad.pitch().value, -7);
    EXPECT_EQ(pad.audioSampleSource()->playback.pitchSemitones, -7);
}

struct RenameCase
{
    std::string name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(PadTrackModel&);
    PadSourceKind kind;
    std::string automaticName;
};

class SourceRenameTest : public testing::TestWithParam<RenameCase> {};

TEST_P(SourceRenameTest, AutomaticNamesFollowTheSourceCustomNamesStay)
{
    const auto& c = GetParam();

    auto automatic = samplePad();
    c.change(automatic);
    EXPECT_EQ(automatic.state(), c.kind);
    EXPECT_EQ(automatic.name(), c.automaticName);
    EXPECT_EQ(automatic.metadata().nameMode, PadNameMode::automatic);

    auto custom = samplePad();
    custom.setCustomName("SNARE");
    c.change(custom);
    EXPECT_EQ(custom.state(), c.kind);
    EXPECT_EQ(custom.metadata(), (PadTrackMetadata { "SNARE", PadNameMode::custom }));

    // The name mode decides, not the text: an empty custom name is still custom and is not
    // replaced.
    auto emptyCustom = samplePad();
    emptyCustom.setCustomName("");
    c.change(emptyCustom);
    EXPECT_EQ(emptyCustom.metadata(), (PadTrackMetadata { "", PadNameMode::custom }));
}

// A sample without a display name falls back to "AUDIO SAMPLE", and a plug-in prefers its
// descriptive name to its plain one. An invalid plug-in still changes the kind but leaves the name
// "Kick". A MIDI instrument without an output is named "EMPTY", just like a cleared pad.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    SourceRenameTest,
    testing::Values(
        RenameCase { "sampleWithName", [] (PadTrackModel& p) { p.setAudioSampleSource(sample("Clap")); },
                     PadSourceKind::audioSample, "Clap" },
        RenameCase { "sampleWithoutName", [] (PadTrackModel& p) { p.setAudioSampleSource(sample("")); },
                     PadSourceKind::audioSample, "AUDIO SAMPLE" },
        RenameCase { "pluginDescriptiveName", [] (PadTrackModel& p) { p.setInstrumentPluginSource(plugin("Syn", "Synth One")); },
                     PadSourceKind::instrumentPlugin, "Synth One" },
        RenameCase { "pluginName", [] (PadTrackModel& p) { p.setInstrumentPluginSource(plugin("Syn", "")); },
                     PadSourceKind::instrumentPlugin, "Syn" },
        RenameCase { "invalidPluginKeepsName", [] (PadTrackModel& p) { p.setInstrumentPluginSource(plugin("", "Other")); },
                     PadSourceKind::instrumentPlugin, "Kick" },
        RenameCase { "midiWithOutput", [] (PadTrackModel& p) { p.setMidiInstrumentSource(midiInstrument("port", 60)); },
                     PadSourceKind::midiInstrument, "MIDI INSTRUMENT" },
        RenameCase { "midiWithoutOutput", [] (PadTrackModel& p) { p.setMidiInstrumentSource(midiInstrument("", 60)); },
                     PadSourceKind::midiInstrument, "EMPTY" },
        RenameCase { "clear", [] (PadTrackModel& p) { p.clearSource(); }, PadSourceKind::empty, "EMPTY" }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(PadTrackModelTest, SourceSettersReplaceTheWholeSource)
{
    auto pad = samplePad();
    // Unlike setSource, this setter keeps an invalid plug-in in the source. The accessor hides it
    // by returning null, so code that reads source() directly has to check validity itself.
    pad.setInstrumentPluginSource(plugin("", "x"));
    EXPECT_EQ(pad.instrumentPluginSource(), nullptr);
    EXPECT_EQ(pad.audioSampleSource(), nullptr);
    EXPECT_TRUE(pad.source().instrumentPlugin.has_value()) << "stored as given";

    // This setter limits the root note to 36 to 96, so 20 becomes 36 and 100 becomes 96. The
    // earlier plug-in goes with the rest of the old source.
    pad.setMidiInstrumentSource(midiInstrument("o", 20));
    EXPECT_EQ(pad.midiInstrumentSource()->rootNoteMidi, 36);
    EXPECT_FALSE(pad.source().instrumentPlugin.has_value());
    pad.setMidiInstrumentSource(midiInstrument("o", 100));
    EXPECT_EQ(pad.midiInstrumentSource()->rootNoteMidi, 96);

    pad.setAudioSampleSource(sample());
    EXPECT_EQ(pad.source(), PadSource::audioSampleSource(sample()));
}

TEST(PadTrackModelTest, SampleSettersDoNothingWithoutASample)
{
    auto pad = emptyPad();
    pad.setMidiInstrumentSource(midiInstrument("o", 60));
    const auto before = pad.source();

    // These setters report the missing sample by returning false.
    EXPECT_FALSE(pad.setAdsr(AdsrEnvelope {}));
    EXPECT_FALSE(pad.setSampleRegion({ 0.25, 0.75 }));
    EXPECT_FALSE(pad.setLoopSettings(LoopSettings {}));
    EXPECT_FALSE(pad.setVoiceSettings(VoiceSettings {}));
    EXPECT_FALSE(pad.setChopCuePoints(ChopCuePoints {}));
    // These setters return nothing, so the unchanged source is the only sign that they had no
    // effect. The pitch of a pad without a sample reads as 0.
    pad.setPitch(PitchSemitones { 5 });
    pad.setReverse(true);
    pad.setMuteGroup(3);
    pad.setCharacterEngineState(CharacterEngineState {});
    EXPECT_EQ(pad.source(), before);
    EXPECT_EQ(pad.pitch().value, 0);
}

class SamplePadTest : public testing::Test
{
protected:
    // Asks the pad for its sample on each call, so it shows the state after the latest setter. The
    // pointer is not checked, so the pad must still hold a sample.
    const AudioSamplePlaybackSettings& playback() const { return pad.audioSampleSource()->playback; }

    PadTrackModel pad = samplePad();
};

TEST_F(SamplePadTest, RegionRefitsTheLoop)
{
    // The loop is pulled inside the new region at once: it starts at 0.25, and its end and release
    // both land on 0.75.
    ASSERT_TRUE(pad.setSampleRegion({ 0.25, 0.75 }));
    EXPECT_EQ(playback().region, (SampleRegion { 0.25, 0.75 }));
    EXPECT_EQ(playback().loop.loopStartNormalized, 0.25);
    EXPECT_EQ(playback().loop.loopEndNormalized, 0.75);
    EXPECT_EQ(playback().loop.loopReleaseNormalized, 0.75);
    EXPECT_FALSE(playback().loop.loopActive);

    const auto before = pad.source();
    // In turn: an empty region, a start below 0, an end above 1 and a NaN. Each is refused
    // outright instead of being clamped.
    for (const SampleRegion refused : { SampleRegion { 0.5, 0.5 }, SampleRegion { -0.1, 0.5 }, SampleRegion { 0.2, 1.1 },
                                        SampleRegion { nan, 0.5 } })
    {
        EXPECT_FALSE(pad.setSampleRegion(refused));
        EXPECT_EQ(pad.source(), before);
    }
}

TEST_F(SamplePadTest, LoopIsFittedIntoTheRegionAndActiveLoopsGate)
{
    ASSERT_TRUE(pad.setSampleRegion({ 0.25, 0.75 }));

    // The loop covers the whole sample, wider than the region set above. Its start moves from 0 to
    // 0.25, and its end and release from 1 to 0.75.
    LoopSettings inactive { false, 0.0, 1.0, 0.0, 1.0 };
    ASSERT_TRUE(pad.setLoopSettings(inactive));
    EXPECT_EQ(playback().loop, (LoopSettings { false, 0.25, 0.75, 0.0, 0.75 }));
    EXPECT_EQ(playback().triggerMode, SampleTriggerMode::oneShot);

    // All three positions already lie within 0.25 to 0.75 and stay as given. Turning the loop on
    // also switches the trigger mode from one-shot to gate.
    LoopSettings active { true, 0.3, 0.6, -1.0, 0.7 };
    ASSERT_TRUE(pad.setLoopSettings(active));
    EXPECT_EQ(playback().loop, (LoopSettings { true, 0.3, 0.6, 0.0, 0.7 })) << "negative crossfade becomes 0";
    EXPECT_EQ(playback().triggerMode, SampleTriggerMode::gate);

    const auto before = pad.source();
    // Out-of-range numbers are fitted, but a NaN in any of the four fields refuses the whole
    // setting.
    for (const LoopSettings refused : { LoopSettings { true, nan, 0.6, 0.0, 0.7 }, LoopSettings { true, 0.3, nan, 0.0, 0.7 },
                                        LoopSettings { true, 0.3, 0.6, nan, 0.7 }, LoopSettings { true, 0.3, 0.6, 0.0, nan } })
    {
        EXPECT_FALSE(pad.setLoopSettings(refused));
        EXPECT_EQ(pad.source(), before);
    }
}

TEST_F(SamplePadTest, ClampingSetters)
{
    // Mute groups are limited to 0 to 32, so -3 becomes 0 and 40 becomes 32.
    pad.setMuteGroup(-3);
    EXPECT_EQ(playback().muteGroup, 0);
    pad.setMuteGroup(40);
    EXPECT_EQ(playback().muteGroup, 32);
    pad.setMuteGroup(7);
    EXPECT_EQ(playback().muteGroup, 7);

    CharacterEngineState character;
    character.activeEngine = static_cast<CharacterEngine>(9);
    // The first number is the rate, with a lower limit of 30, so 10 becomes 30. Of the others, -5
    // rises to 0, each 150 drops to 99, and 50 is already in range.
    character.tessik = { 10, -5, 150, 150, 50 };
    character.palloRateMode = PalloRateMode::lofi2;
    pad.setCharacterEngineState(character);
    EXPECT_EQ(playback().character.tessik, (TessikCharacterSettings { 30, 0, 99, 99, 50 }));
    EXPECT_EQ(playback().character.activeEngine, static_cast<CharacterEngine>(9)) << "stored unchecked";
    EXPECT_EQ(playback().character.palloRateMode, PalloRateMode::lofi2);

    // The rate has its own upper limit of 200, well above the 99 applied to the neighbouring
    // values.
    character.tessik.rate = 500;
    pad.setCharacterEngineState(character);
    EXPECT_EQ(playback().character.tessik.rate, 200);

    pad.setPitch(PitchSemitones { 1000 });
    EXPECT_EQ(pad.pitch().value, 1000) << "pitch is unbounded";
    pad.setReverse(true);
    EXPECT_TRUE(playback().reverse);
}

TEST_F(SamplePadTest, VoiceEnvelopeAndCueRules)
{
    // The voice count must be 1 to 64, so 0 and 65 fail. The optional number after it may be
    // absent, as in the accepted settings below, but 0 and 17 are refused.
    const auto refusedVoices = { VoiceSettings { VoiceAllocationMode::polyphonic, 0, {}, AudioChannelMode::stereo },
                                 VoiceSettings { VoiceAllocationMode::polyphonic, 65, {}, AudioChannelMode::stereo },
                                 VoiceSettings { VoiceAllocationMode::polyphonic, 8, 17, AudioChannelMode::stereo },
                                 VoiceSettings { VoiceAllocationMode::polyphonic, 8, 0, AudioChannelMode::stereo } };
    for (const auto& voice : refusedVoices)
        EXPECT_FALSE(pad.setVoiceSettings(voice));

    // A count of 64 is the largest allowed. The channel mode is not checked, so the unknown value
    // 9 is stored as given.
    const VoiceSettings accepted { VoiceAllocationMode::monophonic, 64, {}, static_cast<AudioChannelMode>(9) };
    ASSERT_TRUE(pad.setVoiceSettings(accepted));
    EXPECT_EQ(playback().voice, accepted);

    EXPECT_FALSE(pad.setAdsr({ 0.5, 1.0, 0.4, 1.0, 0.2 }));
    // Stored exactly as given. The refused envelope above differs from this one only in its third
    // and fourth numbers.
    ASSERT_TRUE(pad.setAdsr({ 0.5, 1.0, 0.3, 0.5, 0.2 }));
    EXPECT_EQ(playback().adsr, (AdsrEnvelope { 0.5, 1.0, 0.3, 0.5, 0.2 }));

    // Cue points filled in by hand like this are refused, not repaired. The set made by
    // sanitizeChopCuePoints for the sample's 48000 samples is accepted and stored unchanged.
    ChopCuePoints badCues;
    badCues.cueCount = 2;
    badCues.cuePositionsNormalized[0] = 0.1;
    EXPECT_FALSE(pad.setChopCuePoints(badCues));
    const auto cues = sanitizeChopCuePoints({ 0.0, 0.5 }, 48000);
    ASSERT_TRUE(pad.setChopCuePoints(cues));
    EXPECT_EQ(pad.audioSampleSource()->chop, cues);
}

TEST_F(SamplePadTest, MixStateMustFeedTheGroup)
{
    // Together with the next call this puts level and pan at both of their limits and each send at
    // 0 and at 1, all of which are allowed.
    const PadTrackMixState edges { 12.0, -1.0, 0.0, 1.0, true, true, PadTrackOutputRoute::parentGroup };
    EXPECT_TRUE(pad.setMixState(edges));
    EXPECT_TRUE(pad.setMixState({ -96.0, 1.0, 1.0, 0.0, false, false, PadTrackOutputRoute::parentGroup }));

    const auto before = pad.mixState();
    // A copy of an accepted mix in which only the route differs, so the route is what gets it
    // refused.
    auto routed = edges;
    routed.outputRoute = static_cast<PadTrackOutputRoute>(1);
    EXPECT_FALSE(pad.setMixState(routed));
    EXPECT_FALSE(pad.setMixState({ -96.5, 0.0, 0.0, 0.0, false, false, PadTrackOutputRoute::parentGroup }));
    EXPECT_FALSE(pad.setMixState({ 0.0, nan, 0.0, 0.0, false, false, PadTrackOutputRoute::parentGroup }));
    EXPECT_EQ(pad.mixState(), before);

    EXPECT_TRUE(pad.setTrackColour({ true, 1, 2, 3 }));
    EXPECT_EQ(pad.trackColour(), (TrackColour { true, 1, 2, 3 }));
}

TEST_F(SamplePadTest, InsertParamFollowsTheSharedRule)
{
    auto first = reverb("fx");
    // Sits within 0.00005 of the value requested later, to test how small a change still counts.
    first.params[1] = 0.50005f;
    // Two inserts may share an id; a parameter change then goes to the first one.
    ASSERT_TRUE(pad.setInsertChain({ { first, reverb("fx") } }));

    // An index of 5, a negative index and an unknown insert id are each refused.
    EXPECT_FALSE(pad.setInsertEffectParam("fx", 5, 0.1f));
    EXPECT_FALSE(pad.setInsertEffectParam("fx", -1, 0.1f));
    EXPECT_FALSE(pad.setInsertEffectParam("none", 0, 0.1f));
    // A step from 0.50005 to 0.5 is too small to count as a change. The call returns false and the
    // old value stays, so false does not necessarily mean bad input.
    EXPECT_FALSE(pad.setInsertEffectParam("fx", 1, 0.5f));
    EXPECT_EQ(pad.insertChain().effects[0].params[1], 0.50005f);

    // Values above 1 are limited, so 1.7 is stored as 1.0 and the call still succeeds.
    EXPECT_TRUE(pad.setInsertEffectParam("fx", 0, 1.7f));
    EXPECT_EQ(pad.insertChain().effects[0].params[0], 1.0f);
    EXPECT_EQ(pad.insertChain().effects[1].params[0], 0.0f) << "only the first insert with the id changes";
}

TEST_F(SamplePadTest, InvalidChainsAreRefused)
{
    ASSERT_TRUE(pad.setInsertChain({ { reverb("a") } }));
    const auto before = pad.insertChain();

    auto stutter = reverb("s");
    stutter.type = InsertEffectType::stutter;
    // One unacceptable effect refuses the whole chain: "b" is not stored either, and "a" stays in
    // place.
    EXPECT_FALSE(pad.setInsertChain({ { reverb("b"), stutter } }));
    EXPECT_EQ(pad.insertChain(), before);

    EXPECT_TRUE(pad.setInsertChain({}));
    EXPECT_TRUE(pad.insertChain().effects.empty());
}

TEST_F(SamplePadTest, LanesFollowThePadParameterSet)
{
    // The insert must come first, because a lane for "insert:r:param:1" is accepted only while an
    // insert with the id "r" is in the chain.
    ASSERT_TRUE(pad.setInsertChain({ { reverb("r") } }));
    // A finite point outside the parameter's range is limited, not refused: 3.0 becomes 1.0 for
    // pan.
    ASSERT_TRUE(pad.setAutomationLane(laneWithPointAtZero("mix.pan", 3.0)));
    EXPECT_EQ(pad.automationState().laneForParameter("mix.pan")->points[0].value, 1.0);
    ASSERT_TRUE(pad.setAutomationLane(laneWithPointAtZero("pad.pitch", 0.5)));
    ASSERT_TRUE(pad.setAutomationLane(laneWithPointAtZero("insert:r:param:1", 0.5)));
    ASSERT_TRUE(pad.setAutomationLane(laneWithPointAtZero("pad.chopCue64", 0.5)));

    const auto before = pad.automationState();
    // An unknown parameter, an insert that is not in the chain and a NaN value are each refused
    // with the lanes unchanged.
    EXPECT_FALSE(pad.setAutomationLane(laneWithPointAtZero("pad.unknown", 0.5)));
    EXPECT_FALSE(pad.setAutomationLane(laneWithPointAtZero("insert:gone:bypass", 0.5)));
    EXPECT_FALSE(pad.setAutomationLane(laneWithPointAtZero("mix.pan", nan)));
    EXPECT_EQ(pad.automationState(), before);

    const auto lanesBefore = pad.automationState();
    // Emptying the chain also removes the lane that belonged to insert "r". The other three come
    // back sorted by id, since "pad.pitch" was set before "pad.chopCue64" yet follows it.
    ASSERT_TRUE(pad.setInsertChain({}));
    std::vector<std::string> ids;
    for (const auto& each : pad.automationState().lanes)
        ids.push_back(each.parameterId);
    EXPECT_EQ(ids, (std::vector<std::string> { "mix.pan", "pad.chopCue64", "pad.pitch" }));

    ASSERT_TRUE(pad.setAutomationState(lanesBefore));
    EXPECT_EQ(pad.automationState().lanes.size(), 3u) << "the insert's lane is pruned against the current chain";

    // Setting a whole state refuses two lanes for the same parameter instead of choosing one.
    AutomationState duplicate;
    duplicate.lanes = { laneWithPointAtZero("mix.pan", 0.0), laneWithPointAtZero("mix.pan", 0.0) };
    EXPECT_FALSE(pad.setAutomationState(duplicate));

    AutomationState outOfRange;
    outOfRange.lanes = { laneWithPointAtZero("pad.pitch", 99.0) };
    // The state replaces all earlier lanes, so the pitch lane is now at index 0. Its value 99 is
    // limited to 24.
    ASSERT_TRUE(pad.setAutomationState(outOfRange));
    EXPECT_EQ(pad.automationState().lanes[0].points[0].value, 24.0);

    // The first call removes the lane; the second returns false because there is nothing left to
    // remove.
    EXPECT_TRUE(pad.removeAutomationLaneForParameter("pad.pitch"));
    EXPECT_FALSE(pad.removeAutomationLaneForParameter("pad.pitch"));
}

TEST(PadTrackModelCopyTest, CopiesAreEqualAndIndependent)
{
    auto source = PadSource::instrumentPluginSource(plugin("Synth", ""));
    // Every argument differs from its default where the test depends on it, so a member forgotten
    // during copying would show up in expectSamePad.
    PadTrackModel original { padId, PadSlotIndex { 4 }, { "Lead", PadNameMode::custom }, source,
                             { -3.0, 0.5, 0.1, 0.2, true, false, PadTrackOutputRoute::parentGroup },
                             { { reverb("r") } }, PadTrackRuntimeFlags { 0xA5 }, TrackColour { true, 9, 8, 7 } };
    // This lane belongs to insert "r", so the chain passed to the constructor must already be in
    // place.
    ASSERT_TRUE(original.setAutomationLane(laneWithPointAtZero("insert:r:param:0", 0.2)));

    // A present but unusable plug-in survives a copy exactly as held.
    auto unusable = plugin("Synth", "");
    unusable.formatName.clear();
    // Works on a copy so that original keeps its valid plug-in for the checks below.
    auto withUnusable = original;
    withUnusable.setInstrumentPluginSource(unusable);
    const auto copiedUnusable = withUnusable;
    EXPECT_EQ(copiedUnusable.source().instrumentPlugin, unusable);
    EXPECT_EQ(copiedUnusable.instrumentPluginSource(), nullptr);

    auto copy = original;
    expectSamePad(copy, original);
    EXPECT_EQ(copy.runtimeFlags().value, 0xA5);

    // Name, insert parameter and lane are changed on the copy only; the original must keep "Lead",
    // 0.0 and 0.2.
    copy.setCustomName("Other");
    ASSERT_TRUE(copy.setInsertEffectParam("r", 0, 0.9f));
    ASSERT_TRUE(copy.setAutomationLane(laneWithPointAtZero("insert:r:param:0", 0.8)));
    EXPECT_EQ(original.name(), "Lead");
    EXPECT_EQ(original.insertChain().effects[0].params[0], 0.0f);
    EXPECT_EQ(original.automationState().lanes[0].points[0].value, 0.2);

    // The same check in the other direction: a change to the original leaves the copy's second
    // reverb parameter at its default of 0.5.
    ASSERT_TRUE(original.setInsertEffectParam("r", 1, 0.1f));
    EXPECT_EQ(copy.insertChain().effects[0].params[1], 0.5f);
}
} // namespace
