#pragma once

// Bodies of the MIDI-mapping preset tools over the user's preset folder, the one the settings
// dialog's MIDI page lists. Saving and removing touch only files; loading replaces the
// project's mappings as one undo step. Every "path" must be absolute before any file is
// touched.
#include "mcp/ToolDefinition.h"

#include <juce_core/juce_core.h>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp::handlers
{

// {"ok", "presetDirectory", "presets": [{"name", "path"}]}: the folder's ".nolkmidimap" and
// ".json" files sorted by name ignoring case; a missing folder lists none.
juce::var presetListResult(const juce::File& presetFolder);

// "name" (cleaned into a file name), then the optional "path" for a second copy, which always
// ends in ".nolkmidimap". The folder's copy is written first.
ToolHandler saveMidiMappingPreset(desktop::DesktopMcpService& service);
// "name": its ".nolkmidimap" file, or its ".json" one when only that is there.
ToolHandler removeMidiMappingPreset(desktop::DesktopMcpService& service);
// "name" and/or "path": the file at "path" (stored into the folder under "name", else under its
// own name), else the named preset. Step "Load MIDI mapping preset <NAME>".
ToolHandler loadMidiMappingPreset(desktop::DesktopMcpService& service);

} // namespace nolk::mcp::handlers
