// The desktop's forwarding tools as the service lists them: their own argument checks, the
// hook's "unavailable" text when it is missing, and an {"ok": false} answer turned into a tool
// error.
#include "host/HeadlessMcpHost.h"
#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/ToolError.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using namespace nolk::mcp;
using nolk::mcp::test::HeadlessMcpHost;

// Calls the desktop tools by name through the service's own tool list and checks what reaches the
// hooks and what comes back. The fixture replaces the hooks with lambdas that note their input in
// this record and answer with fixed replies, some of them refusals. A call passes the tool's own
// checks, then the hook, and an answer that is not ok usually comes back as a ToolError, whose
// text errorOf returns. A second fixture runs the same host with the hooks left empty, to test the
// text for a missing hook.
struct HookCalls
{
    std::vector<juce::String> timeline;
    // A var holding an object shares it by reference, so the tests can compare pointers to see
    // that the arguments were not copied on the way.
    juce::var lastArguments;
    // When set, the timeline hook answers it instead of its own reply.
    juce::var timelineReply;
    juce::String preset;
    // Lies outside the accepted range of 0.25 to 0.75, so finding it unchanged shows that the hook
    // did not run.
    float ratio = -1.0f;
    int blockSizeCalls = 0;
};

class McpDesktopHookToolsTest : public ::testing::Test
{
protected:
    // The first callback keeps the address of the service's tool list for call(); the second fills
    // in the hooks, or clears them when withHooks is false.
    explicit McpDesktopHookToolsTest(bool withHooks = true)
        : host([this](ToolRegistry& tools) { registry = &tools; },
               [this, withHooks](desktop::DesktopMcpService::Callbacks& hooks) {
              if (!withHooks)
              {
                  // Assigning an empty Callbacks unsets the hooks as a whole, including any that
                  // were already filled in.
                  hooks = {};
                  return;
              }
              hooks.timelineTool = [this](const juce::String& action, const juce::var& arguments) {
                  // Noted before a reply is chosen, so a refused action is in the record too.
                  calls.timeline.push_back(action);
                  calls.lastArguments = arguments;
                  // A default-made var is void, which here means that no reply was set. A reply
                  // set by a test comes before the fixed refusal below.
                  if (!calls.timelineReply.isVoid())
                      return calls.timelineReply;
                  if (action == "clear_timeline_solos")
                      return json::object({ { "ok", false }, { "error", "Timeline refused" } });
                  return json::object({ { "ok", true }, { "action", action } });
              };
              hooks.applyAudioBlockSize = [this](const juce::var&) {
                  ++calls.blockSizeCalls;
                  return json::object({ { "ok", true } });
              };
              hooks.setThemePalettePreset = [this](const juce::String& preset) {
                  calls.preset = preset;
                  // The one preset that is refused. The answer carries an additional "expected"
                  // member, so a test can see which part ends up in the error text.
                  if (preset == "nope")
                      return json::object({ { "ok", false },
                                            { "error", "Unknown UI theme palette preset: nope" },
                                            { "expected", "dark, light, dark2, or light2" } });
                  return json::object({ { "ok", true }, { "changed", true } });
              };
              // Refuses without a text, which makes the tool supply its own.
              hooks.applyAudioImportSettings = [](const juce::var&) { return json::object({ { "ok", false } }); };
              hooks.setWorkspaceSplitRatio = [this](float ratio) {
                  calls.ratio = ratio;
                  return json::object({ { "ok", true } });
              };
              hooks.diagnosticsState = [] { return json::object({ { "ok", false }, { "note", "kept" } }); };
          })
    {
    }

    // Searches the list by name and runs the handler directly, so a ToolError passes through to
    // the caller. An unknown name is recorded as a failure and gives a void var.
    juce::var call(const juce::String& name, const juce::var& arguments)
    {
        for (const auto& tool : *registry)
            if (tool.name == name)
                return tool.handler(arguments);
        ADD_FAILURE() << "no tool " << name;
        return {};
    }

    // Returns a marker when nothing is thrown, so a missing error shows up as a plain text
    // mismatch. Exceptions of other types are not caught here.
    juce::String errorOf(const juce::String& name, const juce::var& arguments)
    {
        try
        {
            call(name, arguments);
        }
        catch (const ToolError& error)
        {
            return error.what();
        }
        return "<no error>";
    }

    // Declared before the host, so JUCE is initialised before the host is built and shut down
    // after it is gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    HookCalls calls;
    // The service's own list, reached through the host's hook for extra tools.
    ToolRegistry* registry = nullptr;
    // Must stay last: members are built in order of declaration, and building the host runs the
    // callback that sets registry. With registry declared after it, the null initialiser would
    // wipe that address again.
    HeadlessMcpHost host;
};

class McpDesktopHookToolsWithoutHooksTest : public McpDesktopHookToolsTest
{
protected:
    McpDesktopHookToolsWithoutHooksTest() : McpDesktopHookToolsTest(false) {}
};

TEST_F(McpDesktopHookToolsTest, TheNineTimelineToolsSendTheirActionWithTheArgumentsUnchanged)
{
    // Holds eight of the nine tools. The ninth, nolk_clear_timeline_solos, is refused by the
    // fixture's hook and is checked after the loop.
    const std::vector<std::pair<const char*, const char*>> tools {
        { "nolk_set_timeline_tool", "set_timeline_tool" },
        { "nolk_set_timeline_waveform_lod", "set_timeline_waveform_lod" },
        { "nolk_clear_timeline_mutes", "clear_timeline_mutes" },
        { "nolk_get_recording_state", "get_recording_state" },
        { "nolk_set_audio_track_record_arm", "set_audio_track_record_arm" },
        { "nolk_set_audio_track_input", "set_audio_track_input" },
        { "nolk_set_instrument_track_record_arm", "set_instrument_track_record_arm" },
        { "nolk_start_live_midi_bounce_to_new_track", "start_live_midi_bounce_to_new_track" },
    };
    // The capital and the spaces would be lost if a tool tidied its arguments before sending them
    // on.
    const auto arguments = json::object({ { "tool", " Draw " } });
    for (const auto& [tool, action] : tools)
    {
        SCOPED_TRACE(tool);
        EXPECT_EQ(call(tool, arguments)["action"].toString(), action);
        EXPECT_EQ(calls.timeline.back(), action);
        EXPECT_EQ(calls.lastArguments["tool"].toString(), " Draw ");
    }
    EXPECT_EQ(errorOf("nolk_clear_timeline_solos", json::object({})), "Timeline refused");
}

// The three that change the project refuse a stale generation before the hook runs; the others
// forward whatever the generation.
TEST_F(McpDesktopHookToolsTest, OnlyTheProjectChangingTimelineToolsCheckTheGeneration)
{
    // One ahead of the current generation, which is enough to be refused: the check asks for
    // equality, not for a minimum.
    const auto stale = json::object({ { "expectedGeneration", static_cast<int>(host.session().getModelGeneration()) + 1 } });
    const auto staleText = "Stale expectedGeneration: the project is now at generation "
                           + juce::String(host.session().getModelGeneration())
                           + ". Re-read state (nolk_get_project_state) and retry.";
    for (const auto* tool : { "nolk_clear_timeline_mutes", "nolk_clear_timeline_solos",
                              "nolk_start_live_midi_bounce_to_new_track" })
        EXPECT_EQ(errorOf(tool, stale), staleText) << tool;
    // The hook notes every action it receives, so an empty record shows that the three refusals
    // came before it.
    EXPECT_TRUE(calls.timeline.empty());

    for (const auto* tool : { "nolk_set_timeline_tool", "nolk_set_timeline_waveform_lod", "nolk_get_recording_state",
                              "nolk_set_audio_track_record_arm", "nolk_set_audio_track_input",
                              "nolk_set_instrument_track_record_arm" })
    {
        SCOPED_TRACE(tool);
        EXPECT_TRUE(static_cast<bool>(call(tool, stale)["ok"]));
        // The same pointer means that the tool passed on the caller's own object and not a rebuilt
        // one.
        EXPECT_EQ(calls.lastArguments.getDynamicObject(), stale.getDynamicObject()) << "the same arguments object";
    }

    // With the matching generation the same kind of tool goes through to the hook.
    const auto current = json::object({ { "expectedGeneration", static_cast<int>(host.session().getModelGeneration()) } });
    EXPECT_EQ(call("nolk_clear_timeline_mutes", current)["action"].toString(), "clear_timeline_mutes");

    // A refusal without a text gets the forwarder's own.
    calls.timelineReply = json::object({ { "ok", false }, { "error", "" } });
    EXPECT_EQ(errorOf("nolk_get_recording_state", json::object({})), "Timeline tool failed");
    // An answer is returned as the host gave it.
    calls.timelineReply = json::object({ { "ok", true }, { "recording", false } });
    // Comparing the object pointers again shows that the hook's answer is handed back as it is.
    EXPECT_EQ(call("nolk_get_recording_state", json::object({})).getDynamicObject(),
              calls.timelineReply.getDynamicObject());
}

TEST_F(McpDesktopHookToolsTest, SettingsToolsCheckTheirArgumentsBeforeTheHookAndRaiseItsRefusal)
{
    // "size" is not a name the tool knows, so the call fails before the hook. "bufferSize" below
    // is accepted, although the message mentions blockSize alone.
    EXPECT_EQ(errorOf("nolk_set_audio_block_size", json::object({ { "size", 256 } })), "Set blockSize.");
    EXPECT_EQ(calls.blockSizeCalls, 0);
    EXPECT_TRUE(static_cast<bool>(call("nolk_set_audio_block_size", json::object({ { "bufferSize", 256 } }))["ok"]));
    EXPECT_EQ(calls.blockSizeCalls, 1);

    EXPECT_EQ(call("nolk_set_ui_theme_palette", json::object({ { "preset", " Dark-2 " } }))["changed"], juce::var(true));
    EXPECT_EQ(calls.preset, " Dark-2 ") << "the hook reads the id itself";
    // The error text is the hook's "error" member by itself; its "expected" member is left out.
    EXPECT_EQ(errorOf("nolk_set_ui_theme_palette", json::object({ { "preset", "nope" } })),
              "Unknown UI theme palette preset: nope");
    EXPECT_EQ(errorOf("nolk_set_audio_import_settings", json::object({ { "bitRate", 24 } })),
              "Audio import settings were rejected")
        << "an answer without a text gets the tool's own";

    // 0.9 is above the upper limit of 0.75 and is refused, not clamped to it.
    EXPECT_EQ(errorOf("nolk_set_workspace_split_ratio", json::object({ { "ratio", 0.9 } })),
              "ratio must be between 0.25 and 0.75");
    // The text "0.5" would be in range as a number but is refused for its type.
    EXPECT_EQ(errorOf("nolk_set_workspace_split_ratio", json::object({ { "ratio", "0.5" } })),
              "ratio must be a number");
    // Still the starting value, so neither refused ratio reached the hook.
    EXPECT_FLOAT_EQ(calls.ratio, -1.0f);
    call("nolk_set_workspace_split_ratio", json::object({ { "ratio", 0.3 } }));
    EXPECT_FLOAT_EQ(calls.ratio, 0.3f);

    // Cut at the first colon, which leaves the current generation number out of the comparison.
    EXPECT_EQ(errorOf("nolk_set_metronome", json::object({ { "expectedGeneration", 99 } })).upToFirstOccurrenceOf(":", false, false),
              "Stale expectedGeneration");
    // Here an answer with ok false is data for the caller, so this tool returns it and raises no
    // error.
    EXPECT_EQ(json::toOneLineText(call("nolk_get_diagnostics_status", json::object({}))),
              "{\"ok\": false, \"note\": \"kept\"}")
        << "diagnostics answers pass unchanged";
}

TEST_F(McpDesktopHookToolsWithoutHooksTest, EveryToolNamesItsMissingHook)
{
    const std::vector<std::pair<const char*, const char*>> cases {
        { "nolk_set_timeline_tool", "Timeline workspace is not available" },
        { "nolk_set_instrument_track_record_arm", "Timeline workspace is not available" },
        { "nolk_set_metronome", "Metronome settings are not available in this host" },
        { "nolk_set_ui_theme_palette", "UI theme palette settings are not available in this host" },
        { "nolk_set_ui_invert_pads", "UI invert pads setting is not available in this host" },
        { "nolk_set_workspace_pane_page", "Workspace pane page control is unavailable" },
        { "nolk_get_desktop_diagnostics", "Desktop diagnostics are unavailable" },
        { "nolk_export_support_bundle", "Desktop support bundle export is unavailable" },
        { "nolk_request_desktop_safe_mode", "Desktop safe mode request is unavailable" },
        { "nolk_list_diagnostic_sessions", "Diagnostic session listing is unavailable" },
        { "nolk_get_last_crash_summary", "Last crash summary is unavailable" },
        { "nolk_clear_old_diagnostics", "Clearing old diagnostics is unavailable" },
    };
    // One object serves the whole table and carries the members that different tools read, so that
    // a missing argument is not what a tool complains about.
    const auto arguments = json::object({ { "preset", "dark" }, { "enabled", true }, { "pane", "left" },
                                          { "page", "mixer" } });
    for (const auto& [tool, text] : cases)
        EXPECT_EQ(errorOf(tool, arguments), text) << tool;
    // Every timeline tool names the missing workspace; a stale generation on a project-changing
    // one is refused first.
    const auto stale = json::object({ { "expectedGeneration", static_cast<int>(host.session().getModelGeneration()) + 1 } });
    // All nine timeline tools are listed. With no generation in the arguments, even the three that
    // check it get as far as the missing hook.
    for (const auto* tool : { "nolk_set_timeline_tool", "nolk_set_timeline_waveform_lod", "nolk_clear_timeline_mutes",
                              "nolk_clear_timeline_solos", "nolk_get_recording_state", "nolk_set_audio_track_record_arm",
                              "nolk_set_audio_track_input", "nolk_set_instrument_track_record_arm",
                              "nolk_start_live_midi_bounce_to_new_track" })
        EXPECT_EQ(errorOf(tool, json::object({})), "Timeline workspace is not available") << tool;
    // The generation is compared before the hook is looked for, so these three report the stale
    // value although the workspace is missing too.
    for (const auto* tool : { "nolk_clear_timeline_mutes", "nolk_clear_timeline_solos",
                              "nolk_start_live_midi_bounce_to_new_track" })
        EXPECT_TRUE(errorOf(tool, stale).startsWith("Stale expectedGeneration")) << tool;
    // This tool does not check the generation, so the same stale arguments lead to the missing
    // workspace.
    EXPECT_EQ(errorOf("nolk_get_recording_state", stale), "Timeline workspace is not available");

    // The missing hook is named before the argument is read.
    EXPECT_EQ(errorOf("nolk_set_ui_invert_pads", json::object({ { "enabled", 1 } })),
              "UI invert pads setting is not available in this host");
}

} // namespace
