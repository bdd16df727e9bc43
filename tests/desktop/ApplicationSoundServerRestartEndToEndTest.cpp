// The ordinary desktop path: no JACK server, ALSA's default device routed to the desktop sound
// server (here a private one of the test's own, through the sound server's ALSA plug-in). The real
// application plays a song that loops every two bars into it; once the song has gone round its
// loop twice the server is killed and started again, and the song is heard again at the server's
// output within 3 s of the server answering.
#include "tests/desktop/ApplicationPlayingIntoProbe.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

TEST(ApplicationSoundServerRestartEndToEndTest, ThroughAlsasDefaultDeviceTheSongIsHeardAgainSoonAfterTheServerIsBack)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.isRunning()) << server.problem();
    TemporaryFolder scratch;
    const auto alsaConfiguration = scratch.file("alsa.conf");
    ASSERT_TRUE(alsaConfiguration.replaceWithText(alsaDefaultToSoundServer));
    const auto cookie = scratch.file("cookie");
    juce::MemoryBlock zeros(256, true);
    ASSERT_TRUE(cookie.replaceWithData(zeros.getData(), zeros.getSize()));

    ApplicationUnderTest::Options options;
    options.environment = { "PULSE_SERVER=" + server.address(), "PULSE_COOKIE=" + cookie.getFullPathName().toStdString(),
                            "ALSA_CONFIG_PATH=" + alsaConfiguration.getFullPathName().toStdString() };
    ApplicationUnderTest app(options);
    ASSERT_EQ(app.problem(), "");

    auto song = buildLoopingTone(app.home(), 330.0, LoopingSource::song);
    ASSERT_TRUE(app.seedPackage(std::move(song.model), "SOUND SERVER", song.wavs).isDirectory());
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.loadRecent(0));

    auto listener = std::make_unique<SoundServerListener>(server);
    ASSERT_TRUE(listener->isListening()) << listener->problem();
    bool heard = false;
    for (int attempt = 0; attempt < 3 && !heard; ++attempt)
    {
        ASSERT_TRUE(app.pressInMainWindow("space"));
        heard = waitUntil([&] { return listener->peak() > 0.05f; }, 30s);
    }
    ASSERT_TRUE(heard) << "the song never reached the sound server\n"
                       << app.audioDeviceLogLines().joinIntoString("\n");

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE("restart " + std::to_string(cycle + 1));
        // The song goes round its loop twice: the restart then meets a transport past the loop's end.
        std::this_thread::sleep_for(std::chrono::duration<double>(2.0 * loopingToneLoopSeconds));
        listener.reset();
        ASSERT_TRUE(server.kill());
        ASSERT_TRUE(server.restart()) << server.problem();
        const auto back = std::chrono::steady_clock::now();
        listener = std::make_unique<SoundServerListener>(server);
        ASSERT_TRUE(listener->isListening()) << listener->problem();
        ASSERT_TRUE(waitUntil([&] { return listener->peak() > 0.05f; }, 60s))
            << "silent a minute after the server was back\n" << app.audioDeviceLogLines().joinIntoString("\n");
        const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
        std::cout << "[ sound server restart ] sound again " << after.count() << " ms after the server was back\n";
        EXPECT_LT(after, 3000ms) << app.audioDeviceLogLines().joinIntoString("\n");
    }
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
