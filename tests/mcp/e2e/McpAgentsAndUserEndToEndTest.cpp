// Eight agents add events to one pattern as fast as the server answers them while the user works
// the real application's window: a click on the header's MCP button opens the MCP dialog and
// Escape closes it, each within 100 ms, twenty times; a click on the dialog's OFF stops the
// server within 100 ms. Every add the server answered as done is in the pattern.
//
// Each action is timed from the moment its event has been sent (a click's press is sent before,
// its release, on which the button acts, then) to its effect. What the machine adds to that is
// told from what the application does. The message thread's time on a processor meanwhile is its
// own work and must stay within the limit every time, less one part: the agents' calls go on
// between the window's turns by design, and on starved processors every thread the effect passes
// through (the paint's timer, the display) waits its turn too, so the calls answered meanwhile
// pile up with the machine's lateness. Of the time spent on the adds answered meanwhile (each
// add's cost measured just before the action, on the same machine in the same state), the share
// the message thread spent waiting for a processor is taken out. Where it did not wait, all of its
// time counts, as a window that served the calls ahead of its user would spend it. The wall time
// less the message thread's wait for a processor must stay within the limit too, where no thread
// of the application waited long for one. CTest runs the case alone (RUN_SERIAL): the agents load
// the processors enough themselves.
#include "McpApplicationSession.h"
#include "tests/desktop/ApplicationAccentColour.h"
#include "tests/desktop/ApplicationMcpModal.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ThreadSchedulerTimes.h"

#include "mcp/McpJson.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using nolk::mcp::json::object;
using Clock = std::chrono::steady_clock;

constexpr auto answerLimit = 100ms;
constexpr int trials = 20;
// Where the application's threads together waited longer than this for a processor, the wall time
// is not judged.
constexpr auto starvedAfter = 20ms;
// How long the message thread's cost of an add is measured before each action.
constexpr auto addCostWindow = 250ms;

struct AddedEvent
{
    int padIndex = 0;
    std::int64_t startTick = 0;
};

// The number after `"name":` at or after `from` in a JSON text, or -1.
std::int64_t numberAfter(const std::string& text, const std::string& name, std::size_t from)
{
    const auto at = text.find("\"" + name + "\"", from);
    if (at == std::string::npos)
        return -1;
    auto digits = text.find_first_of("-0123456789", at + name.size() + 2);
    return digits == std::string::npos ? -1 : std::strtoll(text.c_str() + digits, nullptr, 10);
}

// Whether the member `name` at or after `from` is false.
bool saysFalse(const std::string& text, const std::string& name, std::size_t from)
{
    const auto at = text.find("\"" + name + "\"", from);
    const auto value = at == std::string::npos ? std::string::npos : text.find_first_not_of(": ", at + name.size() + 2);
    return value != std::string::npos && text.compare(value, 5, "false") == 0;
}

// One agent: a keep-alive connection that adds an event on its own pad at the next tick as soon
// as the last add is answered, until the server goes or it is told to stop. It keeps the events
// whose adds were answered as done, by id. The answer ends with the added event, so it is read
// from the end instead of parsing the whole pattern each answer carries.
class PatternAgent
{
public:
    PatternAgent(int port, std::string token, std::int64_t patternId, int padIndex)
        : thread([this, port, token = std::move(token), patternId, padIndex] { run(port, token, patternId, padIndex); })
    {
    }

    ~PatternAgent()
    {
        stopping = true;
        thread.join();
    }

    int answered() const { return answers; }

    std::map<std::int64_t, AddedEvent> added() const
    {
        const std::lock_guard lock(mutex);
        return done;
    }

private:
    static std::string addEventRequest(std::int64_t patternId, int padIndex, std::int64_t tick)
    {
        const auto arguments = object({ { "patternId", static_cast<juce::int64>(patternId) },
                                        { "groupIndex", 1 },
                                        { "padIndex", padIndex },
                                        { "startTick", static_cast<juce::int64>(tick) } });
        const auto params = object({ { "name", "nolk_add_pattern_event" }, { "arguments", arguments } });
        return nolk::mcp::json::toOneLineText(object({ { "jsonrpc", "2.0" },
                                                       { "id", static_cast<juce::int64>(tick) },
                                                       { "method", "tools/call" },
                                                       { "params", params } }))
            .toStdString();
    }

    void run(int port, const std::string& token, std::int64_t patternId, int padIndex)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(60, 0);
        const httplib::Headers headers { { "Authorization", "Bearer " + token } };
        for (std::int64_t tick = 0; ! stopping; ++tick)
        {
            const auto request = addEventRequest(patternId, padIndex, tick);
            const auto reply = client.Post("/mcp", headers, request, "application/json");
            if (! reply || reply->status != 200)
                return;
            ++answers;
            const auto& text = reply->body;
            const auto structured = text.rfind("\"structuredContent\"");
            const auto event = structured == std::string::npos ? std::string::npos : text.rfind("\"event\"");
            if (event == std::string::npos || event < structured || ! saysFalse(text, "isError", structured))
                continue;
            const auto eventId = numberAfter(text, "eventId", event);
            if (eventId <= 0)
                continue;
            const std::lock_guard lock(mutex);
            done[eventId] = { padIndex, tick };
        }
    }

    std::atomic<bool> stopping { false };
    std::atomic<int> answers { 0 };
    mutable std::mutex mutex;
    std::map<std::int64_t, AddedEvent> done;
    std::thread thread;
};

// How long one user action took to show: on the wall clock, and of it the message thread's time
// on a processor and waiting for one, as the scheduler counts them; how long all of the
// application's threads waited for one; and the message thread's time on the adds answered
// meanwhile.
struct Answer
{
    bool shown = false;
    std::chrono::milliseconds took {};
    std::chrono::milliseconds running {};
    std::chrono::milliseconds waitingForProcessor {};
    std::chrono::milliseconds processWaitingForProcessor {};
    std::chrono::milliseconds answeringAgents {};

    bool starved() const { return processWaitingForProcessor >= starvedAfter; }
    std::chrono::milliseconds tookWhenRunnable() const { return took - waitingForProcessor; }
    // The message thread's time on a processor, less the part of its time on the agents' adds that
    // lay in its waits for a processor: the share of its time it spent waiting.
    std::chrono::milliseconds runningForTheUser() const
    {
        const auto busy = running + waitingForProcessor;
        if (busy <= 0ms)
            return running;
        const auto lateness = answeringAgents * waitingForProcessor.count() / busy.count();
        return std::max(running - lateness, 0ms);
    }
    std::string text() const
    {
        return std::to_string(took.count()) + "(" + std::to_string(running.count()) + "-"
               + std::to_string(answeringAgents.count()) + "/" + std::to_string(waitingForProcessor.count()) + "/"
               + std::to_string(processWaitingForProcessor.count()) + ")";
    }
};

class McpAgentsAndUserEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(session.problem(), "");
        ASSERT_TRUE(session.start()) << "the application or its MCP server did not start";
    }

    juce::Rectangle<int> local() { return { 0, 0, app().content().getWidth(), app().content().getHeight() }; }
    juce::Point<int> onScreen(juce::Point<int> inContent)
    {
        return app().input().onScreen(inContent + app().content().getPosition());
    }
    juce::Rectangle<int> onScreen(juce::Rectangle<int> inContent)
    {
        return inContent.withPosition(onScreen(inContent.getPosition()));
    }
    ApplicationUnderTest& app() { return session.app(); }
    juce::File discoveryFile() { return app().home().getChildFile(".config/Nolk Studio/mcp-server.json"); }

    ThreadSchedulerTimes messageThreadTimes()
    {
        return threadSchedulerTimes(app().pid(), app().pid()).value_or(ThreadSchedulerTimes {});
    }

    // The message thread's time on a processor per add answered, over a short while in which the
    // user does nothing; zero when no add was answered.
    std::chrono::nanoseconds messageThreadTimePerAdd(const std::function<int()>& answered)
    {
        const auto before = messageThreadTimes();
        const int answeredBefore = answered();
        std::this_thread::sleep_for(addCostWindow);
        const auto after = messageThreadTimes();
        const int adds = answered() - answeredBefore;
        return adds > 0 ? (after.running - before.running) / adds : std::chrono::nanoseconds {};
    }

    // Does `send`, which returns once its event is with the display, then polls a millisecond
    // apart until `shows` holds or a long limit passes. `perAdd` is the message thread's cost of an
    // add, measured before the action began.
    Answer timed(std::chrono::nanoseconds perAdd, const std::function<int()>& answered,
                 const std::function<bool()>& send, const std::function<bool()>& shows)
    {
        Answer answer;
        if (! send())
            return answer;
        const int answeredBefore = answered();
        const auto before = messageThreadTimes();
        const auto threadsBefore = processThreadSchedulerTimes(app().pid());
        const auto began = Clock::now();
        while (! (answer.shown = shows()) && Clock::now() - began < 20s)
            std::this_thread::sleep_for(1ms);
        const auto after = messageThreadTimes();
        const auto threadsAfter = processThreadSchedulerTimes(app().pid());
        const auto ms = [](auto duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration); };
        answer.took = ms(Clock::now() - began);
        answer.running = ms(after.running - before.running);
        answer.waitingForProcessor = ms(after.waitingForProcessor - before.waitingForProcessor);
        answer.processWaitingForProcessor = ms(waitedForProcessorBetween(threadsBefore, threadsAfter));
        answer.answeringAgents = ms(perAdd * (answered() - answeredBefore));
        return answer;
    }

    // A click timed from its release: the button acts on it.
    Answer timedClick(const std::function<int()>& answered, juce::Point<int> inContent,
                      const std::function<bool()>& shows)
    {
        const auto perAdd = messageThreadTimePerAdd(answered);
        const auto& input = app().input();
        if (! input.moveTo(inContent + app().content().getPosition()) || ! input.press())
            return {};
        return timed(perAdd, answered, [&] { return input.release(); }, shows);
    }

    // A key timed from its press, on which the dialog acts; released after.
    Answer timedKey(const std::function<int()>& answered, const std::string& key, const std::function<bool()>& shows)
    {
        const auto perAdd = messageThreadTimePerAdd(answered);
        auto answer = timed(perAdd, answered, [&] { return app().input().keyDown(key); }, shows);
        answer.shown = app().input().keyUp(key) && answer.shown;
        return answer;
    }

    static void expectWithinTheLimit(const Answer& answer, const std::string& what)
    {
        EXPECT_TRUE(answer.shown) << what << " had no effect";
        EXPECT_LE(answer.runningForTheUser(), answerLimit) << what << ": the message thread worked " << answer.text();
        if (! answer.starved())
            EXPECT_LE(answer.tookWhenRunnable(), answerLimit) << what << ": shown after " << answer.text();
    }

    // Accent-coloured pixels of the dialog's RUNNING ON line, looked at on the screen directly.
    int accentOnStateLine(const McpModalGeometry& modal)
    {
        const auto shot = app().connection().captureScreen(onScreen(modal.stateLine));
        return countNear(shot, shot.getBounds(), juce::Colour(applicationAccentColour), 30);
    }

    McpApplicationSession session;
};

TEST_F(McpAgentsAndUserEndToEndTest, TheWindowAnswersItsUserWithinATenthOfASecondWhileEightAgentsEdit)
{
    const auto created = session.succeed("nolk_create_pattern", object({ { "bars", 16 }, { "timing", "1/16" } }));
    const std::int64_t patternId = static_cast<juce::int64>(created["patternId"]);
    ASSERT_GT(patternId, 0) << juce::JSON::toString(created);
    const auto discovery = juce::JSON::parse(discoveryFile());
    const int port = discovery["port"];
    const auto token = discovery["token"].toString().toStdString();

    const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local(), 0.5f, false).header;
    const McpModalGeometry modal(local().getWidth(), local().getHeight(), header);
    const auto& input = app().input();
    ASSERT_TRUE(input.focusWindow(app().mainWindow()));
    const auto dialogShows = [&] { return accentOnStateLine(modal) > 60; };
    const auto dialogGone = [&] { return accentOnStateLine(modal) < 5; };

    std::vector<std::unique_ptr<PatternAgent>> agents;
    for (int pad = 1; pad <= 8; ++pad)
        agents.push_back(std::make_unique<PatternAgent>(port, token, patternId, pad));
    const auto answered = [&] {
        int count = 0;
        for (const auto& agent : agents)
            count += agent->answered();
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return answered() > 100; }, 60s)) << "the agents' adds are not answered";

    std::vector<Answer> clicks, keys;
    for (int trial = 0; trial < trials; ++trial)
    {
        SCOPED_TRACE(trial);
        const int answeredBefore = answered();
        clicks.push_back(timedClick(answered, modal.mcpButton, dialogShows));
        ASSERT_TRUE(clicks.back().shown) << "the MCP button's click never opened the dialog";
        keys.push_back(timedKey(answered, "Escape", dialogGone));
        ASSERT_TRUE(keys.back().shown) << "Escape never closed the dialog";
        EXPECT_GT(answered(), answeredBefore) << "the agents were not answered meanwhile";
    }
    const auto describe = [](const std::vector<Answer>& answers) {
        std::string text;
        for (const auto& answer : answers)
            text += " " + answer.text();
        return text;
    };
    std::cout << "[ FIGURES  ] shown after ms (the message thread running-of-it answering the adds answered "
                 "meanwhile/waiting for a processor/all threads waiting): clicks"
              << describe(clicks) << "; keys" << describe(keys) << "; adds answered " << answered() << std::endl;
    for (const auto& click : clicks)
        expectWithinTheLimit(click, "a click on the MCP button");
    for (const auto& key : keys)
        expectWithinTheLimit(key, "Escape");

    // The dialog's OFF stops the agents' server.
    ASSERT_TRUE(input.click(modal.mcpButton + app().content().getPosition()));
    ASSERT_TRUE(waitUntil(dialogShows, 20s));
    const auto off =
        timedClick(answered, modal.offButton.getCentre(), [&] { return ! discoveryFile().existsAsFile(); });
    std::cout << "[ FIGURES  ] the server stopped after " << off.text() << std::endl;
    expectWithinTheLimit(off, "OFF");

    std::map<std::int64_t, AddedEvent> added;
    for (auto& agent : agents)
    {
        const auto mine = agent->added();
        added.insert(mine.begin(), mine.end());
        agent.reset();
    }
    ASSERT_FALSE(added.empty());

    ASSERT_TRUE(input.click(modal.onButton.getCentre() + app().content().getPosition()));
    ASSERT_TRUE(waitUntil([&] { return discoveryFile().existsAsFile(); }, 20s)) << "ON did not start the server";
    const auto pattern =
        session.succeed("nolk_get_pattern", object({ { "patternId", static_cast<juce::int64>(patternId) } }));
    std::map<std::int64_t, AddedEvent> held;
    for (const auto& pad : *pattern["pads"].getArray())
        for (const auto& event : *pad["events"].getArray())
            held[static_cast<juce::int64>(event["eventId"])] = { static_cast<int>(pad["padIndex"]),
                                                                  static_cast<juce::int64>(event["startTick"]) };
    int missing = 0;
    for (const auto& [eventId, event] : added)
    {
        const auto found = held.find(eventId);
        if (found == held.end() || found->second.padIndex != event.padIndex
            || found->second.startTick != event.startTick)
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << added.size() << " adds answered as done";

}

} // namespace
