// The service's tool list: every family of the catalogue in list order.
#include "mcp/DesktopMcpService.h"

#include "mcp/catalogue/McpToolCatalogue.h"

namespace nolk::desktop
{

void DesktopMcpService::registerTools()
{
    mcp::McpToolCatalogue catalogue(registry, *this);

    mcp::registerWorkspaceProjectDiagnosticsTools(catalogue);
    mcp::registerPluginScanAndMappingTools(catalogue);
    mcp::registerBrowserCatalogueTools(catalogue);
    mcp::registerPadSourceTools(catalogue);
    // TOOL FAMILY 63-65: registerTimelineAudioImportTools(catalogue) goes here.
    mcp::registerPadPatternTransportSettingsTools(catalogue);
    // TOOL FAMILY 81-86: registerTimelinePlacementTools(catalogue) goes here.
    // TOOL FAMILY 87-92: registerAutomationTools(catalogue) goes here.
    // TOOL FAMILY 93: registerTimelineEraseTool(catalogue) goes here.
    // TOOL FAMILY 94-102: registerMidiClipTools(catalogue) goes here.
    // TOOL FAMILY 103-119: registerPatternSequenceTools(catalogue) goes here.
    // TOOL FAMILY 120-128: registerPadSoundMixerTools(catalogue) goes here.
    mcp::registerSampleJobTools(catalogue);
    mcp::registerInsertChainTools(catalogue);
    mcp::registerRenderStemTools(catalogue);
    mcp::registerTimelineTrackTools(catalogue);
    mcp::registerTimelineMuteViewBounceTools(catalogue);
}

} // namespace nolk::desktop
