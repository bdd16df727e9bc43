/*
 * Builds the values that several tools share and turns a tool's description into an entry at the
 * end of the registry. The family functions call these methods on one registrar; the two
 * forwarding methods make a handler and then go through add. What the lambdas here capture by
 * reference is the service or an object it hands out, not the registrar, so those must live for as
 * long as the stored handlers can be called.
 */
#include "mcp/catalogue/McpToolCatalogue.h"

#include "mcp/DesktopMcpService.h"
#include "mcp/McpDesktopHookTools.h"
#include "mcp/McpJson.h"
#include "mcp/McpSchemaBuilders.h"
#include "mcp/tools/McpMidiMappingHandlers.h"
#include "mcp/tools/McpMidiMappingPresetHandlers.h"
#include "mcp/tools/McpPluginScanHandlers.h"
#include "project/MidiMappingPresetFiles.h"

namespace nolk::mcp
{
// Members are initialised in the order of their declaration, and service has to come before the
// producers, whose captures use it. Those captures call projectSession() and getCallbacks() once,
// now, and keep the references; the lambda bodies run at each use, so a result is built anew every
// time.
McpToolCatalogue::McpToolCatalogue(ToolRegistry& registryToFill, desktop::DesktopMcpService& serviceToBind)
    : registry(registryToFill),
      service(serviceToBind),
      stringArraySchema(json::object({ { "type", "array" }, { "items", plainSchema("string") } })),
      automationPointSchema(objectSchema(
          json::object({ { "beat", numberSchema(0.0, 1000000.0,
                                                "Timeline beat position, where 4 beats equals one 4/4 bar") },
                         { "value", numberSchema(-1000000.0, 1000000.0, "Parameter value in descriptor units") } }),
          { "beat", "value" })),
      timelineItemKindSchema(stringEnumSchema({ "sequence_block", "pad_clip", "audio_clip", "midi_clip" })),
      browserPathIndexProperties(
          json::object({ { "path", stringSchema("Filesystem path") },
                         { "index", integerSchema(0, maxToolInteger, "Visible Browser list index") } })),
      midiMappingsResult([&session = service.projectSession()] { return handlers::mappingListResult(session); }),
      midiMappingPresetsResult([] { return handlers::presetListResult(project::midiMappingPresetDirectory()); }),
      vstScanPathsResult(
          [&callbacks = service.getCallbacks()] { return handlers::scanPathListResult(callbacks); }),
      pluginScanFormatResult([&callbacks = service.getCallbacks()] { return handlers::scanFormatResult(callbacks); }),
      scannedPluginsResult(
          [&callbacks = service.getCallbacks()] { return handlers::scannedPluginListResult(callbacks); }),
      midiMappedParameterFromArgs([&mcpService = service](const juce::var& arguments) {
          return handlers::readMidiMappedParameter(mcpService, arguments);
      })
{
}

void McpToolCatalogue::add(const char* name, const char* title, const char* description, juce::var inputSchema,
                           bool readOnly, ToolHandler handler)
{
    // Call order becomes list order. The schema and the handler are moved out of the by-value
    // parameters, so neither may be used after this statement.
    registry.push_back({ .name = name,
                         .title = title,
                         .description = description,
                         .inputSchema = std::move(inputSchema),
                         .readOnly = readOnly,
                         .handler = std::move(handler) });
}

void McpToolCatalogue::addDesktopHookTool(const char* name, const char* title, const char* description,
                                          juce::var inputSchema, bool readOnly)
{
    // The tool's name also goes to desktopHookHandler, so renaming a tool changes the name that
    // the hook's handler is built with.
    add(name, title, description, std::move(inputSchema), readOnly, desktopHookHandler(name, service));
}

void McpToolCatalogue::registerBrowserTool(const char* name, const char* title, const char* description,
                                           juce::var inputSchema, bool readOnly, const juce::String& action)
{
    // action is copied into the lambda because the parameter is a reference, often to a temporary
    // made from a literal, which is gone before the tool is first called.
    add(name, title, description, std::move(inputSchema), readOnly,
        [&forwarder = service, action](const juce::var& arguments) { return forwarder.browserTool(action, arguments); });
}

} // namespace nolk::mcp
