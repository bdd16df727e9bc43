#pragma once

#include "project/importers/OstraDecodedProject.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace nolk::project
{

class ForeignZipArchive;

// The sentences an Ostra import fails with, besides those of the archive's entry readers.
namespace ostraMessages
{
inline constexpr const char* sourceLabel = "OSTRA project";
inline constexpr const char* unreadable = "Selected OSTRA project is empty or unreadable.";
inline constexpr const char* notOstraProject = "Selected file is not an OSTRA project.";
inline constexpr const char* missingUiState = "OSTRA project is missing uiState.";
inline constexpr const char* noSamplePads = "OSTRA project does not contain sample pads.";
inline constexpr const char* sampleWriteFailed = "Could not write OSTRA sample into the project package.";
inline constexpr const char* tooLarge = "OSTRA project is too large to import.";
} // namespace ostraMessages

// Takes each pad's sample as it is read, pads in ascending order, with the pad already filled
// (its metadata from these bytes). The reader keeps no sample, so an import holds one at a
// time.
using OstraSampleSink = std::function<void(const OstraPad& pad, const std::string& bytes)>;

// Reads an Ostra archive: "config.json" (a JSON object holding the object "uiState") and the
// WAV entry of each pad, "bank-<A..D>/pad-<1..8>.wav" or "bank-<A..D>/pad-<1..8>-<any>.wav",
// the first in the archive that matches. Missing or unusable values take their defaults and
// are limited to their ranges; note times become ticks; segments with notes become sequences,
// and in song mode the song steps become song entries. Throws std::runtime_error with the
// user's sentence when config.json is missing, unreadable or of the wrong kind, a pad's
// sample cannot be read within the limits, no pad has a usable sample, or the segments hold
// more notes than the import's limits allow.
OstraDecodedProject parseOstraProjectArchive(ForeignZipArchive& archive, const OstraSampleSink& takeSample);

// "A1".."A8", "B1".."D8".
juce::String ostraDefaultPadName(int index);

// A step map: an array's element j gives j + 1, an object's members named by a decimal
// integer give that number; only entries whose key and value are above 0 are kept.
std::map<int, int> ostraIntegerMap(const juce::var& value);

// Appends the song of `songObject` ("songSteps" step -> segment, "stepRepeats" step -> count)
// in step order, dropping steps whose segment gave no sequence. Whether the project has song
// entries afterwards; false at once when the object has no steps.
bool appendOstraSongEntriesFromObject(OstraDecodedProject& decoded, const juce::var& songObject,
                                      const std::map<int, int>& segmentToSequence);

} // namespace nolk::project
