// What a reopened audio device gets back: the playback target re-applied to a fake engine and
// resumed where its playhead stood, the watchdog counting afresh; on the real controller with
// fake devices, the render-ahead block for the device's buffer and the performance status with
// its latencies in milliseconds; and how many device inputs the timeline needs.
#include "tests/desktop/DesktopControllerFixture.h"
#include "tests/desktop/DesktopPlayerComponentTestAccess.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopAudioDeviceBringUp.h"
#include "desktop/controller/DesktopPerformanceStatus.h"
#include "desktop/controller/DesktopPlaybackRecovery.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "tests/support/FakeAudioIODevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using namespace nolk;
using desktop::DesktopPlaybackRecovery;
using domain::PlaybackTarget;

// The engine and session as the recovery sees them, writing each call it gets into a log.
struct FakePlayback
{
    // The defaults describe a stopped song project whose sources would all be accepted, so a test
    // sets only what its case changes.
    PlaybackTarget target = PlaybackTarget::song();
    bool projectRunning = false;
    bool sequenceAvailable = true;
    // Zero stands for no pattern: with it the recovery clears the source without ever calling
    // setPatternSource, which is why no expected log holds "pattern0".
    std::uint64_t patternId = 0;
    bool patternAccepted = true;
    bool sequencerPlaying = false;
    bool countingIn = false;
    bool automation = false;
    // Deliberately not zero, so that a resume at the playhead (play@1536) can be told from a start
    // at the beginning (play@0).
    std::int64_t playhead = 1536;
    // The recovery compares this count between its calls; raising it is how a test says the device
    // was started again.
    std::uint64_t deviceStarts = 1;
    std::string calls;

    // Calls are joined by single spaces, so comparing the one string checks which calls were made,
    // their arguments, their order and that there was nothing extra.
    void note(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }

    // Each port captures this and reads the fields when it is called, so a test may change the
    // fake after building the recovery. The fake has to outlive the recovery and stay at its
    // address. Ports that only answer a question write nothing to the log; those that act do.
    DesktopPlaybackRecovery::Ports ports()
    {
        return { .activePlaybackTarget = [this] { return target; },
                 .projectTransportRunning = [this] { return projectRunning; },
                 .setArrangementSongSource = [this] { note("song"); },
                 .activateSequenceSource =
                     [this] {
                         // Logged before the answer is given, so a refused source still shows up,
                         // as in "sequence clear-source stop watchdog".
                         note("sequence");
                         return sequenceAvailable;
                     },
                 .playbackPatternId = [this] { return patternId; },
                 .setPatternSource =
                     [this](std::uint64_t id) {
                         // The id goes into the log entry, so 7 becomes "pattern7" and a wrong id
                         // fails the comparison.
                         note("pattern" + std::to_string(id));
                         return patternAccepted;
                     },
                 .clearPlaybackSource = [this] { note("clear-source"); },
                 .stopSequencerTransport = [this] { note("stop"); },
                 .sequencerTransportPlaying = [this] { return sequencerPlaying; },
                 .sequencerCountInActive = [this] { return countingIn; },
                 .sequencerPlayheadTick = [this] { return playhead; },
                 .projectHasPlayableAutomation = [this] { return automation; },
                 .publishAutomationForTick = [this](std::int64_t tick) { note("automation@" + std::to_string(tick)); },
                 .clearAutomation = [this] { note("clear-automation"); },
                 .playSequencerTransportFromTick = [this](std::int64_t tick) { note("play@" + std::to_string(tick)); },
                 .resetWatchdogBaseline = [this] { note("watchdog"); },
                 .deviceStarts = [this] { return deviceStarts; } };
    }
};

// Each row sets up the fake, runs one recovery and compares the whole log. The order matters: the
// source comes first, then automation for the playhead tick is published or cleared, then play,
// and the watchdog is reset last even when nothing resumes.
TEST(DesktopPlaybackRecoveryTest, ARecoveryReappliesTheTargetAndResumesARunningProjectAtThePlayhead)
{
    struct Case
    {
        const char* name;
        PlaybackTarget target;
        bool projectRunning;
        bool sequenceAvailable;
        std::uint64_t patternId;
        bool patternAccepted;
        bool automation;
        const char* calls;
        // Last and defaulted, so that only the count-in row has to name it.
        bool countingIn = false;
    };
    const auto seq = PlaybackTarget::sequence(*domain::SequenceNumber::from(2));
    const auto pattern = PlaybackTarget::pattern();
    // A source that can't be had ends in clear-source and stop, although the project counts as
    // running. That happens in three ways: activateSequenceSource returns false, the pattern id is
    // 0, or setPatternSource returns false.
    const Case cases[] = {
        { "song playing", PlaybackTarget::song(), true, true, 0, true, false,
          "song clear-automation play@1536 watchdog" },
        { "song playing with automation", PlaybackTarget::song(), true, true, 0, true, true,
          "song automation@1536 play@1536 watchdog" },
        { "song stopped stays stopped", PlaybackTarget::song(), false, true, 0, true, false, "song watchdog" },
        { "sequence playing", seq, true, true, 0, true, false, "sequence clear-automation play@1536 watchdog" },
        { "no sequence to play", seq, true, false, 0, true, false, "sequence clear-source stop watchdog" },
        { "pattern target without a pattern", pattern, true, true, 0, true, false, "clear-source stop watchdog" },
        { "pattern the session refuses", pattern, true, true, 7, false, false, "pattern7 clear-source stop watchdog" },
        { "pattern playing", pattern, true, true, 7, true, false, "pattern7 clear-automation play@1536 watchdog" },
        // The count-in goes on through the restart and then plays from its own target.
        { "song counting in", PlaybackTarget::song(), true, true, 0, true, false, "song watchdog", true },
    };
    for (const auto& c : cases)
    {
        FakePlayback fake;
        fake.target = c.target;
        fake.projectRunning = c.projectRunning;
        fake.sequenceAvailable = c.sequenceAvailable;
        fake.patternId = c.patternId;
        fake.patternAccepted = c.patternAccepted;
        fake.automation = c.automation;
        fake.countingIn = c.countingIn;
        // The engine's transport may still say it plays: the device just stopped calling it.
        fake.sequencerPlaying = !c.countingIn;
        // A new recovery for each row, because one that has already handled device start 1 would
        // answer a second call with nothing but the watchdog reset.
        DesktopPlaybackRecovery recovery(fake.ports());
        recovery.restorePlaybackAfterAudioDeviceRecovery();
        EXPECT_EQ(fake.calls, c.calls) << c.name;
    }
}

// A change the device went on calling back through (a new period) leaves what plays alone:
// resuming at the playhead would jump back to its tick; after the next start it resumes again.
TEST(DesktopPlaybackRecoveryTest, ADeviceThatWasNotStartedAgainKeepsPlayingWhatItPlayed)
{
    // One recovery is kept through all three calls here, since the test is about what it remembers
    // of the last device start.
    FakePlayback fake;
    fake.projectRunning = true;
    fake.sequencerPlaying = true;
    DesktopPlaybackRecovery recovery(fake.ports());
    recovery.restorePlaybackAfterAudioDeviceRecovery();
    EXPECT_EQ(fake.calls, "song clear-automation play@1536 watchdog");
    fake.calls.clear();
    // deviceStarts is still 1, so neither the source nor the transport is touched; the watchdog
    // baseline is reset all the same.
    recovery.restorePlaybackAfterAudioDeviceRecovery();
    EXPECT_EQ(fake.calls, "watchdog");
    fake.calls.clear();
    // From 1 to 2: the next call sees a start it hasn't handled and resumes in full, although
    // sequencerPlaying has been true throughout.
    ++fake.deviceStarts;
    recovery.restorePlaybackAfterAudioDeviceRecovery();
    EXPECT_EQ(fake.calls, "song clear-automation play@1536 watchdog");
}

// This path applies the target without a device recovery, so no expected log ends in "watchdog".
// The source is set in all three rows; play follows only where the project runs and the sequencer
// doesn't.
TEST(DesktopPlaybackRecoveryTest, ATargetChangeLeavesAPlayingSequencerAloneAndStartsAStoppedOneAtZero)
{
    struct Case
    {
        const char* name;
        bool projectRunning;
        bool sequencerPlaying;
        const char* calls;
    };
    for (const auto& c : { Case { "already playing", true, true, "song" },
                           Case { "project running, sequencer stopped", true, false, "song clear-automation play@0" },
                           Case { "project stopped", false, false, "song" } })
    {
        FakePlayback fake;
        fake.projectRunning = c.projectRunning;
        fake.sequencerPlaying = c.sequencerPlaying;
        DesktopPlaybackRecovery recovery(fake.ports());
        // The fake's playhead stands at 1536, yet the middle row expects play@0: the start ignores
        // the old position.
        recovery.applyActivePlaybackTargetToAuditionEngine(false);
        EXPECT_EQ(fake.calls, c.calls) << c.name;
    }
}

TEST(DesktopRequiredHardwareInputsTest, TheHighestChannelAnArmedProjectTrackReadsOrAllWhileADeviceTakeRuns)
{
    // Channel numbers in these ids count from zero, so "device-mono:1" needs two device inputs and
    // "device-mono:5" needs six. Track 6 has a source too, which would ask for inputs if its
    // missing place in the project were not checked.
    const std::map<std::uint64_t, juce::String> sources { { 1, "device-mono:1" }, { 2, "device:2" },
                                                           { 3, "system:audio" }, { 4, "device:40" },
                                                           { 5, "device-mono:5" }, { 6, "device:9" } };
    struct Case
    {
        const char* name;
        std::set<std::uint64_t> armed;
        bool recordingDeviceTake;
        int required;
    };
    // The result is a count up to the highest channel read, not a sum: tracks 2 and 5 together
    // need 6, set by mono channel 5. Channel 40 is cut to 16, and 16 is also the answer when a
    // device take runs with nothing armed.
    const Case cases[] = {
        { "nothing armed", {}, false, 0 },
        { "mono channel 1", { 1 }, false, 2 },
        { "stereo channel 2 and mono channel 5", { 2, 5 }, false, 6 },
        { "system audio alone", { 3 }, false, 0 },
        { "capped at 16", { 4 }, false, 16 },
        { "a track no longer in the project", { 6 }, false, 0 },
        { "nothing armed while a device take records", {}, true, 16 },
        { "armed tracks decide while a device take records", { 1 }, true, 2 },
    };
    for (const auto& c : cases)
    {
        desktop::HardwareInputNeeds needs;
        needs.armedTrackIds = c.armed;
        needs.isProjectTrack = [](std::uint64_t id) { return id != 6; };
        // at() throws for an unknown id, so a track armed in a new row must have an entry in
        // sources.
        needs.inputSourceId = [&sources](std::uint64_t id) { return sources.at(id); };
        needs.recordingDeviceTake = c.recordingDeviceTake;
        EXPECT_EQ(desktop::requiredHardwareInputChannels(needs), c.required) << c.name;
    }
}

TEST(DesktopPerformanceStatusTest, LatenciesInMillisecondsNeedARate)
{
    struct Case
    {
        double rate;
        double inputMs;
        double outputMs;
    };
    // At 48000 Hz, 480 samples are 480 / 48000 * 1000 = 10 ms and 96 samples are 2 ms. With a rate
    // of 0 the result must be 0 rather than a division by zero.
    for (const auto& c : { Case { 48000.0, 10.0, 2.0 }, Case { 0.0, 0.0, 0.0 } })
    {
        test::FakeAudioIODevice device({ c.rate, 256, 2, 0, 480, 96 }, "Desk");
        // The channel arguments are bit masks: no inputs, and 3 sets bits 0 and 1 for two outputs.
        device.open({}, 3, c.rate, 256);
        audio::SafeAudioDeviceStatus coordinator;
        coordinator.state = "ACTIVE";
        // Comes back as recoveryAttempts below.
        coordinator.generation = 3;
        audio::AudioEngineHealthSnapshot health;
        health.callbackBlocks = 42;
        const auto status = desktop::buildPerformanceStatus(coordinator, &device, health);
        EXPECT_TRUE(status.deviceOpen);
        EXPECT_EQ(status.deviceName, "Desk");
        EXPECT_EQ(status.inputLatencySamples, 480);
        EXPECT_EQ(status.outputLatencySamples, 96);
        EXPECT_DOUBLE_EQ(status.inputLatencyMs, c.inputMs) << c.rate;
        EXPECT_DOUBLE_EQ(status.outputLatencyMs, c.outputMs) << c.rate;
        EXPECT_EQ(status.recoveryAttempts, 3);
        EXPECT_EQ(status.deviceState, "ACTIVE");
        EXPECT_EQ(status.engineHealth.callbackBlocks, 42u);
    }
    // Without a device the status is still built, with the device closed, an empty name and a rate
    // of 0.
    const auto none = desktop::buildPerformanceStatus({}, nullptr, {});
    EXPECT_FALSE(none.deviceOpen);
    EXPECT_TRUE(none.deviceName.isEmpty());
    EXPECT_EQ(none.sampleRate, 0.0);
}

class DesktopDeviceRecoveryControllerTest : public test::DesktopControllerFixture
{
};

// Without a stored size the block is the buffer rounded up to a power of two: 480 gives 512, 1500
// gives 2048, and 4096 stays. A stored 1024 wins over the 512 that a buffer of 480 would give.
TEST_F(DesktopDeviceRecoveryControllerTest, TheRenderAheadBlockFollowsTheDeviceBufferUnlessAProcessBlockIsStored)
{
    struct Case
    {
        int buffer;
        int stored;
        int block;
    };
    for (const auto& c : { Case { 480, 0, 512 }, Case { 1500, 0, 2048 }, Case { 4096, 0, 4096 },
                           Case { 480, 1024, 1024 } })
    {
        // The rows share these settings, so a row without a stored size removes the key instead of
        // relying on it being absent.
        auto& stored = *settings.getUserSettings();
        if (c.stored > 0)
            stored.setValue("audio.processBlockSize", c.stored);
        else
            stored.removeValue("audio.processBlockSize");
        auto controller = makeController({ { "Desk", { 48000.0, c.buffer, 2, 0 } } });
        auto& core = desktop::DesktopPlayerComponentTestAccess::core(*controller);
        ASSERT_NE(core.deviceManager.getCurrentAudioDevice(), nullptr);
        // The expected block is derived from this buffer size, so a device opened with another one
        // would make the row meaningless.
        ASSERT_EQ(core.deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), c.buffer);
        // Sets a block that differs from the expected one, so the check below passes only if the
        // handler really changes it.
        core.engine->setRenderAheadProcessBlockSize(c.block == 512 ? 1024 : 512);
        ASSERT_TRUE(core.audioDeviceCoordinator.onAudioDeviceActive);
        core.audioDeviceCoordinator.onAudioDeviceActive();
        EXPECT_EQ(core.engine->getRenderAheadProcessBlockSize(), c.block) << c.buffer << " stored " << c.stored;
    }
}

TEST_F(DesktopDeviceRecoveryControllerTest, TheHandlerResetsTheWatchdogAndTheProviderReportsTheDevice)
{
    // The fake device never calls back: a playing transport makes each check a stalled one.
    auto controller = makeController({ { "Desk", { 44100.0, 512, 2, 0, 441, 882 } } });
    auto& impl = desktop::DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    auto& core = desktop::DesktopPlayerComponentTestAccess::core(*controller);
    // The transport has to be playing, or the check that follows would not count as stalled.
    ASSERT_TRUE(impl.handleTransportPlayOverride());
    impl.runDesktopAudioWatchdog();
    // Makes sure there is a count to clear; otherwise the zero expected after the handler would
    // prove nothing.
    ASSERT_EQ(Access::audioDeviceWatch(impl).state().stalledChecks, 1);

    core.audioDeviceCoordinator.onAudioDeviceActive();
    EXPECT_EQ(Access::audioDeviceWatch(impl).state().stalledChecks, 0);
    // The baseline becomes the engine's present callback count, so the next check measures
    // progress from here.
    EXPECT_EQ(Access::audioDeviceWatch(impl).state().callbackCount,
              core.engine->getAudioEngineHealthSnapshot().callbackBlocks);

    // At 44100 Hz the device's 441 and 882 samples of latency are 10 ms and 20 ms.
    const auto status = performanceStatus.currentStatus();
    EXPECT_EQ(status.deviceName, "Desk");
    EXPECT_EQ(status.bufferSize, 512);
    EXPECT_DOUBLE_EQ(status.inputLatencyMs, 10.0);
    EXPECT_DOUBLE_EQ(status.outputLatencyMs, 20.0);
    // performanceStatus outlives the controller, so it must stop reporting the device once the
    // controller is destroyed.
    controller.reset();
    EXPECT_TRUE(performanceStatus.currentStatus().deviceName.isEmpty()) << "the producer goes with the controller";
}

} // namespace
