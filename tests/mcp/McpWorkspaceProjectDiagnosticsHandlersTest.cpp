// The workspace window, project load and diagnostics tools against a hooks double: the hook
// test comes before the arguments, the arguments are checked before the hook runs, and the
// hook's answer comes back unchanged, a refusal included.
#include "McpJsonText.h"
#include "host/HeadlessMcpHost.h"
#include "ToolErrorMessage.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpWorkspaceProjectDiagnosticsHandlers.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::mcp::test
{
namespace
{
using desktop::DesktopMcpService;
using HandlerFactory = ToolHandler (*)(DesktopMcpService&);

// The text as the tools' writer puts it on one line.
std::string oneLine(const juce::String& text)
{
    // Parsing the text and writing it again gives it the same spacing as an answer from call, so
    // the two compare by content and not by how the literal was typed.
    return json::toOneLineText(parsed(text)).toStdString();
}

// Every hook these tools use, answering {"ok": true, "hook": name} and writing down what it got.
struct HooksDouble
{
    juce::StringArray calls;
    // Void is the sign for the default echo, so a test cannot use a void var as the answer to hand
    // back.
    juce::var answer; // when set, every hook answers this instead

    // The call is written down before the answer is chosen, so a hook that refuses is still
    // recorded.
    juce::var reply(const juce::String& call)
    {
        calls.add(call);
        return answer.isVoid() ? json::object({ { "ok", true }, { "hook", call } }) : answer;
    }

    // The hooks capture this, so the double must stay in place and alive for as long as a host may
    // call them.
    void install(DesktopMcpService::Callbacks& hooks)
    {
        hooks.workspaceWindowState = [this] { return reply("workspaceWindowState"); };
        hooks.toggleWorkspace = [this] { return reply("toggleWorkspace"); };
        hooks.setWorkspaceDetached = [this](bool detached) {
            return reply("setWorkspaceDetached " + juce::String(detached ? "true" : "false"));
        };
        // The brackets make spaces at either end visible: a pane of " TOP " is recorded as [ TOP
        // ].
        hooks.setWorkspacePanePage = [this](const juce::String& pane, const juce::String& page) {
            return reply("setWorkspacePanePage [" + pane + "] [" + page + "]");
        };
        // The ratios the tests let through, 0.25 and 0.75, are exact in a float, so their recorded
        // text has no rounding digits.
        hooks.setWorkspaceSplitRatio = [this](float ratio) {
            return reply("setWorkspaceSplitRatio " + juce::String(ratio));
        };
        hooks.loadProject = [this](const juce::File& project, bool allowDiscardUnsaved) {
            return reply("loadProject " + project.getFullPathName() + " " + (allowDiscardUnsaved ? "true" : "false"));
        };
        hooks.diagnosticsState = [this] { return reply("diagnosticsState"); };
        hooks.exportSupportBundle = [this] { return reply("exportSupportBundle"); };
        hooks.listDiagnosticSessions = [this] { return reply("listDiagnosticSessions"); };
        hooks.lastCrashSummary = [this] { return reply("lastCrashSummary"); };
        hooks.clearOldDiagnostics = [this] { return reply("clearOldDiagnostics"); };
        hooks.requestSafeMode = [this] { return reply("requestSafeMode"); };
    }
};

class McpWorkspaceProjectDiagnosticsHandlersTest : public ::testing::Test
{
protected:
    // Both hosts take a function that edits their callbacks. The second assigns an empty record,
    // which leaves every hook unset whatever was there before.
    McpWorkspaceProjectDiagnosticsHandlersTest()
        : withHooks({}, [this](DesktopMcpService::Callbacks& hooks) { recorded.install(hooks); }),
          withoutHooks({}, [](DesktopMcpService::Callbacks& hooks) { hooks = {}; })
    {
    }

    // The tool's answer as one-line JSON, or "error: " and its message.
    std::string call(HeadlessMcpHost& host, HandlerFactory handler, const juce::String& arguments)
    {
        // Filled inside the lambda, so it stays empty when the handler throws and only the message
        // is used.
        juce::String answer;
        const auto error = messageOf([&] { answer = json::toOneLineText(handler(host.service())(parsed(arguments))); });
        // "no error" is the text that stands for a handler that returned. An answer of {"ok":
        // false} is therefore not an error here; only a thrown ToolError gets the prefix.
        return error == "no error" ? answer.toStdString() : "error: " + error;
    }

    // An object left open for more members, with a generation one past the project's.
    std::string stale()
    {
        // At generation 5 this gives {"expectedGeneration": 6 with no closing brace; the caller
        // adds a comma, its own members and the brace.
        return "{\"expectedGeneration\": " + std::to_string(withHooks.session().getModelGeneration() + 1);
    }

    // Declared before the hosts, so it is built before the hooks that point to it are installed
    // and destroyed after the hosts that hold them.
    HooksDouble recorded;
    HeadlessMcpHost withHooks;
    HeadlessMcpHost withoutHooks;
};

TEST_F(McpWorkspaceProjectDiagnosticsHandlersTest, AnUnsetHookIsReportedBeforeAnyArgument)
{
    // Many of these arguments are wrong on purpose: detached is a number, pane is a number, ratio
    // is a string and path is blank with a generation of 999. If a handler read its arguments
    // first, one of those errors would come out in place of the message about the missing hook.
    const std::vector<std::tuple<HandlerFactory, const char*, const char*>> cases {
        { handlers::getWorkspaceWindowState, "{}", "Workspace window state is unavailable" },
        { handlers::toggleWorkspace, R"({"x": 1})", "Workspace toggle is unavailable" },
        { handlers::setWorkspaceDetached, R"({"detached": 1})", "Workspace detach control is unavailable" },
        { handlers::setWorkspacePanePage, R"({"pane": 3})", "Workspace pane page control is unavailable" },
        { handlers::setWorkspaceSplitRatio, R"({"ratio": "x"})", "Workspace split control is unavailable" },
        { handlers::loadProject, R"({"path": "   ", "expectedGeneration": 999})", "Project loading is unavailable" },
        { handlers::getDiagnosticsStatus, "{}", "Desktop diagnostics are unavailable" },
        { handlers::exportSupportBundle, "{}", "Desktop support bundle export is unavailable" },
        { handlers::listDiagnosticSessions, "{}", "Diagnostic session listing is unavailable" },
        { handlers::getLastCrashSummary, "{}", "Last crash summary is unavailable" },
        { handlers::clearOldDiagnostics, "{}", "Clearing old diagnostics is unavailable" },
        { handlers::requestDesktopSafeMode, "{}", "Desktop safe mode request is unavailable" },
    };
    for (const auto& [handler, arguments, message] : cases)
        EXPECT_EQ(call(withoutHooks, handler, arguments), std::string("error: ") + message) << message;
}

TEST_F(McpWorkspaceProjectDiagnosticsHandlersTest, ArgumentsAreCheckedThenHandedOverAsSent)
{
    struct Case
    {
        HandlerFactory handler;
        juce::String arguments;
        // One string serves both outcomes, and the "error: " prefix decides which check the loop
        // makes.
        std::string expected; // the hook call, or the error
    };
    // Pane and page reach the hook untouched, spaces and case included, while the project path is
    // trimmed and must be absolute. The ratio limits are inclusive: 0.25 and 0.75 pass and 0.2 is
    // refused. Leaving out allowDiscardUnsaved means false, and a 1 is not taken for true. The
    // stale case reads the generation while the table is built, which holds because the double's
    // loadProject changes nothing in the session.
    const std::vector<Case> cases {
        { handlers::setWorkspaceDetached, R"({"detached": true})", "setWorkspaceDetached true" },
        { handlers::setWorkspaceDetached, R"({"detached": 1})", "error: detached must be a boolean" },
        { handlers::setWorkspaceDetached, R"({})", "error: Missing required argument: detached" },
        { handlers::setWorkspacePanePage, R"({"pane": " TOP ", "page": "Pool"})",
          "setWorkspacePanePage [ TOP ] [Pool]" },
        { handlers::setWorkspacePanePage, R"({"page": "Pool"})", "error: Missing required argument: pane" },
        { handlers::setWorkspacePanePage, R"({"pane": "top", "page": 2})", "error: page must be a string" },
        { handlers::setWorkspaceSplitRatio, R"({"ratio": 0.25})", "setWorkspaceSplitRatio 0.25" },
        { handlers::setWorkspaceSplitRatio, R"({"ratio": 0.75})", "setWorkspaceSplitRatio 0.75" },
        { handlers::setWorkspaceSplitRatio, R"({"ratio": 0.2})", "error: ratio must be between 0.25 and 0.75" },
        { handlers::setWorkspaceSplitRatio, R"({"ratio": "0.5"})", "error: ratio must be a number" },
        { handlers::toggleWorkspace, R"({"ignored": true})", "toggleWorkspace" },
        { handlers::loadProject, R"({"path": " /tmp/Beat.nolkstudio "})", "loadProject /tmp/Beat.nolkstudio false" },
        { handlers::loadProject, R"({"path": "/tmp/Beat.nolkstudio", "allowDiscardUnsaved": true})",
          "loadProject /tmp/Beat.nolkstudio true" },
        { handlers::loadProject, R"({"path": "/tmp/Beat.nolkstudio", "allowDiscardUnsaved": 1})",
          "error: allowDiscardUnsaved must be a boolean" },
        { handlers::loadProject, R"({"path": "   "})", "error: path must not be empty" },
        { handlers::loadProject, R"({"path": "a.nolkstudio"})", "error: path must be an absolute path" },
        { handlers::loadProject, R"({})", "error: Missing required argument: path" },
        { handlers::loadProject, stale() + R"(, "path": "/tmp/Beat.nolkstudio"})",
          "error: Stale expectedGeneration: the project is now at generation "
              + std::to_string(withHooks.session().getModelGeneration())
              + ". Re-read state (nolk_get_project_state) and retry." },
    };
    for (const auto& c : cases)
    {
        // The record is shared by all the cases, so calls left from the one before would fail this
        // one.
        recorded.calls.clear();
        const auto answer = call(withHooks, c.handler, c.arguments);
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a test for the prefix.
        if (c.expected.rfind("error: ", 0) == 0)
        {
            EXPECT_EQ(answer, c.expected) << c.arguments;
            // The message alone would not show that the hook was left alone; a check made after
            // the hook had run would give the same text.
            EXPECT_TRUE(recorded.calls.isEmpty()) << c.arguments << ": the hook ran";
        }
        else
        {
            // Joined with a bar, so a hook that ran twice would read
            // "toggleWorkspace|toggleWorkspace" and fail. The answer itself is not compared here.
            EXPECT_EQ(recorded.calls.joinIntoString("|").toStdString(), c.expected) << c.arguments;
        }
    }
}

TEST_F(McpWorkspaceProjectDiagnosticsHandlersTest, AHookRefusalIsAnAnswerNotAnError)
{
    // The arguments are well formed, so they pass the handler's checks and the refusal can only
    // come from the hook.
    const std::vector<std::pair<HandlerFactory, juce::String>> cases {
        { handlers::setWorkspacePanePage, R"({"pane": "middle", "page": "pads"})" },
        { handlers::loadProject, R"({"path": "/tmp/Missing.nolkstudio"})" },
        { handlers::exportSupportBundle, "{}" },
    };
    for (const auto& [handler, arguments] : cases)
    {
        // Replaces the echo for every hook. The fixture is built anew for each test, so this does
        // not reach the others.
        recorded.answer = parsed(R"({"ok": false, "error": "Refused by the host"})");
        // The expected text has no "error: " prefix: the refusal must come back as a normal result
        // with its members unchanged, not as a thrown error.
        EXPECT_EQ(call(withHooks, handler, arguments), oneLine(R"({"ok": false, "error": "Refused by the host"})"))
            << arguments;
    }
}

TEST_F(McpWorkspaceProjectDiagnosticsHandlersTest, EachDiagnosticsToolReadsItsHookAndTheAliasesAnswerAlike)
{
    // Tool and hook names differ in places, such as getDiagnosticsStatus and diagnosticsState, so
    // the pairs are written out in full.
    const std::vector<std::pair<HandlerFactory, const char*>> cases {
        { handlers::getWorkspaceWindowState, "workspaceWindowState" },
        { handlers::getDiagnosticsStatus, "diagnosticsState" },
        { handlers::exportSupportBundle, "exportSupportBundle" },
        { handlers::listDiagnosticSessions, "listDiagnosticSessions" },
        { handlers::getLastCrashSummary, "lastCrashSummary" },
        { handlers::clearOldDiagnostics, "clearOldDiagnostics" },
        { handlers::requestDesktopSafeMode, "requestSafeMode" },
    };
    // The default echo names the hook that ran, so a tool wired to the wrong one gives a different
    // answer. For getLastCrashSummary the answer must be {"ok": true, "hook": "lastCrashSummary"}.
    // The extra member sent along must be neither refused nor passed back.
    for (const auto& [handler, hook] : cases)
        EXPECT_EQ(call(withHooks, handler, R"({"ignored": 1})"),
                  oneLine(R"({"ok": true, "hook": ")" + juce::String(hook) + "\"}"));
}

TEST_F(McpWorkspaceProjectDiagnosticsHandlersTest, TheProjectStateIsTheServiceResult)
{
    // Called with a void var and not an empty object, so the handler has to work when no arguments
    // are given at all.
    const auto state = handlers::getProjectState(withHooks.service())(juce::var());
    EXPECT_EQ(json::toOneLineText(state), json::toOneLineText(withHooks.service().projectStateResult()));
    // Checked against the session as well, because the comparison above would still pass if the
    // service itself reported a wrong generation.
    EXPECT_EQ(static_cast<int>(state["modelGeneration"]), static_cast<int>(withHooks.session().getModelGeneration()));
}

} // namespace
} // namespace nolk::mcp::test
