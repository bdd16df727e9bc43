/*
 * Converts tempo and signature between numbers and header text, and steps through the list of
 * signatures. The parsers check the characters before converting, so text with stray signs gives
 * no value instead of a partly read number.
 */
#include "desktop/controller/DesktopHeaderTempoText.h"

#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

juce::String tempoText(double bpm)
{
    auto text = juce::String(bpm, 2, false);
    // The zeros may be stripped only behind a point, or "120" would become "12". With one,
    // "120.00" shrinks to "120." and then to "120".
    if (!text.containsChar('.'))
        return text;
    while (text.endsWithChar('0'))
        text = text.dropLastCharacters(1);
    if (text.endsWithChar('.'))
        text = text.dropLastCharacters(1);
    return text;
}

std::optional<double> parseTempoText(const juce::String& text)
{
    const auto trimmed = text.trim();
    int points = 0;
    int digits = 0;
    for (const auto character : trimmed)
    {
        if (character == '.')
            ++points;
        else if (juce::CharacterFunctions::isDigit(character))
            ++digits;
        else
            return std::nullopt;
    }
    // "." alone is refused, but "120." and ".5" pass; the latter is then raised to 30.
    if (points > 1 || digits == 0)
        return std::nullopt;
    const auto value = trimmed.getDoubleValue();
    // Tested before the clamp, which would turn infinity into 320.
    if (!std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, minimumHeaderTempoBpm, maximumHeaderTempoBpm);
}

std::optional<HeaderSignature> parseSignatureText(const juce::String& text)
{
    const auto compact = text.removeCharacters(" \t\r\n");
    const auto slash = compact.indexOfChar('/');
    // Needs text on both sides, so "/4" and "4/" are refused. A second slash ends up in the
    // denominator and fails the digit test.
    if (slash <= 0 || slash >= compact.length() - 1)
        return std::nullopt;
    const auto numeratorText = compact.substring(0, slash);
    const auto denominatorText = compact.substring(slash + 1);
    // Nine digits always fit an int, so the conversion below cannot overflow.
    if (!numeratorText.containsOnly("0123456789") || !denominatorText.containsOnly("0123456789")
        || numeratorText.length() > 9 || denominatorText.length() > 9)
        return std::nullopt;
    const HeaderSignature signature { numeratorText.getIntValue(), denominatorText.getIntValue() };
    if (!sequencer::isValidSignature(signature.first, signature.second))
        return std::nullopt;
    return signature;
}

const std::array<HeaderSignature, 5>& signatureOptions()
{
    static const std::array<HeaderSignature, 5> options { { { 4, 4 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 } } };
    return options;
}

HeaderSignature steppedSignature(HeaderSignature current, int delta)
{
    const auto& options = signatureOptions();
    const auto count = static_cast<int>(options.size());
    const auto found = std::find(options.begin(), options.end(), current);
    const auto index = found == options.end() ? 0 : static_cast<int>(found - options.begin());
    // Reducing delta first keeps the sum small. From 6/8 (index 3) a delta of 3 gives 6 % 5 = 1,
    // which is 3/4. From 4/4 a delta of -1 gives -1, raised to 4, which is 7/8.
    auto next = (index + delta % count) % count;
    if (next < 0)
        next += count;
    return options[static_cast<std::size_t>(next)];
}

} // namespace nolk::desktop
