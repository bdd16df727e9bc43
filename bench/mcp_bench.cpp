// Round trips of "tools/call" over one keep-alive connection against the headless host: a
// read-only tool that lists the project's 128 pads and 64 patterns, run on the message thread.
// Reports the median and the 99th percentile of the call latency in milliseconds.
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/mcp/host/HeadlessMcpHost.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr int callCount = 10000;
constexpr int patternCount = 64;

void BM_McpToolsCallKeepAlive(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;

    for (int index = 0; index < patternCount; ++index)
    {
        std::uint64_t patternId = 0;
        host.session().createSequencerPattern(host.sequencer(), "Pattern " + juce::String(index + 1), patternId);
    }

    if (host.sequencer().sequencerPatternEngine().getPatternCount() != patternCount)
    {
        state.SkipWithError("the project does not hold the patterns");
        return;
    }

    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }

    const std::string body = "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"tools/call\", \"params\": "
                             "{\"name\": \"test_describe_project\", \"arguments\": {}}}";
    const httplib::Headers headers { { "Authorization", "Bearer " + host.service().token().toStdString() } };

    for (auto _ : state)
    {
        std::vector<double> milliseconds;
        milliseconds.reserve(callCount);
        std::atomic<bool> finished { false };
        std::atomic<bool> failed { false };

        std::thread client([&] {
            httplib::Client connection("127.0.0.1", host.service().port());
            connection.set_keep_alive(true);
            connection.set_tcp_nodelay(true);

            for (int call = 0; call < callCount && ! failed; ++call)
            {
                const auto began = std::chrono::steady_clock::now();
                const auto reply = connection.Post("/mcp", headers, body, "application/json");
                const auto ended = std::chrono::steady_clock::now();

                if (! reply || reply->status != 200 || reply->body.find("\"isError\": false") == std::string::npos)
                    failed = true;

                milliseconds.push_back(std::chrono::duration<double, std::milli>(ended - began).count());
            }

            finished = true;
        });

        while (! finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);

        client.join();

        if (failed)
        {
            state.SkipWithError("a call failed");
            return;
        }

        std::sort(milliseconds.begin(), milliseconds.end());
        state.counters["calls"] = static_cast<double>(milliseconds.size());
        state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
        state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
        state.counters["max_ms"] = milliseconds.back();
    }

    host.service().stop();
}
BENCHMARK(BM_McpToolsCallKeepAlive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
