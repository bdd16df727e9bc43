/*
 * Checks the pad-details automation and MIDI hooks on a real host. A test calls a hook with a
 * control's label, the host turns the label into a parameter id, and the outcome is read from the
 * lanes stored in the session and from the calls noted by the recorder. The recorder keeps adding
 * up during a test, so it is cleared before an action that is to be judged alone.
 */
#include "LowerWorkspaceHostFixture.h"

#include "desktop/workspace/DesktopPadDetailsAutomation.h"

#include <cmath>
#include <limits>

namespace nolk::test
{
namespace
{
using desktop::DesktopAutomationFocusRequest;
using desktop::DesktopLowerWorkspaceHost;

// The first pad of the first group, shown as GROUP A PAD 01. projectWithFirstPad changes the same
// pad by position, so id and position have to keep naming one pad.
const domain::PadTrackId firstPad(domain::GroupId { 1 }, 1);

// A sample pad whose every pad-details value differs from its default.
domain::AudioSampleSource configuredSample()
{
    domain::AudioSampleSource sample;
    auto& playback = sample.playback;
    playback.triggerMode = domain::SampleTriggerMode::gate;
    playback.voice.allocationMode = domain::VoiceAllocationMode::monophonic;
    playback.voice.channelMode = domain::AudioChannelMode::monoRight;
    playback.pitchSemitones = 7;
    // In order: enabled, start, end, crossfade and release. The crossfade of 2.5 lies above what
    // the session stores, so its lane ends up at 1.
    playback.loop = { true, 0.25, 0.75, 2.5, 0.8 };
    playback.reverse = true;
    playback.muteGroup = 5;
    playback.character.activeEngine = domain::CharacterEngine::tessik;
    playback.character.tessik = { 60, 80, 70, 25, 66 };
    playback.region = { 0.1, 0.9 };
    playback.adsr.attackFraction = 0.2;
    playback.adsr.sustainLevel = 0.6;
    playback.adsr.releaseFraction = 0.3;
    // SLICES reads this count, so its lane is 4; a cue beyond the fourth, such as CHOP CUE 9,
    // reads 0.
    sample.chop.cueCount = 4;
    sample.chop.cuePositionsNormalized[0] = 0.0;
    sample.chop.cuePositionsNormalized[1] = 0.25;
    sample.chop.cuePositionsNormalized[2] = 0.5;
    sample.chop.cuePositionsNormalized[3] = 0.75;
    return sample;
}

domain::ProjectModel projectWithFirstPad(const domain::AudioSampleSource& sample)
{
    auto project = domain::createDefaultDesktopProject();
    project.groups().front().padTracks().front().setSource(domain::PadSource::audioSampleSource(sample));
    return project;
}

class PadDetailsAutomationHooksTest : public LowerWorkspaceHostFixture
{
protected:
    // The sample has to be fixed here, since the base constructor moves the finished project into
    // the session. The hooks work on the selected pad while lane() reads firstPad, so the two must
    // match.
    explicit PadDetailsAutomationHooksTest(domain::AudioSampleSource sample = configuredSample())
        : LowerWorkspaceHostFixture(projectWithFirstPad(sample))
    {
        session->selectPadTrack(firstPad);
        host->applyCallbacks(recorded.bundle());
    }

    // Null means either no automation state for the pad or no lane with this id. The lane belongs
    // to the session, so look it up again after a hook that may add or remove lanes.
    const domain::AutomationLane* lane(const std::string& parameterId) const
    {
        const auto* state = session->automationStateForPad(firstPad);
        return state != nullptr ? state->laneForParameter(parameterId) : nullptr;
    }

    ui::PadsWorkspaceComponent& details() { return host->padsWorkspace(); }
};

TEST(PadDetailsAutomationParameterIdTest, LabelsAreTrimmedAndUpperCasedBeforeTheyAreLookedUp)
{
    // Short and long labels can share an id, as LS and LOOP START do. Cue numbers run from 1 to 64
    // and enter the id without padding; a label that is not recognised gives an empty id, which
    // the hooks treat as nothing to do.
    const std::vector<std::pair<const char*, const char*>> table {
        { " loop start ", "pad.loopStart" },
        { "ls", "pad.loopStart" },
        { "Xfade", "pad.loopCrossfade" },
        { "DECAY SUSTAIN", "pad.adsrDecaySustain" },
        { "MUTE", "pad.muteGroup" },
        { "PAN", "pad.panMode" },
        { "CHAR", "pad.character" },
        { "SENS", "pad.sensitivity" },
        { "CHOP CUE 64", "pad.chopCue64" },
        { "chop cue 7", "pad.chopCue7" },
        { "CHOP CUE 0", "" },
        { "CHOP CUE 65", "" },
        { "CHOP CUE X", "" },
        { "VOLUME", "" },
        { "", "" },
    };
    for (const auto& [label, id] : table)
        EXPECT_EQ(DesktopLowerWorkspaceHost::padDetailsAutomationParameterId(label), id) << label;
}

TEST(PadDetailsAutomationValueTest, APadWithoutASampleReadsZeroForEveryParameter)
{
    // Without a sample the answer is 0 even for pad.end and for an unknown id, so the value alone
    // cannot tell an unknown parameter from a real zero.
    const domain::PadTrackModel empty(firstPad, 1, "", domain::PadSourceKind::empty);
    for (const auto* id : { "pad.adsr", "pad.end", "pad.rate", "pad.loopRelease", "pad.chopCue1", "pad.unknown" })
        EXPECT_EQ(DesktopLowerWorkspaceHost::padDetailsAutomationValue(empty, id), 0.0) << id;
}

TEST_F(PadDetailsAutomationHooksTest, ANewLaneIsFlatAtThePadsValueInOneNamedStepAndShowsOnTheTimeline)
{
    details().onEditAutomation(" type ");

    const auto* type = lane("pad.type");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->curve, domain::AutomationCurve::step);
    EXPECT_TRUE(type->enabled);
    EXPECT_EQ(type->points, (std::vector<domain::AutomationPoint> { { 0.0, 1.0 }, { 384.0, 1.0 } }));
    // Focus comes after the gesture is finished, so the lane is already stored when the timeline
    // is asked to show it.
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "onBeginProjectUndoGesture", "onFinishProjectUndoGesture",
                                                          "onFocusAutomationLane" }));
    EXPECT_EQ(recorded.texts, std::vector<juce::String> { "Edit automation TYPE for GROUP A PAD 01" });
    ASSERT_EQ(recorded.focusRequests.size(), 1u);
    EXPECT_EQ(recorded.focusRequests[0].kind, DesktopAutomationFocusRequest::Kind::pad);
    EXPECT_EQ(recorded.focusRequests[0].padTrackId, firstPad);
    EXPECT_EQ(recorded.focusRequests[0].parameterId, "pad.type");
    EXPECT_TRUE(details().hasAutomation("TYPE"));

    // A control that has its lane is only shown again.
    recorded.calls.clear();
    details().onEditAutomation("TYPE");
    EXPECT_EQ(recorded.calls, std::vector<std::string> { "onFocusAutomationLane" });
}

TEST_F(PadDetailsAutomationHooksTest, DefaultLanesHoldThePadsValuesClampedByTheSession)
{
    struct Case
    {
        const char* label;
        double value; // the pad's value
        double stored; // the lane's value once stored
        domain::AutomationCurve curve;
    };
    constexpr auto step = domain::AutomationCurve::step;
    constexpr auto linear = domain::AutomationCurve::linear;
    // Modes turn into numbers: monophonic gives 1 for POLY, monoRight 2 for PAN, tessik 1 for
    // CHAR. Two-way controls use step curves, the rest linear ones. The value and stored columns
    // differ only for LOOP CROSSFADE, where 2.5 becomes 1.
    const std::vector<Case> table {
        { "TYPE", 1, 1, step },        { "POLY", 1, 1, step },          { "PITCH", 7, 7, linear },
        { "LOOP", 1, 1, step },        { "ADSR", 1, 1, step },          { "MUTE", 5, 5, linear },
        { "PAN", 2, 2, linear },       { "REVERSE", 1, 1, step },       { "CHAR", 1, 1, linear },
        { "RATE", 60, 60, linear },    { "FILTER", 80, 80, linear },    { "AA", 70, 70, linear },
        { "GAIN", 25, 25, linear },    { "OUTPUT", 66, 66, linear },    { "START", 0.1, 0.1, linear },
        { "END", 0.9, 0.9, linear },   { "ATTACK", 0.2, 0.2, linear },  { "DECAY SUSTAIN", 0.6, 0.6, linear },
        { "RELEASE", 0.3, 0.3, linear }, { "LS", 0.25, 0.25, linear },  { "LOOP END", 0.75, 0.75, linear },
        { "LR", 0.8, 0.8, linear },    { "LOOP CROSSFADE", 2.5, 1, linear }, { "LOOP ACTIVE", 1, 1, step },
        { "SLICES", 4, 4, linear },    { "SENS", 0, 0, linear },        { "CHOP CUE 2", 0.25, 0.25, linear },
        { "CHOP CUE 9", 0, 0, linear },
    };
    const auto& pad = *session->selectedPadTrack();
    for (const auto& entry : table)
    {
        const auto id = DesktopLowerWorkspaceHost::padDetailsAutomationParameterId(entry.label);
        // The lane is built from the raw pad value with no clamping; limits are applied when the
        // session stores it, so 2.5 is expected here and 1 below.
        const auto made = DesktopLowerWorkspaceHost::defaultPadDetailsAutomationLane(pad, id);
        EXPECT_EQ(made.points, (std::vector<domain::AutomationPoint> { { 0, entry.value }, { 384, entry.value } }))
            << entry.label;

        details().onEditAutomation(entry.label);
        const auto* stored = lane(id);
        ASSERT_NE(stored, nullptr) << entry.label;
        EXPECT_EQ(stored->curve, entry.curve) << entry.label;
        ASSERT_EQ(stored->points.size(), 2u) << entry.label;
        EXPECT_DOUBLE_EQ(stored->points[0].value, entry.stored) << entry.label;
        EXPECT_DOUBLE_EQ(stored->points[1].value, entry.stored) << entry.label;
        EXPECT_EQ(stored->points[1].beat, 384.0) << entry.label;
    }
}

struct RateCase
{
    domain::CharacterEngine engine;
    int rate;
    double stored;
};

class PadDetailsRateLaneTest : public PadDetailsAutomationHooksTest, public ::testing::WithParamInterface<RateCase>
{
protected:
    // The sample is made before the base fixture exists, so sampleWith has to be static; GetParam
    // can be called this early because GoogleTest makes it a static function too.
    PadDetailsRateLaneTest() : PadDetailsAutomationHooksTest(sampleWith(GetParam())) {}

    static domain::AudioSampleSource sampleWith(const RateCase& rateCase)
    {
        auto sample = configuredSample();
        sample.playback.character.activeEngine = rateCase.engine;
        sample.playback.character.tessik.rate = rateCase.rate;
        return sample;
    }
};

// The lane keeps the unit the MIDI map uses for RATE: the stored Tessik rate, within 0..100.
TEST_P(PadDetailsRateLaneTest, RateLanesReadTheTessikRateOnlyWhenTessikIsActive)
{
    details().onEditAutomation("RATE");
    const auto* rate = lane("pad.rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->curve, domain::AutomationCurve::linear);
    for (const auto& point : rate->points)
        EXPECT_DOUBLE_EQ(point.value, GetParam().stored);
}

// A rate of 150 is held to 100, while 30 passes unchanged. With pallo or clean active the lane is
// 0 although the sample still carries a Tessik rate of 60.
INSTANTIATE_TEST_SUITE_P(Engines, PadDetailsRateLaneTest,
                         ::testing::Values(RateCase { domain::CharacterEngine::tessik, 60, 60.0 },
                                           RateCase { domain::CharacterEngine::tessik, 150, 100.0 },
                                           RateCase { domain::CharacterEngine::tessik, 30, 30.0 },
                                           RateCase { domain::CharacterEngine::pallo, 60, 0.0 },
                                           RateCase { domain::CharacterEngine::clean, 60, 0.0 }));

class PadDetailsOneShotTest : public PadDetailsAutomationHooksTest
{
protected:
    static domain::AudioSampleSource oneShotSample()
    {
        auto sample = configuredSample();
        sample.playback.triggerMode = domain::SampleTriggerMode::oneShot;
        // The crossfade feeds the XFADE lane, so this is the value that gets that lane refused;
        // other parameters stay usable, as the TYPE lane shows.
        sample.playback.loop.crossfadeSeconds = std::numeric_limits<double>::quiet_NaN();
        return sample;
    }
    PadDetailsOneShotTest() : PadDetailsAutomationHooksTest(oneShotSample()) {}
};

TEST_F(PadDetailsOneShotTest, AOneShotPadsTypeLaneIsZeroAndARefusedLaneCancelsItsGesture)
{
    details().onEditAutomation("TYPE");
    ASSERT_NE(lane("pad.type"), nullptr);
    EXPECT_EQ(lane("pad.type")->points, (std::vector<domain::AutomationPoint> { { 0.0, 0.0 }, { 384.0, 0.0 } }));

    // A value the session cannot store (not a number) refuses the lane.
    recorded.calls.clear();
    details().onEditAutomation("XFADE");
    EXPECT_EQ(lane("pad.loopCrossfade"), nullptr);
    // No focus request follows, and the cancel closes the gesture that was opened before the
    // session refused.
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "onBeginProjectUndoGesture", "onCancelProjectUndoGesture" }));
}

TEST_F(PadDetailsAutomationHooksTest, RemovingALaneIsOneNamedStepAndAMissingLaneIsLeftAlone)
{
    // The lane is looked for before a gesture is opened, so nothing is recorded when there is
    // none.
    details().onRemoveAutomation("PITCH");
    EXPECT_TRUE(recorded.calls.empty());

    details().onEditAutomation("PITCH");
    recorded.calls.clear();
    recorded.texts.clear();
    details().onRemoveAutomation(" pitch");
    EXPECT_EQ(lane("pad.pitch"), nullptr);
    EXPECT_FALSE(details().hasAutomation("PITCH"));
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "onBeginProjectUndoGesture", "onFinishProjectUndoGesture" }));
    EXPECT_EQ(recorded.texts, std::vector<juce::String> { "Remove automation PITCH for GROUP A PAD 01" });
}

TEST_F(PadDetailsAutomationHooksTest, UnknownLabelsAreIgnoredByEveryHook)
{
    // These labels yield an empty id, two of them numbers just outside 1 to 64. The hooks stop
    // there, before a gesture or a lane comes about.
    for (const auto* label : { "CHOP CUE 0", "CHOP CUE 65", "CHOP CUE X", "VOLUME" })
    {
        details().onEditAutomation(label);
        details().onRemoveAutomation(label);
        details().onMapMidi(label);
        EXPECT_FALSE(details().hasAutomation(label)) << label;
        EXPECT_FALSE(details().canMapMidi(label)) << label;
    }
    EXPECT_TRUE(recorded.calls.empty());
    EXPECT_TRUE(session->automationStateForPad(firstPad)->lanes.empty());
}

TEST_F(PadDetailsAutomationHooksTest, MapMidiStartsALearnThatFollowsTheCurrentPad)
{
    // ADSR, SLICES and SENS have parameter ids and can be automated, yet cannot be mapped; having
    // an id is therefore not enough for a MIDI map.
    const std::vector<std::pair<const char*, bool>> mappable {
        { "ADSR", false }, { "SLICES", false }, { "SENS", false }, { "PITCH", true },
        { "TYPE", true },  { "LS", true },      { "CHOP CUE 3", true }, { "RATE", true },
    };
    for (const auto& [label, expected] : mappable)
        EXPECT_EQ(details().canMapMidi(label), expected) << label;

    // onMapMidi makes the same check itself, so calling it without asking canMapMidi first starts
    // no learn.
    details().onMapMidi("ADSR");
    EXPECT_TRUE(recorded.learnRequests.empty());
    details().onMapMidi(" pitch ");
    ASSERT_EQ(recorded.learnRequests.size(), 1u);
    const auto& parameter = recorded.learnRequests.front();
    // The pad is addressed through the currentPad kind, so the group, pad and track ids stay at
    // their empty values; filling one in would tie the map to one channel.
    EXPECT_EQ(parameter.targetKind, domain::MidiMappedTargetKind::currentPad);
    EXPECT_FALSE(parameter.padTrackId.isValid());
    EXPECT_EQ(parameter.groupId, domain::GroupId {});
    EXPECT_EQ(parameter.audioTrackId, 0u);
    EXPECT_EQ(parameter.parameterId, "pad.pitch");
    EXPECT_EQ(parameter.targetLabel, "PADS CURRENT PAD");
    EXPECT_EQ(parameter.parameterLabel, "PITCH");
}

TEST_F(PadDetailsAutomationHooksTest, FocusRequestsWithoutALaneNeverReachTheController)
{
    // A parameter id alone is not enough: a default request names no pad and is dropped, as is a
    // pad request with an empty id.
    DesktopAutomationFocusRequest none;
    none.parameterId = "pad.pitch";
    host->requestAutomationFocus(none);
    host->requestAutomationFocus(DesktopAutomationFocusRequest::pad(firstPad, ""));
    EXPECT_TRUE(recorded.focusRequests.empty());

    // The pad has no pitch lane at this point; the request passes because its own fields are
    // filled in, not because a lane exists.
    host->requestAutomationFocus(DesktopAutomationFocusRequest::pad(firstPad, "pad.pitch"));
    EXPECT_EQ(recorded.focusRequests.size(), 1u);
}

} // namespace
} // namespace nolk::test
