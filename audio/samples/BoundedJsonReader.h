#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{
/** Parses JSON text that came from outside. The framework's parser recurses once per nesting
    level and accumulates integers without an overflow check, so text nested too deeply or
    with overlong numbers is refused before it reaches the parser. */
class BoundedJsonReader
{
public:
    static constexpr int maximumNestingDepth = 64;
    static constexpr int maximumDigitsInNumber = 18;

    /** The parsed value of an object or array text; a failed result carries the reason. */
    static juce::Result parse(const juce::String& text, juce::var& parsed);
};
} // namespace nolk::audio
