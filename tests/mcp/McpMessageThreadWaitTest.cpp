// Tool calls waiting for the message thread: stops, time-outs and calls given up on. The
// routes are fed directly from a worker thread while this test's thread is the message
// thread, so it decides exactly when posted calls may run.
#include "McpHttpExchange.h"
#include "host/HeadlessMcpHost.h"
#include "host/McpTestTools.h"
#include "mcp/McpHttpRoutes.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
struct ListenedCall
{
    juce::String tool;
    bool succeeded;
    juce::String error;
};

class McpMessageThreadWaitTest : public ::testing::Test
{
protected:
    McpMessageThreadWaitTest()
    {
        registerMcpTestTools(registry, host.session(), host.sequencer(),
                             [this]() -> desktop::DesktopMcpService& { return host.service(); });
        options.token = "secret";
        options.toolCallListener = [this](const juce::String& tool, bool succeeded, const juce::String& error,
                                          std::int64_t) {
            const std::lock_guard lock(listenedMutex);
            listened.push_back({ tool, succeeded, error });
        };
    }

    // Posts a body to the routes from a worker thread; the reply arrives through `join`.
    void postFromWorker(McpHttpRoutes& routes, std::string body)
    {
        routes.setListeningPort(routedPort);
        worker = std::thread([&routes, body = std::move(body), this] {
            reply = replyOf(routes.answer(routedRequest("POST", body, "secret")));
            replied = true;
        });
    }

    McpHttpReply join()
    {
        worker.join();
        replied = false;
        return reply;
    }

    std::vector<ListenedCall> listenedCalls()
    {
        const std::lock_guard lock(listenedMutex);
        return listened;
    }

    std::string tempoCall() const { return toolCall(1, "test_set_tempo", json::object({ { "bpm", 77.0 } })); }

    juce::MessageManager* messageManager = juce::MessageManager::getInstance();
    HeadlessMcpHost host;
    ToolRegistry registry;
    ServerOptions options;
    std::thread worker;
    McpHttpReply reply;
    std::atomic<bool> replied { false };
    std::mutex listenedMutex;
    std::vector<ListenedCall> listened;
};

TEST_F(McpMessageThreadWaitTest, AStopReleasesAWaitingCallWhoseHandlerThenNeverRuns)
{
    McpHttpRoutes routes(registry, options);
    const auto before = host.session().getModelGeneration();

    postFromWorker(routes, tempoCall());
    ASSERT_TRUE(nolk::test::waitUntil([&] { return routes.messageThreadCaller().waitingCalls() == 1; },
                                      std::chrono::seconds(20)));
    routes.messageThreadCaller().shutDown();
    const auto stopped = join();

    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(stopped.errorCode(), -32603);
    EXPECT_EQ(stopped.errorMessage(), "Nolk Studio MCP server is shutting down");
    EXPECT_EQ(stopped.json["id"], juce::var(1));

    nolk::test::dispatchPendingMessages();
    EXPECT_EQ(host.session().getModelGeneration(), before);
    EXPECT_NE(host.sequencer().getSequencerTempoBpm(), 77.0);
    EXPECT_TRUE(listenedCalls().empty()) << "an abort is not a tool result";
}

TEST_F(McpMessageThreadWaitTest, ACallThatTimedOutBeforeItsHandlerBeganNeverRuns)
{
    options.messageThreadWaitLimitMilliseconds = 100;
    McpHttpRoutes routes(registry, options);
    const auto before = host.session().getModelGeneration();

    // This thread is the message thread and does not dispatch: it is blocked, as by a long edit.
    postFromWorker(routes, tempoCall());
    const auto timedOut = join();

    EXPECT_EQ(timedOut.status, 200);
    EXPECT_EQ(timedOut.errorCode(), -32603);
    EXPECT_EQ(timedOut.errorMessage(), "Timed out waiting for the Nolk Studio message thread");

    nolk::test::dispatchPendingMessages();
    EXPECT_EQ(host.session().getModelGeneration(), before);
    EXPECT_NE(host.sequencer().getSequencerTempoBpm(), 77.0);
    EXPECT_TRUE(listenedCalls().empty());
}

// A handler that has begun makes its edit: the worker waits for it past the limit, which only
// bounds the wait for the message thread to take the call, so a retrying agent never repeats it.
TEST_F(McpMessageThreadWaitTest, AHandlerThatBeganIsAwaitedPastTheWaitLimit)
{
    options.messageThreadWaitLimitMilliseconds = 100;
    registry.push_back({ "test_slow_edit", "Slow edit", "Runs for longer than the wait limit.", {}, false,
                         [](const juce::var& arguments) {
                             std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the edit's own work
                             return arguments["bpm"];
                         } });
    McpHttpRoutes routes(registry, options);

    postFromWorker(routes, toolCall(3, "test_slow_edit", json::object({ { "bpm", 91.0 } })));
    nolk::test::dispatchMessagesUntil([&] { return replied.load(); }, std::chrono::seconds(60));
    const auto answered = join();

    EXPECT_EQ(answered.status, 200);
    EXPECT_FALSE(answered.json.getDynamicObject()->hasProperty("error")) << answered.errorMessage();
    EXPECT_EQ(answered.json["result"]["structuredContent"], juce::var(91.0));
    ASSERT_EQ(listenedCalls().size(), 1u);
    EXPECT_TRUE(listenedCalls().front().succeeded);
}

// A stop can reach a running handler only from inside it (a nested message loop); the worker
// is released then, with an answer that does not claim the edit was not made.
TEST_F(McpMessageThreadWaitTest, AStopWhileTheHandlerRunsSaysTheOutcomeIsUnknown)
{
    std::atomic<bool> handlerFinished { false };
    McpHttpRoutes* routesInUse = nullptr;
    registry.push_back({ "test_stops_server", "Stops server", "Stops the server while it runs.", {}, false,
                         [&](const juce::var&) {
                             routesInUse->messageThreadCaller().shutDown();
                             nolk::test::waitUntil([&] { return replied.load(); }, std::chrono::seconds(20));
                             handlerFinished = true;
                             return juce::var("edited");
                         } });
    McpHttpRoutes routes(registry, options);
    routesInUse = &routes;

    postFromWorker(routes, toolCall(4, "test_stops_server", json::object({})));
    nolk::test::dispatchMessagesUntil([&] { return handlerFinished.load(); }, std::chrono::seconds(60));
    const auto stopped = join();

    EXPECT_EQ(stopped.status, 200);
    EXPECT_EQ(stopped.errorCode(), -32603);
    EXPECT_EQ(stopped.errorMessage(),
              "Nolk Studio MCP server is shutting down while the tool call still runs; its result is unknown");
    EXPECT_EQ(stopped.json["id"], juce::var(4));
}

// A staged tool prepares on the message thread and finishes on the worker that waits for it:
// while its long part runs, the message thread serves other calls.
TEST_F(McpMessageThreadWaitTest, AStagedToolFinishesOnItsWorkerWhileTheMessageThreadServesOthers)
{
    std::atomic<bool> preparedOnMessageThread { false };
    std::atomic<bool> stageRunning { false };
    std::atomic<bool> release { false };
    registry.push_back({ "test_staged", "Staged", "Prepares, then works on the worker.", {}, true,
                         StagedToolHandler { [&](const juce::var&) -> ToolWorkerStage {
                             preparedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                             return [&](const ToolStageStop&) {
                                 stageRunning = true;
                                 nolk::test::waitUntil([&] { return release.load(); }, std::chrono::seconds(20));
                                 return juce::var("finished on the worker");
                             };
                         } } });
    McpHttpRoutes routes(registry, options);

    postFromWorker(routes, toolCall(5, "test_staged", json::object({})));
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return stageRunning.load(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(preparedOnMessageThread);

    std::atomic<bool> edited { false };
    McpHttpReply editReply;
    std::thread edit([&] {
        editReply = replyOf(routes.answer(routedRequest("POST", tempoCall(), "secret")));
        edited = true;
    });
    EXPECT_TRUE(nolk::test::dispatchMessagesUntil([&] { return edited.load(); }, std::chrono::seconds(20)));
    release = true;
    edit.join();
    const auto staged = join();

    EXPECT_EQ(editReply.status, 200);
    EXPECT_EQ(host.sequencer().getSequencerTempoBpm(), 77.0);
    EXPECT_EQ(staged.json["id"], juce::var(5));
    EXPECT_EQ(staged.json["result"]["structuredContent"].toString(), "finished on the worker");
}

// The stop reaches a running stage between its blocks; whatever it fails with then, the call is
// refused as stopped, a tool result that tells the agent nothing was left.
TEST_F(McpMessageThreadWaitTest, AStopEndsARunningStageAndTheCallIsRefusedAsStopped)
{
    std::atomic<bool> stageRunning { false };
    registry.push_back({ "test_staged_blocks", "Staged blocks", "Works in blocks until stopped.", {}, true,
                         StagedToolHandler { [&](const juce::var&) -> ToolWorkerStage {
                             return [&](const ToolStageStop& stopRequested) -> juce::var {
                                 stageRunning = true;
                                 nolk::test::waitUntil(stopRequested, std::chrono::seconds(20));
                                 throw ToolError("Render failed");
                             };
                         } } });
    McpHttpRoutes routes(registry, options);

    postFromWorker(routes, toolCall(6, "test_staged_blocks", json::object({})));
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return stageRunning.load(); }, std::chrono::seconds(20)));
    routes.messageThreadCaller().shutDown();
    const auto stopped = join();

    EXPECT_EQ(stopped.status, 200);
    EXPECT_TRUE(static_cast<bool>(stopped.json["result"]["isError"])) << stopped.body;
    EXPECT_EQ(stopped.json["result"]["structuredContent"]["error"].toString(),
              "Nolk Studio MCP server is shutting down: the tool call was stopped and left nothing behind");
    ASSERT_EQ(listenedCalls().size(), 1u);
    EXPECT_FALSE(listenedCalls().front().succeeded);
}

TEST_F(McpMessageThreadWaitTest, EveryAnsweredToolCallIsToldToTheListener)
{
    McpHttpRoutes routes(registry, options);
    const std::string bodies[] = {
        toolCall(1, "test_echo", json::object({})),
        toolCall(2, "test_missing_job", json::object({})),
        toolCall(3, "nope", json::object({})),
        toolCall(4, "test_echo", json::array({ 1 })),
        rpcRequest(5, "tools/call", "x"),
    };

    for (const auto& body : bodies)
    {
        postFromWorker(routes, body);
        nolk::test::dispatchMessagesUntil([&] { return replied.load(); }, std::chrono::seconds(60));
        join();
    }

    const auto calls = listenedCalls();
    ASSERT_EQ(calls.size(), 5u);
    const ListenedCall expected[] = {
        { "test_echo", true, "" },
        { "test_missing_job", false, "Unknown jobId" },
        { "nope", false, "Unknown tool: nope" },
        { "test_echo", false, "Tool arguments must be an object" },
        { "", false, "Invalid params" },
    };

    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].tool, expected[i].tool);
        EXPECT_EQ(calls[i].succeeded, expected[i].succeeded);
        EXPECT_EQ(calls[i].error, expected[i].error);
    }
}

// Called on the message thread itself, a tool runs at once, without a post.
TEST_F(McpMessageThreadWaitTest, OnTheMessageThreadAToolRunsDirectly)
{
    MessageThreadCaller caller(100);
    caller.shutDown();
    EXPECT_EQ(caller.invoke([](const juce::var& arguments) { return arguments; }, 5), juce::var(5));
}

} // namespace
} // namespace nolk::mcp::test
