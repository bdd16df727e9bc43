// The real application's window while nothing plays and while an agent edits, each run on a
// private display with a JACK dummy server of its own:
//
// - BM_WindowIdleCpu: the CPU the application takes while it only shows a project and nothing
//   plays, once with the default empty project and once with a 64-bar song loaded (File > Load
//   Recent), each measured from the scheduler's account of its threads (/proc) over
//   NOLK_WINDOW_IDLE_SECONDS (20 unless set) after 5 s of settling; reported as percent of one
//   core for the process and its message thread, with the song's figure over the empty project's.
// - BM_WindowSmallEditRoundTrip: 1000 MCP tool calls over one keep-alive connection while the
//   window shows what they change: tempo edits of the default project (its header shows the
//   tempo, `range(0)` 0), or step edits of a one-bar pattern on the STEPS page (1); the median,
//   the 99th percentile and the longest round trip in milliseconds.
//
// Pin it to cores of its own (`taskset -c 5,6`: the application, its server and its display are
// children and inherit the pinning), and compare figures of one machine. NOLK_WINDOW_STUDIO names
// another build of the application to measure instead (an earlier commit's, to compare). No
// figure is a pass/fail threshold.
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/mcp/host/McpRawConnection.h"
#include "tests/support/ThreadSchedulerTimes.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/controller/DesktopBottomBarLayout.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace nolk;
using namespace std::chrono_literals;

constexpr auto settling = 5s;
constexpr int songBars = 64;

// The application to start: this tree's unless NOLK_WINDOW_STUDIO names another build.
test::ApplicationUnderTest::Options windowOptions()
{
    const char* studio = std::getenv("NOLK_WINDOW_STUDIO");
    return { "1280x720x24", true, 256, {}, test::JackTestServer::sampleRate, studio != nullptr ? studio : "" };
}

int callCount()
{
    const char* text = std::getenv("NOLK_WINDOW_CALLS");
    const int calls = text != nullptr ? std::atoi(text) : 1000;
    return calls > 0 ? calls : 1000;
}

int idleSeconds()
{
    const char* text = std::getenv("NOLK_WINDOW_IDLE_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 20;
    return seconds > 0 ? seconds : 20;
}

// The default desktop project with a one-bar pattern of eight hits on four pads placed on the
// song `bars` times, the song what plays.
domain::ProjectModel songProject(int bars)
{
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    auto& patterns = engine->sequencerPatternEngine();
    const auto patternId = patterns.createPattern(0, "BEAT");
    for (int hit = 0; hit < 8; ++hit)
        patterns.addEvent(patternId, hit % 4, hit * 48, sequencer::PadEventDefaults {});
    std::uint64_t firstBlock = 0;
    if (bars > 0)
        engine->appendSequencerSongPattern(patternId, bars, firstBlock);
    session.markSequencerStateDirty(sequencer, false);
    auto model = session.getProject();
    model.setSequencerStateJson(sequencer.saveSequencerStateJson());
    model.setActivePlaybackTarget(domain::PlaybackTarget::song());
    return model;
}

struct IdleCpu
{
    double processPercent = 0.0;
    double messageThreadPercent = 0.0;
};

// The application showing `model` (none: the project it starts with), measured while idle.
std::optional<IdleCpu> idleCpuShowing(const std::optional<domain::ProjectModel>& model, std::string& problem)
{
    test::ApplicationUnderTest app(windowOptions());
    if (problem = app.problem(); ! problem.empty())
        return std::nullopt;
    if (model && app.seedPackage(*model, "SONG", {}) == juce::File())
    {
        problem = "could not seed the song";
        return std::nullopt;
    }
    if (! app.start() || (model && ! app.loadRecent(0)))
    {
        problem = "the application did not start or open the song";
        return std::nullopt;
    }
    std::this_thread::sleep_for(settling);
    const auto before = test::processThreadSchedulerTimes(app.pid());
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds()));
    const auto after = test::processThreadSchedulerTimes(app.pid());
    const auto wall = std::chrono::steady_clock::now() - began;
    IdleCpu cpu;
    for (const auto& [thread, times] : after)
        if (const auto earlier = before.find(thread); earlier != before.end())
        {
            const double percent = 100.0 * std::chrono::duration<double>(times.running - earlier->second.running) / wall;
            cpu.processPercent += percent;
            if (thread == app.pid())
                cpu.messageThreadPercent = percent;
        }
    return cpu;
}

void BM_WindowIdleCpu(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string problem;
        const auto empty = idleCpuShowing(std::nullopt, problem);
        const auto song = empty ? idleCpuShowing(songProject(songBars), problem) : std::nullopt;
        if (! song)
        {
            state.SkipWithError(problem.c_str());
            break;
        }
        state.counters["emptyProcessCpuPercent"] = empty->processPercent;
        state.counters["emptyMessageThreadCpuPercent"] = empty->messageThreadPercent;
        state.counters["songProcessCpuPercent"] = song->processPercent;
        state.counters["songMessageThreadCpuPercent"] = song->messageThreadPercent;
        state.counters["songOverEmpty"] =
            empty->processPercent > 0.0 ? song->processPercent / empty->processPercent : 0.0;
    }
}
BENCHMARK(BM_WindowIdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The application with its MCP server on, and one keep-alive connection to it.
class WindowWithServer
{
public:
    WindowWithServer() : app(windowOptions())
    {
        if (problem = app.problem(); ! problem.empty())
            return;
        if (! test::seedApplicationSetting(app.home(), "mcpServerEnabled", "1") || ! app.start())
        {
            problem = "the application did not start";
            return;
        }
        const auto discoveryFile = app.home().getChildFile(".config/Nolk Studio/mcp-server.json");
        if (! test::waitUntil([&] { return discoveryFile.existsAsFile(); }, 60s))
        {
            problem = "the MCP server did not start";
            return;
        }
        const auto discovery = juce::JSON::parse(discoveryFile);
        port = discovery["port"];
        token = discovery["token"].toString().toStdString();
        connection = std::make_unique<mcp::test::McpRawConnection>(port);
    }

    // The tool's answer body; empty when the call failed.
    std::string call(const std::string& tool, const std::string& arguments)
    {
        const auto body = "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(++calls)
                          + ",\"method\":\"tools/call\",\"params\":{\"name\":\"" + tool + "\",\"arguments\":"
                          + arguments + "}}";
        connection->send(mcp::test::rawRequest(port, token, body, "Connection: keep-alive\r\n"));
        const auto reply = connection->readReply();
        if (! reply || reply->status != 200 || reply->body.find("\"isError\": false") == std::string::npos)
            return {};
        return reply->body;
    }

    // A point of the controller's area in the window's coordinates.
    juce::Point<int> inWindow(juce::Point<int> inContent) const { return inContent + app.content().getPosition(); }
    ui::DesktopWorkspaceLayoutMetrics metrics() const
    {
        return ui::calculateDesktopWorkspaceLayoutMetrics(
            { 0, 0, app.content().getWidth(), app.content().getHeight() }, 0.5f, false);
    }

    test::ApplicationUnderTest app;
    std::string problem;

private:
    int port = 0;
    std::string token;
    std::unique_ptr<mcp::test::McpRawConnection> connection;
    int calls = 0;
};

void BM_WindowSmallEditRoundTrip(benchmark::State& state)
{
    const bool steps = state.range(0) != 0;
    for (auto _ : state)
    {
        WindowWithServer window;
        if (! window.problem.empty())
        {
            state.SkipWithError(window.problem.c_str());
            break;
        }
        std::string tool = "nolk_set_tempo";
        std::function<std::string(int)> argumentsOf = [](int call) {
            return std::string(call % 2 == 0 ? "{\"bpm\":121}" : "{\"bpm\":122}");
        };
        if (steps)
        {
            const auto created = juce::JSON::parse(juce::String(window.call("nolk_create_pattern", "{\"bars\":1}")));
            const auto patternId = static_cast<juce::int64>(created["result"]["structuredContent"]["patternId"]);
            const auto bar = desktop::calculateDesktopBottomBarLayout(window.metrics());
            const auto stepsButton = window.inWindow(bar.pageButtons[1].getCentre() + bar.modeBar.getPosition());
            if (patternId <= 0 || ! window.app.click(stepsButton))
            {
                state.SkipWithError("no pattern on the STEPS page");
                break;
            }
            tool = "nolk_set_step";
            argumentsOf = [patternId](int call) {
                return "{\"patternId\":" + std::to_string(patternId) + ",\"groupIndex\":1,\"padIndex\":1,\"stepIndex\":"
                       + std::to_string(call / 2 % 16) + ",\"enabled\":" + (call % 2 == 0 ? "true" : "false") + "}";
            };
        }
        // The page shows before the calls begin.
        std::this_thread::sleep_for(settling);

        std::vector<double> milliseconds;
        for (int call = 0; call < callCount(); ++call)
        {
            const auto began = std::chrono::steady_clock::now();
            if (window.call(tool, argumentsOf(call)).empty())
            {
                state.SkipWithError("a call failed");
                return;
            }
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
        state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
        state.counters["max_ms"] = milliseconds.back();
    }
}
BENCHMARK(BM_WindowSmallEditRoundTrip)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
