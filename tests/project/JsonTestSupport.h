#pragma once

#include "tests/support/JsonKeys.h"

#include "project/json/JsonDocumentText.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace nolk::project::test
{

// Any JSON value (scalars included) as the project's reader builds it; void when it refuses.
inline juce::var parseJsonValue(const std::string& text)
{
    juce::var parsed;
    sequencer::parseBoundedJson(text, parsed, {}, sequencer::JsonRoot::anyValue);
    return parsed;
}

// Through text and back, as a saved and loaded file goes.
inline juce::var throughText(const juce::var& value)
{
    return parseJsonValue(writeSingleLineJson(value));
}

using nolk::test::keysOf;

// The elements of an array value; none for any other value.
inline const juce::Array<juce::var>& arrayOf(const juce::var& value)
{
    static const juce::Array<juce::var> none;
    return value.isArray() ? *value.getArray() : none;
}

inline bool hasKey(const juce::var& object, const char* key)
{
    auto* dynamicObject = object.getDynamicObject();
    return dynamicObject != nullptr && dynamicObject->hasProperty(key);
}

} // namespace nolk::project::test
