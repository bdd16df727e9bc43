#pragma once

#include "domain/InsertEffectType.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace nolk::audio::kvist
{

// The value a readout is made of: within 0..1, and 0 for NaN.
float clampedInsertParamValue(float value) noexcept;

// The text a built-in insert's knob shows, and agents read, for a normalised value: the value
// is clamped to 0..1 and turned into the slot's quantity ("+6.0 dB", "9.0 kHz", "45%"). The
// single-knob legacy types and unknown type values write the value as given, with two decimals.
juce::String formatInsertParamValue(domain::InsertEffectType type, int index, float value);

// One quantity in its unit: ":1", "dB", "ms", "Hz", "%", or anything else for a plain number
// with one decimal. No text ever reads as a negative zero.
juce::String formatInsertParamReadout(double value, std::string_view unit);

} // namespace nolk::audio::kvist
