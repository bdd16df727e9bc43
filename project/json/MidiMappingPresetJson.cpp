/*
 * Wraps the mapping array in a preset object with a format name and version, and unwraps it again;
 * the elements themselves are handled by the shared mapping code.
 */
#include "project/json/MidiMappingPresetJson.h"

#include "project/json/JsonDocumentText.h"
#include "project/json/JsonValueReaders.h"
#include "project/json/JsonValueWriters.h"
#include "project/json/MidiMappingJson.h"

#include <stdexcept>

namespace nolk::project
{

std::string serializeMidiMappingPreset(const std::vector<domain::MidiMapping>& mappings)
{
    auto root = makeJsonObject();
    setJsonProperty(root, "format", jsonText("nolk-midi-mapping-preset"));
    setJsonProperty(root, "formatMajor", jsonInteger(1));
    setJsonProperty(root, "midiMappings", serializeMidiMappings(mappings));
    return writeSingleLineJson(root);
}

std::vector<domain::MidiMapping> deserializeMidiMappingPreset(const std::string& presetText)
{
    const auto root = parseJsonObjectText(presetText);

    if (! root)
        throw std::runtime_error("Invalid Nolk Studio MIDI mapping preset JSON.");

    // The fallback applies only to an absent or null key: a "midiMappings" that is, say, a string
    // still wins and gives no mappings.
    const auto& current = jsonProperty(*root, "midiMappings");
    return deserializeMidiMappings(isMissingJsonValue(current) ? jsonProperty(*root, "mappings") : current);
}

} // namespace nolk::project
