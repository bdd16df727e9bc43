// The controller's audio device through the device settings: the timeline's input sources, the
// hardware inputs that arming opens and closes on a real JACK device, and the start-up line
// when no device runs at all.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"
#include "DesktopTestProcesses.h"
#include "JackTestServer.h"
#include "desktop/controller/DesktopAudioDeviceBringUp.h"
#include "desktop/controller/DesktopRecordingInputChoices.h"
#include "tests/support/MessageLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using Access = nolk::desktop::DesktopPlayerComponentTestAccess;

class DesktopAudioDeviceSettingsTest : public nolk::test::DesktopControllerFixture
{
};

juce::StringArray labels(const std::vector<nolk::desktop::RecordingInputSourceChoice>& choices)
{
    juce::StringArray result;
    for (const auto& choice : choices)
        result.add(choice.id + " " + choice.label);
    return result;
}

// The input ports of clients other than the server's own, as `jack_lsp` lists them.
juce::StringArray clientInputPorts(const nolk::test::JackTestServer& jack)
{
    juce::StringArray ports;
    for (const auto& line : jack.portsWithConnections())
        if (!line.startsWithChar(' ') && !line.startsWith("system:") && line.containsIgnoreCase(":in"))
            ports.add(line);
    return ports;
}

TEST(DesktopRecordingInputChoicesTest, SystemAudioIsOfferedOnlyWhereItCanBeCaptured)
{
    const std::vector<nolk::audio::RecordingInputSourceChoice> sources {
        { "device-mono:0", "device", 0, 1, "DEVICE 1M - In 1", "1M", true },
        { "system:audio", "system_audio", -1, 2, "SYSTEM AUDIO", "SYSTEM", false },
    };
    EXPECT_EQ(labels(nolk::desktop::timelineRecordingInputChoices(sources, false)),
              juce::StringArray("device-mono:0 DEVICE 1M - In 1"));
    EXPECT_EQ(labels(nolk::desktop::timelineRecordingInputChoices(sources, true)),
              juce::StringArray("device-mono:0 DEVICE 1M - In 1", "system:audio SYSTEM AUDIO"));
}

TEST_F(DesktopAudioDeviceSettingsTest, WithoutAnyDeviceOneLineSaysTheDefaultDeviceIsUnavailable)
{
    auto controller = makeController({});
    EXPECT_EQ(log.linesStartingWith("Nolk Studio desktop audio: "),
              (std::vector<juce::String> {
                  "Nolk Studio desktop audio: device initialise failed error=DEFAULT AUDIO DEVICE UNAVAILABLE" }));
    const auto status = Access::core(*controller).audioDeviceCoordinator.status();
    EXPECT_EQ(status.state, "ERROR");
    EXPECT_EQ(status.generation, 1);
}

TEST_F(DesktopAudioDeviceSettingsTest, ArmingADeviceSourceOpensTheJackInputsAndDisarmingClosesThem)
{
    nolk::test::JackTestServer jack(256);
    ASSERT_TRUE(jack.isRunning()) << jack.problem();
    const nolk::test::ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack.name());
    auto controller = makeControllerWithSystemDevices();
    auto& core = Access::core(*controller);
    auto* device = openedSystemDevice(*controller);
    ASSERT_NE(device, nullptr) << core.audioDeviceCoordinator.status().error;
    EXPECT_EQ(device->getName(), "system");
    // A loaded machine can time the first open out; the application then opens the device again
    // by itself.
    const auto audioLog = [&] {
        juce::StringArray lines;
        for (const auto& line : log.linesStartingWith("Nolk Studio desktop audio: "))
            lines.add(line);
        return lines.joinIntoString("\n");
    };
    EXPECT_TRUE(nolk::test::dispatchMessagesUntil(
        [&] { return core.audioDeviceCoordinator.status().state == "ACTIVE"; }, 120s))
        << core.audioDeviceCoordinator.status().state << "\n" << audioLog();
    EXPECT_TRUE(clientInputPorts(jack).isEmpty()) << "no input before a track needs one";

    auto& ui = Access::ui(*controller);
    auto& area = ui.timelineWorkspace.trackArea();
    ASSERT_TRUE(area.inputSourceChoicesProvider);
    const auto offered = labels(area.inputSourceChoicesProvider());
    EXPECT_TRUE(offered.contains("device-mono:0 DEVICE 1M - capture_1")) << offered.joinIntoString("\n");
    EXPECT_TRUE(offered.contains("device-mono:1 DEVICE 2M - capture_2")) << offered.joinIntoString("\n");
    EXPECT_TRUE(offered.contains("device:0 DEVICE 1/2 - capture_1 / capture_2")) << offered.joinIntoString("\n");
    EXPECT_EQ(area.defaultInputSourceIdProvider(), "device:0");

    // DEVICE 2M armed on a track of the project: channels 1 and 2 of the device open, at the size
    // the server runs.
    std::uint64_t trackId = 0;
    ASSERT_TRUE(core.session.createAudioTrackForSongTimeline(core.sessionSequencer, trackId,
                                                             nolk::domain::AudioTrackChannelMode::mono));
    ui.trackInputSources[trackId] = "device-mono:1";
    ui.armedTracks = { trackId };
    ui.timelineWorkspace.onAudioTrackArmChanged();
    ASSERT_TRUE(nolk::test::waitUntil([&] { return clientInputPorts(jack).size() == 2; }, 120s))
        << jack.portsWithConnections().joinIntoString("\n");
    // On a loaded machine the server may drop the client while the device reopens; the coordinator
    // then reopens it from the stored settings, which leave the inputs as asked too.
    EXPECT_THAT(core.audioDeviceCoordinator.status().reason.toStdString(),
                testing::AnyOf(testing::Eq("input-monitoring-on"), testing::Eq("input-monitoring-on-recovery")));
    EXPECT_EQ(core.audioDeviceCoordinator.status().state, "ACTIVE");
    EXPECT_EQ(readBack()->getIntValue("audio.bufferSize"), 256);

    ui.armedTracks.clear();
    ui.timelineWorkspace.onAudioTrackArmChanged();
    ASSERT_TRUE(nolk::test::waitUntil([&] { return clientInputPorts(jack).isEmpty(); }, 120s))
        << jack.portsWithConnections().joinIntoString("\n");
    EXPECT_THAT(core.audioDeviceCoordinator.status().reason.toStdString(),
                testing::AnyOf(testing::Eq("input-monitoring-off"), testing::Eq("input-monitoring-off-recovery")));
    EXPECT_EQ(core.audioDeviceCoordinator.status().state, "ACTIVE");
    EXPECT_NE(core.deviceManager.getCurrentAudioDevice(), nullptr);
}

} // namespace
