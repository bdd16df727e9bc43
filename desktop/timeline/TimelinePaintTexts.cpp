/*
 * Turns model values into the short texts and the zoom decision the track area's painters need.
 * The functions hold no state and don't call each other; they depend on their arguments and on
 * helpers for casing and input channels. Number texts are rounded before they are trimmed or
 * signed, so the sign and the zero case follow the value shown, not the raw one.
 */
#include "desktop/timeline/TimelinePaintTexts.h"

#include "audio/engine/RecordingInputSource.h"
#include "platform/UnicodeText.h"

#include <cmath>

namespace nolk::desktop
{

bool timelineGridSubdivisionsShown(int pixelsPerBar, std::int64_t stepTicks, std::int64_t ticksPerBar) noexcept
{
    if (stepTicks <= 0 || stepTicks >= ticksPerBar)
        return false;
    // Whole division: a step of 200 in a bar of 384 counts as 1 part and shows nothing, while 24
    // gives 16 parts and needs 112 px.
    const auto parts = ticksPerBar / stepTicks;
    if (parts < 2)
        return false;
    const int minimum = parts <= 4 ? 48 : parts <= 8 ? 72 : parts <= 16 ? 112 : 176;
    return pixelsPerBar >= minimum;
}

namespace
{
// Drops trailing zeros after the point, then a trailing point.
juce::String trimmedDecimal(juce::String text)
{
    // Without this check a whole number would lose its own zeros: "100" would become "1".
    if (!text.containsChar('.'))
        return text;
    while (text.endsWithChar('0'))
        text = text.dropLastCharacters(1);
    if (text.endsWithChar('.'))
        text = text.dropLastCharacters(1);
    // A small negative value such as "-0.00" is trimmed to "-0" and must read as plain zero.
    return text == "-0" ? juce::String("0") : text;
}
} // namespace

juce::String timelineAudioClipGainText(float gainDb)
{
    // std::round rounds halves away from zero.
    const double g = std::round(static_cast<double>(gainDb) * 10.0) / 10.0;
    // Tested after rounding, so -0.04 reads "0 dB" without a sign.
    if (std::abs(g) < 0.05)
        return "0 dB";
    const bool whole = std::abs(g - std::round(g)) < 0.05;
    juce::String number = whole ? juce::String(static_cast<long long>(std::llround(g))) : juce::String(g, 1);
    if (g > 0.0)
        number = "+" + number;
    return number + " dB";
}

juce::String timelineAutomationValueText(const domain::AutomationParameterDescriptor& descriptor, double value)
{
    if (descriptor.valueType == domain::AutomationValueType::boolean)
        return value >= 0.5 ? "ON" : "OFF";
    // A range of 0 to 1 prints 0.25 as "0.25"; a range of 0 to 100 prints 12.5 as "12.5" and 12.0
    // as "12".
    const int decimals = std::abs(descriptor.maximumValue - descriptor.minimumValue) <= 2.0 ? 2 : 1;
    auto text = trimmedDecimal(juce::String(value, decimals));
    if (!descriptor.unit.empty())
        text << " " << juce::String(descriptor.unit);
    return text;
}

juce::String timelineSequenceNameLabel(const juce::String& name, int sequenceNumber)
{
    const auto trimmed = name.trim();
    return trimmed.isNotEmpty() ? platform::upperCaseText(trimmed) : "SEQUENCE " + juce::String(sequenceNumber);
}

juce::String timelineInputSelectorLabel(const juce::String& sourceId,
                                        const std::vector<RecordingInputSourceChoice>& choices)
{
    // Known choices win, so the id is parsed only when the list has no entry for it.
    for (const auto& choice : choices)
        if (choice.id == sourceId)
            return choice.label;
    const int channel = audio::deviceRecordingInputSourceChannel(sourceId);
    if (channel < 0)
        return sourceId.isEmpty() ? juce::String("INPUT") : platform::upperCaseText(sourceId);
    // Channels count from 0 and labels from 1: a pair starting at channel 2 reads "3/4".
    if (sourceId.startsWith("device:"))
        return juce::String(channel + 1) + "/" + juce::String(channel + 2);
    return juce::String(channel + 1) + "M";
}

} // namespace nolk::desktop
