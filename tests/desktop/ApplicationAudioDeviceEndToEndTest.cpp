// The real application with a fresh home where no audio device can run (no sound card or ALSA
// plug-in, no JACK server under the name it is given): it comes up, says so in exactly one log line, and quits
// cleanly.
#include "DesktopTestProcesses.h"
#include "DiagnosticsTestFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

TEST(ApplicationAudioDeviceEndToEndTest, WithoutAnyDeviceOneLineSaysTheDefaultDeviceIsUnavailable)
{
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    XConnection x(display.name);
    ASSERT_TRUE(x) << "cannot connect to the virtual display";
    TemporaryFolder folder;
    const auto home = folder.file("home");
    ASSERT_TRUE(home.createDirectory());

    auto environment = applicationEnvironment(home, display.name);
    environment.push_back("JACK_DEFAULT_SERVER=nolk-no-server-" + std::to_string(getpid()));
    // No sound card either: an empty ALSA configuration hides the machine's PCM plug-ins (bridges
    // into JACK or a desktop sound server), which list devices that cannot open here.
    const auto alsaConfiguration = folder.file("alsa.conf");
    ASSERT_TRUE(alsaConfiguration.replaceWithText(""));
    environment.push_back("ALSA_CONFIG_PATH=" + alsaConfiguration.getFullPathName().toStdString());
    ChildProcess application({ NOLK_STUDIO_EXECUTABLE }, environment);
    ASSERT_TRUE(application.isStarted());
    ASSERT_NE(x.waitForViewableWindow("Nolk Studio", 120s), 0u) << "the main window was never mapped";

    const auto log = home.getChildFile(".config/Nolk Studio/nolkstudio-current.log");
    const auto audioLines = [&] {
        juce::StringArray lines;
        for (const auto& line : logLines(log))
            if (line.startsWith("Nolk Studio desktop audio: device initialise"))
                lines.add(line);
        return lines;
    };
    ASSERT_TRUE(waitUntil([&] { return !audioLines().isEmpty(); }, 120s)) << log.loadFileAsString();
    EXPECT_EQ(audioLines().joinIntoString("\n"),
              "Nolk Studio desktop audio: device initialise failed error=DEFAULT AUDIO DEVICE UNAVAILABLE");

    application.signal(SIGTERM);
    EXPECT_EQ(application.waitForExit(120s), 0);
}

} // namespace
