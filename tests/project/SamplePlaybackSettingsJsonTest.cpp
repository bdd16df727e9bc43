/*
 * Pins down how sample playback settings are read from JSON and written back. The reading table
 * parses a snippet, deserializes it with a legacy pitch and compares the result with the defaults
 * plus the changes a case names. It covers missing and unusable values, older key layouts,
 * precedence between keys, and which numbers are clamped. The writing tests fix the key order and
 * show that the writer passes values through without clamping, so limits are applied on reading
 * alone.
 */
#include "project/json/SamplePlaybackSettingsJson.h"
#include "tests/project/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace nolk::project;
using namespace nolk::domain;
using nolk::project::test::keysOf;
using nolk::project::test::parseJsonValue;

namespace
{
// One row: a JSON snippet, the pitch handed in beside it and the settings that must come out. An
// empty expectedChange means the input leaves the defaults untouched, as for "Gate", whose capital
// letter makes it an unknown word.
struct PlaybackCase
{
    std::string name;
    std::string json;
    // Used when the JSON has no usable pitch of its own, and clamped to -24 through 24: 30 gives
    // 24 and -30 gives -24. A pitch written as 3.0 is not taken as an integer, so the legacy value
    // 2 applies there.
    std::int32_t legacyPitch;
    std::function<void(AudioSamplePlaybackSettings&)> expectedChange; // applied to the defaults
};

void PrintTo(const PlaybackCase& c, std::ostream* out) { *out << c.name; }

class PlaybackSettingsReadTest : public testing::TestWithParam<PlaybackCase> {};

TEST_P(PlaybackSettingsReadTest, ReadsWithDefaultsLegacyKeysAndRanges)
{
    // Starting from the defaults means the comparison also catches a field that changed without
    // being named by the case.
    AudioSamplePlaybackSettings expected;
    GetParam().expectedChange(expected);

    EXPECT_EQ(deserializePlaybackSettings(parseJsonValue(GetParam().json), GetParam().legacyPitch), expected);
}

// Shortens the target rate rows. Their expected values lie on a logarithmic scale from 3000 Hz at
// 30 to 20000 Hz at 200. 7745.97 is the geometric mean of those ends, so it lands halfway, at 30 +
// 170 / 2 = 115; a linear scale would give about 77. 1000 Hz lies below the scale and stays at 30.
void tessikRate(AudioSamplePlaybackSettings& s, std::int32_t rate) { s.character.tessik.rate = rate; }

// Where keys overlap, the rows fix who wins. For the rate it is tessikTargetSampleRateHz, then the
// flat tessikRate, then rate in the older tessik object; an unusable target leaves the next one in
// force. The choice is made key by key: with a flat rate of 120 and an older object holding rate
// 150 and gain 7, the result has rate 120 and gain 7. characterMode beats activeEngine unless it
// is null, which counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Settings,
    PlaybackSettingsReadTest,
    testing::Values(
        PlaybackCase { "notAnObjectUsesLegacyPitch", "[]", 30, [] (auto& s) { s.pitchSemitones = 24; } },
        PlaybackCase { "emptyObjectUsesLegacyPitch", "{}", 30, [] (auto& s) { s.pitchSemitones = 24; } },
        PlaybackCase { "legacyPitchClampedLow", "{}", -30, [] (auto& s) { s.pitchSemitones = -24; } },
        PlaybackCase { "ownPitchWins", R"({"pitchSemitones": -5})", 30, [] (auto& s) { s.pitchSemitones = -5; } },
        PlaybackCase { "ownPitchClamped", R"({"pitchSemitones": 40})", 0, [] (auto& s) { s.pitchSemitones = 24; } },
        PlaybackCase { "pitchWithFractionIgnored", R"({"pitchSemitones": 3.0})", 2, [] (auto& s) { s.pitchSemitones = 2; } },
        PlaybackCase { "levelsClampedNotRescaled", R"({"adsr": {"attackLevel": 1.5, "sustainLevel": -1, "decayFraction": 0.5}})", 0,
                       [] (auto& s) { s.adsr = AdsrEnvelope { 0.0, 1.0, 0.5, 0.0, 0.0 }; } },
        PlaybackCase { "gateTrigger", R"({"triggerMode": "gate"})", 0, [] (auto& s) { s.triggerMode = SampleTriggerMode::gate; } },
        PlaybackCase { "triggerWordKeepsItsCase", R"({"triggerMode": "Gate"})", 0, [] (auto&) {} },
        PlaybackCase { "activeLoopForcesGate", R"({"triggerMode": "oneShot", "loop": {"loopActive": true}})", 0,
                       [] (auto& s) {
                           // The JSON asks for oneShot, but an active loop overrides it with gate.
                           s.triggerMode = SampleTriggerMode::gate;
                           s.loop.loopActive = true;
                       } },
        PlaybackCase { "olderForwardModeActivates", R"({"loop": {"mode": "forward"}})", 0,
                       [] (auto& s) {
                           // The older mode word "forward" switches the loop on by itself, and the
                           // trigger mode follows. An explicit loopActive takes precedence, so
                           // false beside "forward" leaves the loop off.
                           s.triggerMode = SampleTriggerMode::gate;
                           s.loop.loopActive = true;
                       } },
        PlaybackCase { "loopActiveWinsOverMode", R"({"loop": {"mode": "forward", "loopActive": false}})", 0, [] (auto&) {} },
        PlaybackCase { "modeWordKeepsItsCase", R"({"loop": {"mode": "Forward"}})", 0, [] (auto&) {} },
        PlaybackCase { "loopSpansRegionByDefault", R"({"region": {"startNormalized": 0.25, "endNormalized": 0.5}, "loop": {}})", 0,
                       [] (auto& s) {
                           s.region = SampleRegion { 0.25, 0.5 };
                           // A loop without positions takes its start and end from the region, and
                           // its release point is the region's end, hence 0.5 twice. The region
                           // must therefore be known before the loop is read.
                           s.loop = LoopSettings { false, 0.25, 0.5, 0.0, 0.5 };
                       } },
        PlaybackCase { "loopValuesRead",
                       R"({"loop": {"loopActive": 1, "loopStartNormalized": 0.125, "loopEndNormalized": 0.25, "crossfadeSeconds": 0.01, "loopReleaseNormalized": 0.375}})",
                       0,
                       [] (auto& s) {
                           s.triggerMode = SampleTriggerMode::gate;
                           // loopActive is given as the number 1 and read as true. The other
                           // values are taken as written, with the release point allowed to lie
                           // beyond the loop end.
                           s.loop = LoopSettings { true, 0.125, 0.25, 0.01, 0.375 };
                       } },
        PlaybackCase { "regionNotClamped", R"({"region": {"startNormalized": -0.5, "endNormalized": 2}})", 0,
                       [] (auto& s) {
                           // Region positions pass through even outside 0 to 1, unlike the
                           // envelope levels and the mute group. The loop inherits them unchanged,
                           // so -0.5 and 2.0 turn up there too.
                           s.region = SampleRegion { -0.5, 2.0 };
                           s.loop = LoopSettings { false, -0.5, 2.0, 0.0, 2.0 };
                       } },
        PlaybackCase { "muteGroupClampedHigh", R"({"muteGroup": 40})", 0, [] (auto& s) { s.muteGroup = 32; } },
        PlaybackCase { "muteGroupClampedLow", R"({"muteGroup": -1})", 0, [] (auto& s) { s.muteGroup = 0; } },
        PlaybackCase { "reverseFlag", R"({"reverse": "yes"})", 0, [] (auto& s) { s.reverse = true; } },
        PlaybackCase { "voiceRead", R"({"voice": {"allocationMode": "monophonic", "maxVoices": 100, "chokeGroup": 3, "channelMode": "monoRight"}})", 0,
                       [] (auto& s) { s.voice = VoiceSettings { VoiceAllocationMode::monophonic, 100, 3, AudioChannelMode::monoRight }; } },
        PlaybackCase { "voiceUnusableValues", R"({"voice": {"maxVoices": "4", "chokeGroup": "3", "channelMode": "MONO"}})", 0, [] (auto&) {} },
        PlaybackCase { "activeEngineAlone", R"({"character": {"activeEngine": "tessik"}})", 0,
                       [] (auto& s) { s.character.activeEngine = CharacterEngine::tessik; } },
        PlaybackCase { "characterModeBeforeActiveEngine", R"({"character": {"characterMode": "clean", "activeEngine": "tessik"}})", 0,
                       [] (auto&) {} },
        PlaybackCase { "nullCharacterModeIsMissing", R"({"character": {"characterMode": null, "activeEngine": "pallo"}})", 0,
                       [] (auto& s) { s.character.activeEngine = CharacterEngine::pallo; } },
        PlaybackCase { "targetRate20000", R"({"character": {"tessik": {"tessikTargetSampleRateHz": 20000}}})", 0,
                       [] (auto& s) { tessikRate(s, 200); } },
        PlaybackCase { "targetRate3000", R"({"character": {"tessik": {"tessikTargetSampleRateHz": 3000}}})", 0,
                       [] (auto& s) { tessikRate(s, 30); } },
        PlaybackCase { "targetRate1000", R"({"character": {"tessik": {"tessikTargetSampleRateHz": 1000}}})", 0,
                       [] (auto& s) { tessikRate(s, 30); } },
        PlaybackCase { "targetRateMidway", R"({"character": {"tessik": {"tessikTargetSampleRateHz": 7745.97}}})", 0,
                       [] (auto& s) { tessikRate(s, 115); } },
        PlaybackCase { "targetRateWinsOverFlatRate", R"({"character": {"tessikRate": 120, "tessik": {"tessikTargetSampleRateHz": 20000}}})", 0,
                       [] (auto& s) { tessikRate(s, 200); } },
        PlaybackCase { "targetRateNotANumberKeepsRate", R"({"character": {"tessik": {"rate": 150, "tessikTargetSampleRateHz": "fast"}}})", 0,
                       [] (auto& s) { tessikRate(s, 150); } },
        PlaybackCase { "flatRateClamped", R"({"character": {"tessikRate": 300}})", 0, [] (auto& s) { tessikRate(s, 200); } },
        PlaybackCase { "flatValuesClamped", R"({"character": {"tessikRate": 10, "tessikFilter": 150, "tessikAaFilter": 50, "tessikGain": -4, "tessikOutput": 99}})",
                       0, [] (auto& s) { s.character.tessik = TessikCharacterSettings { 30, 99, 50, 0, 99 }; } },
        PlaybackCase { "olderTessikObject", R"({"character": {"tessik": {"rate": 150, "filter": 20, "aaFilter": 200, "gain": 5, "output": 6}}})", 0,
                       [] (auto& s) { s.character.tessik = TessikCharacterSettings { 150, 20, 99, 5, 6 }; } },
        PlaybackCase { "flatKeyWinsOverOlderObject", R"({"character": {"tessikRate": 120, "tessik": {"rate": 150, "gain": 7}}})", 0,
                       [] (auto& s) { s.character.tessik = TessikCharacterSettings { 120, 99, 99, 7, 66 }; } },
        PlaybackCase { "palloRateWords", R"({"character": {"palloRate": "lofi2"}})", 0,
                       [] (auto& s) { s.character.palloRateMode = PalloRateMode::lofi2; } },
        PlaybackCase { "palloRateWordKeepsItsCase", R"({"character": {"palloRate": "LOFI"}})", 0, [] (auto&) {} },
        PlaybackCase { "olderPalloObject", R"({"character": {"pallo": {"rateMode": "lofi"}}})", 0,
                       [] (auto& s) { s.character.palloRateMode = PalloRateMode::lofi; } },
        PlaybackCase { "flatPalloRateWinsOverOlderObject", R"({"character": {"palloRate": "standard", "pallo": {"rateMode": "lofi"}}})", 0,
                       [] (auto& s) { s.character.palloRateMode = PalloRateMode::standard; } }));

// When the three fractions add up to more than 1, they shrink by a common factor and keep their
// proportions. Here 0.6 + 0.6 + 0.3 = 1.5, so dividing by 1.5 gives 0.4, 0.4 and 0.2.
TEST(PlaybackSettingsReadTest, EnvelopeFractionsAreScaledToFitTogether)
{
    const auto playback = deserializePlaybackSettings(
        parseJsonValue(R"({"adsr": {"attackFraction": 0.6, "decayFraction": 0.6, "releaseFraction": 0.3}})"), 0);

    // A tolerance is needed because the scaled fractions carry rounding error. The levels below
    // are absent from the JSON and come straight from the defaults, so they can be compared
    // exactly.
    EXPECT_NEAR(playback.adsr.attackFraction, 0.4, 1e-12);
    EXPECT_NEAR(playback.adsr.decayFraction, 0.4, 1e-12);
    EXPECT_NEAR(playback.adsr.releaseFraction, 0.2, 1e-12);
    EXPECT_EQ(playback.adsr.attackLevel, 1.0);
    EXPECT_EQ(playback.adsr.sustainLevel, 1.0);
    EXPECT_TRUE(playback.adsr.isValid());
}

TEST(PlaybackSettingsWriteTest, WritesEveryKeyInOrderWithoutClamping)
{
    AudioSamplePlaybackSettings playback;
    // These three values lie beyond what the reader accepts: it would bring 40 down to 24, 50 to
    // 32 and 500 to 200. Settings like these do not survive a round trip unchanged.
    playback.pitchSemitones = 40;
    playback.muteGroup = 50;
    playback.character.tessik.rate = 500;

    const auto written = serializePlaybackSettings(playback);
    // The extra parentheses around the expected vector keep the preprocessor from splitting it at
    // its commas into further macro arguments.
    EXPECT_EQ(keysOf(written), (std::vector<std::string> { "region", "triggerMode", "pitchSemitones", "adsr", "loop", "reverse",
                                                            "muteGroup", "voice", "character" }));
    EXPECT_EQ(keysOf(written["region"]), (std::vector<std::string> { "startNormalized", "endNormalized" }));
    EXPECT_EQ(keysOf(written["adsr"]),
              (std::vector<std::string> { "attackFraction", "attackLevel", "decayFraction", "sustainLevel", "releaseFraction" }));
    EXPECT_EQ(keysOf(written["loop"]),
              (std::vector<std::string> { "loopActive", "loopStartNormalized", "loopEndNormalized", "crossfadeSeconds", "loopReleaseNormalized" }));
    // chokeGroup is missing here because the default settings have none.
    EXPECT_EQ(keysOf(written["voice"]), (std::vector<std::string> { "allocationMode", "maxVoices", "channelMode" }));
    EXPECT_EQ(keysOf(written["character"]),
              (std::vector<std::string> { "activeEngine", "characterMode", "palloRate", "tessikRate", "tessikFilter", "tessikAaFilter",
                                          "tessikGain", "tessikOutput", "clean", "tessik", "pallo" }));
    // The tessik values are written twice, flat in character and again in this older nested form.
    // The reader prefers the flat key, so both must hold the same number, as the two checks for
    // 500 below confirm.
    EXPECT_EQ(keysOf(written["character"]["tessik"]), (std::vector<std::string> { "rate", "filter", "aaFilter", "gain", "output" }));
    EXPECT_EQ(writeSingleLineJson(written["character"]["clean"]), "{}");
    EXPECT_EQ(writeSingleLineJson(written["character"]["pallo"]), R"({"rateMode": "hifi"})");

    EXPECT_EQ(static_cast<int>(written["pitchSemitones"]), 40);
    EXPECT_EQ(static_cast<int>(written["muteGroup"]), 50);
    EXPECT_EQ(static_cast<int>(written["character"]["tessikRate"]), 500);
    EXPECT_EQ(static_cast<int>(written["character"]["tessik"]["rate"]), 500);
    // Comparing the text also shows that whole numbers in the region keep their decimal point.
    EXPECT_EQ(writeSingleLineJson(written["region"]), R"({"startNormalized": 0.0, "endNormalized": 1.0})");
}

// The key is left out when no choke group is set and otherwise stands between maxVoices and
// channelMode, so its presence does not disturb the order of the others.
TEST(PlaybackSettingsWriteTest, ChokeGroupOnlyWhenSet)
{
    AudioSamplePlaybackSettings playback;
    playback.voice.chokeGroup = 4;

    const auto written = serializePlaybackSettings(playback);
    EXPECT_EQ(keysOf(written["voice"]), (std::vector<std::string> { "allocationMode", "maxVoices", "chokeGroup", "channelMode" }));
    EXPECT_EQ(static_cast<int>(written["voice"]["chokeGroup"]), 4);
}

} // namespace
