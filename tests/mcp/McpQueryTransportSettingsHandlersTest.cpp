// The pad and pattern reads, the transport tool and the host-settings forwarders, against the
// headless host's session and engine and a hooks double.
#include "host/HeadlessMcpHost.h"
#include "McpJsonText.h"
#include "McpResultChecks.h"
#include "ToolErrorMessage.h"
#include "audio/engine/PadAuditionEngine.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/tools/McpHostSettingsHandlers.h"
#include "mcp/tools/McpQueryTransportHandlers.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"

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
    // Parsing and writing again gives both sides of a comparison the same spacing, so the expected
    // texts can be typed as ordinary JSON literals.
    return json::toOneLineText(parsed(text)).toStdString();
}

// The settings hooks and the transport hooks, each answering `answer` and writing its name down.
struct HooksDouble
{
    // Calls in the order they came. Tests clear this before a case and compare the whole list, so
    // a doubled or stray hook call shows up as a mismatch.
    juce::StringArray calls;
    juce::var answer = json::object({ { "ok", true } });
    // The play hook uses this without a null check, so it has to be set before any play request
    // reaches the double.
    audio::PadAuditionEngine* engine = nullptr;
    // Runs the audio callback once, where the transport takes a play request.
    std::function<void()> renderBlock;

    juce::var reply(const juce::String& call)
    {
        // The name goes down before the answer is given, so a call counts even when `answer` is a
        // refusal.
        calls.add(call);
        return answer;
    }

    // The hooks capture `this`, so the double must neither move nor go away while a host can still
    // call them.
    void install(DesktopMcpService::Callbacks& hooks)
    {
        // Unlike the other transport hooks, this one really starts the engine's transport and then
        // lets one block run, because a later play case depends on the engine reporting that it is
        // playing.
        hooks.play = [this] {
            calls.add("play");
            engine->playSequencerTransport();
            if (renderBlock)
                renderBlock();
        };
        hooks.pause = [this] { calls.add("pause"); };
        hooks.stop = [this] { calls.add("stop"); };
        hooks.recordArm = [this] { calls.add("recordArm"); };
        hooks.panic = [this] { calls.add("panic"); };
        // The arguments become part of the recorded name, so a test sees what was forwarded and
        // not only which hook ran.
        hooks.applyMetronomeSettings = [this](const juce::var& a) {
            return reply("metronome " + json::toOneLineText(a));
        };
        hooks.audioDeviceSettingsState = [this] { return reply("audioDeviceSettingsState"); };
        hooks.applyAudioBlockSize = [this](const juce::var& a) { return reply("blockSize " + json::toOneLineText(a)); };
        hooks.applyAudioInputChannel = [this](const juce::var& a) { return reply("input " + json::toOneLineText(a)); };
        hooks.audioImportSettingsState = [this] { return reply("audioImportSettingsState"); };
        hooks.applyAudioImportSettings = [this](const juce::var& a) {
            return reply("import " + json::toOneLineText(a));
        };
        hooks.themePaletteState = [this] { return reply("themePaletteState"); };
        hooks.setThemePalettePreset = [this](const juce::String& preset) { return reply("preset " + preset); };
        hooks.invertPadsState = [this] { return reply("invertPadsState"); };
        // The flag is spelt out in the name, which shows that the boolean itself arrived.
        hooks.setInvertPads = [this](bool enabled) { return reply(enabled ? "invert true" : "invert false"); };
    }
};

class McpQueryTransportSettingsHandlersTest : public ::testing::Test
{
protected:
    // The second host has its whole callback set replaced by an empty one, so every hook is
    // missing there, not just the ones the double knows.
    McpQueryTransportSettingsHandlersTest()
        : withHooks({}, [this](DesktopMcpService::Callbacks& hooks) { recorded.install(hooks); }),
          withoutHooks({}, [](DesktopMcpService::Callbacks& hooks) { hooks = {}; })
    {
        // The engine belongs to the host, so its address can be taken only here, after the members
        // are built.
        recorded.engine = &withHooks.audioEngine();
    }

    // Folds both outcomes into one string: the answer on one line, or "error: " and the message of
    // what the handler threw. `messageOf` gives "no error" when nothing was thrown, so a padIndex
    // of 17 comes back as "error: padIndex must be between 1 and 16".
    static std::string call(HeadlessMcpHost& host, HandlerFactory handler, const juce::String& arguments)
    {
        juce::String answer;
        const auto error = messageOf([&] { answer = json::toOneLineText(handler(host.service())(parsed(arguments))); });
        return error == "no error" ? answer.toStdString() : "error: " + error;
    }

    // Must stay ahead of the hosts: members are built in this order and destroyed in reverse, so
    // the double exists before its hooks are installed and outlives the host that holds them.
    HooksDouble recorded;
    HeadlessMcpHost withHooks;
    HeadlessMcpHost withoutHooks;
};

TEST_F(McpQueryTransportSettingsHandlersTest, PadAndPatternReadsCheckTheirBoundsBeforeLookingAnythingUp)
{
    std::uint64_t patternId = 0;
    runtime::EngineSessionSequencer sequencer(withHooks.audioEngine());
    // Fills `patternId`, which the last read of this test asks for; without a real pattern there
    // would be nothing to find.
    ASSERT_TRUE(withHooks.session().createSequencerPattern(sequencer, "KICKS", patternId));

    // The values sit just outside the ranges: 9 against 8, 17 against 16, 0 against 1, and
    // 2147483648 against 2147483647. 4242 is within range, so it gets as far as the lookup and
    // earns the other message.
    const std::vector<std::tuple<HandlerFactory, juce::String, std::string>> cases {
        { handlers::getPad, R"({"groupIndex": 9, "padIndex": 1})", "error: groupIndex must be between 1 and 8" },
        { handlers::getPad, R"({"groupIndex": 1, "padIndex": 17})", "error: padIndex must be between 1 and 16" },
        { handlers::getPad, R"({"padIndex": 1})", "error: Missing required argument: groupIndex" },
        { handlers::getPattern, R"({"patternId": 2147483648})",
          "error: patternId must be between 1 and 2147483647" },
        { handlers::getPattern, R"({"patternId": 0})", "error: patternId must be between 1 and 2147483647" },
        { handlers::getPattern, R"({"patternId": 4242})", "error: Unknown patternId: 4242" },
    };
    for (const auto& [handler, arguments, expected] : cases)
        EXPECT_EQ(call(withHooks, handler, arguments), expected) << arguments;

    // Pad 16 is the top of its range, so this also shows that the upper bound is inclusive. The
    // expected text comes from the service, so the test does not fix the layout of a pad.
    EXPECT_EQ(call(withHooks, handlers::getPad, R"({"groupIndex": 2, "padIndex": 16})"),
              json::toOneLineText(withHooks.service().padResult(2, 16)).toStdString());
    // The id is unsigned here but goes to the service as a signed number, hence the cast.
    EXPECT_EQ(call(withHooks, handlers::getPattern, "{\"patternId\": " + juce::String(patternId) + "}"),
              json::toOneLineText(withHooks.service().patternResult(static_cast<long long>(patternId))).toStdString());
}

TEST_F(McpQueryTransportSettingsHandlersTest, TransportActionsCallTheirHookAndAnswerTheTransport)
{
    nolk::test::FakeAudioIODevice device({ 48000.0, 480, 2, 0 });
    nolk::test::OfflineAudioDriver driver(withHooks.audioEngine(), device, { 2, 0, 480 });
    driver.start();
    // Holds the local driver by reference, so it may run only while this test body does. The play
    // hook is its one caller.
    recorded.renderBlock = [&driver] { driver.renderBlock(480); };

    // The order counts: the second play expects no hook call because the first one left the engine
    // playing. The double's pause and stop only note their names and do not touch the engine.
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "play", "play" },
        { "play", "" }, // already playing: no second play
        { "pause", "pause" },
        { "stop", "stop" },
        { "record_arm", "recordArm" },
        { "panic", "panic" },
    };
    for (const auto& [action, expectedCalls] : cases)
    {
        recorded.calls.clear();
        if (action == "play" && expectedCalls.isEmpty())
        {
            // Confirms the premise of the second play case. If the engine were not playing, the
            // empty call list expected below would be the wrong expectation.
            ASSERT_TRUE(withHooks.audioEngine().isSequencerTransportPlaying());
        }
        // Goes to the handler directly instead of through `call`, because the checks below need
        // the answer's members and not its text.
        const auto answer = handlers::transport(withHooks.service())(json::object({ { "action", action } }));
        EXPECT_EQ(recorded.calls.joinIntoString("|"), expectedCalls) << action;
        // The comparison is ordered, so the names must also come in this sequence.
        EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "transport" }));
        EXPECT_EQ(json::toOneLineText(answer["transport"]),
                  json::toOneLineText(withHooks.service().transportStateVar()));
    }

    // Action names are matched exactly, with no change of case and no trimming. The number 5 is
    // not refused for its type but turned into text, giving "Unknown action: 5".
    for (const auto* unknown : { R"({"action": "Play"})", R"({"action": 5})", R"({"action": "play "})" })
        EXPECT_EQ(call(withHooks, handlers::transport, unknown),
                  "error: Unknown action: " + parsed(unknown)["action"].toString().toStdString());
    EXPECT_EQ(call(withHooks, handlers::transport, "{}"), "error: Missing required argument: action");

    // A host without transport hooks still answers.
    for (const auto* action : { "play", "pause", "stop", "record_arm", "panic" })
    {
        const auto arguments = juce::String(R"({"action": ")") + action + "\"}";
        const auto answer = parsed(call(withoutHooks, handlers::transport, arguments));
        EXPECT_TRUE(static_cast<bool>(answer["ok"])) << action;
    }
}

TEST_F(McpQueryTransportSettingsHandlersTest, TheTenSettingsToolsForwardAndTheFiveSettersJudgeTheAnswer)
{
    struct SettingsTool
    {
        HandlerFactory handler;
        juce::String arguments;
        // What the double should have noted: the hook's short name, followed by the arguments for
        // the tools that pass them on.
        std::string hookCall;
        const char* unavailable;
        const char* rejection; // null for the tools that answer a refusal unchanged
    };
    // The preset " Dark2" keeps its leading blank, so the recorded name has two blanks in a row.
    // `setUiInvertPads` has no rejection text although it is a setter: a refusal from its hook
    // comes back as a plain answer, as it does for the getters.
    const std::vector<SettingsTool> tools {
        { handlers::setMetronome, R"({"division": "1/8"})", "metronome " + oneLine(R"({"division": "1/8"})"),
          "Metronome settings are not available in this host", "Metronome settings were rejected" },
        { handlers::getAudioDeviceSettings, "{}", "audioDeviceSettingsState",
          "Audio device settings are not available in this host", nullptr },
        { handlers::setAudioBlockSize, R"({"bufferSize": 256})", "blockSize " + oneLine(R"({"bufferSize": 256})"),
          "Audio device settings are not available in this host", "Audio block size was rejected" },
        { handlers::setAudioInputChannel, R"({"firstChannel": 3, "channelCount": 1})",
          "input " + oneLine(R"({"firstChannel": 3, "channelCount": 1})"),
          "Audio device settings are not available in this host",
          "Audio input channel was rejected" },
        { handlers::getAudioImportSettings, "{}", "audioImportSettingsState",
          "Audio import settings are not available in this host", nullptr },
        { handlers::setAudioImportSettings, R"({"sampleRate": 48000})", "import " + oneLine(R"({"sampleRate": 48000})"),
          "Audio import settings are not available in this host", "Audio import settings were rejected" },
        { handlers::getUiThemePalette, "{}", "themePaletteState",
          "UI theme palette settings are not available in this host", nullptr },
        { handlers::setUiThemePalette, R"({"preset": " Dark2"})", "preset  Dark2",
          "UI theme palette settings are not available in this host", "UI theme palette preset was rejected" },
        { handlers::getUiInvertPads, "{}", "invertPadsState", "UI invert pads setting is not available in this host",
          nullptr },
        { handlers::setUiInvertPads, R"({"enabled": true})", "invert true",
          "UI invert pads setting is not available in this host", nullptr },
    };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE(tool.hookCall);
        // The arguments are the valid ones used below, so the absent hook is the only thing left
        // to complain about.
        EXPECT_EQ(call(withoutHooks, tool.handler, tool.arguments), std::string("error: ") + tool.unavailable);

        // Only an explicit false in "ok" is a refusal; an answer without that member passes. For a
        // judging setter the hook's own "error" text wins, and the tool's rejection text steps in
        // when there is none.
        const std::vector<std::pair<const char*, std::string>> answers {
            { R"({"ok": true, "changed": true})", oneLine(R"({"ok": true, "changed": true})") },
            { R"({"value": 1})", oneLine(R"({"value": 1})") },
            { R"({"ok": false})", tool.rejection != nullptr ? std::string("error: ") + tool.rejection
                                                             : oneLine(R"({"ok": false})") },
            { R"({"ok": false, "error": "x"})",
              tool.rejection != nullptr ? std::string("error: x") : oneLine(R"({"ok": false, "error": "x"})") },
        };
        for (const auto& [answer, expected] : answers)
        {
            recorded.calls.clear();
            recorded.answer = parsed(answer);
            EXPECT_EQ(call(withHooks, tool.handler, tool.arguments), expected) << answer;
            // One call per request, also when the answer was turned into an error.
            EXPECT_EQ(recorded.calls.joinIntoString("|").toStdString(), tool.hookCall);
        }
    }
}

TEST_F(McpQueryTransportSettingsHandlersTest, SettingsArgumentsAreCheckedInTheirOwnOrder)
{
    const auto stale = "{\"expectedGeneration\": " + juce::String(withHooks.session().getModelGeneration() + 7) + "}";
    // The same bad argument runs against both hosts where it can show the order: {"enabled": 1}
    // meets the missing hook first, and only with hooks installed is it told that 1 is no boolean.
    // An array such as [256] has no keys, so it fails the key test like an empty object.
    const std::vector<std::tuple<HeadlessMcpHost*, HandlerFactory, juce::String, std::string>> cases {
        // The key test comes before the hook test.
        { &withoutHooks, handlers::setAudioBlockSize, "{}", "error: Set blockSize." },
        { &withoutHooks, handlers::setAudioBlockSize, "[256]", "error: Set blockSize." },
        { &withoutHooks, handlers::setAudioInputChannel, R"({"channelCount": 2})",
          "error: Set sourceId or firstChannel." },
        // The hook test comes before the argument.
        { &withoutHooks, handlers::setUiThemePalette, "{}",
          "error: UI theme palette settings are not available in this host" },
        { &withoutHooks, handlers::setUiInvertPads, R"({"enabled": 1})",
          "error: UI invert pads setting is not available in this host" },
        { &withHooks, handlers::setUiThemePalette, "{}", "error: Missing required argument: preset" },
        { &withHooks, handlers::setUiThemePalette, R"({"preset": 2})", "error: preset must be a string" },
        { &withHooks, handlers::setUiInvertPads, R"({"enabled": 1})", "error: enabled must be a boolean" },
        // The metronome checks freshness first.
        { &withoutHooks, handlers::setMetronome, stale,
          "error: Stale expectedGeneration: the project is now at generation "
              + std::to_string(withoutHooks.session().getModelGeneration())
              + ". Re-read state (nolk_get_project_state) and retry." },
        { &withHooks, handlers::setMetronome, R"({"expectedGeneration": "1"})",
          "error: expectedGeneration must be an integer" },
    };
    for (const auto& [host, handler, arguments, expected] : cases)
    {
        recorded.calls.clear();
        EXPECT_EQ(call(*host, handler, arguments), expected) << arguments;
        // Whatever the reason for the refusal, it has to come before the hook is reached.
        EXPECT_TRUE(recorded.calls.isEmpty()) << arguments;
    }
}

} // namespace
} // namespace nolk::mcp::test
