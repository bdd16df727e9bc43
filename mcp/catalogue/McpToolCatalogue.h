#pragma once

// The registration of the service's tools: one registrar built once per service, holding the
// values several tools share and the result producers some handlers copy, and one function per
// tool family that appends that family's definitions in their list positions.
#include "domain/MidiMappedParameter.h"
#include "mcp/ToolRegistry.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::desktop
{
class DesktopMcpService;
}

namespace nolk::mcp
{

// A result a few handlers answer with after their own work, such as the mapping list.
using ResultProducer = std::function<juce::var()>;
// The mapping target and parameter that the arguments of the two mapping edits name.
using MidiMappedParameterReader = std::function<domain::MidiMappedParameter(const juce::var& arguments)>;

// A registration's read-only flag, by name: readOnlyHint for the clients.
inline constexpr bool readsOnly = true;
inline constexpr bool changesState = false;

class McpToolCatalogue
{
public:
    // Builds the shared values, then the producers. Reads nothing of the service.
    McpToolCatalogue(ToolRegistry& registry, desktop::DesktopMcpService& service);

    // Moves a complete definition onto the end of the list.
    void add(const char* name, const char* title, const char* description, juce::var inputSchema, bool readOnly,
             ToolHandler handler);
    // A tool whose body forwards to a desktop hook (mcp/McpDesktopHookTools).
    void addDesktopHookTool(const char* name, const char* title, const char* description, juce::var inputSchema,
                            bool readOnly);
    // A BROWSER page tool: its handler passes `action` and the arguments unchanged to the
    // service's browser forwarder and answers what that answers.
    void registerBrowserTool(const char* name, const char* title, const char* description, juce::var inputSchema,
                             bool readOnly, const juce::String& action);

    ToolRegistry& registry;
    desktop::DesktopMcpService& service;

    // Shared by reference among the schemas that place them.
    const juce::var stringArraySchema;
    const juce::var automationPointSchema;
    const juce::var timelineItemKindSchema;
    const juce::var browserPathIndexProperties;

    // Copied into the handlers that answer with them.
    const ResultProducer midiMappingsResult;
    const ResultProducer midiMappingPresetsResult;
    const ResultProducer vstScanPathsResult;
    const ResultProducer pluginScanFormatResult;
    const ResultProducer scannedPluginsResult;
    const MidiMappedParameterReader midiMappedParameterFromArgs;
};

// One function per family, in list order.
void registerWorkspaceProjectDiagnosticsTools(McpToolCatalogue& catalogue);  // 1-15
void registerPluginScanAndMappingTools(McpToolCatalogue& catalogue);         // 16-29
void registerBrowserCatalogueTools(McpToolCatalogue& catalogue);             // 30-49
void registerPadSourceTools(McpToolCatalogue& catalogue);                    // 50-62
void registerTimelineAudioImportTools(McpToolCatalogue& catalogue);          // 63-65
void registerPadPatternTransportSettingsTools(McpToolCatalogue& catalogue);  // 66-80
void registerTimelinePlacementTools(McpToolCatalogue& catalogue);            // 81-86
void registerAutomationTools(McpToolCatalogue& catalogue);                   // 87-92
void registerTimelineEraseTool(McpToolCatalogue& catalogue);                 // 93
void registerMidiClipTools(McpToolCatalogue& catalogue);                     // 94-102
void registerPatternSequenceTools(McpToolCatalogue& catalogue);              // 103-119
void registerPadSoundMixerTools(McpToolCatalogue& catalogue);                // 120-128
void registerSampleJobTools(McpToolCatalogue& catalogue);                    // 129-141
void registerInsertChainTools(McpToolCatalogue& catalogue);                  // 142-153
void registerRenderStemTools(McpToolCatalogue& catalogue);                   // 154-160
void registerTimelineTrackTools(McpToolCatalogue& catalogue);                // 161-172
void registerTimelineMuteViewBounceTools(McpToolCatalogue& catalogue);       // 173-184

} // namespace nolk::mcp
