/*
 * Sends values through serialising, text and deserialising, and compares the result with the
 * original, for pad audio sources, insert chains, automation and MIDI mappings. The parameterised
 * suites vary one value per case, so a failing case points to the field or enum word that was
 * lost. Equality operators decide what counts as the same, so a field they skipped would go
 * unnoticed here. The enum words are listed by hand or by number, except the insert types, which
 * come from assignableInsertEffectTypes.
 */
#include "project/json/AutomationJson.h"
#include "project/json/InsertChainJson.h"
#include "project/json/MidiMappingJson.h"
#include "project/json/PadAudioSourceJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::throughText;

// Every nested form written to text and read back must give the same value, for every word
// its enums are written with.
namespace
{
// ---- pad audio sample sources

struct SourceVariant
{
    std::string name;
    std::function<void(AudioSampleSource&)> change;
};

void PrintTo(const SourceVariant& c, std::ostream* out) { *out << c.name; }

// 8589934592 is 2 to the power 33, so a reader that narrowed it to 32 bits would return another
// number. The negative pitch and the empty optional in the voice settings must survive too.
AudioSampleSource richSource()
{
    AudioSampleSource source;
    source.asset = AudioAssetReference { "asset-7", "assets/asset-7.flac", "SNARE ROLL", "flac", "c0ffee" };
    source.metadata = AudioSampleMetadata { 44100.0, 2, 8589934592, 194783.25 };
    source.playback.region = SampleRegion { 0.125, 0.875 };
    source.playback.pitchSemitones = -12;
    source.playback.adsr = AdsrEnvelope { 0.1, 0.75, 0.2, 0.5, 0.3 };
    source.playback.loop = LoopSettings { false, 0.25, 0.5, 0.015625, 0.75 };
    source.playback.reverse = true;
    source.playback.voice = VoiceSettings { VoiceAllocationMode::polyphonic, 8, std::nullopt, AudioChannelMode::stereo };
    source.playback.character.tessik = TessikCharacterSettings { 140, 10, 20, 30, 40 };
    source.playback.muteGroup = 32;
    return source;
}

class AudioSampleSourceRoundTripTest : public testing::TestWithParam<SourceVariant> {};

TEST_P(AudioSampleSourceRoundTripTest, ReadsBackEqual)
{
    auto source = richSource();
    GetParam().change(source);

    const auto back = deserializeAudioSampleSource(throughText(serializeAudioSampleSource(source)), 0);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, source);
}

// 0.8f and 0.3f have no exact binary form, so equality holds only if the text keeps enough digits
// to give back the same float. The hash repeats the one richSource gives the asset.
AudioSampleAnalysis analysisOf(AudioSampleKeyMode mode, std::int32_t keyRoot, double bpm)
{
    AudioSampleAnalysis analysis;
    analysis.bpm = bpm;
    analysis.bpmConfidence = 0.8f;
    analysis.keyRoot = keyRoot;
    analysis.keyMode = mode;
    analysis.keyConfidence = 0.3f;
    analysis.analysisVersion = 2;
    analysis.assetContentHash = "c0ffee";
    return analysis;
}

ChopCuePoints cuesWithMode(ChopCreationMode mode)
{
    ChopCuePoints chop;
    chop.cuePositionsNormalized[0] = 0.0;
    chop.cuePositionsNormalized[1] = 0.2;
    chop.cuePositionsNormalized[2] = 0.7;
    chop.cueCount = 3;
    chop.creationMode = mode;
    return chop;
}

// Rows start from richSource, and the first changes nothing. They are not derived from the enums,
// so a new enum word is covered only once a row is added for it. The key roots 0 and 11 are the
// two ends of the twelve semitones, while the last analysis row uses a root of -1 and a tempo of
// 0.0 for no key and no tempo.
INSTANTIATE_TEST_SUITE_P(
    EveryWord,
    AudioSampleSourceRoundTripTest,
    testing::Values(
        SourceVariant { "asWritten", [] (auto&) {} },
        SourceVariant { "noContentHash", [] (auto& s) { s.asset.contentHash.clear(); } },
        SourceVariant { "triggerGate", [] (auto& s) { s.playback.triggerMode = SampleTriggerMode::gate; } },
        SourceVariant { "activeLoopWithGate",
                        [] (auto& s) {
                            s.playback.loop.loopActive = true;
                            s.playback.triggerMode = SampleTriggerMode::gate;
                        } },
        SourceVariant { "monophonic", [] (auto& s) { s.playback.voice.allocationMode = VoiceAllocationMode::monophonic; } },
        SourceVariant { "chokeGroup", [] (auto& s) { s.playback.voice.chokeGroup = 16; } },
        SourceVariant { "monoLeft", [] (auto& s) { s.playback.voice.channelMode = AudioChannelMode::monoLeft; } },
        SourceVariant { "monoRight", [] (auto& s) { s.playback.voice.channelMode = AudioChannelMode::monoRight; } },
        SourceVariant { "mono", [] (auto& s) { s.playback.voice.channelMode = AudioChannelMode::mono; } },
        SourceVariant { "tessikEngine", [] (auto& s) { s.playback.character.activeEngine = CharacterEngine::tessik; } },
        SourceVariant { "palloEngine", [] (auto& s) { s.playback.character.activeEngine = CharacterEngine::pallo; } },
        SourceVariant { "palloStandard", [] (auto& s) { s.playback.character.palloRateMode = PalloRateMode::standard; } },
        SourceVariant { "palloLofi", [] (auto& s) { s.playback.character.palloRateMode = PalloRateMode::lofi; } },
        SourceVariant { "palloLofi2", [] (auto& s) { s.playback.character.palloRateMode = PalloRateMode::lofi2; } },
        SourceVariant { "analysisMajor", [] (auto& s) { s.analysis = analysisOf(AudioSampleKeyMode::major, 0, 128.0); } },
        SourceVariant { "analysisMinor", [] (auto& s) { s.analysis = analysisOf(AudioSampleKeyMode::minor, 11, 20.0); } },
        SourceVariant { "analysisWithoutTempoOrKey", [] (auto& s) { s.analysis = analysisOf(AudioSampleKeyMode::major, -1, 0.0); } },
        SourceVariant { "cuesManual", [] (auto& s) { s.chop = cuesWithMode(ChopCreationMode::manual); } },
        SourceVariant { "cuesSplit", [] (auto& s) { s.chop = cuesWithMode(ChopCreationMode::split); } },
        SourceVariant { "cuesDetect", [] (auto& s) { s.chop = cuesWithMode(ChopCreationMode::detect); } }));

// ---- insert chains

class InsertChainRoundTripTest : public testing::TestWithParam<InsertEffectType> {};

TEST_P(InsertChainRoundTripTest, EveryAssignableTypeReadsBackEqual)
{
    InsertEffectState insert;
    insert.id = "fx-" + std::string(insertEffectTypeId(GetParam()));
    insert.type = GetParam();
    insert.bypassed = true;
    insert.params = { 0.0f, 0.123f, 0.7f, 1.0f, 0.333333f };

    const InsertEffectChain chain { { insert } };
    EXPECT_EQ(deserializeInsertChain(throughText(serializeInsertChain(chain))), chain);
}

// googletest accepts only letters, digits and underscores in a parameter name, so the hyphens are
// erased. std::erase edits the string in place and returns a count, hence the separate return. Two
// ids that differed only in hyphens would collide and be rejected as duplicates.
INSTANTIATE_TEST_SUITE_P(EveryType, InsertChainRoundTripTest, testing::ValuesIn(assignableInsertEffectTypes()),
                         [] (const auto& info) {
                             auto name = std::string(insertEffectTypeId(info.param));
                             std::erase(name, '-');
                             return name;
                         });

// Sharing a name with the parameterised fixture is allowed, because those tests are registered
// with the prefix EveryType/ and this one without.
TEST(InsertChainRoundTripTest, MixedChainWithHostedPluginReadsBackEqual)
{
    InsertEffectState builtIn;
    builtIn.id = "fx-1";
    builtIn.type = InsertEffectType::comp;
    builtIn.params = defaultInsertEffectParams(InsertEffectType::comp);

    InsertEffectState hosted;
    hosted.id = "fx-2";
    hosted.kind = InsertEffectKind::externalPlugin;
    hosted.params = defaultInsertEffectParams(InsertEffectType::delay);
    hosted.plugin = ExternalPluginInsertState { "Verb", "Big Verb", "VST3", "VST3-Verb-1", "/usr/lib/vst3/Verb.vst3", "Maker",
                                                "Fx|Reverb", "1.2.3", "4.AAAAAA", "0123456789abcdef0123456789abcdef", 72, -5, 99 };

    const InsertEffectChain chain { { builtIn, hosted } };
    EXPECT_EQ(deserializeInsertChain(throughText(serializeInsertChain(chain))), chain);
    // Checks the plugin form on its own as well, which tells a fault in it from one in the chain
    // around it.
    EXPECT_EQ(deserializeExternalPlugin(throughText(serializeExternalPlugin(hosted.plugin))), hosted.plugin);
}

// ---- automation

TEST(AutomationRoundTripTest, BothCurvesAndEnabledStatesReadBackEqual)
{
    AutomationState automation;
    // setLane can refuse a lane. Without these checks a refused lane would be missing on both
    // sides of the comparison, and the test would still pass.
    ASSERT_TRUE(automation.setLane(AutomationLane { "mix.levelDecibels", AutomationCurve::linear, true, { { 0.0, -96.0 }, { 3.5, 12.0 } } }));
    ASSERT_TRUE(automation.setLane(AutomationLane { "mix.mute", AutomationCurve::step, false, { { 1.0, 1.0 } } }));
    // A lane without points must come back as an empty lane instead of vanishing.
    ASSERT_TRUE(automation.setLane(AutomationLane { "insert:fx-1:param:0", AutomationCurve::step, true, {} }));

    EXPECT_EQ(deserializeAutomationState(throughText(serializeAutomationState(automation))), automation);
}

// ---- MIDI mappings

struct MappingVariant
{
    MidiControlSourceKind sourceKind;
    MidiMappedTargetKind targetKind;
};

void PrintTo(const MappingVariant& c, std::ostream* out)
{
    *out << static_cast<int>(c.sourceKind) << "/" << static_cast<int>(c.targetKind);
}

class MidiMappingRoundTripTest : public testing::TestWithParam<MappingVariant> {};

TEST_P(MidiMappingRoundTripTest, EverySourceAndTargetKindReadsBackEqual)
{
    const auto [sourceKind, targetKind] = GetParam();
    // Only controllers and note pressure carry a number here; the other source kinds keep 0.
    const bool numbered = sourceKind == MidiControlSourceKind::controller || sourceKind == MidiControlSourceKind::notePressure;

    MidiMapping mapping;
    mapping.source = MidiControlSource { sourceKind, 10, numbered ? 74 : 0 };
    mapping.parameter.targetKind = targetKind;
    mapping.parameter.parameterId = "mix.sendA";
    mapping.parameter.targetLabel = "TARGET";
    mapping.parameter.parameterLabel = "SEND A";

    // Only these three target kinds get an id; the other five are left without one. The audio
    // track id is 2^64 - 1, the largest an unsigned 64-bit value holds.
    if (targetKind == MidiMappedTargetKind::pad)
        mapping.parameter.padTrackId = PadTrackId(GroupId { 3 }, 16);
    else if (targetKind == MidiMappedTargetKind::group)
        mapping.parameter.groupId = GroupId { 8 };
    else if (targetKind == MidiMappedTargetKind::audioTrack)
        mapping.parameter.audioTrackId = 18446744073709551615ull;

    // Tells a badly built test mapping from a failed round trip.
    ASSERT_TRUE(mapping.isValid());
    EXPECT_EQ(deserializeMidiMappings(throughText(serializeMidiMappings({ mapping }))), std::vector<MidiMapping> { mapping });
}

std::vector<MappingVariant> everyMappingVariant()
{
    std::vector<MappingVariant> variants;

    // Walks the enum values by number, 4 sources by 8 targets, which gives 32 variants. The upper
    // bounds are literals, so they must be raised when either enum grows, or the new kind goes
    // untested.
    for (int source = 0; source <= 3; ++source)
        for (int target = 0; target <= 7; ++target)
            variants.push_back({ static_cast<MidiControlSourceKind>(source), static_cast<MidiMappedTargetKind>(target) });

    return variants;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MidiMappingRoundTripTest, testing::ValuesIn(everyMappingVariant()));

class AudioTrackIdRoundTripTest : public testing::TestWithParam<std::uint64_t> {};

TEST_P(AudioTrackIdRoundTripTest, MappedTrackIdSurvivesExactly)
{
    MidiMapping mapping;
    mapping.source = MidiControlSource { MidiControlSourceKind::controller, 1, 1 };
    mapping.parameter.targetKind = MidiMappedTargetKind::audioTrack;
    mapping.parameter.audioTrackId = GetParam();
    mapping.parameter.parameterId = "mix.pan";
    mapping.parameter.targetLabel = "AUDIO";
    mapping.parameter.parameterLabel = "PAN";

    const auto back = deserializeMidiMappings(throughText(serializeMidiMappings({ mapping })));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].parameter.audioTrackId, GetParam());
}

// A double holds consecutive integers exactly only up to 2^53, so 2^53 + 1 = 9007199254740993
// would come back as 9007199254740992 if the id passed through one. The other two exceed the
// signed 64-bit range, where 2^64 - 1 would turn into -1.
INSTANTIATE_TEST_SUITE_P(LargeIds, AudioTrackIdRoundTripTest,
                         testing::Values((1ull << 53) + 1, (1ull << 63) + 1, 18446744073709551615ull));

} // namespace
