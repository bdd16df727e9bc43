/*
 * Checks how automation lanes turn into parameter values and how a project session guards
 * automation and mixer edits. The evaluator tests run tables of cases on free functions, with no
 * session: a lane is wrapped in a state, read at a beat, and for mixer fields clamped into range.
 * The session tests share a fixture whose listener writes one log entry for each change it hears.
 * They read that log together with the model generation, so a refused edit must leave both as they
 * were and an accepted one must move them.
 */
#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "SessionPadFixtures.h"
#include "runtime/AutomationLaneEvaluator.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace nolk::runtime
{
namespace
{

using test::padId;
using test::RecordingSessionListener;
using Log = std::vector<std::string>;

// Each point is a beat and a value, in that order. Lanes are enabled unless a case asks otherwise,
// so a disabled lane stands out in the tables.
domain::AutomationLane laneOf(std::string id, domain::AutomationCurve curve, std::vector<domain::AutomationPoint> points,
                              bool enabled = true)
{
    domain::AutomationLane lane;
    lane.parameterId = std::move(id);
    lane.curve = curve;
    lane.enabled = enabled;
    lane.points = std::move(points);
    return lane;
}

domain::AutomationState stateWith(domain::AutomationLane lane)
{
    domain::AutomationState state;
    state.lanes.push_back(std::move(lane));
    return state;
}

// Covers interpolation, the ends of a lane and the inputs that give no value at all, which must
// come back as nullopt and not as zero.
TEST(AutomationLaneEvaluatorTest, ValuesAtTicks)
{
    constexpr auto linear = domain::AutomationCurve::linear;
    constexpr auto step = domain::AutomationCurve::step;
    const std::vector<domain::AutomationPoint> two { { 0.0, 0.2 }, { 4.0, 0.6 } };
    const std::vector<domain::AutomationPoint> three { { 0.0, 0.2 }, { 4.0, 0.6 }, { 8.0, 1.0 } };

    struct Case
    {
        const char* name;
        domain::AutomationLane lane;
        double beat;
        std::optional<double> value;
    };

    // There are 96 ticks to a beat, so tick 192 is beat 2, halfway between the points: 0.2 + 0.5 ×
    // 0.4 = 0.4. Tick 960 is beat 10, past the last point, and holds 0.6. A step lane switches
    // only after an inner point has passed, so beat 4.0 still gives 0.2 with three points, but the
    // last point counts as soon as it is reached.
    const Case cases[] = {
        { "linear between", laneOf("mix.pan", linear, two), automationBeatForTick(192), 0.4 },
        { "linear before the start", laneOf("mix.pan", linear, two), automationBeatForTick(-50), 0.2 },
        { "linear after the end", laneOf("mix.pan", linear, two), automationBeatForTick(960), 0.6 },
        { "step between", laneOf("mix.pan", step, two), 2.0, 0.2 },
        { "step on the last point", laneOf("mix.pan", step, two), 4.0, 0.6 },
        { "step on an inner point keeps the earlier value", laneOf("mix.pan", step, three), 4.0, 0.2 },
        { "step just after an inner point", laneOf("mix.pan", step, three), 4.01, 0.6 },
        { "disabled", laneOf("mix.pan", linear, two, false), 2.0, std::nullopt },
        { "no points", laneOf("mix.pan", linear, {}), 2.0, std::nullopt },
        { "another parameter", laneOf("mix.sendA", linear, two), 2.0, std::nullopt },
        { "not a number", laneOf("mix.pan", linear, two), std::numeric_limits<double>::quiet_NaN(), std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parameter asked for is fixed while the lane's own id varies, which is how the
        // mix.sendA lane comes to give nothing.
        const auto value = automationValueForParameter(stateWith(c.lane), "mix.pan", c.beat);
        // This has to stop the test on a mismatch, because the comparison below reads both
        // optionals after testing only one of them.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value)
        {
            EXPECT_NEAR(*value, *c.value, 1e-12);
        }
    }
}

TEST(AutomationLaneEvaluatorTest, MixFieldsTakeClampedLaneValues)
{
    constexpr auto linear = domain::AutomationCurve::linear;
    // The fields are level, pan, send A, send B, mute and solo. Mute starts off and solo on, so
    // the cases that switch them make a visible change.
    const domain::MixerChannelState stored { -6.0, 0.25, 0.5, 0.5, false, true };

    struct Case
    {
        const char* name;
        domain::AutomationLane lane;
        domain::MixerChannelState expected;
    };

    // Builds the expected state from the stored one with a single field changed. Comparing whole
    // states then also proves that a lane leaves the other fields alone.
    const auto with = [&stored](auto change) {
        auto state = stored;
        change(state);
        return state;
    };

    // Each lane has one point at beat 0 and is read at beat 1, so its value is simply held. Values
    // outside the range land on the nearest limit: 20 dB becomes 12, pan -3 becomes -1 and send 2
    // becomes 1. For the switches 0.5 already counts as on, while 0.49 does not.
    const Case cases[] = {
        { "level above the range", laneOf("mix.levelDecibels", linear, { { 0.0, 20.0 } }),
          with([](auto& s) { s.levelDecibels = 12.0; }) },
        { "pan below the range", laneOf("mix.pan", linear, { { 0.0, -3.0 } }), with([](auto& s) { s.pan = -1.0; }) },
        { "send A", laneOf("mix.sendA", linear, { { 0.0, 2.0 } }), with([](auto& s) { s.sendALevel = 1.0; }) },
        { "send B", laneOf("mix.sendB", linear, { { 0.0, 0.1 } }), with([](auto& s) { s.sendBLevel = 0.1; }) },
        { "mute at one half", laneOf("mix.mute", linear, { { 0.0, 0.5 } }), with([](auto& s) { s.muted = true; }) },
        { "mute below one half", laneOf("mix.mute", linear, { { 0.0, 0.49 } }), stored },
        { "solo off", laneOf("mix.solo", linear, { { 0.0, 0.0 } }), with([](auto& s) { s.soloed = false; }) },
        { "a disabled lane keeps the stored value", laneOf("mix.levelDecibels", linear, { { 0.0, 3.0 } }, false),
          stored },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lanes are applied in place, so every case needs its own copy.
        auto mix = stored;
        applyAutomationToMixerState(mix, stateWith(c.lane), 1.0);
        EXPECT_EQ(mix, c.expected);
    }
}

// Gives each test a session in a temporary folder. The folder is declared before the session and
// the log before the listener, so that each outlives the member that uses it.
class ProjectSessionAutomationTest : public ::testing::Test
{
protected:
    ProjectSessionAutomationTest()
    {
        auto model = domain::createDefaultDesktopProject();
        // Track 5 is the audio track the tests edit; id 6 is used for one that does not exist.
        model.addAudioTrack(domain::AudioTrackModel { 5, "Bass", {}, {}, {}, domain::AudioTrackChannelMode::stereo,
                                                      domain::AudioTrackKind::audio, std::nullopt, {} });
        session = test::makeSessionInFolder(folder, std::move(model));
        session->addListener(listener);
    }

    // The listener member is destroyed before the session, so it has to be unregistered while both
    // still exist.
    ~ProjectSessionAutomationTest() override { session->removeListener(listener); }

    nolk::test::TemporaryFolder folder;
    std::unique_ptr<ProjectSession> session;
    Log log;
    RecordingSessionListener listener { log };
};

TEST_F(ProjectSessionAutomationTest, LanesAreCheckedAgainstTheOwnersParameters)
{
    const auto gain = laneOf("pad.gain", domain::AutomationCurve::linear, { { 0.0, 50.0 } });
    const auto level = laneOf("mix.levelDecibels", domain::AutomationCurve::linear, { { 0.0, -12.0 }, { 4.0, 0.0 } });
    const domain::GroupId group { 1 };
    const auto generation = session->getModelGeneration();

    // The same gain lane is accepted by a pad further down, so these refusals come from the owner:
    // groups and audio tracks do not take pad.gain, and pad 99 is unknown. The removal fails
    // because the pad has no such lane.
    EXPECT_FALSE(session->setGroupAutomationLane(group, gain));
    EXPECT_FALSE(session->setAudioTrackAutomationLane(5, gain));
    EXPECT_FALSE(session->setPadAutomationLane(padId(1, 99), gain));
    EXPECT_FALSE(session->removePadAutomationLane(padId(1, 1), "mix.pan"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session->getModelGeneration(), generation);

    EXPECT_TRUE(session->setPadAutomationLane(padId(1, 1), gain));
    EXPECT_TRUE(session->setGroupAutomationLane(group, level));
    EXPECT_TRUE(session->setAudioTrackAutomationLane(5, level));
    EXPECT_EQ(log, (Log { "automation", "automation", "automation" }));
    EXPECT_EQ(session->getModelGeneration(), generation + 3);
    EXPECT_TRUE(session->isDirty());

    EXPECT_EQ(session->automationValueForPad(padId(1, 1), "pad.gain", 0), 50.0);
    // Tick 192 is beat 2, midway from -12 dB at beat 0 to 0 dB at beat 4. Tick 384 is beat 4,
    // exactly the last point.
    EXPECT_EQ(session->automationValueForGroup(group, "mix.levelDecibels", 192), -6.0);
    EXPECT_EQ(session->automationValueForAudioTrack(5, "mix.levelDecibels", 384), 0.0);
    EXPECT_EQ(session->automationValueForAudioTrack(6, "mix.levelDecibels", 384), std::nullopt);
    EXPECT_EQ(session->automatedMixStateForGroup(group, 192)->levelDecibels, -6.0);
    EXPECT_EQ(session->automatedMixStateForPad(padId(1, 1), 192)->levelDecibels, 0.0) << "no level lane on the pad";
    EXPECT_EQ(session->automatedMixStateForAudioTrack(6, 0), std::nullopt);
    EXPECT_EQ(session->automationStateForPad(padId(1, 1))->lanes.size(), 1u);
    // An unknown owner shows up differently by call: a null pointer for the lanes, nullopt for
    // values and mix states, and an empty parameter list.
    EXPECT_EQ(session->automationStateForGroup(domain::GroupId { 42 }), nullptr);
    EXPECT_GT(session->automationParametersForPad(padId(1, 1)).size(), session->automationParametersForGroup(group).size());
    EXPECT_TRUE(session->automationParametersForAudioTrack(6).empty());

    log.clear();
    EXPECT_TRUE(session->removeGroupAutomationLane(group, "mix.levelDecibels"));
    // Removing a lane twice fails the second time, and the single log entry shows that the failure
    // was not announced.
    EXPECT_FALSE(session->removeGroupAutomationLane(group, "mix.levelDecibels"));
    EXPECT_EQ(log, (Log { "automation" }));
}

TEST_F(ProjectSessionAutomationTest, SendAndMasterMixStatesAreRangeChecked)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        domain::MixerChannelState state;
        bool accepted;
    };

    // The accepted cases sit exactly on the limits, so these are inclusive: -96 and 12 dB for the
    // level, -1 for pan and 1 for the sends.
    const Case cases[] = {
        { "+200 dB", { 200.0, 0.0, 0.0, 0.0, false, false }, false },
        { "infinite level", { inf, 0.0, 0.0, 0.0, false, false }, false },
        { "level not a number", { nan, 0.0, 0.0, 0.0, false, false }, false },
        { "pan 1.5", { 0.0, 1.5, 0.0, 0.0, false, false }, false },
        { "send 1.2", { 0.0, 0.0, 1.2, 0.0, false, false }, false },
        { "send not a number", { 0.0, 0.0, 0.0, nan, false, false }, false },
        { "-96 dB", { -96.0, 0.0, 0.0, 0.0, false, false }, true },
        { "12 dB", { 12.0, -1.0, 1.0, 1.0, true, true }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const int index : { 0, 1 })
        {
            const auto before = session->sendMixState(index);
            const auto generation = session->getModelGeneration();
            log.clear();

            // Setting a send return to the state it already has gives false. The accepted cases
            // pass only because the return is put back to -3 dB, a level neither of them uses.
            EXPECT_EQ(session->setSendMixState(index, c.state), c.accepted);

            EXPECT_EQ(log.size(), c.accepted ? 1u : 0u);
            EXPECT_EQ(session->getModelGeneration(), generation + (c.accepted ? 1u : 0u));
            EXPECT_EQ(session->sendMixState(index) == c.state, c.accepted);
            if (! c.accepted)
            {
                EXPECT_EQ(session->sendMixState(index), before);
            }
            // Back to the start, for the next index and case.
            session->setSendMixState(index, { -3.0, 0.0, 0.0, 0.0, false, false });
        }

        const auto masterBefore = session->getProject().masterMixState();
        // Putting the send returns back after an accepted case adds entries of its own, which must
        // not be counted for the master.
        log.clear();
        EXPECT_EQ(session->setMasterMixState(c.state), c.accepted);
        EXPECT_EQ(log.size(), c.accepted ? 1u : 0u);
        if (! c.accepted)
        {
            EXPECT_EQ(session->getProject().masterMixState(), masterBefore);
        }
    }
}

TEST_F(ProjectSessionAutomationTest, SendReturnIndexesAndUnchangedStates)
{
    EXPECT_EQ(session->sendMixState(0).levelDecibels, -3.0);
    EXPECT_EQ(session->sendMixState(1).levelDecibels, -3.0);

    // The two returns start at the same level, so send B is moved first; otherwise reading index 7
    // could not tell which of them it got.
    ASSERT_TRUE(session->setSendMixState(1, { -10.0, 0.0, 0.0, 0.0, false, false }));
    EXPECT_EQ(session->sendMixState(7), session->sendAReturnMixState()) << "any other index reads send A";
    EXPECT_EQ(session->sendMixState(1), session->sendBReturnMixState());
    EXPECT_EQ(session->sendMixState(1).levelDecibels, -10.0);

    const auto generation = session->getModelGeneration();
    log.clear();
    // Reading falls back to send A for an unknown index, but writing refuses it.
    EXPECT_FALSE(session->setSendMixState(2, {}));
    EXPECT_FALSE(session->setSendMixState(1, session->sendMixState(1))) << "unchanged";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(session->getModelGeneration(), generation);

    // Unlike a send return, the master accepts its current state again, announces it and raises
    // the generation.
    EXPECT_TRUE(session->setMasterMixState(session->getProject().masterMixState())) << "unchanged master is stored";
    EXPECT_EQ(log, (Log { "mixerParameters" }));
    EXPECT_EQ(session->getModelGeneration(), generation + 1);

    ASSERT_TRUE(session->createNewProject().ok);
    EXPECT_EQ(session->sendMixState(1).levelDecibels, -3.0) << "a new project resets the returns";
}

} // namespace
} // namespace nolk::runtime
