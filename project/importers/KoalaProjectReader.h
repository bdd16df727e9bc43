#pragma once

#include "project/importers/KoalaDecodedProject.h"

#include <juce_core/juce_core.h>

namespace nolk::project
{

class ForeignZipArchive;

// The sentences a Koala import fails with, besides those of the archive's entry readers.
namespace koalaMessages
{
inline constexpr const char* sourceLabel = "Koala project";
inline constexpr const char* unreadable = "Selected Koala project is empty or unreadable.";
inline constexpr const char* notKoalaProject = "Selected file is not a Koala project.";
inline constexpr const char* noSamplePads = "Koala project does not contain sample pads.";
inline constexpr const char* sampleWriteFailed = "Could not write Koala sample into the project package.";
inline constexpr const char* tooLarge = "Koala project is too large to import.";
} // namespace koalaMessages

// Reads a Koala Sampler archive: "sampler/sampler.json" and "sequence.json" (both needed,
// both JSON objects), "song.json" and "mixer.json" when present. Missing or unusable values
// take their defaults and are limited to their ranges; note times become ticks. Throws
// std::runtime_error with the user's sentence when a needed document is missing, unreadable
// or of the wrong kind, when no sample pad is left, or when the sequences hold more notes
// than the import's limits allow.
KoalaDecodedProject parseKoalaProjectArchive(ForeignZipArchive& archive);

// The sample's name from "samples", or "Koala Sample <id>" when it has none.
juce::String koalaSampleDisplayName(const KoalaDecodedProject& decoded, int sampleId);

} // namespace nolk::project
