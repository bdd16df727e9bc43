#pragma once

#include "project/ProjectSerializer.h"

#include "domain/MidiMapping.h"

#include <string>
#include <vector>

namespace nolk::project
{

// project.json: the whole project as one line of JSON, format 0.14. Reading is lenient (a
// wrong or missing value takes its default, an unusable array element is skipped), accepts
// every older layout and repairs what a loaded project must not lack: fewer than four
// groups, more than 32 active inserts. Holds no state; any thread may use it.
class JsonProjectSerializer final : public ProjectSerializer
{
public:
    static constexpr int formatMajor = 0;
    static constexpr int formatMinor = 14;

    std::string serialize(const ProjectDocument& document) const override;

    // Throws std::runtime_error with "Invalid Nolk Studio project JSON." (not JSON, or not an
    // object at its root), "Unsupported Nolk Studio project format version." (a newer
    // format) or "Nolk Studio project JSON has no groups." (no group could be read, which
    // would otherwise leave nothing of the user's project to show or save).
    ProjectDocument deserialize(const std::string& text) const override;

    std::string serializeMidiMappingPreset(const std::vector<domain::MidiMapping>& mappings) const;
    std::vector<domain::MidiMapping> deserializeMidiMappingPreset(const std::string& presetText) const;
};

} // namespace nolk::project
