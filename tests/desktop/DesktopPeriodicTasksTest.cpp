// The 30 Hz timer's schedule, driven tick by tick with a clock the test moves: the order of the
// tasks, the periodic ones by time stamp (so late ticks run nothing twice), and the close of a
// MIDI-mapping value gesture once its values stopped changing.
#include "desktop/controller/DesktopPeriodicTasks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopPeriodicTasks;

struct Schedule
{
    double now = 1000.0;
    std::optional<double> mappingGestureLastValue;
    std::vector<std::string> ran;
    std::vector<double> cleanupTimes;

    DesktopPeriodicTasks tasks {
        { [this] { ran.push_back("automation"); }, [this] { ran.push_back("live bounce"); },
          [this] { ran.push_back("recording clip lengths"); }, [this] { return mappingGestureLastValue; },
          [this] {
              ran.push_back("close mapping gesture");
              mappingGestureLastValue.reset();
          },
          [this](double at, bool all) {
              ran.push_back(all ? "clean up every drag file" : "clean up old drag files");
              cleanupTimes.push_back(at);
          },
          [this] { ran.push_back("watchdog"); } },
        [this] { return now; }
    };

    std::vector<std::string> tick()
    {
        ran.clear();
        tasks.timerCallback();
        return ran;
    }
};

using Names = std::vector<std::string>;

TEST(DesktopPeriodicTasksTest, TheFirstTickRunsEveryTaskInOrderFromOneClockReading)
{
    Schedule schedule;
    schedule.mappingGestureLastValue = 1000.0 - 450.0;
    EXPECT_EQ(schedule.tick(), (Names { "automation", "live bounce", "recording clip lengths", "close mapping gesture",
                                        "clean up old drag files", "watchdog" }));
    EXPECT_EQ(schedule.cleanupTimes, (std::vector<double> { 1000.0 }));
    EXPECT_EQ(schedule.tasks.lastDragCleanupMs(), 1000.0);
    EXPECT_EQ(schedule.tasks.lastWatchdogRunMs(), 1000.0);
}

TEST(DesktopPeriodicTasksTest, PeriodicTasksRunByTimeStampSoALateTickRunsNothingTwice)
{
    const Names everyTick { "automation", "live bounce", "recording clip lengths" };
    const Names withWatchdog { "automation", "live bounce", "recording clip lengths", "watchdog" };
    const Names withBoth { "automation", "live bounce", "recording clip lengths", "clean up old drag files",
                           "watchdog" };
    struct Step
    {
        double advanceMs;
        Names expected;
    };
    // From the first tick at 1000 ms: the watchdog every 2000 ms, the clean-up every 5000 ms,
    // each counted from its own last run, however the ticks fall.
    const std::vector<Step> steps {
        { 0.0, withBoth },       { 33.0, everyTick },   { 1966.0, everyTick }, { 1.0, withWatchdog },
        { 33.0, everyTick },     { 2967.0, withBoth },  // a late tick 3 s on: each task once
        { 0.0, everyTick },      // the same clock reading again
        { 1999.9, everyTick },   { 0.1, withWatchdog }, { 60000.0, withBoth },
    };
    Schedule schedule;
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        schedule.now += steps[i].advanceMs;
        EXPECT_EQ(schedule.tick(), steps[i].expected) << "step " << i << " at " << schedule.now;
    }
}

TEST(DesktopPeriodicTasksTest, AMappingGestureClosesOnly450MillisecondsAfterItsLastValue)
{
    Schedule schedule;
    schedule.tick();

    struct Case
    {
        double lastValueAgoMs;
        bool closes;
    };
    for (const auto& c : std::vector<Case> { { 0.0, false }, { 100.0, false }, { 449.9, false }, { 450.0, true },
                                             { 5000.0, true } })
    {
        schedule.now += 33.0;
        schedule.mappingGestureLastValue = schedule.now - c.lastValueAgoMs;
        const auto ran = schedule.tick();
        const bool closed = std::find(ran.begin(), ran.end(), "close mapping gesture") != ran.end();
        EXPECT_EQ(closed, c.closes) << c.lastValueAgoMs << " ms ago";
    }

    // Still changing: every tick moves the last value on, so the gesture stays open.
    for (int i = 0; i < 60; ++i)
    {
        schedule.now += 33.0;
        schedule.mappingGestureLastValue = schedule.now - 10.0;
        const auto ran = schedule.tick();
        ASSERT_EQ(std::count(ran.begin(), ran.end(), "close mapping gesture"), 0) << i;
    }
    EXPECT_TRUE(schedule.mappingGestureLastValue.has_value());
}

TEST(DesktopPeriodicTasksTest, TasksWithoutAnOwnerAreSkipped)
{
    double now = 5.0;
    int automationTicks = 0;
    DesktopPeriodicTasks::Tasks onlyAutomation;
    onlyAutomation.runAutomationPlaybackTick = [&] { ++automationTicks; };
    DesktopPeriodicTasks tasks(onlyAutomation, [&] { return now; });
    tasks.timerCallback();
    now += 2000.0;
    tasks.timerCallback();
    EXPECT_EQ(automationTicks, 2);
    EXPECT_EQ(tasks.lastWatchdogRunMs(), 2005.0);
    EXPECT_EQ(tasks.lastDragCleanupMs(), 5.0);
}

} // namespace
