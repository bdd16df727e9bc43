#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::audio
{
/** Typed reads of the fields of the web service's JSON answers. A field of the wrong type
    reads as missing; nothing here asserts on or indexes into a value of another shape. */
class LalalAiAnswerFields
{
public:
    /** A property of an object; a void value for a missing property or a non-object. */
    static juce::var property(const juce::var& object, const juce::String& name);

    /** A string as it is, a number or boolean in its text form, anything else empty. */
    static juce::String text(const juce::var& value);

    /** A finite JSON number; nothing for any other value (a numeric string included). */
    static std::optional<double> number(const juce::var& value);

    /** A finite number as an int, clamped into the int range; `fallback` for anything else. */
    static int integer(const juce::var& value, int fallback);
};
} // namespace nolk::audio
