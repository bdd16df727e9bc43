#pragma once

#include "sequencer/BoundedJsonParser.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::project
{

// Every JSON text of a project goes through the one bounded parse.
using sequencer::JsonParseLimits;
using sequencer::parseJsonObjectText;

// The framework's single-line form ("{"a": 1, "b": [2.5]}"), with no line break. Both forms
// read back to the same values (see sequencer/JsonTextWriter.h).
std::string writeSingleLineJson(const juce::var& value);

// The framework's multi-line form (line breaks and two-space indentation).
std::string writeMultiLineJson(const juce::var& value);

} // namespace nolk::project
