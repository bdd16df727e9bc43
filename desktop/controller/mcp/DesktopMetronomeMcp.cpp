/*
 * Translates metronome settings to and from the JSON values of the MCP tools. State and error
 * answers both carry the model generation. Parsing works on a copy of the current settings and
 * hands it back only when each key that was given has parsed, so a caller can never receive a
 * half-applied request.
 */
#include "desktop/controller/mcp/DesktopMetronomeMcp.h"

#include "mcp/McpJson.h"

namespace nolk::desktop
{

juce::var metronomeStateVar(const DesktopMetronomeSettings& settings, int transportState, std::uint32_t modelGeneration)
{
    return mcp::json::object(
        { { "ok", true },
          { "division", metronomeDivisionText(settings.division) },
          { "type", metronomeTypeText(settings.type) },
          { "countIn", metronomeCountInText(settings.countIn) },
          { "barAccent", settings.barAccent },
          { "quarterAccent", settings.quarterAccent },
          { "eighthAccent", settings.eighthAccent },
          { "sixteenthAccent", settings.sixteenthAccent },
          { "enabledForCurrentTransport", metronomeClicksInTransportState(settings.type, transportState) },
          { "modelGeneration", static_cast<int>(modelGeneration) } });
}

juce::var metronomeErrorVar(const juce::String& error, std::uint32_t modelGeneration)
{
    return mcp::json::object({ { "ok", false }, { "error", error }, { "modelGeneration", static_cast<int>(modelGeneration) } });
}

// Keys that are absent keep their current value, so an empty object yields the current settings,
// clamped. Unknown keys are ignored. The error text is empty exactly when settings are returned.
DesktopMetronomeMcpRequest parseMetronomeSettingsFromMcp(const juce::var& arguments,
                                                         const DesktopMetronomeSettings& current)
{
    auto* object = arguments.getDynamicObject();
    if (object == nullptr)
        return { std::nullopt, "Arguments must be an object" };

    auto settings = current;
    // The three choices are checked in a fixed order, so with both a bad division and a bad type
    // only the division is reported.
    if (object->hasProperty("division"))
    {
        const auto division = parseMetronomeDivision(object->getProperty("division").toString());
        if (!division)
            return { std::nullopt, "division must be one of 1/4, 1/8, 1/16" };
        settings.division = *division;
    }
    if (object->hasProperty("type"))
    {
        const auto type = parseMetronomeType(object->getProperty("type").toString());
        if (!type)
            return { std::nullopt, "type must be one of REC, PLAY, PLAY + REC, NO METRONOME" };
        settings.type = *type;
    }
    if (object->hasProperty("countIn"))
    {
        const auto countIn = parseMetronomeCountIn(object->getProperty("countIn").toString());
        if (!countIn)
            return { std::nullopt, "countIn must be one of 4 BEATS, 8 BEATS, NO COUNT IN" };
        settings.countIn = *countIn;
    }
    // An accent has no error path: whatever the value converts to as a double is stored, and the
    // final clamp brings it into range.
    const auto readAccent = [object](const char* key, float& level) {
        if (object->hasProperty(key))
            level = static_cast<float>(static_cast<double>(object->getProperty(key)));
    };
    readAccent("barAccent", settings.barAccent);
    readAccent("quarterAccent", settings.quarterAccent);
    readAccent("eighthAccent", settings.eighthAccent);
    readAccent("sixteenthAccent", settings.sixteenthAccent);
    return { settings.clamped(), {} };
}

} // namespace nolk::desktop
