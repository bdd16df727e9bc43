#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{
/** Parses JSON text that came from a web service, through the one bounded parse (nesting,
    size and number range checked before the framework's parser sees it), with a tighter
    nesting limit: no answer of the service nests deeper. */
class BoundedJsonReader
{
public:
    static constexpr int maximumNestingDepth = 64;

    /** The parsed value of an object or array text; a failed result carries the reason. */
    static juce::Result parse(const juce::String& text, juce::var& parsed);
};
} // namespace nolk::audio
