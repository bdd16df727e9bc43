#pragma once

#include "mcp/McpResultFragments.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>

namespace nolk::desktop
{

// What the header's tempo and signature steppers show and accept.

constexpr double minimumHeaderTempoBpm = 30.0;
constexpr double maximumHeaderTempoBpm = 320.0;

using HeaderSignature = std::pair<int, int>;

// Two decimals without trailing zeros: 120, 97.5, 133.33.
juce::String tempoText(double bpm);
// Digits with at most one point and at least one digit, limited to 30..320; anything else
// gives no value.
std::optional<double> parseTempoText(const juce::String& text);

// signatureText ("6/8") is the one the MCP results write.
// Blanks are ignored ("6 / 8"); only the signatures the sequencer plays are accepted.
std::optional<HeaderSignature> parseSignatureText(const juce::String& text);

// The signatures the stepper cycles through, in order.
const std::array<HeaderSignature, 5>& signatureOptions();
// `delta` places along the list, wrapping both ways; one outside the list steps as 4/4.
HeaderSignature steppedSignature(HeaderSignature current, int delta);

} // namespace nolk::desktop
