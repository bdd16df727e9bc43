// Every tool of the catalogue, called with arguments it refuses: a refusal is an error result
// ("isError" true) whether the handler throws it or answers {"ok": false}, and every tool names
// an argument it does not know.
#include "McpHostFixture.h"

#include <set>

namespace nolk::mcp::test
{
namespace
{
using Callbacks = desktop::DesktopMcpService::Callbacks;

juce::var desktopRefusal()
{
    return json::object({ { "ok", false }, { "error", "The desktop refused" } });
}

// Every hook that answers with a value refuses, as the desktop's do when a request cannot be
// carried out (a project that will not load, a pane without that page, an unknown job).
void refuseInEveryHook(Callbacks& callbacks)
{
    const auto no = [] { return desktopRefusal(); };
    const auto noForArguments = [](const juce::var&) { return desktopRefusal(); };
    const auto noForAction = [](const juce::String&, const juce::var&) { return desktopRefusal(); };
    const auto noForText = [](const juce::String&) { return desktopRefusal(); };

    callbacks.loadProject = [](const juce::File&, bool) { return desktopRefusal(); };
    callbacks.browserTool = noForAction;
    callbacks.timelineTool = noForAction;
    callbacks.midiInstrumentIoState = no;
    callbacks.metronomeState = no;
    callbacks.applyMetronomeSettings = noForArguments;
    callbacks.audioDeviceSettingsState = no;
    callbacks.applyAudioBlockSize = noForArguments;
    callbacks.applyAudioInputChannel = noForArguments;
    callbacks.audioImportSettingsState = no;
    callbacks.applyAudioImportSettings = noForArguments;
    callbacks.themePaletteState = no;
    callbacks.setThemePalettePreset = noForText;
    callbacks.invertPadsState = no;
    callbacks.setInvertPads = [](bool) { return desktopRefusal(); };
    callbacks.workspaceWindowState = no;
    callbacks.toggleWorkspace = no;
    callbacks.setWorkspaceDetached = [](bool) { return desktopRefusal(); };
    callbacks.setWorkspacePanePage = [](const juce::String&, const juce::String&) { return desktopRefusal(); };
    callbacks.setWorkspaceSplitRatio = [](float) { return desktopRefusal(); };
    callbacks.timelineStemSeparationJob = noForText;
    callbacks.cancelTimelineStemSeparation = noForText;
    callbacks.cancelAudioMidiExtraction = no;
    callbacks.exportSupportBundle = no;
    callbacks.requestSafeMode = no;
    callbacks.clearOldDiagnostics = no;
}

// A value the schema accepts: the first of an enum, the largest id or number, a name of nothing.
juce::var sampleOf(const juce::var& schema)
{
    if (const auto* allowed = schema["enum"].getArray(); allowed != nullptr && ! allowed->isEmpty())
        return allowed->getFirst();

    const auto kind = schema["type"].toString();
    const auto maximum = schema["maximum"];

    if (kind == "integer")
        return maximum.isVoid() ? juce::var(2147483647) : maximum;
    if (kind == "number")
        return maximum.isVoid() ? juce::var(1.0) : maximum;
    if (kind == "string")
        return "no-such-thing";
    if (kind == "boolean")
        return false;

    if (kind == "array")
    {
        juce::Array<juce::var> elements;
        const int count = schema["minItems"].isVoid() ? 1 : static_cast<int>(schema["minItems"]);
        for (int index = 0; index < count; ++index)
            elements.add(sampleOf(schema["items"]));
        return elements;
    }

    auto object = json::object({});
    if (const auto* required = schema["required"].getArray())
        for (const auto& name : *required)
            object.getDynamicObject()->setProperty(name.toString(), sampleOf(schema["properties"][juce::Identifier(name.toString())]));
    return object;
}

class McpEveryToolRefusalTest : public McpHostFixture
{
protected:
    McpEveryToolRefusalTest() : McpHostFixture({}, refuseInEveryHook) {}

    juce::var call(const juce::String& tool, const juce::var& arguments)
    {
        return postDispatching(toolCall(1, tool, arguments)).json["result"];
    }
};

TEST_F(McpEveryToolRefusalTest, EveryRefusalIsAnErrorResultWithItsMessage)
{
    const auto list = postDispatching(rpcRequest(1, "tools/list"));
    const auto* tools = list.json["result"]["tools"].getArray();
    ASSERT_NE(tools, nullptr);
    int refusedByHandler = 0;
    int catalogueTools = 0;

    for (const auto& tool : *tools)
    {
        const auto name = tool["name"].toString();
        if (! name.startsWith("nolk_"))
            continue;
        ++catalogueTools;
        SCOPED_TRACE(name);

        // Within the schema, with ids of nothing and a stale generation where the tool takes one.
        auto arguments = sampleOf(tool["inputSchema"]);
        if (tool["inputSchema"]["properties"].hasProperty("expectedGeneration"))
            arguments.getDynamicObject()->setProperty("expectedGeneration", static_cast<int>(generation()) + 1000);

        const auto result = call(name, arguments);
        const auto& structured = result["structuredContent"];
        const bool isError = static_cast<bool>(result["isError"]);
        const bool saysNo = structured["ok"].isBool() && ! static_cast<bool>(structured["ok"]);
        EXPECT_EQ(isError, saysNo) << json::toOneLineText(structured);
        if (isError)
        {
            ++refusedByHandler;
            EXPECT_TRUE(structured["error"].toString().isNotEmpty());
        }

        // Outside the schema: an argument the tool does not know, named.
        auto misspelt = sampleOf(tool["inputSchema"]);
        misspelt.getDynamicObject()->setProperty("expectedGeneraton", 1);
        const auto unknown = call(name, misspelt);
        EXPECT_TRUE(static_cast<bool>(unknown["isError"]));
        EXPECT_EQ(unknown["structuredContent"]["error"].toString(), "Unknown argument: expectedGeneraton");
    }

    EXPECT_EQ(catalogueTools, 184);
    EXPECT_GT(refusedByHandler, 150) << "most tools refuse ids of nothing, a stale generation or the desktop's no";
}
} // namespace
} // namespace nolk::mcp::test
