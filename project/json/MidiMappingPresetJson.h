#pragma once

#include "domain/MidiMapping.h"

#include <string>
#include <vector>

namespace nolk::project
{

// The text of a MIDI-mapping preset file: a project's MIDI-learn table on its own, so the
// same controller layout can be loaded into other projects. The project serializer's two
// preset members hand over to these.

// {"format": "nolk-midi-mapping-preset", "formatMajor": 1, "midiMappings": [...]} on one
// line; invalid mappings are left out.
std::string serializeMidiMappingPreset(const std::vector<domain::MidiMapping>& mappings);

// The valid mappings of "midiMappings" (or, when that key is missing, of the older
// "mappings") in file order, duplicates included; "format" and "formatMajor" are not
// checked. Throws std::runtime_error with "Invalid Nolk Studio MIDI mapping preset JSON."
// when the text is not JSON or its root is not an object.
std::vector<domain::MidiMapping> deserializeMidiMappingPreset(const std::string& presetText);

} // namespace nolk::project
