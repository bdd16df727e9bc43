// The service's tool list: every family of the catalogue in list order.
#include "mcp/DesktopMcpService.h"

#include "mcp/catalogue/McpToolCatalogue.h"

namespace nolk::desktop
{

void DesktopMcpService::registerTools()
{
    // The catalogue is a local that ends with this method, so nothing registered through it may
    // keep a reference to it; the registry and the service are what remain.
    mcp::McpToolCatalogue catalogue(registry, *this);

    mcp::registerWorkspaceProjectDiagnosticsTools(catalogue);
    mcp::registerPluginScanAndMappingTools(catalogue);
    mcp::registerBrowserCatalogueTools(catalogue);
    mcp::registerPadSourceTools(catalogue);
    mcp::registerTimelineAudioImportTools(catalogue);
    mcp::registerPadPatternTransportSettingsTools(catalogue);
    mcp::registerTimelinePlacementTools(catalogue);
    mcp::registerAutomationTools(catalogue);
    // Registered apart from the placement tools because the order of these calls is the order of
    // the list: grouping the timeline calls would move tools within it.
    mcp::registerTimelineEraseTool(catalogue);
    mcp::registerMidiClipTools(catalogue);
    mcp::registerPatternSequenceTools(catalogue);
    mcp::registerPadSoundMixerTools(catalogue);
    mcp::registerSampleJobTools(catalogue);
    mcp::registerInsertChainTools(catalogue);
    mcp::registerRenderStemTools(catalogue);
    mcp::registerTimelineTrackTools(catalogue);
    mcp::registerTimelineMuteViewBounceTools(catalogue);
}

} // namespace nolk::desktop
