#pragma once

// The texts of the pad editor's header.
#include "domain/AudioSampleAnalysis.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::ui::padeditor
{

// "UNKNOWN" without a tempo; a whole number when within 0.05 of one (half away from zero);
// otherwise one decimal place.
juce::String bpmText(double bpm);

// "   KEY " + the key name and " MIN" or " MAJ", or "UNKNOWN" without a detected key.
juce::String keyText(const domain::AudioSampleAnalysis& analysis);

// "PAD " + the two-digit slot, then " - " + the name unless the title is only the number.
juce::String padTitle(int slot, const juce::String& name, bool numberOnly);

// The typed BPM as a number: trimmed, "," read as ".", nothing unless it lies in 20..320.
std::optional<double> parseBpmEntry(const juce::String& text);

} // namespace nolk::ui::padeditor
