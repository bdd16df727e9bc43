// The real controller with fake devices and a hand-stepped clock: a change message logs the
// active device, a playing transport whose callback has stopped is recovered by the watchdog, and
// the diagnostics marker carries the device summary and the project fingerprint.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"
#include "tests/desktop/DiagnosticsTestFiles.h"
#include "tests/desktop/JackTestServer.h"
#include "tests/support/MessageLoop.h"

#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <iterator>
#include <thread>

namespace nolk::test
{
namespace
{

using desktop::DesktopPlayerComponentTestAccess;

// The controller reads its time from nowMs, so a test moves the five-second recovery limit by
// adding to that field instead of waiting. The controllers are locals of the tests and are gone
// before the fixture whose members they use.
class DesktopControllerAudioDeviceTest : public DesktopControllerFixture
{
protected:
    std::unique_ptr<desktop::DesktopPlayerComponent> controllerWith(std::map<juce::String, FakeAudioDeviceSetup> devices)
    {
        desktop::DesktopControllerServices services;
        // Captures the fixture, not a value: a step of nowMs is seen at the controller's next
        // reading of the clock.
        services.millisecondClock = [this] { return nowMs; };
        return makeController(std::move(devices), std::move(services));
    }

    juce::var marker() { return readMarker(diagnostics.currentSessionMarkerFile()); }

    // Well above zero, because the watch's state shows a cleared limit as a last recovery at 0;
    // from 50000 that lies far more than five seconds back, so the first recovery is not held up.
    double nowMs = 50000.0;
};

TEST_F(DesktopControllerAudioDeviceTest, WithoutADeviceTheMarkerNamesTheCoordinatorsStateAndAnUnsavedProject)
{
    diagnostics.start({ "Nolk Studio", "0", "0", "" });
    auto controller = controllerWith({});
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    // Published by hand, so the marker holds the finished start-up state before the assertions
    // read it.
    impl.publishDiagnosticsSessionState();

    EXPECT_TRUE(marker()["audio"]["device"].toString().startsWith("none state=ERROR reason=initialise"))
        << marker()["audio"]["device"].toString();
    EXPECT_EQ(marker()["lastProject"]["fingerprint"].toString(), "unsaved");
    EXPECT_EQ(marker()["workspaceMode"].toString(), "PADS");
    EXPECT_EQ(juce::JSON::toString(marker()["audio"]["performanceMetrics"]["externalPlugins"]), "[]");

    // A project from disk: its folder's hash, never its path.
    project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    // A second session writes the project, so the controller's own session meets it only by
    // loading it from disk.
    runtime::ProjectSession writer { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    ASSERT_TRUE(writer.saveCurrentProjectAs("Saved Song").ok);
    auto& core = DesktopPlayerComponentTestAccess::core(*controller);
    // No publish call follows: the load itself has to bring the new fingerprint into the marker.
    ASSERT_TRUE(core.session.loadProjectFromLocation(writer.getCurrentProjectLocation(), &core.sessionSequencer).ok);

    const auto fingerprint = marker()["lastProject"]["fingerprint"].toString();
    EXPECT_TRUE(fingerprint.startsWith("path-hash:")) << fingerprint;
    // The prefix "path-hash:" is ten characters long, so length() - 10 is the number of characters
    // after it; a fingerprint of 26 characters would leave 16 to be checked.
    EXPECT_TRUE(isLowerHex(fingerprint.fromFirstOccurrenceOf("path-hash:", false, false),
                           fingerprint.length() - 10));
    // The raw text is searched, not one field, so a path that slipped into another part of the
    // marker fails the test too.
    const auto text = diagnostics.currentSessionMarkerFile().loadFileAsString();
    EXPECT_FALSE(text.contains(writer.getCurrentProjectLocation().getFullPathName()));
    EXPECT_FALSE(text.contains(folder.file("library").getFullPathName()));
}

TEST_F(DesktopControllerAudioDeviceTest, AChangeMessageWithAUsableDeviceLogsItsFormatAndPublishesIt)
{
    diagnostics.start({ "Nolk Studio", "0", "0", "" });
    auto controller = controllerWith({ { "Desk", { 48000.0, 256, 2, 0 } } });
    auto& core = DesktopPlayerComponentTestAccess::core(*controller);
    CapturingLogger captured; // the started diagnostics replaced the fixture's logger
    // Runs the listeners before it returns, so no message loop is needed, and JUCE drops a change
    // message still pending. The logger was installed after the controller was built, so the
    // single line expected below comes from this message and not from start-up.
    core.deviceManager.sendSynchronousChangeMessage();

    const auto lines = captured.linesStartingWith("Nolk Studio desktop audio:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith("Nolk Studio desktop audio: active reason=device-change name=Desk sampleRate=48000 "
                                    "blockSize=256 inputs=0 outputs=2 availableSampleRates=["))
        << lines[0];
    const auto device = marker()["audio"]["device"].toString();
    EXPECT_TRUE(device.startsWith("Desk open=true ")) << device;
    EXPECT_TRUE(device.endsWith(" outputs=2")) << device;
}

TEST_F(DesktopControllerAudioDeviceTest, APlayingTransportWhoseCallbackStoppedIsRecoveredOnceWithinFiveSeconds)
{
    // The fake device never calls back: the engine's callback count stands still.
    auto controller = controllerWith({ { "Desk", {} } });
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    // A recovery that succeeds is logged with "watchdog-recovered" and one that fails with
    // "watchdog recovery", so the shared word finds both.
    const auto watchdogLines = [this] {
        std::vector<juce::String> lines;
        for (const auto& line : log.linesStartingWith("Nolk Studio desktop audio:"))
            if (line.contains("watchdog"))
                lines.push_back(line);
        return lines;
    };
    log.clear();

    // Checks at 50000, 52000 and 54000 ms leave the clock at 56000, where the transport starts.
    for (int i = 0; i < 3; ++i, nowMs += 2000.0)
        impl.runDesktopAudioWatchdog();
    EXPECT_TRUE(watchdogLines().empty()) << "a stopped transport needs no audio";

    ASSERT_TRUE(impl.handleTransportPlayOverride());
    impl.runDesktopAudioWatchdog(); // the count last seen idle: one stalled check
    nowMs += 2000.0;
    EXPECT_TRUE(watchdogLines().empty());
    // At 58000 ms this is the second stalled check in a row, which starts the recovery.
    impl.runDesktopAudioWatchdog();
    ASSERT_EQ(watchdogLines().size(), 1u);
    EXPECT_TRUE(watchdogLines()[0].startsWith("Nolk Studio desktop audio: active reason=watchdog-recovered name=Desk"))
        << watchdogLines()[0];
    // 60000 ms is 2 s after the recovery, inside the limit; the step to 64000 further down makes
    // it 6 s, and the next recovery may run.
    nowMs += 2000.0;
    impl.runDesktopAudioWatchdog();
    EXPECT_EQ(watchdogLines().size(), 1u) << "within 5 s of the last recovery";
    nowMs += 4000.0;
    impl.runDesktopAudioWatchdog();
    EXPECT_EQ(watchdogLines().size(), 2u);
}

TEST_F(DesktopControllerAudioDeviceTest, KillingTheSoundServerWhilePlayingIsReportedAndRetriedAtMostEveryFiveSeconds)
{
    // Held by pointer so that the test can end the server midway while the controller lives on.
    auto jack = std::make_unique<JackTestServer>();
    ASSERT_TRUE(jack->isRunning()) << jack->problem();
    // Must be set before the controller opens its device, or the JACK client would look for a
    // different server. Being declared earlier, it also outlasts the controller and so covers the
    // reopening attempts.
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    desktop::DesktopControllerServices services;
    services.millisecondClock = [this] { return nowMs; };
    auto controller = makeControllerWithSystemDevices(std::move(services));
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    auto& engine = DesktopPlayerComponentTestAccess::engine(*controller);
    ASSERT_TRUE(dispatchMessagesUntil([&] { return engine.getAudioEngineHealthSnapshot().callbackBlocks > 0; },
                                      std::chrono::seconds(60)))
        << "the device never called back";
    ASSERT_TRUE(impl.handleTransportPlayOverride());
    // Gives the watchdog a count taken while audio is needed and the callback still runs, as the
    // base for the checks after the kill.
    impl.runDesktopAudioWatchdog();

    const double killedAtMs = nowMs;
    jack.reset();

    // Each step is a quarter of a second on the controller's clock; the watchdog runs every
    // 2 s of it (the timer may run it too: same clock, same limit).
    std::vector<double> watchdogLineTimes;
    double firstRecoveryLineMs = 0.0;
    size_t seenWatchdogLines = 0;
    // 120 steps of 250 ms make 30 s on the controller's clock, and every eighth step runs the
    // watchdog, 15 times in all. That leaves room for several retries.
    for (int step = 0; step < 120; ++step)
    {
        nowMs += 250.0;
        if (step % 8 == 7)
            impl.runDesktopAudioWatchdog();
        dispatchPendingMessages();
        const auto lines = log.linesStartingWith("Nolk Studio desktop audio:");
        // Either way of recovering counts here, through a change message or through the watchdog;
        // only the first time is kept.
        if (firstRecoveryLineMs == 0.0)
            for (const auto& line : lines)
                if (line.contains("recovery ") || line.contains("recovered"))
                    firstRecoveryLineMs = nowMs;
        const auto watchdogCount = static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [](const juce::String& line) { return line.contains("watchdog recovery "); }));
        // The log is read whole at each step, so only lines beyond those already seen get a time.
        // Two new lines in one step would get the same time and fail the spacing check below.
        for (; seenWatchdogLines < watchdogCount; ++seenWatchdogLines)
            watchdogLineTimes.push_back(nowMs);
    }

    ASSERT_GT(firstRecoveryLineMs, 0.0) << "no recovery was reported";
    // If the device stays open but silent, the check at 2000 ms may still see blocks that ran
    // before the kill; 4000 is then the first stalled check and 6000 the second, which recovers. A
    // device reported lost is recovered sooner.
    EXPECT_LE(firstRecoveryLineMs - killedAtMs, 6000.0);
    ASSERT_GE(watchdogLineTimes.size(), 2u) << "the failing recoveries are retried";
    for (size_t i = 1; i < watchdogLineTimes.size(); ++i)
        EXPECT_GE(watchdogLineTimes[i] - watchdogLineTimes[i - 1], 5000.0) << i;
}

// The server stops and starts twenty times in quick succession on another thread while the
// message thread runs as the application's does, so that its deaths meet the controller's
// recoveries (and their re-preparations) at every moment; once it stays up the transport plays
// through it again.
TEST_F(DesktopControllerAudioDeviceTest, AfterManyQuickStopsAndStartsTheTransportPlaysThroughTheServerAgain)
{
    auto jack = std::make_unique<JackTestServer>(64);
    ASSERT_TRUE(jack->isRunning()) << jack->problem();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    // The hand-stepped clock is left out, since the server's stops and starts take real time.
    auto controller = makeControllerWithSystemDevices();
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    auto& engine = DesktopPlayerComponentTestAccess::engine(*controller);
    ASSERT_TRUE(dispatchMessagesUntil([&] { return engine.getAudioEngineHealthSnapshot().callbackBlocks > 0; },
                                      std::chrono::seconds(60)))
        << "the device never called back";
    ASSERT_TRUE(impl.handleTransportPlayOverride());

    // The gap after each stop and each start: from none to what a recovery takes on a loaded
    // machine.
    static constexpr int gapsMs[] = { 500, 500, 0, 120, 460, 60, 250, 0, 560, 100,
                                      30, 490, 160, 0, 270, 510, 470, 550, 120, 0 };
    std::atomic<bool> changed { false }, failed { false }, checked { false };
    // A server dies with the thread that started it, so the thread waits for the check.
    std::thread changes([&] {
        for (size_t change = 0; change < std::size(gapsMs) && !failed; ++change)
        {
            // Even entries stop the server and odd ones start it, so the 20 gaps make ten of each
            // and the last, index 19, leaves it running. The table needs an even length to end
            // that way.
            if (!(change % 2 == 0 ? jack->stop() : jack->restart()))
                failed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(gapsMs[change]));
        }
        // Set after a failure too, so the message thread stops waiting and reports it. From here
        // on the thread leaves the server object alone and the test may query it.
        changed = true;
        while (!checked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // A failed assertion returns from the test early, and destroying a thread that is still
    // joinable ends the process. The flag has to be set before the join, or the thread would wait
    // for it forever.
    const juce::ScopeGuard joined { [&] {
        checked = true;
        changes.join();
    } };
    const auto changesBegan = std::chrono::steady_clock::now();
    // Messages keep being dispatched here because the controller handles device changes on this
    // thread. The result is dropped, as the flag is asserted next.
    dispatchMessagesUntil([&] { return changed.load(); }, std::chrono::seconds(300));
    ASSERT_TRUE(changed.load()) << "the message thread stood still while the server changed";
    ASSERT_FALSE(failed.load()) << "the server did not stop or start";

    const auto blocksBack = engine.getAudioEngineHealthSnapshot().callbackBlocks;
    const auto back = std::chrono::steady_clock::now();
    const bool plays = dispatchMessagesUntil(
        [&] {
            // Blocks alone could run without reaching the output, so the port connection and the
            // transport are asked for as well. With 64-frame blocks, 2000 of them are 128000
            // frames, about 2.7 s at 48000 Hz.
            return engine.getAudioEngineHealthSnapshot().callbackBlocks > blocksBack + 2000
                   && jack->isConnected("Nolk Studio:out_1", "system:playback_1")
                   && engine.isSequencerTransportPlaying();
        },
        std::chrono::seconds(60));
    std::cout << "[ server flapping ] changes took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(back - changesBegan).count()
              << " ms; playing again "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back).count()
              << " ms after the last start\n";
    juce::String lines;
    for (const auto& line : log.linesStartingWith("Nolk Studio desktop audio:"))
        lines << line << "\n";
    // Checked only now, so that the timings are printed and the log is gathered for the message
    // even when playback did not return.
    EXPECT_TRUE(plays) << "not playing a minute after the server stayed up\n" << lines;
}

} // namespace
} // namespace nolk::test
