#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace nolk::project
{

// Every "packageRelativeAssetPath" text found anywhere in a JSON value: pads name their
// samples this way in project.json, and the sequencer state the timeline's audio assets.
// Walked to a fixed depth; deeper content is none of ours.
std::vector<std::string> assetPathsNamedIn(const juce::var& value);

// The same for a JSON text, read through the bounded parse; none for empty text. Nothing at
// all for text that cannot be read, so that callers can tell "names nothing" from "cannot say".
std::optional<std::vector<std::string>> assetPathsNamedInJson(const std::string& jsonText);

} // namespace nolk::project
