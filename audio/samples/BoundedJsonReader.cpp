/*
 * Runs the text through the sequencer's bounded parse under this class's own nesting limit and
 * turns each refusal into a failed result with a short reason.
 */
#include "audio/samples/BoundedJsonReader.h"

#include "sequencer/BoundedJsonParser.h"

namespace nolk::audio
{
juce::Result BoundedJsonReader::parse(const juce::String& text, juce::var& parsed)
{
    sequencer::JsonParseLimits limits;
    // The other limits keep their defaults.
    limits.maximumNesting = maximumNestingDepth;

    switch (sequencer::parseBoundedJson(text.toStdString(), parsed, limits))
    {
        case sequencer::JsonTextRefusal::none:
            return juce::Result::ok();
        case sequencer::JsonTextRefusal::tooLarge:
            return juce::Result::fail("the text is too large");
        case sequencer::JsonTextRefusal::nestedTooDeeply:
            return juce::Result::fail("the text is nested too deeply");
        case sequencer::JsonTextRefusal::numberOutOfRange:
            return juce::Result::fail("a number is too large");
        // Malformed text shares the return below, which also covers a value outside the listed
        // cases.
        case sequencer::JsonTextRefusal::malformed:
            break;
    }
    return juce::Result::fail("the text is not JSON");
}
} // namespace nolk::audio
