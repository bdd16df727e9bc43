#pragma once

#include <juce_core/juce_core.h>

namespace nolk::platform
{

// The text upper-cased by the full Unicode rules, whatever the process's locale: "Bäss straße"
// becomes "BÄSS STRASSE". The framework's own upper-casing goes through the C library, which in
// the default "C" locale changes ASCII letters only.
juce::String upperCaseText(const juce::String& text);

} // namespace nolk::platform
