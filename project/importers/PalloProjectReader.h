#pragma once

#include "project/importers/PalloDecodedProject.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::project
{

class ForeignImportBudget;
struct ForeignImportLimits;

// The sentences a Pallo import fails with.
namespace palloMessages
{
inline constexpr const char* notPalloProject = "Selected file is not a PALLO project.";
inline constexpr const char* missingProjectState = "PALLO project is missing ProjectState.";
inline constexpr const char* missingPadSlots = "PALLO project must contain 32 pad slots.";
inline constexpr const char* undecodableSample = "Could not decode embedded PALLO sample data.";
inline constexpr const char* sampleWriteFailed = "Could not write embedded PALLO sample into the project package.";
inline constexpr const char* tooLarge = "PALLO project is too large to import.";
} // namespace palloMessages

// Reads a Pallo project file (XML, root "PalloState") through the checked reader: the file
// within the limits, no document type, nesting of at most 32 elements. Missing or unusable
// values take their defaults and numbers are limited to their ranges; only a file that is no
// Pallo project, lacks "ProjectState" or has fewer than 32 pads throws std::runtime_error.
PalloDecodedProject readPalloProject(const juce::File& file, const ForeignImportLimits& limits,
                                     ForeignImportBudget& budget);

// The same for the file's text.
PalloDecodedProject parsePalloProject(std::string text, const ForeignImportLimits& limits);

// "effectSlotType0".."5" (no prefix) or prefix + "SlotType0".."5"; a present attribute sets
// its slot to its value limited to 0..19.
void readPalloEffectSlots(const juce::XmlElement& element, const juce::String& prefix, PalloEffectSlots& slots);

// "effectPageControl0".."19" (no prefix) or prefix + "Control0".."19"; a present attribute
// sets its control to its value limited to 0..1.
void readPalloEffectControls(const juce::XmlElement& element, const juce::String& prefix,
                             PalloEffectControls& controls);

} // namespace nolk::project
