/*
 * Builds the JSON values that the MCP answers about diagnostics are made of. A single file, a list
 * and a marker summary all use the same file value, whose existence flags are looked up on disk
 * during the call. The marker summary works in stages, from existence through a size-limited read
 * to parsing, and returns early with what it has when one fails.
 */
#include "desktop/controller/DesktopDiagnosticsMcpResults.h"

#include "mcp/McpJson.h"
#include "platform/CheckedInputFile.h"
#include "sequencer/BoundedJsonParser.h"

namespace nolk::desktop
{

namespace
{
// Markers are a few kilobytes; a file far larger is not read into memory.
constexpr std::uint64_t maximumMarkerBytes = 1024 * 1024;

juce::var parsedMarker(const juce::File& marker)
{
    // A failed read is handed to the parser as empty text, and a failed parse becomes a void var,
    // so the caller has one failure test for both.
    return sequencer::parseJsonObjectText(platform::readCheckedFile(marker, maximumMarkerBytes).value_or(std::string()))
        .value_or(juce::var());
}
} // namespace

juce::var diagnosticsFileVar(const juce::File& file)
{
    return mcp::json::object({ { "path", file.getFullPathName() },
                               { "existsAsFile", file.existsAsFile() },
                               { "existsAsDirectory", file.isDirectory() } });
}

juce::var diagnosticsFileListVar(const juce::Array<juce::File>& files)
{
    juce::Array<juce::var> values;
    for (const auto& file : files)
        values.add(diagnosticsFileVar(file));
    return values;
}

juce::String reportIdOrUnknown(const juce::String& reportId)
{
    return reportId.isNotEmpty() ? reportId : juce::String("unknown");
}

juce::var sessionMarkerSummaryForMcp(const juce::File& marker)
{
    const bool found = marker.existsAsFile();
    auto summary = mcp::json::object({ { "marker", diagnosticsFileVar(marker) }, { "found", found } });
    if (!found)
        return summary;

    auto* out = summary.getDynamicObject();
    const auto parsed = parsedMarker(marker);
    // An array counts as an object to var::isObject; only a JSON object is a marker.
    if (parsed.getDynamicObject() == nullptr)
    {
        out->setProperty("parseError", true);
        return summary;
    }
    // Each of these keys appears in the answer even if the marker lacks it, then as empty text.
    // Other values become text: a number 12 is given as "12".
    for (const auto* key : { "sessionId", "startedAt", "lastHeartbeatAt", "status", "appVersion",
                             "desktopHeaderBuildVersion", "os", "workspaceMode" })
        out->setProperty(key, parsed.getProperty(key, juce::String()).toString());
    out->setProperty("cleanExit", static_cast<bool>(parsed.getProperty("cleanExit", false)));
    // Passed on as parsed, with its structure kept instead of being turned into text; a missing
    // entry gives a void value.
    out->setProperty("operations", parsed.getProperty("operations", {}));
    return summary;
}

} // namespace nolk::desktop
