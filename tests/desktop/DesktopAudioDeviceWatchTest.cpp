// The device watch with a fake callback counter, a fake coordinator and a clock stepped by hand:
// what a change message does with a usable or a lost device, and when the watchdog recovers.
#include "desktop/controller/DesktopAudioDeviceStateText.h"
#include "desktop/controller/DesktopAudioDeviceWatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace nolk::desktop
{
namespace
{

using Status = audio::SafeAudioDeviceStatus;

struct FakeAudioSide
{
    std::uint64_t callbackCount = 1000;
    bool usable = true;
    bool needed = false;
    double nowMs = 100000.0;
    // What the next recoveries answer, and the coordinator's state after them.
    juce::String recoveryError;
    juce::String stateAfterRecovery { Status::activeState };
    Status status;
    std::function<void()> duringRecovery;
    std::vector<juce::String> events;
    std::vector<juce::String> logLines;

    DesktopAudioDeviceWatch::Ports ports()
    {
        return { .engineCallbackCount = [this] { return callbackCount; },
                 .deviceIsUsable = [this] { return usable; },
                 .audioIsNeeded = [this] { return needed; },
                 .recoverFromStoredSettings =
                     [this](const juce::String& reason) {
                         events.push_back("recover " + reason);
                         if (duringRecovery)
                             duringRecovery();
                         status.state = stateAfterRecovery;
                         return recoveryError;
                     },
                 .closeStalledDevice = [this] { events.push_back("close stalled device"); },
                 .coordinatorStatus = [this] { return status; },
                 .syncTimelineHardwareInputState = [this] { events.push_back("inputs"); },
                 .followDeviceBlockSize = [this] { events.push_back("block size"); },
                 .publishRoutingNow = [this] { events.push_back("routing"); },
                 .syncRecordingMetronomeState = [this] { events.push_back("metronome"); },
                 .restorePlaybackTarget = [this] { events.push_back("playback"); },
                 .refreshSettingsAudioPage = [this] { events.push_back("settings page"); },
                 .logDeviceState = [this](const juce::String& reason) { events.push_back("device state " + reason); },
                 .log = [this](const juce::String& line) { logLines.push_back(line); },
                 .publishDiagnosticsSessionState = [this] { events.push_back("diagnostics"); },
                 .millisecondClock = [this] { return nowMs; } };
    }

    int recoveries() const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [](const juce::String& e) { return e.startsWith("recover "); }));
    }
};

class DesktopAudioDeviceWatchTest : public ::testing::Test
{
protected:
    // One timer period later (or as late as asked); the callback advances only when asked.
    void check(bool callbackAdvanced = false, double afterMs = 2000.0)
    {
        side.nowMs += afterMs;
        if (callbackAdvanced)
            side.callbackCount += 94;
        watch.runWatchdog();
    }

    FakeAudioSide side;
    DesktopAudioDeviceWatch watch { side.ports() };
};

TEST_F(DesktopAudioDeviceWatchTest, AnIdleApplicationIsNeverRecoveredAndTheFirstNeededCheckComparesAFreshCount)
{
    side.usable = false; // even a lost device is left alone while nothing needs audio
    for (int i = 0; i < 10; ++i)
        check();
    side.usable = true;
    side.callbackCount = 5000; // the count moved while idle
    check();
    EXPECT_EQ(side.recoveries(), 0);
    EXPECT_EQ(watch.state().callbackCount, 5000u);

    // Audio becomes needed: the first check compares against the idle check's count, so a stopped
    // callback is one stalled check, not a recovery.
    side.needed = true;
    check();
    EXPECT_EQ(watch.state().stalledChecks, 1);
    EXPECT_EQ(side.recoveries(), 0);
    EXPECT_TRUE(side.logLines.empty());
}

TEST_F(DesktopAudioDeviceWatchTest, AStoppedCallbackIsRecoveredOnTheSecondStalledCheckAtMostOncePerFiveSeconds)
{
    side.needed = true;
    check(true);
    check();
    EXPECT_EQ(side.recoveries(), 0);
    check();
    ASSERT_EQ(side.recoveries(), 1);
    // The framework would keep the open device of an unchanged setup: it is closed first.
    EXPECT_EQ(side.events[0], "close stalled device");
    EXPECT_EQ(side.events[1], "recover desktop-watchdog");
    EXPECT_EQ(watch.state().lastRecoveryMs, side.nowMs);

    // Still stalled 2 s and 4 s later: within the limit, nothing starts.
    check();
    check();
    EXPECT_EQ(side.recoveries(), 1);
    // 6 s after the recovery the limit has passed.
    check();
    EXPECT_EQ(side.recoveries(), 2);
}

TEST_F(DesktopAudioDeviceWatchTest, ALiveCheckClearsTheRateLimit)
{
    side.needed = true;
    check(true);
    check();
    check();
    ASSERT_EQ(side.recoveries(), 1);

    // Late or early ticks: the running callback clears the limit, so stopping again is recovered
    // after two stalled checks even 1.5 s after the last recovery.
    check(true, 500.0);
    EXPECT_EQ(watch.state().lastRecoveryMs, 0.0);
    EXPECT_EQ(watch.state().stalledChecks, 0);
    check(false, 500.0);
    check(false, 500.0);
    EXPECT_EQ(side.recoveries(), 2);
}

TEST_F(DesktopAudioDeviceWatchTest, ARemovedDeviceIsRecoveredAtOnceSubjectToTheLimit)
{
    side.needed = true;
    check(true);
    side.usable = false;
    side.recoveryError = "NO ACTIVE AUDIO DEVICE";
    side.stateAfterRecovery = Status::errorState;
    check();
    ASSERT_EQ(side.recoveries(), 1);
    EXPECT_EQ(watch.state().stalledChecks, 0);
    check();
    check();
    EXPECT_EQ(side.recoveries(), 1);
    check();
    EXPECT_EQ(side.recoveries(), 2);

    EXPECT_EQ(side.logLines,
              std::vector<juce::String>(2, "Nolk Studio desktop audio: watchdog recovery ERROR error=NO ACTIVE AUDIO DEVICE"));
    EXPECT_EQ(side.events.back(), "diagnostics");
}

TEST_F(DesktopAudioDeviceWatchTest, TheWatchdogStandsBackWhileARecoveryRuns)
{
    side.needed = true;
    side.usable = false;
    side.status.recovering = true;
    check();
    EXPECT_EQ(side.recoveries(), 0);

    // Nor does it run from inside a change message's handling.
    side.status.recovering = false;
    side.duringRecovery = [this] { watch.runWatchdog(); };
    side.recoveryError = "x";
    watch.handleDeviceChanged();
    EXPECT_EQ(side.recoveries(), 1);
}

TEST_F(DesktopAudioDeviceWatchTest, ASuccessfulWatchdogRecoveryResyncsInputsAndLogsTheActiveDevice)
{
    side.needed = true;
    side.usable = false;
    check();
    EXPECT_EQ(side.events, (std::vector<juce::String> { "recover desktop-watchdog", "settings page", "inputs",
                                                        "device state watchdog-recovered", "diagnostics" }));
    EXPECT_TRUE(side.logLines.empty());
}

TEST_F(DesktopAudioDeviceWatchTest, AChangeThatLeavesTheDeviceUsableReappliesEverythingWithoutRecovery)
{
    side.callbackCount = 777;
    watch.handleDeviceChanged();
    EXPECT_EQ(side.events, (std::vector<juce::String> { "inputs", "block size", "routing", "metronome", "playback",
                                                        "settings page", "device state device-change", "diagnostics" }));
    EXPECT_EQ(watch.state().callbackCount, 777u);
    EXPECT_EQ(watch.state().stalledChecks, 0);
    EXPECT_FALSE(watch.isRecovering());
}

TEST_F(DesktopAudioDeviceWatchTest, ALostDeviceIsRecoveredAndAnyTextIsLoggedWithTheStateAfterTheAttempt)
{
    struct Case
    {
        const char* state;
        const char* error;
        std::vector<juce::String> logLines;
        juce::String lastDeviceState;
    };
    const std::vector<Case> cases {
        { Status::errorState, "NO ACTIVE AUDIO DEVICE",
          { "Nolk Studio desktop audio: recovery ERROR reason=desktop-device-change error=NO ACTIVE AUDIO DEVICE" }, {} },
        { Status::activeWithWarningState, "fell back to the first output",
          { "Nolk Studio desktop audio: recovery ACTIVE WITH WARNING reason=desktop-device-change error=fell back to "
            "the first output" },
          {} },
        { Status::activeState, "", {}, "device state device-change-recovered" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        FakeAudioSide lost;
        lost.usable = false;
        lost.stateAfterRecovery = c.state;
        lost.recoveryError = c.error;
        DesktopAudioDeviceWatch lostWatch(lost.ports());
        lostWatch.handleDeviceChanged();

        EXPECT_EQ(lost.events.front(), "recover desktop-device-change");
        EXPECT_EQ(lost.logLines, c.logLines);
        EXPECT_EQ(lost.events.back(), "diagnostics");
        const auto deviceState = std::find_if(lost.events.begin(), lost.events.end(),
                                              [](const juce::String& e) { return e.startsWith("device state"); });
        EXPECT_EQ(deviceState == lost.events.end() ? juce::String() : *deviceState, c.lastDeviceState);
    }
}

TEST_F(DesktopAudioDeviceWatchTest, TheChangeMessageAFailedRecoveryPostsDoesNotStartAnother)
{
    side.usable = false;
    side.stateAfterRecovery = Status::errorState;
    side.recoveryError = "DEFAULT AUDIO DEVICE UNAVAILABLE";
    watch.handleDeviceChanged();
    watch.handleDeviceChanged(); // the failed recovery's own message
    EXPECT_EQ(side.recoveries(), 1);
    watch.handleDeviceChanged(); // news after it: a device may have come
    EXPECT_EQ(side.recoveries(), 2);

    // A failed watchdog recovery posts one as well.
    side.needed = true;
    side.nowMs += 60000.0;
    check();
    const int afterWatchdog = side.recoveries();
    watch.handleDeviceChanged();
    EXPECT_EQ(side.recoveries(), afterWatchdog);

    // A recovery that leaves a device running has no echo to skip.
    side.stateAfterRecovery = Status::activeState;
    watch.handleDeviceChanged();
    watch.handleDeviceChanged();
    EXPECT_EQ(side.recoveries(), afterWatchdog + 2);
}

TEST_F(DesktopAudioDeviceWatchTest, ChangeMessagesDuringTheHandlingAreDroppedAndTheFlagClearsOnEveryWayOut)
{
    side.usable = false;
    side.duringRecovery = [this] { watch.handleDeviceChanged(); };
    watch.handleDeviceChanged();
    EXPECT_EQ(side.recoveries(), 1);
    EXPECT_FALSE(watch.isRecovering());

    side.duringRecovery = [] { throw std::runtime_error("driver threw"); };
    EXPECT_THROW(watch.handleDeviceChanged(), std::runtime_error);
    EXPECT_FALSE(watch.isRecovering());
    side.duringRecovery = {};
    watch.handleDeviceChanged();
    EXPECT_EQ(side.recoveries(), 3);
}

// What the transport says: nothing while the callback runs; a device gone at once; an open one
// whose callback stopped after 1.5 s of no progress; nothing again as soon as it runs.
TEST(DesktopAudioDeviceStateTextTest, SaysWhyTheDeviceIsSilentAndClearsWhenItRuns)
{
    DesktopAudioDeviceStateText state;
    const struct
    {
        bool usable;
        std::uint64_t count;
        double nowMs;
        const char* text;
    } steps[] = {
        { true, 10, 0.0, "" },
        { true, 20, 1000.0, "" },
        { true, 20, 2400.0, "" },     // 1.4 s without progress: a slow tick, not a dead device
        { true, 20, 2600.0, "AUDIO DEVICE NOT RESPONDING" },
        { true, 21, 2700.0, "" },
        { false, 21, 2800.0, "NO AUDIO DEVICE" },
        { false, 21, 9000.0, "NO AUDIO DEVICE" },
        { true, 21, 9100.0, "" },     // reopened: it gets its 1.5 s
        { true, 21, 10700.0, "AUDIO DEVICE NOT RESPONDING" },
    };
    for (const auto& step : steps)
        EXPECT_EQ(state.update(step.usable, step.count, step.nowMs), juce::String(step.text)) << step.nowMs;
}

} // namespace
} // namespace nolk::desktop
