/*
 * Saves, removes and loads MIDI mapping presets as files, and lists the preset folder. Saving and
 * removing work on files and answer with the folder's new listing, without a generation check or
 * an undo step. Loading reads and parses the file first, copies it into the folder when it came
 * from a path, and only then replaces the project's mappings inside an undo gesture. Its answer is
 * the mapping list rather than the preset list.
 */
#include "mcp/tools/McpMidiMappingPresetHandlers.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpJson.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"
#include "mcp/tools/McpHandlerReaders.h"
#include "mcp/tools/McpMidiMappingHandlers.h"
#include "platform/FolderCreation.h"
#include "project/MidiMappingPresetFiles.h"
#include "runtime/ProjectSession.h"

#include <optional>

namespace nolk::mcp::handlers
{
namespace
{
// Turns the writer's result into a ToolError with its own text for a missing folder. A failed
// write leaves the switch and shares the final throw with a value outside the enum.
void writePresetOrThrow(const juce::File& file, const std::vector<domain::MidiMapping>& mappings)
{
    switch (project::writeMidiMappingPresetFile(file, mappings))
    {
        case project::MidiMappingPresetWrite::written:
            return;
        case project::MidiMappingPresetWrite::folderNotCreated:
            throw ToolError("Could not create MIDI mapping preset folder");
        case project::MidiMappingPresetWrite::fileNotWritten:
            break;
    }
    throw ToolError("Could not write MIDI mapping preset file");
}

juce::File withPresetExtension(const juce::File& file)
{
    if (file.getFileName().endsWithIgnoreCase(project::midiMappingPresetExtension))
        return file;
    // Replaces an extension that is already there: "stage.json" becomes "stage.nolkmidimap", while
    // "stage.NOLKMIDIMAP" was returned unchanged above.
    return file.withFileExtension(project::midiMappingPresetExtension);
}
} // namespace

juce::var presetListResult(const juce::File& presetFolder)
{
    juce::Array<juce::var> presets;
    // The name drops the extension, so the path is what tells a ".json" preset from a
    // ".nolkmidimap" one.
    for (const auto& file : project::listMidiMappingPresetFiles(presetFolder))
        presets.add(json::object(
            { { "name", file.getFileNameWithoutExtension() }, { "path", file.getFullPathName() } }));

    return json::object(
        { { "ok", true }, { "presetDirectory", presetFolder.getFullPathName() }, { "presets", presets } });
}

ToolHandler saveMidiMappingPreset(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        const auto folder = project::midiMappingPresetDirectory();
        const auto preset = project::midiMappingPresetFileForName(folder, requireString(arguments, "name"));
        // Stays empty when no "path" is sent, and then only the folder's copy is written.
        std::optional<juce::File> shared;
        if (hasArgument(arguments, "path"))
            shared = withPresetExtension(requireAbsolutePath(arguments, "path"));
        // Refused before either copy is written.
        if (shared && ! platform::fitsTheFileSystem(*shared))
            throw ToolError("path is longer than a file path may be");

        const auto& mappings = service.projectSession().midiMappings();
        // Both copies come from the same live list. If the second write fails, the folder's copy
        // is already on disk.
        writePresetOrThrow(preset, mappings);
        if (shared)
            writePresetOrThrow(*shared, mappings);
        return presetListResult(folder);
    };
}

ToolHandler removeMidiMappingPreset(desktop::DesktopMcpService&)
{
    // Captures nothing, since removing a preset needs neither the session nor the project.
    return [](const juce::var& arguments) {
        const auto folder = project::midiMappingPresetDirectory();
        // A listed ".json" preset is removed by its name like the others.
        const auto preset = project::listedMidiMappingPresetFile(folder, requireString(arguments, "name"));
        if (! preset.existsAsFile())
            throw ToolError("MIDI mapping preset does not exist");
        if (! preset.deleteFile())
            throw ToolError("Could not remove MIDI mapping preset");
        return presetListResult(folder);
    };
}

ToolHandler loadMidiMappingPreset(desktop::DesktopMcpService& service)
{
    return [&service](const juce::var& arguments) {
        service.requireFreshGeneration(arguments);
        const auto hasName = hasArgument(arguments, "name");
        const auto hasPath = hasArgument(arguments, "path");
        if (! hasName && ! hasPath)
            throw ToolError("Provide name or path");

        const auto folder = project::midiMappingPresetDirectory();
        // A path wins over a name for choosing the file. With both sent, the name only decides
        // what the imported copy is called: name "Live" with a path to "stage.json" reads that
        // file and stores it as "Live".
        const auto source = hasPath ? requireAbsolutePath(arguments, "path")
                                    : project::listedMidiMappingPresetFile(folder, requireString(arguments, "name"));
        const auto presetName = project::safeMidiMappingPresetName(
            hasName ? requireString(arguments, "name") : source.getFileNameWithoutExtension());
        if (! source.existsAsFile())
            throw ToolError("MIDI mapping preset file does not exist");

        juce::String error;
        // Parsed before the import and the undo step, so an unreadable file is neither copied into
        // the folder nor able to change the project.
        const auto mappings = project::readMidiMappingPresetFile(source, error);
        if (! mappings)
            throw ToolError(error.toStdString());

        // A preset given by path is imported into the folder; one read from the folder is there
        // already (a ".json" one stays as it is rather than gaining a second listed copy).
        if (hasPath)
            writePresetOrThrow(project::midiMappingPresetFileForName(folder, presetName), *mappings);

        // The gesture covers the project's mappings only; a copy imported above is a plain file
        // and stays in the folder after an undo.
        return desktop::runInUndoGesture(service.beginProjectEdit("Load MIDI mapping preset "
                                                                  + presetName.toUpperCase()),
                                         [&] {
                                             if (! service.projectSession().setMidiMappings(*mappings))
                                                 throw ToolError("MIDI mapping preset load was rejected");
                                             return mappingListResult(service.projectSession());
                                         });
    };
}

} // namespace nolk::mcp::handlers
