#include "desktop/controller/mcp/DesktopMetronomeMcp.h"

namespace nolk::desktop
{

juce::var metronomeStateVar(const DesktopMetronomeSettings& settings, int transportState, std::uint32_t modelGeneration)
{
    auto object = juce::DynamicObject::Ptr(new juce::DynamicObject());
    object->setProperty("ok", true);
    object->setProperty("division", metronomeDivisionText(settings.division));
    object->setProperty("type", metronomeTypeText(settings.type));
    object->setProperty("countIn", metronomeCountInText(settings.countIn));
    object->setProperty("barAccent", settings.barAccent);
    object->setProperty("quarterAccent", settings.quarterAccent);
    object->setProperty("eighthAccent", settings.eighthAccent);
    object->setProperty("sixteenthAccent", settings.sixteenthAccent);
    object->setProperty("enabledForCurrentTransport", metronomeClicksInTransportState(settings.type, transportState));
    object->setProperty("modelGeneration", static_cast<int>(modelGeneration));
    return juce::var(object.get());
}

juce::var metronomeErrorVar(const juce::String& error, std::uint32_t modelGeneration)
{
    auto object = juce::DynamicObject::Ptr(new juce::DynamicObject());
    object->setProperty("ok", false);
    object->setProperty("error", error);
    object->setProperty("modelGeneration", static_cast<int>(modelGeneration));
    return juce::var(object.get());
}

DesktopMetronomeMcpRequest parseMetronomeSettingsFromMcp(const juce::var& arguments,
                                                         const DesktopMetronomeSettings& current)
{
    auto* object = arguments.getDynamicObject();
    if (object == nullptr)
        return { std::nullopt, "Arguments must be an object" };

    auto settings = current;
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
