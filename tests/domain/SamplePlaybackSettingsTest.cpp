/*
 * Pins the defaults, the enumeration numbers and the validity rules of the playback settings
 * record. Most of the rules are covered by a table: each entry applies one change to a default
 * record, and the test compares isValid() on the whole record with the expected answer. Separate
 * tests cover the optional choke group and the character settings, which have to survive a change
 * of engine.
 */
#include "domain/AudioSamplePlaybackSettings.h"
#include "domain/PitchSemitones.h"
#include "tests/domain/DomainTestValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace nolk::domain;

namespace
{
using nolk::domain::test::nan;

TEST(SamplePlaybackSettingsTest, DefaultsAreTheStartOfEveryNewSample)
{
    const AudioSamplePlaybackSettings settings;

    EXPECT_EQ(settings.region.startNormalized, 0.0);
    EXPECT_EQ(settings.region.endNormalized, 1.0);
    EXPECT_EQ(settings.triggerMode, SampleTriggerMode::oneShot);
    EXPECT_EQ(settings.pitchSemitones, 0);
    // The extra parentheses keep the commas inside the braces from being read by the macro as
    // further arguments.
    EXPECT_EQ(settings.adsr, (AdsrEnvelope { 0.0, 1.0, 0.0, 1.0, 0.0 }));
    EXPECT_EQ(settings.loop, (LoopSettings { false, 0.0, 1.0, 0.0, 1.0 }));
    EXPECT_FALSE(settings.reverse);
    EXPECT_EQ(settings.voice.allocationMode, VoiceAllocationMode::polyphonic);
    EXPECT_EQ(settings.voice.maxVoices, 1);
    // No choke group is an empty optional and not 0, which the validity table rejects; for
    // muteGroup, in contrast, 0 is the valid default.
    EXPECT_FALSE(settings.voice.chokeGroup.has_value());
    EXPECT_EQ(settings.voice.channelMode, AudioChannelMode::stereo);
    EXPECT_EQ(settings.character.activeEngine, CharacterEngine::clean);
    EXPECT_EQ(settings.character.tessik, (TessikCharacterSettings { 100, 99, 99, 25, 66 }));
    EXPECT_EQ(settings.character.palloRateMode, PalloRateMode::hifi);
    EXPECT_EQ(settings.muteGroup, 0);
    EXPECT_TRUE(settings.isValid());
    EXPECT_EQ(PitchSemitones {}.value, 0);
}

// Reordering the enumerators or inserting one before the end changes these numbers and fails here.
// The enumerators with value 0 are not pinned by this test.
TEST(SamplePlaybackSettingsTest, EnumerationValuesAreFixed)
{
    EXPECT_EQ(static_cast<int>(SampleTriggerMode::gate), 1);
    EXPECT_EQ(static_cast<int>(VoiceAllocationMode::monophonic), 1);
    EXPECT_EQ(static_cast<int>(AudioChannelMode::monoLeft), 1);
    EXPECT_EQ(static_cast<int>(AudioChannelMode::monoRight), 2);
    EXPECT_EQ(static_cast<int>(AudioChannelMode::mono), 3);
    EXPECT_EQ(static_cast<int>(CharacterEngine::tessik), 1);
    EXPECT_EQ(static_cast<int>(CharacterEngine::pallo), 2);
    EXPECT_EQ(static_cast<int>(PalloRateMode::standard), 1);
    EXPECT_EQ(static_cast<int>(PalloRateMode::lofi), 2);
    EXPECT_EQ(static_cast<int>(PalloRateMode::lofi2), 3);
}

// Each case changes a default (valid) record and says whether the whole record stays valid.
// The part records are checked alongside, so a rule placed in the wrong record shows up.
struct SettingsValidityCase
{
    std::string name;
    // Edits the record in place. The table's lambdas take auto&, which becomes
    // AudioSamplePlaybackSettings& when they are stored here.
    std::function<void(AudioSamplePlaybackSettings&)> change;
    bool valid;
};

class PlaybackSettingsValidityTest : public testing::TestWithParam<SettingsValidityCase> {};

TEST_P(PlaybackSettingsValidityTest, FollowsTheRules)
{
    AudioSamplePlaybackSettings settings;
    GetParam().change(settings);

    // The mute group belongs to the whole record and to none of these four parts. A record can
    // therefore be invalid while all the parts are valid, as with muteGroup 33, which is why the
    // parts are asserted only for valid cases.
    const bool partsValid = settings.region.isValid() && settings.adsr.isValid() && settings.loop.isValid()
                         && settings.voice.isValid();
    EXPECT_EQ(settings.isValid(), GetParam().valid);
    if (GetParam().valid)
    {
        EXPECT_TRUE(partsValid);
    }
}

// Pairs of cases sit on either side of a limit: 64 and 65 voices, choke groups 16 and 17, mute
// groups 32 and 33. A region or loop must have its end after its start, but a loop's release may
// equal its end. The ADSR fractions are the first, third and fifth values and may add up to
// exactly 1: 0.5 + 0.3 + 0.2 passes and 0.2000001 in the last place fails. Several loop cases
// leave loopActive at its default of false, so the loop rules hold for inactive loops too. A 100 s
// crossfade passes because isValid() is given no duration to measure it against.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases,
    PlaybackSettingsValidityTest,
    testing::Values(
        SettingsValidityCase { "regionEmpty", [] (auto& s) { s.region = { 0.25, 0.25 }; }, false },
        SettingsValidityCase { "regionWhole", [] (auto& s) { s.region = { 0.0, 1.0 }; }, true },
        SettingsValidityCase { "regionPastEnd", [] (auto& s) { s.region = { 0.0, 1.0000001 }; }, false },
        SettingsValidityCase { "regionReversed", [] (auto& s) { s.region = { 0.75, 0.25 }; }, false },
        SettingsValidityCase { "regionNegativeStart", [] (auto& s) { s.region = { -0.0001, 0.5 }; }, false },
        SettingsValidityCase { "regionNaN", [] (auto& s) { s.region = { nan, 0.5 }; }, false },
        SettingsValidityCase { "adsrSumExactlyOne", [] (auto& s) { s.adsr = { 0.5, 1.0, 0.3, 1.0, 0.2 }; }, true },
        SettingsValidityCase { "adsrSumAboveOne", [] (auto& s) { s.adsr = { 0.5, 1.0, 0.3, 1.0, 0.2000001 }; }, false },
        SettingsValidityCase { "adsrLevelAboveOne", [] (auto& s) { s.adsr.attackLevel = 1.01; }, false },
        SettingsValidityCase { "adsrNegativeSustain", [] (auto& s) { s.adsr.sustainLevel = -0.01; }, false },
        SettingsValidityCase { "adsrZeroLevels", [] (auto& s) { s.adsr.attackLevel = 0.0; s.adsr.sustainLevel = 0.0; }, true },
        SettingsValidityCase { "adsrNaN", [] (auto& s) { s.adsr.decayFraction = nan; }, false },
        SettingsValidityCase { "loopEndEqualsStart", [] (auto& s) { s.loop.loopStartNormalized = 0.5; s.loop.loopEndNormalized = 0.5; }, false },
        SettingsValidityCase { "loopReleaseEqualsEnd", [] (auto& s) { s.loop = { true, 0.2, 0.6, 0.0, 0.6 }; }, true },
        SettingsValidityCase { "loopReleaseBeforeEnd", [] (auto& s) { s.loop = { true, 0.2, 0.6, 0.0, 0.5 }; }, false },
        SettingsValidityCase { "loopReleasePastOne", [] (auto& s) { s.loop.loopReleaseNormalized = 1.0001; }, false },
        SettingsValidityCase { "loopLongCrossfade", [] (auto& s) { s.loop.crossfadeSeconds = 100.0; }, true },
        SettingsValidityCase { "loopNegativeCrossfade", [] (auto& s) { s.loop.crossfadeSeconds = -0.001; }, false },
        SettingsValidityCase { "loopNaNCrossfade", [] (auto& s) { s.loop.crossfadeSeconds = nan; }, false },
        SettingsValidityCase { "voicesZero", [] (auto& s) { s.voice.maxVoices = 0; }, false },
        SettingsValidityCase { "voices64", [] (auto& s) { s.voice.maxVoices = 64; }, true },
        SettingsValidityCase { "voices65", [] (auto& s) { s.voice.maxVoices = 65; }, false },
        SettingsValidityCase { "chokeGroupZero", [] (auto& s) { s.voice.chokeGroup = 0; }, false },
        SettingsValidityCase { "chokeGroup1", [] (auto& s) { s.voice.chokeGroup = 1; }, true },
        SettingsValidityCase { "chokeGroup16", [] (auto& s) { s.voice.chokeGroup = 16; }, true },
        SettingsValidityCase { "chokeGroup17", [] (auto& s) { s.voice.chokeGroup = 17; }, false },
        SettingsValidityCase { "muteGroup32", [] (auto& s) { s.muteGroup = 32; }, true },
        SettingsValidityCase { "muteGroup33", [] (auto& s) { s.muteGroup = 33; }, false },
        SettingsValidityCase { "muteGroupNegative", [] (auto& s) { s.muteGroup = -1; }, false },
        SettingsValidityCase { "unexaminedFields",
                       [] (auto& s)
                       {
                           // These values lie outside the pinned enumerators or are far from the
                           // defaults, yet the record counts as valid. Code that switches on these
                           // enumerations or uses the pitch or rate cannot rely on isValid() to
                           // have checked them.
                           s.triggerMode = static_cast<SampleTriggerMode>(9);
                           s.pitchSemitones = 1000;
                           s.reverse = true;
                           s.voice.allocationMode = static_cast<VoiceAllocationMode>(7);
                           s.voice.channelMode = static_cast<AudioChannelMode>(7);
                           s.character.tessik.rate = -5;
                           s.character.activeEngine = static_cast<CharacterEngine>(9);
                       },
                       true }),
    [] (const auto& testInfo) { return testInfo.param.name; });

TEST(VoiceSettingsTest, ChokeGroupRuleAppliesOnlyWhenPresent)
{
    VoiceSettings voice;
    voice.chokeGroup = 17;
    EXPECT_FALSE(voice.isValid());
    // An absent group has to skip the range check altogether; reading it as 0 would make the
    // record invalid, as the chokeGroupZero case shows.
    voice.chokeGroup.reset();
    EXPECT_TRUE(voice.isValid());
}

TEST(CharacterEngineStateTest, SwitchingEnginesKeepsBothStagesSettings)
{
    CharacterEngineState state;
    state.tessik.rate = 44;
    state.palloRateMode = PalloRateMode::lofi2;

    // The engine is changed by plain assignment, there and back. Each engine's settings live in
    // fields of their own, so neither assignment may touch them; storing them in one shared place
    // would lose the rate of 44 here.
    state.activeEngine = CharacterEngine::pallo;
    state.activeEngine = CharacterEngine::tessik;

    EXPECT_EQ(state.tessik.rate, 44);
    EXPECT_EQ(state.palloRateMode, PalloRateMode::lofi2);
}
} // namespace
