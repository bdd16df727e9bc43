// The real application on a private display with a JACK dummy server at 64 frames, playing a
// 220 Hz tone that loops every two bars (2 s): the song with its loop on, a sequence or a
// pattern. Once it has gone round its loop three times, the server does what a user's server
// does, one thing after another in the same run: it is killed and started again, stopped cleanly
// for 3 s and started, stopped and started ten times 0.5 s apart, started again at 44.1 kHz and
// at 96 kHz, and its period goes to 1024 frames and to 64; then the process block size changes
// in the settings. After each, the tone is heard again within 3 s (measured at a probe of the
// test's own, from the moment the server is back), at its pitch at the new rate, and the
// playhead the MCP server reports lies inside the loop; the tone goes round its loop twice more
// before the next change. A period change costs no block of silence. A stress variant (run by
// scripts/jack-server-stress.sh, not by the test suite) repeats each change and reports each
// figure.
#include "tests/desktop/ApplicationPlayingIntoProbe.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Clock = ApplicationPlayingIntoProbe::Clock;

constexpr double songToneHz = 220.0;
// How soon the tone must be heard again once the server answers.
constexpr auto soundBackLimit = 3000ms;
// A block the application answered with silence shows at the probe as a run of silent frames at
// least a period long; the tone never rests on zero for more than a frame.
constexpr std::int64_t silentBlockRunFrames = 32;
// Tall enough for the AUDIO page's rows.
constexpr const char* tallScreen = "1280x900x24";

// The application on its JACK dummy server at 64 frames, playing the looping tone into a probe.
class PlayingApplication : public ApplicationPlayingIntoProbe
{
public:
    explicit PlayingApplication(LoopingSource source = LoopingSource::song, const char* screen = "1280x720x24")
        : ApplicationPlayingIntoProbe({ screen, true, 64 }, songToneHz, {}, source)
    {
    }

    JackTestServer& jack() { return *application().jack(); }
    double pitch() { return ApplicationPlayingIntoProbe::pitch(jack().rate()); }

    // The playhead the application's MCP server reports; none when it does not answer.
    std::optional<std::int64_t> playheadTick()
    {
        const auto discovery =
            juce::JSON::parse(application().home().getChildFile(".config/Nolk Studio/mcp-server.json"));
        const int port = discovery["port"];
        if (port <= 0)
            return std::nullopt;
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(false);
        client.set_read_timeout(std::chrono::seconds(30));
        const httplib::Headers headers { { "Authorization", "Bearer " + discovery["token"].toString().toStdString() } };
        const auto answer = client.Post("/mcp", headers,
                                        R"({"jsonrpc": "2.0", "id": 1, "method": "tools/call",)"
                                        R"( "params": {"name": "nolk_get_project_state", "arguments": {}}})",
                                        "application/json");
        if (!answer || answer->status != 200)
            return std::nullopt;
        const auto tick =
            juce::JSON::parse(juce::String(answer->body))["result"]["structuredContent"]["transport"]["playheadTick"];
        if (tick.isVoid())
            return std::nullopt;
        return static_cast<std::int64_t>(static_cast<juce::int64>(tick));
    }
};

// The server goes and comes back after `down`, at `rate`; the time from its return until the
// tone is heard again.
std::optional<std::chrono::milliseconds> serverGoesAndComesBack(PlayingApplication& playing, bool kill,
                                                                std::chrono::milliseconds down, int rate)
{
    playing.stopListening();
    auto& jack = playing.jack();
    if (!(kill ? jack.kill() : jack.stop()))
        return std::nullopt;
    // The server's absence is what is tested: the application runs without it for that long.
    std::this_thread::sleep_for(down);
    if (!jack.restartAt(rate))
        return std::nullopt;
    return playing.soundAgainSince(Clock::now());
}

// Stopped and started again ten times, each 0.5 s after the last; the time from the last start.
std::optional<std::chrono::milliseconds> serverStopsAndStartsTenTimes(PlayingApplication& playing)
{
    playing.stopListening();
    auto& jack = playing.jack();
    for (int time = 0; time < 10; ++time)
    {
        if (!jack.stop())
            return std::nullopt;
        // The pace of the changes is what is tested.
        std::this_thread::sleep_for(500ms);
        if (!jack.restart())
            return std::nullopt;
        if (time < 9)
            std::this_thread::sleep_for(500ms);
    }
    return playing.soundAgainSince(Clock::now());
}

// Something the probe stays connected through (a new period, a setting): the time from the
// change until the tone is heard again.
std::optional<std::chrono::milliseconds> soundAfter(PlayingApplication& playing, const std::function<bool()>& change)
{
    playing.heard().resetPeak();
    if (!change())
        return std::nullopt;
    const auto changed = Clock::now();
    playing.heard().resetPeak();
    if (!waitUntil([&] { return playing.heard().peak() > 0.05f; }, 60s))
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed);
}

// The AUDIO page's PROCESS BLOCK SIZE menu (AUTO, 512, 1024, 2048, 4096), as the page lays it out.
struct ProcessBlockSetting
{
    explicit ProcessBlockSetting(const ApplicationUnderTest& app) : dialog(app.content())
    {
        const auto page = dialog.pageArea;
        const int half = (page.getWidth() - 10) / 2;
        menu = { page.getX() + half + 10, page.getY() + 328, page.getWidth() - half - 10, 60 };
    }

    // The row chosen with real clicks, the dialog closed again; whether the settings file has it.
    bool choose(const ApplicationUnderTest& app, int row, const juce::String& stored) const
    {
        return dialog.openOn(app, 1) && dialog.openMenu(app, menu, 5) && dialog.chooseRow(app, menu, 5, row)
               && waitUntil([&] { return storedApplicationSetting(app.home(), "audio.processBlockSize") == stored; },
                            60s)
               && dialog.close(app);
    }

    SettingsDialogOnScreen dialog;
    juce::Rectangle<int> menu;
};

// One kind of change, made by `make`, which answers the time until the tone was heard again.
struct ServerChange
{
    const char* name;
    std::function<std::optional<std::chrono::milliseconds>(PlayingApplication&)> make;
    int rateAfter;
};

std::vector<ServerChange> everyServerChange()
{
    using Rate = JackTestServer;
    return {
        { "killed and started again",
          [](PlayingApplication& p) { return serverGoesAndComesBack(p, true, 0ms, Rate::sampleRate); },
          Rate::sampleRate },
        { "stopped for 3 s and started",
          [](PlayingApplication& p) { return serverGoesAndComesBack(p, false, 3000ms, Rate::sampleRate); },
          Rate::sampleRate },
        { "stopped and started ten times 0.5 s apart", serverStopsAndStartsTenTimes, Rate::sampleRate },
        { "started again at 44.1 kHz", [](PlayingApplication& p) { return serverGoesAndComesBack(p, true, 0ms, 44100); },
          44100 },
        { "started again at 96 kHz", [](PlayingApplication& p) { return serverGoesAndComesBack(p, true, 0ms, 96000); },
          96000 },
        { "period of 1024 frames",
          [](PlayingApplication& p) { return soundAfter(p, [&] { return p.jack().changePeriod(1024); }); }, 96000 },
        { "period of 64 frames",
          [](PlayingApplication& p) { return soundAfter(p, [&] { return p.jack().changePeriod(64); }); }, 96000 },
    };
}

// Where the playhead stands by the MCP server: inside the two-bar loop, however often the
// transport went round it.
::testing::AssertionResult playheadInsideTheLoop(PlayingApplication& playing)
{
    const auto tick = playing.playheadTick();
    if (!tick.has_value())
        return ::testing::AssertionFailure() << "the MCP server did not answer";
    if (*tick < 0 || *tick >= loopingToneLoopTicks)
        return ::testing::AssertionFailure() << "the playhead stands at tick " << *tick << ", outside the loop";
    return ::testing::AssertionSuccess() << "tick " << *tick;
}

class ApplicationJackServerChangesWhileLoopingEndToEndTest : public ::testing::TestWithParam<LoopingSource>
{
};

TEST_P(ApplicationJackServerChangesWhileLoopingEndToEndTest, EveryServerChangeIsPlayedThroughInsideTheLoopWithinThreeSeconds)
{
    const auto source = GetParam();
    PlayingApplication playing(source, tallScreen);
    playing.switchMcpOn();
    ASSERT_TRUE(playing.startPlaying());
    ASSERT_TRUE(playing.loopTwice()) << "three loops before the first change";
    ASSERT_TRUE(playheadInsideTheLoop(playing));

    for (const auto& change : everyServerChange())
    {
        SCOPED_TRACE(change.name);
        const auto after = change.make(playing);
        ASSERT_TRUE(after.has_value()) << "silent a minute after the server was back\n" << playing.log();
        std::cout << "[ server changes ] " << loopingSourceName(source) << ", " << change.name << ": sound again "
                  << after->count() << " ms after\n";
        EXPECT_LT(*after, soundBackLimit) << playing.log();
        EXPECT_NEAR(playing.pitch(), songToneHz, 5.0) << "not at the tone's pitch at " << change.rateAfter << " Hz";
        EXPECT_TRUE(playheadInsideTheLoop(playing));
        ASSERT_TRUE(playing.loopTwice());
        EXPECT_TRUE(playheadInsideTheLoop(playing)) << "after two more loops";
    }
    EXPECT_TRUE(waitUntil([&] { return playing.log().contains("sampleRate=96000"); }, 30s)) << playing.log();

    // The process block size chosen in the settings: the engine prepares for it while playing.
    const ProcessBlockSetting setting(playing.application());
    const auto after = soundAfter(playing, [&] { return setting.choose(playing.application(), 2, "1024"); });
    ASSERT_TRUE(after.has_value()) << "silent a minute after the process block size changed\n" << playing.log();
    std::cout << "[ server changes ] " << loopingSourceName(source) << ", process block size in the settings: sound again "
              << after->count() << " ms after\n";
    EXPECT_LT(*after, soundBackLimit) << playing.log();
    EXPECT_TRUE(playheadInsideTheLoop(playing));
    ASSERT_TRUE(playing.loopTwice());
    EXPECT_TRUE(playheadInsideTheLoop(playing)) << "after two more loops";
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

INSTANTIATE_TEST_SUITE_P(WhatPlays, ApplicationJackServerChangesWhileLoopingEndToEndTest,
                         ::testing::Values(LoopingSource::song, LoopingSource::sequence, LoopingSource::pattern),
                         [](const ::testing::TestParamInfo<LoopingSource>& info) {
                             switch (info.param)
                             {
                                 case LoopingSource::song: return std::string("Song");
                                 case LoopingSource::sequence: return std::string("Sequence");
                                 case LoopingSource::pattern: return std::string("Pattern");
                             }
                             return std::string();
                         });

// The AUDIO page, open while the server comes back at another rate, says the new rate.
TEST(ApplicationJackServerChangesEndToEndTest, TheAudioPageSaysTheRateOfAServerBackAtAnotherRate)
{
    PlayingApplication playing(LoopingSource::song, tallScreen);
    ASSERT_TRUE(playing.startPlaying());
    auto& app = playing.application();
    const SettingsDialogOnScreen dialog(app.content());
    const auto statusLines = juce::Rectangle<int>(dialog.pageArea.getX(), dialog.pageArea.getY() + 474,
                                                  dialog.pageArea.getWidth(), 24);
    ASSERT_TRUE(dialog.openOn(app, 1)) << "no AUDIO page";
    app.settledCapture(dialog.pageArea);
    const auto before = app.screenshot("server-changes-audio-page-48000.png");

    const auto after = serverGoesAndComesBack(playing, true, 0ms, 44100);
    ASSERT_TRUE(after.has_value()) << playing.log();
    EXPECT_LT(*after, soundBackLimit) << playing.log();
    EXPECT_TRUE(waitUntil([&] { return app.audioDeviceLogLines().joinIntoString("\n").contains("sampleRate=44100"); }, 30s))
        << playing.log();
    EXPECT_TRUE(waitUntil([&] { return changedPixels(before, app.capture(), statusLines) > 20; }, 30s))
        << "the AUDIO page's status line did not change";
    app.screenshot("server-changes-audio-page-44100.png");
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

TEST(ApplicationJackServerChangesEndToEndTest, PeriodChangesWhileTheSongPlaysAreFollowedWithoutASilentBlock)
{
    PlayingApplication playing;
    ASSERT_TRUE(playing.startPlaying());
    auto& probe = playing.heard();
    for (const int period : { 1024, 64 })
    {
        const auto from = probe.mark();
        ASSERT_TRUE(playing.jack().changePeriod(period)) << "jack_bufsize " << period;
        // Two seconds of the song at the new period. A silence the server's xruns or the probe's
        // late cycles account for is the machine's.
        ASSERT_TRUE(probe.waitForFrames(from, 2 * 48000)) << "the server's clock stood still";
        const auto heard = probe.heardSince(from);
        EXPECT_NEAR(pitchHz(heard, 48000), songToneHz, 5.0) << "at " << period;
        const auto silence = judgeSilences(heard, silentBlockRunFrames - 1, 48000);
        EXPECT_LT(silence.longestUnexplainedFrames, silentBlockRunFrames)
            << "a silent block after the change to " << period << "\n" << silence.account << playing.log();
        EXPECT_TRUE(waitUntil([&] { return playing.log().contains("blockSize=" + juce::String(period) + " "); }, 30s))
            << "the application did not take the period " << period << "\n" << playing.log();
        ASSERT_TRUE(playing.loopTwice());
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

int stressCycles()
{
    const char* cycles = std::getenv("NOLK_JACK_STRESS_CYCLES");
    return cycles != nullptr ? std::max(1, std::atoi(cycles)) : 50;
}

// Not part of the suite: scripts/jack-server-stress.sh runs it. The song's loop goes round twice
// before each change; each kind of change is made `cycles` times (the rates alternating with the
// server's own, the periods between 1024 and 64, the process block between 1024 and 2048).
TEST(ApplicationJackServerChangesEndToEndTest, DISABLED_StressEveryServerChangeOnTheLoopingSong)
{
    PlayingApplication playing(LoopingSource::song, tallScreen);
    playing.switchMcpOn();
    ASSERT_TRUE(playing.startPlaying());
    const int cycles = stressCycles();
    const ProcessBlockSetting setting(playing.application());

    struct Figures
    {
        std::vector<std::chrono::milliseconds> soundAgain;
        int inTime = 0;
        int playheadInLoop = 0;
    };
    std::map<std::string, Figures> figures;
    std::vector<std::string> order;
    const auto run = [&](const std::string& name, const std::function<std::optional<std::chrono::milliseconds>()>& make) {
        if (figures.find(name) == figures.end())
            order.push_back(name);
        auto& kind = figures[name];
        const auto after = make();
        if (!after.has_value())
        {
            ADD_FAILURE() << name << ": silent a minute after the change\n" << playing.log();
            return false;
        }
        kind.soundAgain.push_back(*after);
        kind.inTime += *after < soundBackLimit ? 1 : 0;
        const bool inLoop = playheadInsideTheLoop(playing);
        kind.playheadInLoop += inLoop ? 1 : 0;
        std::cout << "[ stress ] " << name << " " << kind.soundAgain.size() << ": " << after->count() << " ms"
                  << (inLoop ? "" : ", playhead outside the loop") << "\n";
        return static_cast<bool>(playing.loopTwice());
    };

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const bool other = cycle % 2 == 0;
        const int rate = JackTestServer::sampleRate;
        const bool ran =
            run("kill and restart", [&] { return serverGoesAndComesBack(playing, true, 0ms, rate); })
            && run("clean stop of 3 s and start", [&] { return serverGoesAndComesBack(playing, false, 3000ms, rate); })
            && run("10 stops and starts 0.5 s apart", [&] { return serverStopsAndStartsTenTimes(playing); })
            && run("restart at 44.1 kHz and back",
                   [&] { return serverGoesAndComesBack(playing, true, 0ms, other ? 44100 : rate); })
            && run("restart at 96 kHz and back",
                   [&] { return serverGoesAndComesBack(playing, true, 0ms, other ? 96000 : rate); })
            && run("jack_bufsize 1024 and 64",
                   [&] { return soundAfter(playing, [&] { return playing.jack().changePeriod(other ? 1024 : 64); }); })
            && run("process block size in the settings", [&] {
                   return soundAfter(playing, [&] {
                       return setting.choose(playing.application(), other ? 2 : 3, other ? "1024" : "2048");
                   });
               });
        ASSERT_TRUE(ran) << "cycle " << cycle;
    }

    for (const auto& name : order)
    {
        auto& kind = figures[name];
        std::sort(kind.soundAgain.begin(), kind.soundAgain.end());
        const auto count = static_cast<int>(kind.soundAgain.size());
        std::cout << "[ stress ] " << name << ": " << kind.inTime << " of " << count
                  << " with sound again within 3 s, the playhead inside the loop " << kind.playheadInLoop << " of "
                  << count << "; median " << kind.soundAgain[kind.soundAgain.size() / 2].count() << " ms, longest "
                  << kind.soundAgain.back().count() << " ms\n";
        EXPECT_EQ(kind.inTime, count) << name;
        EXPECT_EQ(kind.playheadInLoop, count) << name;
    }
    EXPECT_EQ(playing.application().stop(), std::optional<int> { 0 });
}

} // namespace
