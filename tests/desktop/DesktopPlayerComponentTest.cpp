// The real controller in-process, with device types of the test's own: what it opens, logs and
// hands to the menu, and how it lets go of everything when it goes.
#include "desktop/controller/DesktopControllerView.h"

#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"
#include "DesktopTestProcesses.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/IdleExternalPluginHost.h"
#include "tests/support/PortHolder.h"
#include "tests/support/ScopedConfigFolder.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace
{
using namespace std::chrono_literals;
using nolk::desktop::DesktopBackgroundWorkers;
using nolk::desktop::DesktopControllerServices;
using nolk::desktop::DesktopPlayerComponent;
using nolk::desktop::DesktopWorkerToken;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;
using nolk::test::FakeAudioDeviceSetup;

// Things that happen on several threads, in the order they happened.
class EventLog
{
public:
    // Appends under the lock, so two threads that log at once lose neither event, and the list
    // shows the order in which they got the lock.
    void add(const std::string& event)
    {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> all() const
    {
        // The copy is made while the lock is held, so a caller can compare it even if another
        // thread goes on adding.
        const std::lock_guard lock(mutex);
        return events;
    }

private:
    // Mutable because all() is const and still has to lock.
    mutable std::mutex mutex;
    std::vector<std::string> events;
};

// Takes the place of the controller's view and keeps what it was told: the latest list of undo
// names, which each refresh replaces, and a count for each of the two kinds of refresh.
class RecordingView final : public nolk::desktop::DesktopControllerView
{
public:
    std::vector<juce::String> lastUndoHistory;
    int undoHistoryRefreshes = 0;
    int refreshesAfterUndoRedo = 0;

    void refreshUndoHistory(const std::vector<juce::String>& names) override
    {
        lastUndoHistory = names;
        ++undoHistoryRefreshes;
    }
    void refreshAfterUndoRedo() override { ++refreshesAfterUndoRedo; }
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
};

class DesktopPlayerComponentTest : public nolk::test::DesktopControllerFixture
{
};

// With no outputs there is no device to open. The failure has to show in the coordinator's status,
// in the log and in the performance status, while construction still finishes at the full window
// size.
TEST_F(DesktopPlayerComponentTest, WithoutAnOutputDeviceItReportsWhyAndStillComesUp)
{
    auto controller = makeController({});

    auto& core = Access::core(*controller);
    EXPECT_EQ(core.deviceManager.getCurrentAudioDevice(), nullptr);
    const auto status = core.audioDeviceCoordinator.status();
    EXPECT_EQ(status.state, "ERROR");
    EXPECT_EQ(status.reason, "initialise");
    // The whole list is compared, so a second line with this prefix would fail the test as well.
    EXPECT_EQ(log.linesStartingWith("Nolk Studio desktop audio: "),
              (std::vector<juce::String> { "Nolk Studio desktop audio: device initialise failed error=DEFAULT AUDIO DEVICE UNAVAILABLE" }));
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server"),
              (std::vector<juce::String> { "Nolk Studio MCP server disabled in app settings" }));

    EXPECT_EQ(controller->getWidth(), 1280);
    EXPECT_EQ(controller->getHeight(), 720);
    const auto shown = performanceStatus.currentStatus();
    EXPECT_EQ(shown.deviceState, "ERROR");
    EXPECT_FALSE(shown.deviceOpen);
}

TEST_F(DesktopPlayerComponentTest, AnMcpServerThatCannotStartIsLoggedOnceAndConstructionCompletes)
{
    const nolk::test::ScopedConfigFolder config;
    std::vector<std::unique_ptr<nolk::test::PortHolder>> everyPort;
    // Both ends are included, so 16 ports are taken, 55124 to 55139. The holders are declared
    // before the controller and so are released only after it is destroyed.
    for (int port = 55124; port <= 55139; ++port)
        everyPort.push_back(std::make_unique<nolk::test::PortHolder>(port));

    // Has to be set before the controller is made, because the server is started, or given up,
    // during construction.
    settings.getUserSettings()->setValue("mcpServerEnabled", true);
    auto controller = makeController({});
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server"),
              (std::vector<juce::String> { "Nolk Studio MCP server not started (no free port)" }));
    EXPECT_EQ(controller->getWidth(), 1280);
    EXPECT_FALSE(config.discoveryFile().exists());
}

TEST_F(DesktopPlayerComponentTest, AnEnabledMcpServerListensUntilTheControllerGoes)
{
    const nolk::test::ScopedConfigFolder config;
    settings.getUserSettings()->setValue("mcpServerEnabled", true);
    auto controller = makeController({});

    // Read while the controller is alive, as the file is gone after the reset below.
    const auto discovery = juce::JSON::parse(config.discoveryFile());
    const int port = discovery["port"];
    // Which port is free depends on the machine, so the test checks the range and then that the
    // log names the same port.
    EXPECT_GE(port, 55124);
    EXPECT_LE(port, 55139);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio MCP server"),
              (std::vector<juce::String> { "Nolk Studio MCP server listening on 127.0.0.1:" + juce::String(port) }));
    const auto token = discovery["token"].toString();
    // Stops the test on failure, because the search through the log below means nothing unless it
    // looks for a real token.
    ASSERT_EQ(token.length(), 64);
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.contains(token)) << "the token is never logged";

    // Destroyed by hand and not at the end of the test, so that config is still there to show that
    // the file was removed.
    controller.reset();
    EXPECT_FALSE(config.discoveryFile().exists());
}

// Builds two controllers on the same settings and the same fake output. With nothing stored the
// block is 2048, the next power of two above the 1500 in the device's setup; with 1024 stored that
// value is used, although it is below 1500.
TEST_F(DesktopPlayerComponentTest, TheRenderAheadBlockFollowsTheOpenDeviceUnlessOneIsStored)
{
    const std::map<juce::String, FakeAudioDeviceSetup> outputs { { "Fake Out", { 48000.0, 1500, 2, 0 } } };
    {
        auto controller = makeController(outputs);
        auto& core = Access::core(*controller);
        auto* device = core.deviceManager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getName(), "Fake Out");
        EXPECT_EQ(core.audioDeviceCoordinator.status().state, "ACTIVE");
        EXPECT_EQ(Access::engine(*controller).getRenderAheadProcessBlockSize(), 2048);
        EXPECT_TRUE(log.linesStartingWith("Nolk Studio desktop audio: ").empty());
    }
    // The first controller is already gone here, so the stored value can reach the engine only
    // through the construction of the second one.
    settings.getUserSettings()->setValue("audio.processBlockSize", 1024);
    auto controller = makeController(outputs);
    EXPECT_EQ(Access::engine(*controller).getRenderAheadProcessBlockSize(), 1024);
}

TEST_F(DesktopPlayerComponentTest, TheEditMenuUndoesThroughTheUndoService)
{
    // Declared before the controller, which is given its address, so that it is destroyed after
    // it.
    RecordingView view;
    DesktopControllerServices services;
    services.view = &view;
    auto controller = makeController({}, services);
    int menuRefreshes = 0;
    // Refreshes made during construction are not counted, so the 1 expected below comes from the
    // recorded step alone.
    controller->onMenuStateChanged = [&] { ++menuRefreshes; };

    // An edit that is already applied: a step of its own, named.
    struct Toggle final : juce::UndoableAction
    {
        explicit Toggle(bool& flagToToggle) : flag(flagToToggle) {}
        bool perform() override
        {
            // The first perform() must change nothing, since the edit is already in place: the
            // exchange returns true and clears the marker. The next call, the redo, gets false and
            // sets the flag. So applied starts true, is false after the undo and true again after
            // the redo.
            if (!std::exchange(alreadyApplied, false))
                flag = true;
            return true;
        }
        bool undo() override
        {
            flag = false;
            return true;
        }
        bool& flag;
        bool alreadyApplied = true;
    };
    bool applied = true;
    auto& undoService = Access::core(*controller).undoService;
    ASSERT_TRUE(undoService.recordAlreadyPerformed(std::make_unique<Toggle>(applied), "Change PAD 01",
                                                   DesktopUndoRedoService::asNewStep));

    EXPECT_EQ(menuRefreshes, 1) << "the hook set after construction is reached";
    EXPECT_EQ(view.lastUndoHistory, (std::vector<juce::String> { "Change PAD 01" }));
    EXPECT_TRUE(controller->canUndoFromEditMenu());
    EXPECT_FALSE(controller->canRedoFromEditMenu());

    controller->undoFromEditMenu();
    EXPECT_FALSE(applied);
    // Undo and redo bring one refresh each, so the count goes from 0 to 1 here and to 2 below.
    EXPECT_EQ(view.refreshesAfterUndoRedo, 1);
    EXPECT_TRUE(controller->canRedoFromEditMenu());
    controller->redoFromEditMenu();
    EXPECT_TRUE(applied);
    EXPECT_EQ(view.refreshesAfterUndoRedo, 2);

    // A replaced project starts a fresh history.
    Access::core(*controller).session.createNewProject();
    EXPECT_FALSE(controller->canUndoFromEditMenu());
    EXPECT_TRUE(view.lastUndoHistory.empty());
}

TEST_F(DesktopPlayerComponentTest, AQueuedRoutingPublicationIsDroppedAtShutdown)
{
    auto controller = makeController({ { "Fake Out", {} } });
    // Queues the publication. No messages are dispatched before the reset, so it is still waiting
    // when the controller goes.
    Access::core(*controller).session.notifyMixerParametersChanged();
    // Without this check the test would also pass if there were nothing to drop.
    ASSERT_TRUE(Access::routingPublisher(*controller).isQueued());

    controller.reset();
    // Nothing is left that could still publish into the engine that is gone.
    EXPECT_TRUE(nolk::test::dispatchPendingMessages());
}

// A session job that is running when the controller is destroyed has to end before the plug-in
// host does. Both write to one log, and the order of their two entries is the result.
TEST_F(DesktopPlayerComponentTest, TheSessionsJobsEndBeforeThePluginHostGoes)
{
    // Shared, because the host writes to it from its destructor and the job from a pool thread;
    // each holder keeps it alive for as long as it needs it.
    auto events = std::make_shared<EventLog>();
    struct RecordingHost final : nolk::test::IdleExternalPluginHost
    {
        explicit RecordingHost(std::shared_ptr<EventLog> log) : events(std::move(log)) {}
        ~RecordingHost() override { events->add("plug-in host gone"); }
        std::shared_ptr<EventLog> events;
    };
    struct RunsUntilAsked final : juce::ThreadPoolJob
    {
        RunsUntilAsked(std::shared_ptr<EventLog> log, std::shared_ptr<std::promise<void>> startedPromise)
            : juce::ThreadPoolJob("runs until asked"), events(std::move(log)), started(std::move(startedPromise))
        {
        }
        JobStatus runJob() override
        {
            // Tells the test that the job is on its thread. A promise takes a value only once, so
            // the job must not be run a second time.
            started->set_value();
            // Leaves the loop only when it is asked to stop, so the job is still busy when the
            // controller's destruction begins.
            while (!shouldExit())
                juce::Thread::sleep(1);
            events->add("session job ended");
            return jobHasFinished;
        }
        std::shared_ptr<EventLog> events;
        std::shared_ptr<std::promise<void>> started;
    };

    DesktopControllerServices services;
    services.makePluginHost = [events] { return std::make_unique<RecordingHost>(events); };
    auto controller = makeController({}, services);
    auto started = std::make_shared<std::promise<void>>();
    auto running = started->get_future();
    Access::core(*controller).session.addJob(std::make_unique<RunsUntilAsked>(events, started));
    // Shutdown has to meet a running job: one still waiting in the pool could be removed without
    // running and would log nothing. The 120 seconds are a ceiling, as the wait ends once the job
    // starts.
    ASSERT_EQ(running.wait_for(120s), std::future_status::ready);

    controller.reset();
    EXPECT_EQ(events->all(), (std::vector<std::string> { "session job ended", "plug-in host gone" }));
}

// The worker blocks on a promise that plays the part of the network call. Destroying the
// controller must return while it still blocks, and the completion it posts afterwards must not
// run.
TEST_F(DesktopPlayerComponentTest, AWorkerStuckInANetworkCallDoesNotHoldUpQuitting)
{
    auto controller = makeController({});
    // Shared and captured by value, because the worker goes on using its copies after the
    // controller is destroyed.
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto completionRan = std::make_shared<std::atomic<bool>>(false);
    ASSERT_TRUE(Access::workers(*controller)
                    .start(DesktopBackgroundWorkers::Slot::stemSeparation,
                           [networkCall = release->get_future().share(), ended,
                            completionRan](const DesktopWorkerToken& token) {
                               networkCall.wait();
                               token.postCompletion([completionRan] { completionRan->store(true); });
                               // Set after the completion is posted, so once the test sees it,
                               // there is no later post to wait for.
                               ended->store(true);
                           }));

    // Should the destructor wait for the call after all, this opens it so the test fails
    // instead of hanging.
    std::promise<void> destroyed;
    std::atomic<bool> guardOpenedTheCall { false };
    std::thread guard([&, done = destroyed.get_future()] {
        if (done.wait_for(300s) != std::future_status::ready)
        {
            guardOpenedTheCall = true;
            release->set_value();
        }
    });
    controller.reset();
    // Wakes the guard at once, so a passing run does not sit out the 300 seconds. The join then
    // makes the guard's marker final before it is read.
    destroyed.set_value();
    guard.join();
    // Has to end the test on failure: if the guard has already opened the call, the set_value()
    // below would throw, since a promise can be set only once.
    ASSERT_FALSE(guardOpenedTheCall.load());
    // Still false, so the worker was blocked throughout and the destructor did not wait for it.
    EXPECT_FALSE(ended->load());

    release->set_value();
    // First the worker has to be through, then the messages it may have posted are run. In the
    // other order a late completion could be missed and the last check would prove nothing.
    ASSERT_TRUE(nolk::test::waitUntil([&] { return ended->load(); }, 60s));
    ASSERT_TRUE(nolk::test::dispatchPendingMessages());
    EXPECT_FALSE(completionRan->load()) << "the late completion found the controller gone";
}

} // namespace
