#pragma once

#include "sequencer/BoundedJsonParser.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::project
{

// Every JSON text of a project goes through the one bounded parse.
using sequencer::JsonParseLimits;
using sequencer::parseJsonObjectText;

// The framework's single-line form ("{"a": 1, "b": [2.5]}"), with no line break.
std::string writeSingleLineJson(const juce::var& value);

// The framework's multi-line form (line breaks and two-space indentation).
std::string writeMultiLineJson(const juce::var& value);

// Both writers keep at most 15 decimal places in every floating-point number: a number the
// framework wrote with more is rounded to 15 (fixed form) or given a 15-decimal mantissa
// (exponent form). Integers, strings and everything else pass unchanged.
std::string limitJsonDecimalPlaces(const std::string& jsonText);

} // namespace nolk::project
