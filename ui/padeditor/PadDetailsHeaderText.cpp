/*
 * Turns analysis values and pad slots into header strings, and reads a typed tempo back into a
 * number. The functions share no state.
 */
#include "ui/padeditor/PadDetailsHeaderText.h"

#include <cmath>

namespace nolk::ui::padeditor
{

juce::String bpmText(double bpm)
{
    // Written as a negated test so that NaN, which fails every ordering comparison, is refused
    // with zero and negative tempos.
    if (! (bpm > 0.0) || ! std::isfinite(bpm))
        return "UNKNOWN";
    // 119.96 is 0.04 from 120 and prints "120"; 119.9 is 0.1 away and prints "119.9".
    const auto whole = std::round(bpm);
    if (std::abs(bpm - whole) <= 0.05)
        return juce::String(static_cast<long long>(whole));
    return juce::String(bpm, 1);
}

juce::String keyText(const domain::AudioSampleAnalysis& analysis)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (! analysis.hasKey())
        return "   KEY UNKNOWN";
    // keyRoot indexes the twelve names directly, so it must be 0..11 here.
    return juce::String("   KEY ") + names[analysis.keyRoot]
           + (analysis.keyMode == domain::AudioSampleKeyMode::minor ? " MIN" : " MAJ");
}

juce::String padTitle(int slot, const juce::String& name, bool numberOnly)
{
    const auto title = "PAD " + juce::String(slot).paddedLeft('0', 2);
    return numberOnly ? title : title + " - " + name;
}

std::optional<double> parseBpmEntry(const juce::String& text)
{
    const auto cleaned = text.trim().replace(",", ".");
    // Signs and exponents fail the character filter. "120,5" has become 120.5, while "1,200.5" now
    // holds two dots and is refused.
    if (cleaned.isEmpty() || ! cleaned.containsOnly("0123456789.")
        || cleaned.indexOfChar('.') != cleaned.lastIndexOfChar('.'))
        return std::nullopt;
    const auto value = cleaned.getDoubleValue();
    if (! std::isfinite(value) || value < 20.0 || value > 320.0)
        return std::nullopt;
    return value;
}

} // namespace nolk::ui::padeditor
