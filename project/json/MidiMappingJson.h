#pragma once

#include "domain/MidiMapping.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace nolk::project
{

// MIDI mappings as project.json's "midiMappings" array and the body of a mapping preset.
// Each element is {"source": {...}, "parameter": {...}}.

// Mappings that MidiMapping::isValid refuses are left out. An audio-track id is written so
// that its exact 64-bit value survives (a JSON integer, or decimal text beyond 2^63 - 1).
juce::var serializeMidiMappings(const std::vector<domain::MidiMapping>& mappings);

// Lenient: anything but an array gives no mappings; elements that are not objects or that
// MidiMapping::isValid refuses are skipped. Every returned mapping is valid and the order is
// the file's; duplicates are kept (deduplication is ProjectModel::setMidiMappings' job).
std::vector<domain::MidiMapping> deserializeMidiMappings(const juce::var& value);

} // namespace nolk::project
