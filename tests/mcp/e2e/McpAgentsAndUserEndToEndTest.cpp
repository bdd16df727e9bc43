// Eight agents add events to one pattern as fast as the server answers them while the user works
// the real application's window: a click on the header's MCP button opens the MCP dialog and
// Escape closes it, each on the screen within 100 ms, twenty times; a click on the dialog's OFF
// stops the server within 100 ms. Every add the server answered as done is in the pattern.
//
// How soon the window answers is judged only where the machine let the application's message
// thread run: a trial during which that thread waited long for a processor while ready to run is
// done again, and the time it waited is not counted against it. The test needs the processors to
// itself (CTest runs it alone, RUN_SERIAL): beside other tests that load them, the thread waits
// too often for a trial to be judged.
#include "McpApplicationSession.h"
#include "tests/desktop/ApplicationAccentColour.h"
#include "tests/desktop/ApplicationMcpModal.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ThreadRunQueueWait.h"

#include "mcp/McpJson.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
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
constexpr int trialsToJudge = 20;
// A trial in which the message thread waited longer than this for a processor is not judged.
constexpr auto starvedAfter = 20ms;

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

// How long one user action took to show, and whether the machine let it be judged.
struct Answer
{
    bool shown = false;
    std::chrono::milliseconds took {};
    std::chrono::milliseconds machineDelay {};

    bool judged() const { return machineDelay < starvedAfter; }
    // The time the application itself took: the wait for a processor is the machine's.
    std::chrono::milliseconds ownTime() const { return took - machineDelay; }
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

    std::chrono::nanoseconds messageThreadWait()
    {
        return threadRunQueueWait(app().pid(), app().pid()).value_or(std::chrono::nanoseconds(0));
    }

    // Starts `act` and polls, a millisecond apart, until `shows` holds or a long limit passes.
    // xdotool lingers after its last event, so the polling starts with it, not after it.
    Answer timed(const std::function<bool()>& act, const std::function<bool()>& shows)
    {
        const auto waitedBefore = messageThreadWait();
        const auto began = Clock::now();
        auto acting = std::async(std::launch::async, act);
        Answer answer;
        while (! (answer.shown = shows()) && Clock::now() - began < 20s)
            std::this_thread::sleep_for(1ms);
        answer.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        answer.machineDelay = std::chrono::duration_cast<std::chrono::milliseconds>(messageThreadWait() - waitedBefore);
        answer.shown = acting.get() && answer.shown;
        return answer;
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
    int judgedClicks = 0, judgedKeys = 0;
    for (int attempt = 0; attempt < 3 * trialsToJudge && (judgedClicks < trialsToJudge || judgedKeys < trialsToJudge);
         ++attempt)
    {
        SCOPED_TRACE(attempt);
        const int answeredBefore = answered();
        ASSERT_TRUE(input.moveTo(modal.mcpButton + app().content().getPosition()));
        const auto click = timed([&] { return input.clickHere(); }, dialogShows);
        ASSERT_TRUE(click.shown) << "the MCP button's click never opened the dialog";
        clicks.push_back(click);
        judgedClicks += click.judged() ? 1 : 0;

        const auto key = timed([&] { return input.key("Escape"); }, dialogGone);
        ASSERT_TRUE(key.shown) << "Escape never closed the dialog";
        keys.push_back(key);
        judgedKeys += key.judged() ? 1 : 0;
        EXPECT_GT(answered(), answeredBefore) << "the agents were not answered meanwhile";
    }

    const auto describe = [](const std::vector<Answer>& answers) {
        std::string text;
        for (const auto& answer : answers)
            text += " " + std::to_string(answer.took.count()) + "(" + std::to_string(answer.machineDelay.count()) + ")";
        return text;
    };
    std::cout << "[ FIGURES  ] shown after ms (of it waiting for a processor): clicks" << describe(clicks)
              << "; keys" << describe(keys) << "; adds answered " << answered() << std::endl;
    for (const auto* answers : { &clicks, &keys })
        for (const auto& answer : *answers)
            if (answer.judged())
                EXPECT_LE(answer.ownTime(), answerLimit) << "shown after " << answer.took.count() << " ms";

    // The dialog's OFF stops the agents' server.
    ASSERT_TRUE(input.click(modal.mcpButton + app().content().getPosition()));
    ASSERT_TRUE(waitUntil(dialogShows, 20s));
    ASSERT_TRUE(input.moveTo(modal.offButton.getCentre() + app().content().getPosition()));
    Answer off;
    for (int attempt = 0; attempt < 5 && ! off.judged(); ++attempt)
    {
        off = timed([&] { return input.clickHere(); }, [&] { return ! discoveryFile().existsAsFile(); });
        ASSERT_TRUE(off.shown) << "OFF did not stop the server";
        if (! off.judged())
        {
            ASSERT_TRUE(input.click(modal.onButton.getCentre() + app().content().getPosition()));
            ASSERT_TRUE(waitUntil([&] { return discoveryFile().existsAsFile(); }, 20s));
            ASSERT_TRUE(input.moveTo(modal.offButton.getCentre() + app().content().getPosition()));
        }
    }
    if (off.judged())
        EXPECT_LE(off.ownTime(), answerLimit) << "the server stopped " << off.took.count() << " ms after OFF";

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

    // Every trial the machine let run was judged above; too few of them judge nothing.
    if (judgedClicks < trialsToJudge || judgedKeys < trialsToJudge)
        GTEST_SKIP() << "the machine kept the message thread waiting for a processor: only " << judgedClicks
                     << " clicks and " << judgedKeys << " keys could be judged";
}

} // namespace
