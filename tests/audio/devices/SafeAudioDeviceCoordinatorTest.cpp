// The coordinator keeps a device running through changes and says what happened.
#include "tests/audio/devices/DeviceSettingsFixture.h"

namespace nolk::audio::test
{
namespace
{

using Controller = GlobalAudioMidiDeviceSettingsController;

// Runs a coordinator on the fixture's own settings, device manager and MIDI ports, so a test can
// prepare a device directly and then see what the coordinator makes of it. The coordinator belongs
// to the derived class and is therefore destroyed before the fixture members it was given.
class SafeAudioDeviceCoordinatorTest : public DeviceSettingsFixture
{
protected:
    SafeAudioDeviceCoordinatorTest()
    {
        coordinator.onAudioDeviceActive = [this] { ++activeCalls; };
    }

    // Fits only a coordinator at rest, since it also expects that no recovery is under way. In
    // these tests the generation stays 0 through plain changes, failed or not, and is 1 after one
    // recovery.
    void expectStatus(const char* state, const char* reason, const juce::String& error, int generation)
    {
        const auto status = coordinator.status();
        EXPECT_EQ(status.state, state);
        EXPECT_EQ(status.reason, reason);
        EXPECT_EQ(status.error, error);
        EXPECT_EQ(status.generation, generation);
        EXPECT_FALSE(status.recovering);
    }

    SafeAudioDeviceCoordinator coordinator { properties, deviceManager, &midiPorts };
    int activeCalls = 0;
};

TEST_F(SafeAudioDeviceCoordinatorTest, ChangesThatAreAlreadyCurrentDoNothing)
{
    auto& type = addType("Fake", { scriptedDevice("Built-in", numberedChannelNames("In", 2), numberedChannelNames("Out", 2)) });
    openOutput("Built-in");
    stored().setValue(Controller::midiInputIdentifierKey, "keys");
    // Counted after the helper's own open, so that any difference later comes from the
    // coordinator.
    const int opens = type.opensRequested();

    EXPECT_EQ(coordinator.applyOutputDevice("Built-in"), "");
    EXPECT_EQ(coordinator.applyOutputChannelStart(0), "");
    // The negative start still counts as the choice already in force, so nothing is opened for it.
    EXPECT_EQ(coordinator.applyInputChannelChoice(-2, 2), "");
    EXPECT_EQ(coordinator.applyBufferSize(512), "");
    EXPECT_EQ(coordinator.applyMidiInput("keys"), "");
    EXPECT_EQ(coordinator.setInputChannelsActive(false), "");
    EXPECT_EQ(type.opensRequested(), opens);
    // The helper opened the device without the coordinator, and changes that do nothing leave its
    // status as it began, not even ACTIVE.
    expectStatus("UNINITIALISED", "", "", 0);
    EXPECT_EQ(activeCalls, 0);
}

TEST_F(SafeAudioDeviceCoordinatorTest, AFailedChangeWithTheDeviceStillRunningIsAnErrorWithoutRecovery)
{
    auto& type = addType("Fake", { stereoOutput("Built-in", { 64, 128 }, 128) });
    openOutput("Built-in", 128);
    // The hook answers each open request: a text refuses it, an empty string lets it through. Only
    // 64 is refused, so the device can still run at 128.
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.bufferSize == 64 ? juce::String("64 REFUSED") : juce::String();
    };

    EXPECT_EQ(coordinator.applyBufferSize(64), "64 REFUSED");
    // The device still runs, so no recovery follows: the reason stays the plain name of the
    // change, the generation stays 0 and the active callback is not called.
    expectStatus("ERROR", "buffer-size", "64 REFUSED", 0);
    EXPECT_EQ(activeCalls, 0);
    EXPECT_TRUE(deviceRuns());

    midiPorts.inputs.add({ "Keys", "keys" });
    EXPECT_EQ(coordinator.applyMidiInput("gone"), "MIDI INPUT UNAVAILABLE");
    expectStatus("ERROR", "midi-input", "MIDI INPUT UNAVAILABLE", 0);

    // A change that succeeds clears the earlier error and calls the active callback, once.
    EXPECT_EQ(coordinator.applyMidiInput("keys"), "");
    expectStatus("ACTIVE", "midi-input", "", 0);
    EXPECT_EQ(activeCalls, 1);
}

TEST_F(SafeAudioDeviceCoordinatorTest, AChangeThatLeavesNoDeviceRecoversTheStoredOne)
{
    auto& type = addType("Fake", { stereoOutput("Built-in"), stereoOutput("Broken") });
    openOutput("Built-in");
    ASSERT_EQ(coordinator.applyOutputDevice("Broken"), "") << "opens before it is scripted to fail";
    ASSERT_EQ(coordinator.applyOutputDevice("Built-in"), "");
    // The two changes above succeeded and may have called the callback, so the count starts afresh
    // for the failing one.
    activeCalls = 0;
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.outputDeviceName == "Broken" ? juce::String("BROKEN") : juce::String();
    };

    // The caller still gets the error of the change it asked for, although the recovery succeeded.
    // The status tells of the recovery instead: no error, and the reason output-device with
    // -recovery added.
    EXPECT_EQ(coordinator.applyOutputDevice("Broken"), "BROKEN");
    expectStatus("ACTIVE", "output-device-recovery", "", 1);
    EXPECT_EQ(activeCalls, 1);
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Built-in");
    // The refused name must not stay in the settings, or the next recovery would go for Broken
    // again.
    EXPECT_EQ(stored().getValue(Controller::outputDeviceNameKey), "Built-in");
}

TEST_F(SafeAudioDeviceCoordinatorTest, StartUpOutcomes)
{
    {
        SCOPED_TRACE("a stored MIDI input is gone");
        addType("Fake", { stereoOutput("Built-in") });
        // No port with this identifier was added, so the MIDI part fails while the audio opens.
        // That is a warning, not an error: the device runs and the active callback is called.
        stored().setValue(Controller::midiInputIdentifierKey, "keys");
        EXPECT_EQ(coordinator.initialiseAudioDevice(0, 2, true), "MIDI INPUT UNAVAILABLE");
        expectStatus("ACTIVE WITH WARNING", "initialise", "MIDI INPUT UNAVAILABLE", 1);
        EXPECT_EQ(activeCalls, 1);
        EXPECT_TRUE(deviceRuns());
    }
}

TEST_F(SafeAudioDeviceCoordinatorTest, StartUpWhenTheFrameworkOpensNothing)
{
    auto& type = addType("Fake", { stereoOutput("Built-in") });
    // The type lists a device but refuses every open, so the driver's own text comes back and the
    // generation stays 0. With no device listed, as in the next test, it is 1 and the text is the
    // coordinator's.
    type.openFailure = [](const nolk::test::FakeOpenRequest&) { return juce::String("DRIVER BUSY"); };
    EXPECT_EQ(coordinator.initialiseAudioDevice(0, 2, true), "DRIVER BUSY");
    expectStatus("ERROR", "initialise", "DRIVER BUSY", 0);
    EXPECT_EQ(activeCalls, 0);
}

TEST_F(SafeAudioDeviceCoordinatorTest, StartUpWithoutAnyDeviceEndsAtTheDefaults)
{
    addType("Fake", {});
    EXPECT_EQ(coordinator.initialiseAudioDevice(0, 2, true), "DEFAULT AUDIO DEVICE UNAVAILABLE");
    expectStatus("ERROR", "initialise", "DEFAULT AUDIO DEVICE UNAVAILABLE", 1);
    EXPECT_EQ(activeCalls, 0);
}

TEST_F(SafeAudioDeviceCoordinatorTest, TheLastDeviceRestartsWhenRestoringOpensNothing)
{
    // Without a settings file restoring changes nothing; the closed device comes back by restarting it.
    juce::ApplicationProperties noFile;
    SafeAudioDeviceCoordinator withoutFile { noFile, deviceManager, &midiPorts };
    addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    deviceManager.closeAudioDevice();
    ASSERT_FALSE(deviceRuns());

    EXPECT_EQ(withoutFile.recoverFromStoredSettings("desktop-device-change", false), "");
    EXPECT_EQ(withoutFile.status().state, "ACTIVE");
    EXPECT_EQ(withoutFile.status().generation, 1);
    EXPECT_TRUE(deviceRuns());
}

TEST_F(SafeAudioDeviceCoordinatorTest, InsideARecoveryTheStatusSaysRecovering)
{
    auto& type = addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    deviceManager.closeAudioDevice();
    std::vector<SafeAudioDeviceStatus> seen;
    // The recovery runs inside the call, so an open request is the moment at which its status can
    // be read. The hook returns an empty string to let the open go on.
    type.openFailure = [this, &seen](const nolk::test::FakeOpenRequest&) {
        seen.push_back(coordinator.status());
        return juce::String();
    };

    EXPECT_EQ(coordinator.recoverFromStoredSettings("watchdog", true), "");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().state, "RECOVERING");
    EXPECT_EQ(seen.front().reason, "watchdog");
    EXPECT_TRUE(seen.front().recovering);
    expectStatus("ACTIVE", "watchdog", "", 1);
}

TEST_F(SafeAudioDeviceCoordinatorTest, AnActiveCallbackThatAsksForTheSameInputsFindsThemCurrent)
{
    auto& type = addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 2), numberedChannelNames("Out", 2)) });
    openOutput("Interface");
    // Stays -1 if the callback never runs, so the 0 expected below proves both that it ran and
    // that it opened nothing.
    int opensInCallback = -1;
    coordinator.onAudioDeviceActive = [this, &type, &opensInCallback] {
        const int before = type.opensRequested();
        // The inputs must already count as current here. Otherwise this call would be a new
        // change, which could call the callback again from within itself.
        EXPECT_EQ(coordinator.setInputChannelsActiveRange(2), "");
        opensInCallback = type.opensRequested() - before;
    };

    EXPECT_EQ(coordinator.setInputChannelsActiveRange(2), "");
    EXPECT_EQ(opensInCallback, 0);
    expectStatus("ACTIVE", "input-monitoring-on", "", 0);
    // 3 is binary 11: inputs 0 and 1 are active.
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getActiveInputChannels().toInteger(), 3);
}

// The steps after a recovery ask again for the inputs that could not be opened: that second
// failure recovers once more but runs no steps, so the change ends instead of reopening the
// device for ever (an input pair the device lacks froze the application this way).
TEST_F(SafeAudioDeviceCoordinatorTest, AnActiveCallbackAskingForInputsTheDeviceLacksEndsAfterOneMoreRecovery)
{
    auto& type = addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 2), numberedChannelNames("Out", 2)) });
    openOutput("Interface");
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        // Bit 2 is the third input. A range of 3 asks for bits 0 to 2 and is refused, while
        // requests for the two real inputs go through.
        return request.inputChannels[2] ? juce::String("NO THIRD INPUT") : juce::String();
    };
    coordinator.onAudioDeviceActive = [this] {
        ++activeCalls;
        coordinator.setInputChannelsActiveRange(3);
    };

    // The outer call returns its own first error. The count of 1 shows that the failure inside the
    // callback did not call it again.
    EXPECT_EQ(coordinator.setInputChannelsActiveRange(3), "NO THIRD INPUT");
    EXPECT_EQ(activeCalls, 1);
    EXPECT_TRUE(deviceRuns());
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Interface");
}

TEST_F(SafeAudioDeviceCoordinatorTest, RecoveryDoesNotForgetAnUnpluggedDevice)
{
    auto& type = addType("Fake", { stereoOutput("USB"), stereoOutput("Built-in") });
    openOutput("Built-in");
    ASSERT_EQ(coordinator.applyOutputDevice("USB"), "");
    ASSERT_EQ(stored().getValue(Controller::outputDeviceNameKey), "USB");

    type.removeDevice("USB");
    ASSERT_FALSE(deviceRuns());
    EXPECT_EQ(coordinator.recoverFromStoredSettings("watchdog", true), "");
    EXPECT_EQ(coordinator.status().state, "ACTIVE");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Built-in");
    // The recovery runs on Built-in but keeps the user's choice stored. Were it overwritten, the
    // recovery after the device is plugged in again would stay on Built-in.
    EXPECT_EQ(stored().getValue(Controller::outputDeviceNameKey), "USB");
    EXPECT_EQ(stored().getIntValue(Controller::outputChannelStartKey), 0);

    type.addDevice(stereoOutput("USB"));
    EXPECT_EQ(coordinator.recoverFromStoredSettings("desktop-device-change", true), "");
    EXPECT_EQ(coordinator.status().state, "ACTIVE");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "USB");
    EXPECT_TRUE(deviceRuns());
}

TEST_F(SafeAudioDeviceCoordinatorTest, ADeviceThatStoppedIsReplacedByAnyOutputThatOpens)
{
    auto& type = addType("Fake", { stereoOutput("Built-in"), stereoOutput("Spare") });
    openOutput("Built-in");
    // Unlike an unplugged device, this one stays in the type's list but refuses to open, so
    // looking for its name is not enough and the recovery has to try another output.
    type.stopDevice("Built-in");
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.outputDeviceName == "Built-in" ? juce::String("DEAD") : juce::String();
    };
    ASSERT_FALSE(deviceRuns());

    EXPECT_EQ(coordinator.recoverFromStoredSettings("watchdog", true), "");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Spare");
    expectStatus("ACTIVE", "watchdog", "", 1);
    EXPECT_EQ(activeCalls, 1);
}

} // namespace
} // namespace nolk::audio::test
