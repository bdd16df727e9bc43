// Round trips of "tools/call" over one keep-alive connection against the headless host, run on
// the message thread: a read-only tool that lists the project's 128 pads and 64 patterns, the
// project state and a tempo edit of a large project, and the project state read beside 64
// half-open sockets. Reports the median and the 99th percentile of the call latency in
// milliseconds.
// Also: constructing the service with its tool catalogue, "tools/list" of the whole catalogue,
// silence analysis of a 10-minute clip, transient analysis of a 1-minute pad, the conversion
// of a 1- and a 10-minute song render to WAV and MP3, the song render tool of a 10-minute
// song with the message thread's longest block, how soon a server stop ends a render, and the
// pattern read and event and step edits of a 3,000- and a 30-event pattern, and sequence and
// song timeline edits, undone and redone, on projects of about 2,000 and 200 timeline items.
#include "bench/PeakResidentMemory.h"
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectModel.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpClipSilenceAnalysis.h"
#include "mcp/McpJson.h"
#include "mcp/McpJsonRpcMessages.h"
#include "mcp/McpPadTransientAnalysis.h"
#include "mcp/McpRenderedFileConversion.h"
#include "runtime/EngineSessionSequencer.h"
#include "project/ProjectLibraryService.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerPatternEngine.h"
#include "tests/mcp/host/HeadlessMcpHost.h"
#include "tests/mcp/host/McpRawConnection.h"
#include "tests/mcp/host/McpProjectScenario.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The framework's own step of its message loop: dispatches the next message, waiting for one in
// poll when `returnIfNoPendingMessages` is false.
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
constexpr int callCount = 10000;
constexpr int patternCount = 64;

// Runs the message loop as the application's own loop runs it, waking on each posted message,
// until `finished`. (`runDispatchLoopUntil` sleeps a millisecond whenever the queue is empty,
// which would add up to a millisecond of idle time to every call measured here.) Whoever sets
// `finished` posts a message afterwards to wake the loop.
void runMessageLoopUntil(const std::atomic<bool>& finished)
{
    while (! finished)
        juce::dispatchNextMessageOnSystemQueue(false);
}

struct KeepAliveCalls
{
    std::vector<double> milliseconds; // sorted
    double firstMilliseconds { 0.0 };
    std::size_t replyBytes { 0 };     // of the last reply
    bool failed { false };
};

// Calls the tool `count` times over one keep-alive connection from a client thread, with the
// arguments `argumentsFor(call)` gives, while this (the message) thread runs the posted calls.
// A "tools/call" as the MCP SDK's client sends it after initialising: its headers, and its body
// with the members in the order it writes them.
std::string sdkShapedToolCall(int port, const std::string& token, int id, const std::string& tool,
                              const std::string& arguments)
{
    const auto body = "{\"method\":\"tools/call\",\"params\":{\"name\":\"" + tool + "\",\"arguments\":" + arguments
                      + "},\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + "}";
    return nolk::mcp::test::rawRequest(port, token, body,
                                       "Accept: application/json, text/event-stream\r\nMcp-Protocol-Version: 2025-06-18\r\n"
                                       "Connection: keep-alive\r\nUser-Agent: node\r\nAccept-Encoding: gzip, deflate\r\n");
}

// One call of a run: the tool and its arguments.
struct ToolCall
{
    std::string tool;
    std::string arguments;
};

// Makes `count` calls over one keep-alive connection from a client thread, call `n` being
// `callFor(n)`, while this (the message) thread runs the posted calls. The latencies by tool.
std::map<std::string, KeepAliveCalls> callKeepAliveMixed(nolk::mcp::test::HeadlessMcpHost& host,
                                                         const std::function<ToolCall(int)>& callFor, int count)
{
    std::map<std::string, KeepAliveCalls> byTool;
    std::atomic<bool> finished { false };
    std::atomic<bool> failed { false };
    const auto port = host.service().port();
    const auto token = host.service().token().toStdString();

    std::thread client([&] {
        nolk::mcp::test::McpRawConnection connection(port);

        for (int call = 0; call < count && ! failed; ++call)
        {
            const auto next = callFor(call);
            auto& calls = byTool[next.tool];
            const auto request = sdkShapedToolCall(port, token, call + 1, next.tool, next.arguments);
            const auto began = std::chrono::steady_clock::now();
            connection.send(request);
            const auto reply = connection.readReply();
            const auto ended = std::chrono::steady_clock::now();

            // Looked for from the end, where the member stands: the client shares the core with
            // the server, and a scan of a large answer from its start would be counted as the
            // server's latency.
            if (! reply || reply->status != 200 || reply->body.rfind("\"isError\": false") == std::string::npos)
                failed = true;
            else
                calls.replyBytes = reply->body.size();

            if (calls.milliseconds.empty())
                calls.firstMilliseconds = std::chrono::duration<double, std::milli>(ended - began).count();
            calls.milliseconds.push_back(std::chrono::duration<double, std::milli>(ended - began).count());
        }

        finished = true;
        juce::MessageManager::callAsync([] {}); // wakes the loop to see it
    });

    runMessageLoopUntil(finished);

    client.join();
    for (auto& [tool, calls] : byTool)
    {
        calls.failed = failed;
        std::sort(calls.milliseconds.begin(), calls.milliseconds.end());
    }
    return byTool;
}

// Calls the tool `count` times over one keep-alive connection from a client thread, with the
// arguments `argumentsFor(call)` gives, while this (the message) thread runs the posted calls.
KeepAliveCalls callKeepAliveWithArguments(nolk::mcp::test::HeadlessMcpHost& host, const std::string& tool,
                                          const std::function<std::string(int)>& argumentsFor, int count)
{
    auto byTool = callKeepAliveMixed(host, [&](int call) { return ToolCall { tool, argumentsFor(call) }; }, count);
    return std::move(byTool[tool]);
}

// The same with no arguments.
KeepAliveCalls callKeepAlive(nolk::mcp::test::HeadlessMcpHost& host, const std::string& tool, int count)
{
    return callKeepAliveWithArguments(host, tool, [](int) { return std::string("{}"); }, count);
}

void reportLatencies(benchmark::State& state, const KeepAliveCalls& calls)
{
    const auto& milliseconds = calls.milliseconds;
    state.counters["calls"] = static_cast<double>(milliseconds.size());
    state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
    state.counters["max_ms"] = milliseconds.back();
}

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

    for (auto _ : state)
    {
        const auto calls = callKeepAlive(host, "test_describe_project", callCount);
        if (calls.failed)
        {
            state.SkipWithError("a call failed");
            return;
        }
        reportLatencies(state, calls);
    }

    host.service().stop();
}
BENCHMARK(BM_McpToolsCallKeepAlive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The project state of the default project (`range(0)` 0) or of a large project (1: 128 sampled
// pads with inserts, 64 patterns, 200 timeline items) through "tools/call", where it stands both
// as text and as structured content; also the size of the result on its own.
void BM_McpProjectStateRoundTrip(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;

    if (const auto error = state.range(0) != 0 ? nolk::mcp::test::buildMcpLargeProject(host) : std::string();
        ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }

    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }

    for (auto _ : state)
    {
        const auto calls = callKeepAlive(host, "nolk_get_project_state", 1000);
        if (calls.failed)
        {
            state.SkipWithError("a call failed");
            return;
        }
        reportLatencies(state, calls);
        state.counters["reply_bytes"] = static_cast<double>(calls.replyBytes);
        state.counters["result_bytes"] = static_cast<double>(
            nolk::mcp::json::toOneLineText(host.service().projectStateResult()).getNumBytesAsUTF8());
    }

    host.service().stop();
}
BENCHMARK(BM_McpProjectStateRoundTrip)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tiny edit: the tempo, set back and forth, each call one undo step, of the default project
// (`range(0)` 0) or of the same large project (1).
void BM_McpSmallEditRoundTrip(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;

    if (const auto error = state.range(0) != 0 ? nolk::mcp::test::buildMcpLargeProject(host) : std::string();
        ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }

    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }

    for (auto _ : state)
    {
        const auto calls = callKeepAliveWithArguments(
            host, "nolk_set_tempo", [](int call) { return std::string(call % 2 == 0 ? "{\"bpm\":121}" : "{\"bpm\":122}"); },
            1000);
        if (calls.failed)
        {
            state.SkipWithError("a call failed");
            return;
        }
        reportLatencies(state, calls);
    }

    host.service().stop();
}
BENCHMARK(BM_McpSmallEditRoundTrip)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A real client's read of the project state, SDK-shaped over one keep-alive connection, while
// `range(0)` connections hold half a request's head open against the server (0: a quiet server,
// to compare). Reports the first call's time after the sockets were opened and the median, 99th
// percentile and longest of the calls. The calls end well inside the server's head deadline:
// the run fails when the server closed one of those sockets before they ended.
void BM_McpCallBesideHalfOpenConnections(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;

    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }

    const auto port = host.service().port();
    const auto token = host.service().token().toStdString();
    const auto ping = nolk::mcp::test::rawRequest(port, token, "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"ping\"}");

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<nolk::mcp::test::McpRawConnection>> halfOpen;
        for (int index = 0; index < state.range(0); ++index)
        {
            halfOpen.push_back(std::make_unique<nolk::mcp::test::McpRawConnection>(port));
            if (! halfOpen.back()->isOpen() || ! halfOpen.back()->send(ping.substr(0, ping.size() / 2)))
            {
                state.SkipWithError("a half-open socket could not be opened");
                return;
            }
        }

        const auto calls = callKeepAlive(host, "nolk_get_project_state", 200);
        if (calls.failed)
        {
            state.SkipWithError("a call failed");
            return;
        }
        for (auto& socket : halfOpen)
            if (socket->endedByServer(std::chrono::milliseconds(1)))
            {
                state.SkipWithError("the server closed a half-open socket before the calls ended");
                return;
            }
        reportLatencies(state, calls);
        state.counters["reply_bytes"] = static_cast<double>(calls.replyBytes);
        state.counters["first_call_ms"] = calls.firstMilliseconds;
        state.counters["half_open_sockets"] = static_cast<double>(halfOpen.size());
    }

    host.service().stop();
}
BENCHMARK(BM_McpCallBesideHalfOpenConnections)->Arg(0)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of that round trip without the connection: building the result of the same
// project (`range(0)` 0), and also writing the response text as the endpoint does (1).
void BM_McpProjectStateBuildAndWrite(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;
    if (const auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }

    const bool write = state.range(0) != 0;
    for (auto _ : state)
    {
        const auto result = host.service().projectStateResult();
        if (write)
        {
            const auto* written = nolk::mcp::writtenObjectOf(result);
            benchmark::DoNotOptimize(
                written != nullptr
                    ? nolk::mcp::joinedText(nolk::mcp::toolCallResponseText("1", *written, false)).size()
                    : nolk::mcp::toolCallResponseText("1", nolk::mcp::json::oneLineJson(result), false).size());
        }
    }
}
BENCHMARK(BM_McpProjectStateBuildAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "tools/list" of the service's own catalogue, with no tool of the test host, over one keep-alive
// loopback connection. The list is read by the server's threads without the message thread or
// a lock, so the calls are made straight from this thread. Reports the reply's size, the number
// of tools listed and the median and 99th percentile of the round trip.
void BM_McpToolsListLoopback(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const nolk::test::TemporaryFolder library;
    const auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = library.file("library");
    options.operationsDirectory = library.file("operations");
    const auto session = std::make_unique<nolk::runtime::ProjectSession>(
        nolk::domain::createDefaultDesktopProject(), nolk::project::ProjectLibraryService { std::move(options) });
    const auto service = std::make_unique<nolk::desktop::DesktopMcpService>(*session, *engine,
                                                                            nolk::desktop::DesktopMcpService::Callbacks {});
    if (! service->start())
    {
        state.SkipWithError("no free port");
        return;
    }

    const std::string body = "{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"tools/list\", \"params\": {}}";
    const auto request = nolk::mcp::test::rawRequest(service->port(), service->token().toStdString(), body);
    nolk::mcp::test::McpRawConnection connection(service->port());

    for (auto _ : state)
    {
        KeepAliveCalls calls;
        calls.milliseconds.reserve(1000);
        std::string lastReply;
        for (int call = 0; call < 1000; ++call)
        {
            const auto began = std::chrono::steady_clock::now();
            connection.send(request);
            const auto reply = connection.readReply();
            const auto ended = std::chrono::steady_clock::now();
            if (! reply || reply->status != 200)
            {
                state.SkipWithError("a call failed");
                return;
            }
            calls.milliseconds.push_back(std::chrono::duration<double, std::milli>(ended - began).count());
            lastReply = reply->body;
        }
        std::sort(calls.milliseconds.begin(), calls.milliseconds.end());
        reportLatencies(state, calls);
        state.counters["reply_bytes"] = static_cast<double>(lastReply.size());
        const auto* tools = juce::JSON::parse(juce::String(lastReply))["result"]["tools"].getArray();
        state.counters["tools"] = tools != nullptr ? static_cast<double>(tools->size()) : 0.0;
    }

    service->stop();
}
BENCHMARK(BM_McpToolsListLoopback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Making the service, which registers the whole tool catalogue, and destroying it again; the
// session and engine are the host's.
void BM_McpServiceConstructionWithCatalogue(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;

    for (auto _ : state)
    {
        auto service = std::make_unique<nolk::desktop::DesktopMcpService>(host.session(), host.audioEngine(),
                                                                          nolk::desktop::DesktopMcpService::Callbacks {});
        benchmark::DoNotOptimize(service.get());
    }
}
BENCHMARK(BM_McpServiceConstructionWithCatalogue)->Unit(benchmark::kMicrosecond);
} // namespace

// Silence analysis of a 10-minute stereo 48 kHz clip, and the message-thread part of a removal
// job on it (the copy of the clip's source slice). Reports analysed frames per second and the
// message-thread block time in milliseconds.

namespace
{
nolk::test::GeneratedAudio speechLike(double seconds)
{
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = 48000.0;
    audio.numChannels = 2;
    audio.numFrames = static_cast<std::int64_t>(seconds * 48000.0);
    audio.bitsPerSample = 16;
    // 1.5 s of tone, 0.5 s of zeros, over and over.
    const auto tone = nolk::test::GeneratedAudioFiles::sine(220.0, 48000.0, 0.5f);
    audio.sample = [tone](int channel, std::int64_t frame) { return frame % 96000 < 72000 ? tone(channel, frame) : 0.0f; };
    return audio;
}

void BM_McpClipSilenceAnalysisTenMinutes(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder folder;
    const auto audio = speechLike(600.0);
    const auto file = folder.file("clip.wav");
    if (! nolk::test::GeneratedAudioFiles::writeWav(file, audio))
    {
        state.SkipWithError("could not write the clip");
        return;
    }

    const nolk::mcp::ClipSilenceMapping mapping { 0, 115200, 0, audio.numFrames, false };
    for (auto _ : state)
    {
        const auto analysis = nolk::mcp::analyzeRenderedClipSilence(file, mapping, {});
        benchmark::DoNotOptimize(analysis.silenceCount);
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(audio.numFrames) * state.iterations(),
                                                        benchmark::Counter::kIsRate);

    // The message thread's share of a removal job: the clip copied into a temporary render.
    nolk::mcp::test::HeadlessMcpHost host;
    const auto imported = host.session().importAudioFileToSongTimeline(file, 0, host.sequencer(), 0, 0, "LONG");
    if (! imported.ok)
    {
        state.SkipWithError("could not import the clip");
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    auto prepared = host.service().prepareSilenceRemovalForAudioClip(imported.audioClipId);
    state.counters["message_thread_block_ms"]
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    prepared.rendered.reset();
}
BENCHMARK(BM_McpClipSilenceAnalysisTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_McpPadTransientAnalysisOneMinute(benchmark::State& state)
{
    nolk::test::TemporaryFolder folder;
    const auto audio = speechLike(60.0);
    const auto file = folder.file("pad.wav");
    if (! nolk::test::GeneratedAudioFiles::writeWav(file, audio))
    {
        state.SkipWithError("could not write the pad");
        return;
    }

    for (auto _ : state)
    {
        const auto analysis = nolk::mcp::analyzeRenderedPadTransients(file, { 0.55, 80.0, 32, 0.0, 1.0, audio.numFrames, 48000.0 });
        benchmark::DoNotOptimize(analysis.transients.size());
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(audio.numFrames) * state.iterations(),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_McpPadTransientAnalysisOneMinute)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// The conversion that ends a song render: a stereo 48 kHz float render of 1 or 10 minutes
// (first argument) resampled to 44.1 kHz and written as 24-bit WAV (second argument 0) or
// 320 kb/s MP3 (1). It streams block by block on the worker that waits for the tool call.
// Reports its wall time and the peak resident memory of the process while it runs, which
// does not grow with the render's length.

namespace
{
void BM_McpRenderConversion(benchmark::State& state)
{
    const auto minutes = static_cast<double>(state.range(0));
    const bool mp3 = state.range(1) == 1;
    nolk::test::TemporaryFolder folder;
    const auto source = folder.file("render.wav");
    {
        auto audio = speechLike(minutes * 60.0);
        audio.bitsPerSample = 32;
        if (! nolk::test::GeneratedAudioFiles::writeWav(source, audio))
        {
            state.SkipWithError("could not write the render");
            return;
        }
    }

    double conversionMs = 0.0;
    double peakMiB = 0.0;
    for (auto _ : state)
    {
        const auto destination = folder.file(mp3 ? "out.mp3" : "out.wav");
        destination.deleteFile();
        nolk::bench::resetPeakResidentMemory();
        juce::String error;
        const auto started = std::chrono::steady_clock::now();
        const bool written = nolk::mcp::writeRenderedFile(source, destination, mp3 ? "mp3" : "wav", 44100.0, 24, 320,
                                                          error);
        conversionMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        peakMiB = nolk::bench::peakResidentMiB();
        if (! written)
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
    }
    state.counters["conversion_ms"] = conversionMs;
    state.counters["peakRssMiB"] = peakMiB;
}
BENCHMARK(BM_McpRenderConversion)
    ->Args({ 1, 0 })
    ->Args({ 10, 0 })
    ->Args({ 1, 1 })
    ->Args({ 10, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "nolk_render_song_master" of a ten-minute song (one stereo clip) to a 320 kb/s MP3, called
// through the server as an agent calls it. The message thread runs the application's loop;
// each message it handles is timed, and the longest is what the window was blocked for: the
// render and its conversion run on the worker that waits for the call. Reports that block, the
// call's wall time and the peak resident memory.
void BM_McpRenderSongMasterTenMinutesMp3(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder folder;
    const auto clip = folder.file("song.wav");
    if (! nolk::test::GeneratedAudioFiles::writeWav(clip, speechLike(600.0)))
    {
        state.SkipWithError("could not write the clip");
        return;
    }
    nolk::mcp::test::HeadlessMcpHost host;
    if (! host.session().importAudioFileToSongTimeline(clip, 0, host.sequencer(), 0, 0, "SONG").ok)
    {
        state.SkipWithError("could not place the clip");
        return;
    }
    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }
    const auto port = host.service().port();
    const auto token = host.service().token().toStdString();

    double longestBlockMs = 0.0;
    double callMs = 0.0;
    for (auto _ : state)
    {
        nolk::bench::resetPeakResidentMemory();
        std::atomic<bool> finished { false };
        std::atomic<bool> failed { false };
        std::thread client([&] {
            nolk::mcp::test::McpRawConnection connection(port);
            const auto began = std::chrono::steady_clock::now();
            connection.send(sdkShapedToolCall(port, token, 1, "nolk_render_song_master",
                                              "{\"name\":\"Bench\",\"range\":\"all\",\"fileType\":\"mp3\"}"));
            const auto reply = connection.readReply(std::chrono::minutes(5));
            callMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            failed = ! reply || reply->status != 200 || reply->body.find("\"isError\": false") == std::string::npos;
            finished = true;
        });

        while (! finished)
        {
            const auto began = std::chrono::steady_clock::now();
            if (juce::dispatchNextMessageOnSystemQueue(true))
                longestBlockMs = std::max(
                    longestBlockMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client.join();
        if (failed)
        {
            state.SkipWithError("the render call failed");
            return;
        }
    }
    host.service().stop();
    state.counters["message_thread_longest_block_ms"] = longestBlockMs;
    state.counters["call_ms"] = callMs;
    state.counters["peakRssMiB"] = nolk::bench::peakResidentMiB();
}
BENCHMARK(BM_McpRenderSongMasterTenMinutesMp3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest file under the folder, -1 when there is none.
juce::int64 largestFileUnder(const juce::File& folder)
{
    juce::int64 largest = -1;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true))
        largest = std::max(largest, file.getSize());
    return largest;
}

// The server stopped on the message thread while "nolk_render_song_master" runs on its worker,
// in one of three phases (the argument): 0 while a ten-minute clip is decoded before the first
// block, 1 in the blocks of a half-hour song, 2 in the MP3 conversion of an eight-minute song.
// Reports how long the stop took and how long after it began the agent had its answer.
void BM_McpRenderStop(benchmark::State& state)
{
    const auto phase = state.range(0);
    juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder folder;
    nolk::mcp::test::HeadlessMcpHost host;
    host.audioEngine().setSequencerSongLoopEnabled(false);
    const auto clip = folder.file("clip.wav");
    const double clipSeconds = phase == 0 ? 600.0 : 1.0;
    const double songMinutes = phase == 1 ? 30.0 : 8.0;
    if (! nolk::test::GeneratedAudioFiles::writeWav(clip, speechLike(clipSeconds)))
    {
        state.SkipWithError("could not write the clip");
        return;
    }
    const auto first = host.session().importAudioFileToSongTimeline(clip, 0, host.sequencer(), 0, 0, "SONG");
    const auto lastTick = static_cast<std::int64_t>(songMinutes * 60.0 * 192.0); // 120 BPM
    if (! first.ok
        || (phase != 0
            && ! host.session().importAudioFileToSongTimeline(clip, lastTick, host.sequencer(), first.audioLaneId, 0,
                                                              "SONG")
                     .ok))
    {
        state.SkipWithError("could not place the clips");
        return;
    }
    const auto renders = host.session().libraryService().libraryDirectory().getChildFile("Renders");
    const auto temporary = host.session().getStagingRoot().getChildFile("renders");
    const auto began = std::chrono::steady_clock::now();
    const std::function<bool()> underWay[] = {
        [&] { return std::chrono::steady_clock::now() - began > std::chrono::milliseconds(100); },
        [&] { return largestFileUnder(temporary) > (256 << 10); },
        [&] { return largestFileUnder(renders) > 0; },
    };

    double stopMs = 0.0;
    double answerMs = 0.0;
    for (auto _ : state)
    {
        if (! host.service().start())
        {
            state.SkipWithError("no free port");
            return;
        }
        const auto port = host.service().port();
        const auto token = host.service().token().toStdString();
        std::atomic<bool> answered { false };
        std::atomic<bool> stoppedAnswer { false };
        std::chrono::steady_clock::time_point answeredAt;
        std::thread client([&] {
            nolk::mcp::test::McpRawConnection connection(port);
            connection.send(sdkShapedToolCall(port, token, 1, "nolk_render_song_master",
                                              phase == 2 ? "{\"fileType\":\"mp3\"}" : "{}"));
            const auto reply = connection.readReply(std::chrono::minutes(5));
            answeredAt = std::chrono::steady_clock::now();
            stoppedAnswer = reply && reply->body.find("shutting down") != std::string::npos;
            answered = true;
        });
        nolk::test::dispatchMessagesUntil([&] { return underWay[phase]() || answered; }, std::chrono::minutes(2));
        const auto stopping = std::chrono::steady_clock::now();
        host.service().stop();
        stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopping).count();
        client.join();
        answerMs = std::chrono::duration<double, std::milli>(answeredAt - stopping).count();
        if (! stoppedAnswer)
        {
            state.SkipWithError("the render was not stopped");
            return;
        }
    }
    state.counters["stop_ms"] = stopMs;
    state.counters["answer_ms"] = answerMs;
}
BENCHMARK(BM_McpRenderStop)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// A silence removal job over a track of 20 clips of 30 s each (1.5 s of tone, 0.5 s of zeros,
// over and over): the start, which copies every clip on the message thread, and the
// completion, which cuts them all as one undo step. Each is one message-thread block; both are
// reported in milliseconds, with the longest as message_thread_longest_block_ms.
#include "mcp/tools/McpSilenceRemovalJobs.h"
#include "platform/JoiningThreadPool.h"
#include "tests/support/MessageLoop.h"

namespace
{
void BM_McpTrackSilenceJobTwentyClips(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder folder;
    const auto file = folder.file("clip.wav");
    if (! nolk::test::GeneratedAudioFiles::writeWav(file, speechLike(30.0)))
    {
        state.SkipWithError("could not write the clip");
        return;
    }

    double copyMs = 0.0;
    double cutMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        nolk::mcp::test::HeadlessMcpHost host;
        std::uint64_t track = 0;
        std::uint64_t lane = 0;
        // 30 s at 120 BPM and 96 ticks a beat.
        constexpr std::int64_t clipTicks = 5760;
        for (int clip = 0; clip < 20; ++clip)
        {
            const auto imported = host.session().importAudioFileToSongTimeline(file, clip * clipTicks, host.sequencer(),
                                                                               lane, track, "CLIP");
            if (! imported.ok)
            {
                state.SkipWithError("could not import a clip");
                return;
            }
            track = imported.audioTrackId;
            lane = imported.audioLaneId;
        }
        // The service's job on a pool of the bench's own, so that its end can be seen.
        nolk::platform::JoiningThreadPool pool(1, "bench analysis");
        state.ResumeTiming();

        const auto callStarted = std::chrono::steady_clock::now();
        const auto jobId = nolk::mcp::startSilenceRemovalJobOnPool(
            pool, host.service(), host.service().currentAudioClipIdsForTrack(track), {},
            nolk::mcp::trackSilenceRemovalOperation, nolk::mcp::audioTrackLabel(track));
        copyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - callStarted).count();

        // Once the pool is done the completion waits in the queue: deliver it alone.
        while (pool.getNumJobs() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto cutStarted = std::chrono::steady_clock::now();
        nolk::test::dispatchPendingMessages();
        cutMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cutStarted).count();

        const auto done = host.service().asyncJobResult(jobId);
        if (done["status"].toString() != "succeeded")
        {
            state.SkipWithError(("the job ended " + done["status"].toString() + ": " + done["message"].toString())
                                    .toRawUTF8());
            return;
        }
        state.counters["ranges_removed"] = done["message"].toString().fromLastOccurrenceOf("removed ", false, false)
                                               .getIntValue();
    }
    state.counters["message_thread_copy_ms"] = copyMs;
    state.counters["message_thread_cut_ms"] = cutMs;
    state.counters["message_thread_longest_block_ms"] = std::max(copyMs, cutMs);
}
BENCHMARK(BM_McpTrackSilenceJobTwentyClips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

#include "mcp/tools/McpInsertParameterHandlers.h"

namespace
{
// "nolk_set_insert_param" swept over the inserts of the 128-pad project: each call moves one
// parameter of one pad's first insert, so each is one project undo gesture (the headless host's
// gesture keeps a copy of the project, as the desktop's does). Reports the median and the 99th
// percentile of one call on the message thread, in milliseconds.
void BM_McpSetInsertParamSweep(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::mcp::test::HeadlessMcpHost host;
    if (const auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }

    struct Insert
    {
        juce::var target;
        juce::String effectId;
    };
    std::vector<Insert> inserts;
    for (int group = 1; group <= 8; ++group)
        for (int pad = 1; pad <= 16; ++pad)
        {
            const auto target = nolk::mcp::json::object({ { "kind", "pad" }, { "groupIndex", group }, { "padIndex", pad } });
            const auto chain = host.service().insertChainResult(
                host.service().requireMixerTarget(nolk::mcp::json::object({ { "target", target } })))["chain"];
            for (const auto& entry : *chain.getArray())
                if (entry["kind"].toString() == "internal")
                {
                    inserts.push_back({ target, entry["effectId"].toString() });
                    break;
                }
        }
    if (inserts.size() != 128)
    {
        state.SkipWithError("the project does not hold an internal insert on every pad");
        return;
    }

    const auto setInsertParam = nolk::mcp::handlers::setInsertParam(host.service());
    constexpr int sweepCalls = 2000;
    for (auto _ : state)
    {
        std::vector<double> milliseconds;
        milliseconds.reserve(sweepCalls);
        for (int call = 0; call < sweepCalls; ++call)
        {
            const auto& insert = inserts[static_cast<std::size_t>(call) % inserts.size()];
            // Each visit of an insert moves its value by a new step, never within the no-change margin.
            const double value = static_cast<double>((call / 128 + 1) % 100) / 100.0;
            const auto arguments = nolk::mcp::json::object(
                { { "target", insert.target }, { "effectId", insert.effectId }, { "paramIndex", 0 }, { "normalized", value } });
            const auto began = std::chrono::steady_clock::now();
            const auto answer = setInsertParam(arguments);
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
            if (! answer.hasProperty("changedParam"))
            {
                state.SkipWithError("a call changed nothing");
                return;
            }
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        state.counters["calls"] = static_cast<double>(milliseconds.size());
        state.counters["p50_ms"] = milliseconds[milliseconds.size() / 2];
        state.counters["p99_ms"] = milliseconds[milliseconds.size() * 99 / 100];
        state.counters["max_ms"] = milliseconds.back();
    }
}
BENCHMARK(BM_McpSetInsertParamSweep)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// "nolk_set_step" round trips on a project of 64 patterns over one keep-alive connection: each
// call lights or clears one step of pad A1 in the first pattern, so each is a real edit whose
// sequencer undo gesture snapshots the whole sequencer state at its start (the rollback) and,
// through the hooks, at its start and end (as the controller's recorder compares them). Reports
// the median and the 99th percentile in milliseconds.

namespace
{
void BM_McpSetStepRoundTrip(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    // Sequencer gesture hooks that compare the state at the begin and the finish, as the
    // controller's recorder does.
    std::string stateAtBegin;
    bool open = false;
    std::unique_ptr<nolk::mcp::test::HeadlessMcpHost> host;
    host = std::make_unique<nolk::mcp::test::HeadlessMcpHost>(
        nolk::desktop::DesktopMcpService::ToolRegistration {}, [&](nolk::desktop::DesktopMcpService::Callbacks& hooks) {
            hooks.beginSequencerUndoGesture = [&](const juce::String&) {
                if (open)
                    return false;
                stateAtBegin = host->sequencer().saveSequencerStateJson();
                open = true;
                return true;
            };
            hooks.finishSequencerUndoGesture = [&] {
                benchmark::DoNotOptimize(host->sequencer().saveSequencerStateJson() == stateAtBegin);
                open = false;
            };
        });

    std::uint64_t firstPattern = 0;
    for (int index = 0; index < patternCount; ++index)
    {
        std::uint64_t patternId = 0;
        host->session().createSequencerPattern(host->sequencer(), "Pattern " + juce::String(index + 1), patternId);
        if (index == 0)
            firstPattern = patternId;
    }
    if (host->sequencer().sequencerPatternEngine().getPatternCount() != patternCount)
    {
        state.SkipWithError("the project does not hold the patterns");
        return;
    }
    if (! host->service().start())
    {
        state.SkipWithError("no free port");
        return;
    }

    // Calls 2n and 2n+1 light and clear step n % 32.
    const auto argumentsFor = [firstPattern](int call) {
        return "{\"patternId\": " + std::to_string(firstPattern)
               + ", \"groupIndex\": 1, \"padIndex\": 1, \"stepIndex\": " + std::to_string((call / 2) % 32)
               + ", \"enabled\": " + (call % 2 == 0 ? "true" : "false") + "}";
    };
    for (auto _ : state)
    {
        const auto calls = callKeepAliveWithArguments(*host, "nolk_set_step", argumentsFor, 2000);
        if (calls.failed)
        {
            state.SkipWithError("a call failed");
            return;
        }
        reportLatencies(state, calls);
    }

    host->service().stop();
}
BENCHMARK(BM_McpSetStepRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// "nolk_extract_audio_clip_to_midi" on a 60 s stereo 44.1 kHz clip in each mode (0 drums,
// 1 chords, 2 melody), each on a sound that mode finds notes in. The whole extraction runs inside
// the call on the message thread while the agent's HTTP worker waits for it, so each mode's wall
// time is reported beside that wait's limit ("server_wait_ms") and as a share of it.

#include "mcp/ServerOptions.h"
#include "mcp/tools/McpClipSplitExtractionHandlers.h"

#include <cmath>

namespace
{
constexpr double extractionRate = 44100.0;

double sineAt(double frequency, double seconds)
{
    return std::sin(2.0 * juce::MathConstants<double>::pi * frequency * seconds);
}

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Drums: a decaying 60 Hz kick every half second. Chords: C, F, G and A minor triads of 2 s each.
// Melody: an eight-note scale of half-second notes.
double extractionSoundAt(int mode, double seconds)
{
    if (mode == 0)
    {
        const auto intoHit = std::fmod(seconds, 0.5);
        return intoHit < 0.25 ? 0.8 * sineAt(60.0, intoHit) * std::exp(-intoHit / 0.05) : 0.0;
    }
    if (mode == 1)
    {
        static constexpr int triads[4][3] { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 57, 60, 64 } };
        const auto& triad = triads[static_cast<int>(seconds / 2.0) % 4];
        return 0.2 * (sineAt(keyFrequency(triad[0]), seconds) + sineAt(keyFrequency(triad[1]), seconds)
                      + sineAt(keyFrequency(triad[2]), seconds));
    }
    static constexpr int scale[8] { 60, 62, 64, 65, 67, 69, 71, 72 };
    return 0.5 * sineAt(keyFrequency(scale[static_cast<int>(seconds / 0.5) % 8]), seconds);
}

void BM_McpExtractAudioClipToMidiOneMinute(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::test::TemporaryFolder environmentRoot;
    nolk::test::IsolatedEnvironment environment { environmentRoot };
    nolk::test::TemporaryFolder folder;

    const auto mode = static_cast<int>(state.range(0));
    static constexpr const char* modeNames[3] { "drums", "chords", "melody" };
    nolk::test::GeneratedAudio audio;
    audio.sampleRate = extractionRate;
    audio.numChannels = 2;
    audio.numFrames = static_cast<std::int64_t>(60.0 * extractionRate);
    audio.bitsPerSample = 16;
    audio.sample = [mode](int, std::int64_t frame) {
        return static_cast<float>(extractionSoundAt(mode, static_cast<double>(frame) / extractionRate));
    };
    const auto file = folder.file("minute.wav");
    if (! nolk::test::GeneratedAudioFiles::writeWav(file, audio))
    {
        state.SkipWithError("could not write the clip");
        return;
    }

    // The host's own project gesture hooks, as the desktop's: each call is one undo step.
    nolk::mcp::test::HeadlessMcpHost host;
    const auto imported = host.session().importAudioFileToSongTimeline(file, 0, host.sequencer(), 0, 0, "MINUTE");
    if (! imported.ok)
    {
        state.SkipWithError("could not import the clip");
        return;
    }
    const auto extract = nolk::mcp::handlers::extractAudioClipToMidi(host.service());
    const auto arguments = nolk::mcp::json::object(
        { { "audioClipId", static_cast<juce::int64>(imported.audioClipId) }, { "mode", modeNames[mode] } });

    std::vector<double> wallMilliseconds;
    int notes = 0;
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        juce::var answer;
        try
        {
            answer = extract(arguments);
        }
        catch (const std::exception& error)
        {
            state.SkipWithError(error.what());
            return;
        }
        wallMilliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        notes = static_cast<int>(answer["noteCount"]);
    }

    const auto waitLimit = static_cast<double>(nolk::mcp::ServerOptions {}.messageThreadWaitLimitMilliseconds);
    const auto slowest = *std::max_element(wallMilliseconds.begin(), wallMilliseconds.end());
    state.SetLabel(modeNames[mode]);
    state.counters["wall_ms_max"] = slowest;
    state.counters["wall_ms_min"] = *std::min_element(wallMilliseconds.begin(), wallMilliseconds.end());
    state.counters["server_wait_ms"] = waitLimit;
    state.counters["share_of_wait"] = slowest / waitLimit;
    state.counters["notes"] = notes;
}
BENCHMARK(BM_McpExtractAudioClipToMidiOneMinute)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

// The undo history of the large project as the application keeps it (the desktop's undo
// service, project gesture and sequencer recorder behind the hooks), loaded from its package
// after its build, so that its history starts empty: 1,000 edits through "tools/call", each one
// undo step, of the
// tempo alone (`range(0)` 0) or of the tempo, a step, a pad's mixer level and an audio clip's
// place in turn (1). Reports the growth of the resident memory over the edits in MiB, with
// 100 steps kept, the steps the history holds, and the growth per step kept in KiB.
#include "bench/McpUndoHistoryHost.h"
#include "mcp/tools/McpTempoSignatureHandlers.h"
#include "sequencer/SequencerArrangementEngine.h"

namespace
{
constexpr int undoHistoryEdits = 1000;

// The arguments of mixed edit `call`: tempo, step, mixer level, clip move in turn.
ToolCall mixedEdit(int call, std::uint64_t patternId, std::uint64_t audioClipId)
{
    const auto round = call / 4;
    switch (call % 4)
    {
        case 0: return { "nolk_set_tempo", round % 2 == 0 ? "{\"bpm\":121}" : "{\"bpm\":122}" };
        case 1:
            return { "nolk_set_step", "{\"patternId\": " + std::to_string(patternId)
                                          + ", \"groupIndex\": 1, \"padIndex\": 2, \"stepIndex\": "
                                          + std::to_string((round / 2) % 16)
                                          + ", \"enabled\": " + (round % 2 == 0 ? "true" : "false") + "}" };
        case 2:
            return { "nolk_set_mixer_channel", "{\"target\": {\"kind\": \"pad\", \"groupIndex\": "
                                                   + std::to_string(1 + round % 8) + ", \"padIndex\": "
                                                   + std::to_string(1 + round % 16) + "}, \"levelDecibels\": "
                                                   + std::to_string(-1 - round % 20) + "}" };
        default:
            return { "nolk_timeline_move_item", "{\"kind\": \"audio_clip\", \"itemId\": " + std::to_string(audioClipId)
                                                    + ", \"timelineStartTick\": "
                                                    + std::to_string(96000 + (round % 8) * 96) + "}" };
    }
}

// Builds the large project, saves it and loads it back from its package, as a user opens it.
std::string loadMcpLargeProjectFromItsPackage(nolk::mcp::test::HeadlessMcpHost& host)
{
    if (auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
        return error;
    auto& session = host.session();
    if (const auto saved = session.saveCurrentProjectAs("Large", &host.sequencer()); ! saved.ok)
        return "could not save the large project: " + saved.message;
    const auto package = session.getCurrentProjectLocation();
    if (const auto loaded = session.loadProjectFromLocation(package, &host.sequencer()); ! loaded.ok)
        return "could not load the large project: " + loaded.message;
    return {};
}

void BM_McpUndoHistoryMemory(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::bench::McpUndoHistoryHost history;
    auto& host = history.mcpHost();
    if (const auto error = loadMcpLargeProjectFromItsPackage(host); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto patternId = host.sequencer().sequencerPatternEngine().getPatternIdAt(0);
    const auto* clip = host.sequencer().sequencerArrangement().getAudioClipAt(0);
    if (patternId == 0 || clip == nullptr || ! host.service().start())
    {
        state.SkipWithError("no pattern, clip or free port");
        return;
    }
    const auto audioClipId = clip->audioClipId;
    const bool mixed = state.range(0) != 0;

    for (auto _ : state)
    {
        history.startHistory();
        // One edit of each kind first, so that what every edit's path sets up once is not
        // counted as history.
        for (int warmUp = 0; warmUp < 4; ++warmUp)
        {
            const auto edit = mixedEdit(warmUp, patternId, audioClipId);
            if (callKeepAliveWithArguments(host, edit.tool, [&](int) { return edit.arguments; }, 1).failed)
            {
                state.SkipWithError(("a warm-up call failed: " + edit.tool).c_str());
                return;
            }
        }
        history.startHistory();
        const auto before = nolk::bench::residentMiBAfterTrim();

        for (int call = 0; call < undoHistoryEdits; ++call)
        {
            const auto edit = mixed ? mixedEdit(call, patternId, audioClipId) : mixedEdit(call * 4, patternId, 0);
            if (callKeepAliveWithArguments(host, edit.tool, [&](int) { return edit.arguments; }, 1).failed)
            {
                state.SkipWithError(("a call failed: " + edit.tool).c_str());
                return;
            }
        }

        const auto growth = nolk::bench::residentMiBAfterTrim() - before;
        const auto steps = history.undo().undoManager.getUndoDescriptions().size();
        state.counters["rss_growth_MiB"] = growth;
        state.counters["steps_kept"] = steps;
        state.counters["KiB_per_step"] = steps > 0 ? growth * 1024.0 / steps : 0.0;
    }
    host.service().stop();
}
BENCHMARK(BM_McpUndoHistoryMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The message thread's block by one tempo edit of the large project with the application's undo
// history behind it: the tool's handler as the message thread runs it for the call, from the
// gesture's begin to its step, 2,000 times. Reports the median, the 99th percentile and the
// longest block in milliseconds.
void BM_McpTempoEditMessageThreadBlock(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::bench::McpUndoHistoryHost history;
    auto& host = history.mcpHost();
    if (const auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    history.startHistory();
    const auto setTempo = nolk::mcp::handlers::setTempo(host.service());

    for (auto _ : state)
    {
        KeepAliveCalls blocks;
        blocks.milliseconds.reserve(2000);
        for (int call = 0; call < 2000; ++call)
        {
            const auto arguments = nolk::mcp::json::object({ { "bpm", call % 2 == 0 ? 121.0 : 122.0 } });
            const auto began = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(setTempo(arguments));
            blocks.milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
        std::sort(blocks.milliseconds.begin(), blocks.milliseconds.end());
        reportLatencies(state, blocks);
        state.counters["message_thread_longest_block_ms"] = blocks.milliseconds.back();
    }
}
BENCHMARK(BM_McpTempoEditMessageThreadBlock)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// Pattern edits on a large project (the one above, loaded from its package, with the
// application's undo history behind the hooks) that also holds a pattern of 3,000 events
// (`range(0)` 3000: 16 bars of group A, about 190 events on each pad) and one of 30 (30), both
// placed on the song. Rounds of: the pattern read, a step lit and cleared on pad A2, an event
// added on pad A1, its velocity changed, and the event removed. Reports for each call its round
// trip over one keep-alive connection (p50, p99, in milliseconds) and, run again by the handler
// on this thread, the message thread's block (p99 and longest), and the size of the read's reply.
// The answers of the read and the event edits are the whole pattern, about 70 times longer at
// 3,000 events: for each call also the round trip of the same request and an answer as long over
// loopback with no server between (`_transfer_`), and the round trip's median less that one's
// (`_server_p50_ms`), the server's own time.
#include "mcp/tools/McpPatternEventStepHandlers.h"
#include "mcp/tools/McpQueryTransportHandlers.h"
#include "mcp/tools/McpSequencerEditSources.h"

namespace
{
constexpr int patternEditRounds = 500;

struct PatternEditProject
{
    std::uint64_t patternId { 0 };
    int eventCount { 0 };
    // The step lit and cleared in turn, on a pad that holds events elsewhere.
    int freeStep { 0 };
};

std::uint64_t patternWithEventCount(nolk::sequencer::SequencerPatternEngine& patterns, const juce::String& name,
                                    int bars, int eventCount)
{
    const auto id = patterns.createPattern(0, name);
    if (id == 0 || ! patterns.setPatternBars(id, bars))
        return 0;
    nolk::sequencer::PadEventDefaults defaults;
    defaults.lengthTicks = 24;
    int added = 0;
    for (int step = 0; added < eventCount; ++step)
        for (int pad = 0; pad < 16 && added < eventCount; ++pad, ++added)
            if (patterns.addEvent(id, pad, static_cast<std::int64_t>(step) * 24, defaults) == 0)
                return 0;
    return id;
}

// The large project with both patterns on its song, saved and loaded back; the pattern of
// `eventCount` events.
std::string loadPatternEditProject(nolk::mcp::test::HeadlessMcpHost& host, int eventCount, PatternEditProject& out)
{
    if (auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
        return error;
    auto& patterns = host.sequencer().sequencerPatternEngine();
    auto& arrangement = host.sequencer().sequencerArrangement();
    const auto dense = patternWithEventCount(patterns, "Dense", 16, 3000);
    const auto sparse = patternWithEventCount(patterns, "Sparse", 2, 30);
    if (dense == 0 || sparse == 0 || arrangement.createSequenceBlockFromPattern(patterns, dense, 30720) == 0
        || arrangement.createSequenceBlockFromPattern(patterns, sparse, 30720 + 6144) == 0)
        return "could not make the dense and sparse patterns";
    host.session().markSequencerStateDirty(host.sequencer(), false);

    auto& session = host.session();
    if (const auto saved = session.saveCurrentProjectAs("Patterns", &host.sequencer()); ! saved.ok)
        return "could not save the project: " + saved.message;
    if (const auto loaded = session.loadProjectFromLocation(session.getCurrentProjectLocation(), &host.sequencer());
        ! loaded.ok)
        return "could not load the project: " + loaded.message;

    auto& loadedPatterns = host.sequencer().sequencerPatternEngine();
    const juce::String name = eventCount >= 3000 ? "Dense" : "Sparse";
    for (int index = 0; index < loadedPatterns.getPatternCount(); ++index)
        if (const auto* pattern = loadedPatterns.findPattern(loadedPatterns.getPatternIdAt(index));
            pattern != nullptr && pattern->name == name)
        {
            out.patternId = pattern->patternId;
            for (const auto& phrase : pattern->padPhrases)
                out.eventCount += static_cast<int>(phrase.events.size());
            out.freeStep = loadedPatterns.getPatternStepCount(pattern->patternId) - 2;
        }
    return out.patternId != 0 ? std::string() : "the loaded project lacks the pattern";
}

constexpr const char* patternEditTools[] = { "nolk_get_pattern", "nolk_set_step", "nolk_set_step",
                                             "nolk_add_pattern_event", "nolk_update_pattern_event",
                                             "nolk_remove_pattern_event" };
constexpr int patternEditCallsPerRound = 6;

// Call `call` of the rounds; `firstEventId` is the id the first step lit gets. Each round lights
// a step and adds an event, each taking the next event id.
ToolCall patternEditCall(int call, const PatternEditProject& project, std::uint64_t firstEventId)
{
    const auto round = call / patternEditCallsPerRound;
    const auto kind = call % patternEditCallsPerRound;
    const auto pattern = "{\"patternId\": " + std::to_string(project.patternId);
    const auto addedEvent = std::to_string(firstEventId + 2 * static_cast<std::uint64_t>(round) + 1);
    switch (kind)
    {
        case 0: return { patternEditTools[kind], pattern + "}" };
        case 1:
        case 2:
            return { patternEditTools[kind], pattern + ", \"groupIndex\": 1, \"padIndex\": 2, \"stepIndex\": "
                                                 + std::to_string(project.freeStep)
                                                 + ", \"enabled\": " + (kind == 1 ? "true" : "false") + "}" };
        case 3:
            return { patternEditTools[kind],
                     pattern + ", \"groupIndex\": 1, \"padIndex\": 1, \"startTick\": " + std::to_string(12 + round % 8)
                         + "}" };
        case 4:
            return { patternEditTools[kind], pattern + ", \"eventId\": " + addedEvent + ", \"velocity\": "
                                                 + std::to_string(90 + round % 20) + "}" };
        default: return { patternEditTools[kind], pattern + ", \"eventId\": " + addedEvent + "}" };
    }
}

const char* shortToolName(const std::string& tool)
{
    if (tool == "nolk_get_pattern")
        return "get";
    if (tool == "nolk_set_step")
        return "step";
    if (tool == "nolk_add_pattern_event")
        return "add";
    if (tool == "nolk_update_pattern_event")
        return "update";
    return "remove";
}

double percentile(const std::vector<double>& sorted, int percent)
{
    return sorted[sorted.size() * static_cast<std::size_t>(percent) / 100];
}

// Round trips of `request` over a loopback connection to a peer that reads it and sends back at
// once an answer with a body of `bodyBytes`, read by the same client as the tool calls: what
// moving the bytes costs on this machine, without the server's own work. Sorted milliseconds;
// none when no connection could be made.
std::vector<double> loopbackRoundTrips(const std::string& request, std::size_t bodyBytes, int count)
{
    std::vector<double> milliseconds;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        if (listener >= 0)
            ::close(listener);
        return milliseconds;
    }

    const auto answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                        + std::to_string(bodyBytes) + "\r\nConnection: keep-alive\r\n\r\n"
                        + std::string(bodyBytes, ' ');
    std::thread peer([&] {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        const int yes = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::string received(request.size(), '\0');
        for (int call = 0; call < count; ++call)
        {
            for (std::size_t have = 0; have < request.size();)
            {
                const auto got = ::recv(connection, received.data() + have, request.size() - have, 0);
                if (got <= 0)
                {
                    ::close(connection);
                    return;
                }
                have += static_cast<std::size_t>(got);
            }
            for (std::size_t sent = 0; sent < answer.size();)
            {
                const auto put = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                {
                    ::close(connection);
                    return;
                }
                sent += static_cast<std::size_t>(put);
            }
        }
        ::close(connection);
    });

    {
        nolk::mcp::test::McpRawConnection client(ntohs(address.sin_port));
        for (int call = 0; call < count && client.isOpen(); ++call)
        {
            const auto began = std::chrono::steady_clock::now();
            client.send(request);
            if (! client.readReply())
                break;
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }
    }
    peer.join();
    ::close(listener);
    std::sort(milliseconds.begin(), milliseconds.end());
    return milliseconds;
}

void BM_McpPatternEdits(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::bench::McpUndoHistoryHost history;
    auto& host = history.mcpHost();
    PatternEditProject project;
    if (const auto error = loadPatternEditProject(host, static_cast<int>(state.range(0)), project); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }
    history.startHistory();

    auto sources = nolk::mcp::sequencerEditSources(host.service());
    const std::map<std::string, nolk::mcp::ToolHandler> handlers {
        { "nolk_get_pattern", nolk::mcp::handlers::getPattern(host.service()) },
        { "nolk_set_step", nolk::mcp::handlers::setStep(sources) },
        { "nolk_add_pattern_event", nolk::mcp::handlers::addPatternEvent(sources) },
        { "nolk_update_pattern_event", nolk::mcp::handlers::updatePatternEvent(sources) },
        { "nolk_remove_pattern_event", nolk::mcp::handlers::removePatternEvent(sources) }
    };
    // The id the next event gets: one added and removed again first.
    const auto probe = handlers.at("nolk_add_pattern_event")(juce::JSON::parse(
        "{\"patternId\": " + std::to_string(project.patternId) + ", \"groupIndex\": 1, \"padIndex\": 1, \"startTick\": 1}"));
    const auto probeId = static_cast<std::uint64_t>(static_cast<juce::int64>(probe["event"]["eventId"]));
    handlers.at("nolk_remove_pattern_event")(juce::JSON::parse("{\"patternId\": " + std::to_string(project.patternId)
                                                               + ", \"eventId\": " + std::to_string(probeId) + "}"));
    const auto callCount = patternEditRounds * patternEditCallsPerRound;

    for (auto _ : state)
    {
        const auto roundTrips = callKeepAliveMixed(
            host, [&](int call) { return patternEditCall(call, project, probeId + 1); }, callCount);

        // The same calls again, each run by its handler here, with the next ids.
        const auto nextId = probeId + 1 + 2 * static_cast<std::uint64_t>(patternEditRounds);
        std::map<std::string, std::vector<double>> blocks;
        for (int call = 0; call < callCount; ++call)
        {
            const auto next = patternEditCall(call, project, nextId);
            const auto arguments = juce::JSON::parse(next.arguments);
            const auto& handler = handlers.at(next.tool);
            const auto began = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(handler(arguments));
            blocks[next.tool].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        }

        const auto* pattern = host.sequencer().sequencerPatternEngine().findPattern(project.patternId);
        int eventsAfter = 0;
        for (const auto& phrase : pattern->padPhrases)
            eventsAfter += static_cast<int>(phrase.events.size());
        if (eventsAfter != project.eventCount)
        {
            state.SkipWithError("the pattern does not hold its events after the rounds");
            return;
        }
        for (const auto& [tool, calls] : roundTrips)
        {
            if (calls.failed)
            {
                state.SkipWithError(("a call failed: " + tool).c_str());
                return;
            }
            const std::string name = shortToolName(tool);
            state.counters[name + "_p50_ms"] = percentile(calls.milliseconds, 50);
            state.counters[name + "_p99_ms"] = percentile(calls.milliseconds, 99);
            auto& block = blocks[tool];
            std::sort(block.begin(), block.end());
            state.counters[name + "_block_p99_ms"] = percentile(block, 99);
            state.counters[name + "_block_max_ms"] = block.back();
            if (tool == "nolk_get_pattern")
                state.counters["get_reply_kB"] = static_cast<double>(calls.replyBytes) / 1000.0;

            // The same request and an answer as long, moved with no server between: the round
            // trip less this is the server's time.
            const auto kind = static_cast<int>(std::find(std::begin(patternEditTools), std::end(patternEditTools), tool)
                                               - std::begin(patternEditTools));
            const auto request = sdkShapedToolCall(host.service().port(), host.service().token().toStdString(), 1, tool,
                                                   patternEditCall(kind, project, probeId + 1).arguments);
            const auto transfers = loopbackRoundTrips(request, calls.replyBytes, patternEditRounds);
            if (transfers.empty())
            {
                state.SkipWithError("no loopback connection for the transfer");
                return;
            }
            state.counters[name + "_transfer_p50_ms"] = percentile(transfers, 50);
            state.counters[name + "_transfer_p99_ms"] = percentile(transfers, 99);
            state.counters[name + "_server_p50_ms"] = percentile(calls.milliseconds, 50) - percentile(transfers, 50);
        }
        state.counters["events"] = project.eventCount;
    }
    host.service().stop();
}
BENCHMARK(BM_McpPatternEdits)->Arg(30)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// Song edits on the large project above with more on its timeline and in its sequences
// (`range(0)` 2000: about 2,000 timeline items and 90 sequences; 200: the project as it is, with
// 9 sequences), saved and loaded back, with the application's undo history behind the hooks.
// Rounds of: a pattern clip moved in a sequence and back, a sequence block moved on the song
// and back, an audio clip moved and back, then the last step undone and redone. Reports for each
// edit its round trip of "tools/call" over one keep-alive connection (p50, p99, in
// milliseconds) and, run again by the handler on this thread, the message thread's block (p99
// and longest); undo and redo are timed as the message thread runs them.
#include "mcp/tools/McpPatternSequenceHandlers.h"
#include "mcp/tools/McpTimelineItemHandlers.h"
#include "sequencer/SequencerSequenceEngine.h"

namespace
{
constexpr int songEditRounds = 300;
constexpr int songEditCallsPerRound = 6;
constexpr std::int64_t songBar = 384;
constexpr std::int64_t farAwayTick = 4000 * songBar;

struct SongEditProject
{
    std::uint64_t blockId { 0 };
    std::int64_t blockStart { 0 };
    std::uint64_t audioClipId { 0 };
    std::int64_t audioClipStart { 0 };
    std::uint64_t sequencedPatternId { 0 };
    int timelineItems { 0 };
};

int timelineItemCount(const nolk::sequencer::SequencerArrangementEngine& arrangement)
{
    return arrangement.getSequenceBlockCount() + arrangement.getPadClipCount() + arrangement.getAudioClipCount()
           + arrangement.getMidiClipCount();
}

// Each sequence, 8 bars long, holds in every group that group's first pattern (2 bars) at bars 1
// and 5.
std::string addSequences(nolk::mcp::test::HeadlessMcpHost& host, int count)
{
    auto& patterns = host.sequencer().sequencerPatternEngine();
    auto& sequences = host.sequencer().sequencerSequenceEngine();
    while (sequences.getSequenceCount() < count)
        if (sequences.createSequence("Scene " + juce::String(sequences.getSequenceCount() + 1)) == 0)
            return "could not make a sequence";
    for (int index = 0; index < count; ++index)
    {
        const auto number = sequences.getSequenceNumberAt(index);
        if (! sequences.setSequenceBars(patterns, number, 8))
            return "could not lengthen a sequence";
        for (int group = 0; group < 8; ++group)
            for (const std::int64_t start : { std::int64_t { 0 }, 4 * songBar })
                if (! sequences.addPatternClipToGroup(patterns, number, group, patterns.getPatternIdAt(group), start))
                    return "could not place a pattern in a sequence";
    }
    return {};
}

std::string loadSongEditProject(nolk::mcp::test::HeadlessMcpHost& host, int items, SongEditProject& out)
{
    if (auto error = nolk::mcp::test::buildMcpLargeProject(host); ! error.empty())
        return error;
    auto& patterns = host.sequencer().sequencerPatternEngine();
    auto& arrangement = host.sequencer().sequencerArrangement();
    const auto lane = arrangement.getAudioLaneAt(0)->audioLaneId;
    const auto instrumentTrack = arrangement.getMidiClipAt(0)->audioTrackId;
    // Rounds of three pad clips, an audio clip and a MIDI clip after what is there.
    for (int round = 0; timelineItemCount(arrangement) + 5 <= items; ++round)
    {
        const std::int64_t start = 40000 + round * songBar;
        const auto midiClip = arrangement.createMidiClip(instrumentTrack, start, songBar);
        if (arrangement.createDetachedPatternClips(patterns, patterns.getPatternIdAt(round % 64), start) == 0
            || arrangement.createAudioClip(lane, 1, start, songBar, 0, 48000) == 0 || midiClip == 0
            || arrangement.addMidiClipNote(midiClip, start, 96, 60, 100) == 0)
            return "could not place the clips";
    }
    if (auto error = addSequences(host, items >= 2000 ? 90 : 9); ! error.empty())
        return error;
    host.session().markSequencerStateDirty(host.sequencer(), false);

    auto& session = host.session();
    if (const auto saved = session.saveCurrentProjectAs("Song", &host.sequencer()); ! saved.ok)
        return "could not save the project: " + saved.message;
    if (const auto loaded = session.loadProjectFromLocation(session.getCurrentProjectLocation(), &host.sequencer());
        ! loaded.ok)
        return "could not load the project: " + loaded.message;

    const auto& loaded = host.sequencer().sequencerArrangement();
    const auto* block = loaded.getSequenceBlockAt(0);
    const auto* clip = loaded.getAudioClipAt(0);
    if (block == nullptr || clip == nullptr)
        return "the loaded project lacks its block or clip";
    out = { block->blockId, block->timelineStartTick, clip->audioClipId, clip->timelineStartTick,
            host.sequencer().sequencerPatternEngine().getPatternIdAt(0), timelineItemCount(loaded) };
    return {};
}

constexpr const char* songEditTools[] = { "nolk_sequence_move_pattern_clip", "nolk_sequence_move_pattern_clip",
                                          "nolk_timeline_move_item",         "nolk_timeline_move_item",
                                          "nolk_timeline_move_item",         "nolk_timeline_move_item" };
constexpr const char* songEditNames[] = { "sequence", "sequence", "block", "block", "audio", "audio" };

// The pattern of group 1 in sequence 1 goes from bar 1 to bar 3 and back; the block and the clip
// go far after everything and back.
ToolCall songEditCall(int call, const SongEditProject& project)
{
    const auto kind = call % songEditCallsPerRound;
    const bool there = kind % 2 == 0;
    if (kind < 2)
        return { songEditTools[kind], "{\"sequenceNumber\": 1, \"groupIndex\": 1, \"patternId\": "
                                          + std::to_string(project.sequencedPatternId) + ", \"oldStartTick\": "
                                          + std::to_string(there ? 0 : 2 * songBar) + ", \"newStartTick\": "
                                          + std::to_string(there ? 2 * songBar : 0) + "}" };
    const bool block = kind < 4;
    const auto start = there ? farAwayTick : (block ? project.blockStart : project.audioClipStart);
    return { songEditTools[kind], std::string("{\"kind\": \"") + (block ? "sequence_block" : "audio_clip")
                                      + "\", \"itemId\": "
                                      + std::to_string(block ? project.blockId : project.audioClipId)
                                      + ", \"timelineStartTick\": " + std::to_string(start) + "}" };
}

double millisecondsOf(const std::function<void()>& run)
{
    const auto began = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

void reportSpread(benchmark::State& state, const std::string& name, std::vector<double>& milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters[name + "_p50_ms"] = percentile(milliseconds, 50);
    state.counters[name + "_p99_ms"] = percentile(milliseconds, 99);
    state.counters[name + "_max_ms"] = milliseconds.back();
}

void BM_McpSongEdits(benchmark::State& state)
{
    juce::MessageManager::getInstance();
    nolk::bench::McpUndoHistoryHost history;
    auto& host = history.mcpHost();
    SongEditProject project;
    if (const auto error = loadSongEditProject(host, static_cast<int>(state.range(0)), project); ! error.empty())
    {
        state.SkipWithError(error.c_str());
        return;
    }
    if (! host.service().start())
    {
        state.SkipWithError("no free port");
        return;
    }
    history.startHistory();

    auto sources = nolk::mcp::sequencerEditSources(host.service());
    const std::map<std::string, nolk::mcp::ToolHandler> handlers {
        { "nolk_sequence_move_pattern_clip", nolk::mcp::handlers::sequenceMovePatternClip(sources) },
        { "nolk_timeline_move_item", nolk::mcp::handlers::moveTimelineItem(host.service()) }
    };
    auto& undoManager = history.undo().undoManager;
    const auto callCount = songEditRounds * songEditCallsPerRound;
    // One round by the handlers first, which also sets up what each path sets up once.
    for (int call = 0; call < songEditCallsPerRound; ++call)
    {
        const auto next = songEditCall(call, project);
        try
        {
            handlers.at(next.tool)(juce::JSON::parse(next.arguments));
        }
        catch (const std::exception& error)
        {
            state.SkipWithError((next.tool + ": " + error.what()).c_str());
            return;
        }
    }

    for (auto _ : state)
    {
        std::map<std::string, std::vector<double>> roundTrips;
        bool failed = false;
        // Each round's calls over the connection, then its last step undone and redone here.
        std::vector<double> undos;
        std::vector<double> redos;
        for (int round = 0; round < songEditRounds && ! failed; ++round)
        {
            const auto calls = callKeepAliveMixed(
                host, [&](int call) { return songEditCall(round * songEditCallsPerRound + call, project); },
                songEditCallsPerRound);
            for (const auto& [tool, timed] : calls)
            {
                failed = failed || timed.failed;
                auto& into = roundTrips[tool];
                into.insert(into.end(), timed.milliseconds.begin(), timed.milliseconds.end());
            }
            undos.push_back(millisecondsOf([&] { failed = failed || ! undoManager.undo(); }));
            redos.push_back(millisecondsOf([&] { failed = failed || ! undoManager.redo(); }));
        }
        if (failed)
        {
            state.SkipWithError("a call, undo or redo failed");
            return;
        }

        // The same edits again, each run by its handler here.
        std::map<std::string, std::vector<double>> blocks;
        for (int call = 0; call < callCount; ++call)
        {
            const auto next = songEditCall(call, project);
            const auto arguments = juce::JSON::parse(next.arguments);
            const auto& handler = handlers.at(next.tool);
            blocks[songEditNames[call % songEditCallsPerRound]].push_back(
                millisecondsOf([&] { benchmark::DoNotOptimize(handler(arguments)); }));
        }

        for (auto& [tool, milliseconds] : roundTrips)
            reportSpread(state, tool == "nolk_timeline_move_item" ? "move" : "sequence", milliseconds);
        for (auto& [name, milliseconds] : blocks)
        {
            std::sort(milliseconds.begin(), milliseconds.end());
            state.counters[name + "_block_p99_ms"] = percentile(milliseconds, 99);
            state.counters[name + "_block_max_ms"] = milliseconds.back();
        }
        reportSpread(state, "undo", undos);
        reportSpread(state, "redo", redos);
        state.counters["items"] = project.timelineItems;
    }
    host.service().stop();
}
BENCHMARK(BM_McpSongEdits)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
