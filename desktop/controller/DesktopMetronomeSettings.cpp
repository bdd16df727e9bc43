/*
 * Converts metronome settings between stored text, values in memory and the engine's form, and
 * decides when the metronome clicks. Each parser returns no value for text it does not know, and
 * loadMetronomeSettings then keeps the current value, so one bad entry does not spoil the others.
 * The texts made for division, type and count-in are accepted again by the matching parsers, and a
 * change to one side has to keep that true.
 */
#include "desktop/controller/DesktopMetronomeSettings.h"

#include "runtime/TransportState.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace nolk::desktop
{

namespace
{
// Lower case without blanks, "_" and "-", so that "Play + Rec" and "play_rec" read alike.
juce::String compacted(const juce::String& text)
{
    // Blanks inside the text go too: "Play + Rec" becomes "play+rec" and "play_rec" becomes
    // "playrec", so the accepted lists must be written in this reduced form.
    return text.trim().toLowerCase().removeCharacters(" \t\r\n_-");
}

bool isOneOf(const juce::String& text, std::initializer_list<const char*> accepted)
{
    for (const auto* candidate : accepted)
        if (text == candidate)
            return true;
    return false;
}

float clampedLevel(float level)
{
    // The finite check comes first because limiting alone does not deal with NaN. So 1.7 becomes
    // 1, -0.2 becomes 0, and NaN or infinity becomes 0.
    return std::isfinite(level) ? juce::jlimit(0.0f, 1.0f, level) : 0.0f;
}
} // namespace

DesktopMetronomeSettings DesktopMetronomeSettings::clamped() const
{
    auto result = *this;
    for (auto* level : { &result.barAccent, &result.quarterAccent, &result.eighthAccent, &result.sixteenthAccent })
        *level = clampedLevel(*level);
    return result;
}

audio::SequencerMetronomeSettings DesktopMetronomeSettings::engineSettings() const
{
    // The values are matched by position, so their order must follow the fields of the engine's
    // struct.
    return { division, barAccent, quarterAccent, eighthAccent, sixteenthAccent };
}

juce::String metronomeDivisionText(int division)
{
    if (division == 16)
        return "1/16";
    if (division == 8)
        return "1/8";
    // Values other than 16 and 8 read as a quarter, so the text is never empty.
    return "1/4";
}

juce::String metronomeTypeText(int type)
{
    switch (type)
    {
        case DesktopMetronomeSettings::playType: return "PLAY";
        case DesktopMetronomeSettings::playAndRecordType: return "PLAY + REC";
        case DesktopMetronomeSettings::noMetronomeType: return "NO METRONOME";
        default: return "REC";
    }
}

juce::String metronomeCountInText(int countIn)
{
    if (countIn == 8)
        return "8 BEATS";
    if (countIn == 0)
        return "NO COUNT IN";
    return "4 BEATS";
}

std::optional<std::uint8_t> parseMetronomeDivision(const juce::String& text)
{
    // Only trimmed and put in lower case, not compacted, because the accepted names contain "_":
    // "Quarter_Note" matches, "quarter note" does not.
    const auto value = text.trim().toLowerCase();
    if (isOneOf(value, { "1/4", "quarter", "quarter_note" }))
        return 4;
    if (isOneOf(value, { "1/8", "eighth", "eighth_note" }))
        return 8;
    if (isOneOf(value, { "1/16", "sixteenth", "sixteenth_note" }))
        return 16;
    return std::nullopt;
}

std::optional<int> parseMetronomeType(const juce::String& text)
{
    const auto value = compacted(text);
    if (isOneOf(value, { "rec", "record", "recording" }))
        return DesktopMetronomeSettings::recordType;
    if (isOneOf(value, { "play", "playback" }))
        return DesktopMetronomeSettings::playType;
    if (isOneOf(value, { "play+rec", "playrec", "playrecord", "playrecording" }))
        return DesktopMetronomeSettings::playAndRecordType;
    if (isOneOf(value, { "nometronome", "off", "none" }))
        return DesktopMetronomeSettings::noMetronomeType;
    return std::nullopt;
}

std::optional<int> parseMetronomeCountIn(const juce::String& text)
{
    const auto value = compacted(text);
    if (isOneOf(value, { "4", "4beats", "1bar", "onebar" }))
        return 4;
    if (isOneOf(value, { "8", "8beats", "2bar", "2bars", "twobar", "twobars" }))
        return 8;
    if (isOneOf(value, { "nocountin", "off", "none" }))
        return 0;
    return std::nullopt;
}

std::optional<float> parseMetronomeAccent(const juce::String& text)
{
    // The whole text must be one finite number; anything else keeps the current level.
    const auto trimmed = text.trim().toStdString();
    // Without this check, empty text would pass the test below, since strtod would stop at the
    // start, which is also the end.
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // Trailing characters refuse the text: "0.5x" stops at the "x" and gives no value, while "0.5"
    // is read to its end.
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return clampedLevel(static_cast<float>(value));
}

DesktopMetronomeSettings loadMetronomeSettings(const juce::PropertySet* settings, DesktopMetronomeSettings current)
{
    auto result = current;
    if (settings != nullptr)
    {
        using Settings = DesktopMetronomeSettings;
        const auto stored = [settings](const char* key) { return settings->getValue(key); };
        // A missing key reads as empty text, which the parsers refuse, so the current value stays.
        result.division = parseMetronomeDivision(stored(Settings::divisionKey)).value_or(result.division);
        result.type = parseMetronomeType(stored(Settings::typeKey)).value_or(result.type);
        result.countIn = parseMetronomeCountIn(stored(Settings::countInKey)).value_or(result.countIn);
        result.barAccent = parseMetronomeAccent(stored(Settings::barAccentKey)).value_or(result.barAccent);
        result.quarterAccent = parseMetronomeAccent(stored(Settings::quarterAccentKey)).value_or(result.quarterAccent);
        result.eighthAccent = parseMetronomeAccent(stored(Settings::eighthAccentKey)).value_or(result.eighthAccent);
        result.sixteenthAccent =
            parseMetronomeAccent(stored(Settings::sixteenthAccentKey)).value_or(result.sixteenthAccent);
    }
    // Limiting the whole result also covers levels that came from the current settings rather than
    // from storage.
    return result.clamped();
}

bool metronomeClicksInTransportState(int type, int transportState)
{
    const auto state = runtime::TransportState::fromSnapshot(transportState);
    // PLAY clicks while playing without recording, REC only while recording.
    const bool recording = state.isRecording();
    const bool playing = state.isPlaying() && !recording;
    // While recording, "playing" is false, so the PLAY type stays silent and the other two
    // clicking types sound. Unknown types do not click.
    switch (type)
    {
        case DesktopMetronomeSettings::playAndRecordType: return playing || recording;
        case DesktopMetronomeSettings::playType: return playing;
        case DesktopMetronomeSettings::recordType: return recording;
        default: return false;
    }
}

} // namespace nolk::desktop
