// The controller's construction and destruction orders, seen by recording doubles of their
// steps.
#include "desktop/controller/DesktopControllerShutdown.h"
#include "desktop/controller/DesktopControllerStartup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopControllerShutdown;
using nolk::desktop::DesktopControllerStartup;

// Checks the order in which the controller is put together and taken apart without building one.
// Each double implements a sequence's Steps interface and notes one label per call, and the
// sequence's static run calls the steps in its own order. Construction is checked by pairs that
// depend on each other, destruction as one complete list. The labels are the only link between the
// doubles and the checks, so a renamed label must change in both places.
class RecordingStartup final : public DesktopControllerStartup::Steps
{
public:
    std::vector<std::string> steps;

    // A step that was not recorded gives -1, which would pass as the left side of a less-than
    // check. The test therefore makes sure that all steps are there before it compares positions.
    std::ptrdiff_t position(const std::string& step) const
    {
        const auto found = std::find(steps.begin(), steps.end(), step);
        return found == steps.end() ? -1 : found - steps.begin();
    }

private:
    void registerAsThemeAndSessionListener() override { steps.push_back("listeners"); }
    void loadStoredTheme() override { steps.push_back("theme"); }
    void loadShortcutTexts() override { steps.push_back("shortcuts"); }
    void configureAssetStore() override { steps.push_back("asset store"); }
    void installUndoHistoryListener() override { steps.push_back("undo listener"); }
    void wireEngineAndPluginHost() override { steps.push_back("engine and host"); }
    void publishFirstRouting() override { steps.push_back("first routing"); }
    void addChildComponents() override { steps.push_back("children"); }
    void wireComponentsAndLoadSettings() override { steps.push_back("wiring and settings"); }
    void setInitialSize() override { steps.push_back("size"); }
    void installRecoveryHookAndStatusProvider() override { steps.push_back("status provider"); }
    void refreshTitleAndUndoBaselines() override { steps.push_back("title and baselines"); }
    void openAudioDevice() override { steps.push_back("open device"); }
    void syncTimelineHardwareInputs() override { steps.push_back("hardware inputs"); }
    void setRenderAheadBlockSize() override { steps.push_back("render-ahead size"); }
    void attachToDevices() override { steps.push_back("callbacks and change listener"); }
    void startPeriodicTimer() override { steps.push_back("timer"); }
    void startMcpService() override { steps.push_back("mcp"); }
    void publishDiagnosticsAndOfferCrashRecovery() override { steps.push_back("diagnostics and crash recovery"); }
};

TEST(DesktopControllerSequenceTest, ConstructionPublishesRoutingBeforeTheDeviceOpensAndTicksLast)
{
    RecordingStartup startup;
    DesktopControllerStartup::run(startup);

    // The double has 19 labels. Nineteen entries, each found exactly once, mean that every step
    // ran and none ran twice.
    ASSERT_EQ(startup.steps.size(), 19u);
    for (const auto& step : startup.steps)
        EXPECT_EQ(std::count(startup.steps.begin(), startup.steps.end(), step), 1) << step;

    // The first audio block already has a routing.
    EXPECT_LT(startup.position("first routing"), startup.position("open device"));
    // The render-ahead size is read from the open device.
    EXPECT_LT(startup.position("open device"), startup.position("render-ahead size"));
    // The size has to be in place before the callbacks are attached, so no block is asked for with
    // the old one.
    EXPECT_LT(startup.position("render-ahead size"), startup.position("callbacks and change listener"));
    // The timer ticks only once the engine and the controller are attached.
    EXPECT_LT(startup.position("callbacks and change listener"), startup.position("timer"));
    // The theme is loaded once the controller listens, the components exist before they are wired.
    EXPECT_LT(startup.position("listeners"), startup.position("theme"));
    EXPECT_LT(startup.position("children"), startup.position("wiring and settings"));
    // Fixing the last step by position also catches a step added after it, which the pairs above
    // would not notice.
    EXPECT_EQ(startup.steps.back(), "diagnostics and crash recovery");
}

// Needs no position lookup, because the destruction test compares the whole list.
class RecordingShutdown final : public DesktopControllerShutdown::Steps
{
public:
    std::vector<std::string> steps;

private:
    void deleteMcpService() override { steps.push_back("mcp"); }
    void cancelStemSeparation() override { steps.push_back("stem cancel"); }
    void stopWorkerThreads() override { steps.push_back("workers"); }
    void stopPeriodicTimer() override { steps.push_back("timer"); }
    void deleteDragFiles() override { steps.push_back("drag files"); }
    void dropQueuedRoutingPublication() override { steps.push_back("queued routing"); }
    void clearPerformanceStatusProvider() override { steps.push_back("status provider"); }
    void detachFromDevices() override { steps.push_back("devices"); }
    void leaveSessionAndTheme() override { steps.push_back("session and theme"); }
    void saveSettings() override { steps.push_back("settings"); }
    void releaseMembers() override { steps.push_back("members"); }
};

TEST(DesktopControllerSequenceTest, DestructionClosesEveryWayInBeforeTheMembersGo)
{
    RecordingShutdown shutdown;
    DesktopControllerShutdown::run(shutdown);

    // The complete list is pinned, so a step that is moved, left out or run twice fails. The ways
    // in close first: the service, the workers, the timer and the devices all come before the
    // members are released. Saving the settings comes just before that release, while the members
    // still exist. A new step must be given its place in this list.
    EXPECT_EQ(shutdown.steps, (std::vector<std::string> { "mcp", "stem cancel", "workers", "timer", "drag files",
                                                          "queued routing", "status provider", "devices",
                                                          "session and theme", "settings", "members" }));
}

} // namespace
