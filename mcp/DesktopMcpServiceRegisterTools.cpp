// The service's tool list: every family of the catalogue in list order.
#include "mcp/DesktopMcpService.h"

#include "mcp/McpDesktopHookTools.h"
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
    mcp::registerTimelineAudioImportTools(catalogue);
    mcp::registerPadPatternTransportSettingsTools(catalogue);
    mcp::registerTimelinePlacementTools(catalogue);
    mcp::registerAutomationTools(catalogue);
    mcp::registerTimelineEraseTool(catalogue);
    mcp::registerMidiClipTools(catalogue);
    mcp::registerPatternSequenceTools(catalogue);
    mcp::registerPadSoundMixerTools(catalogue);
    // TOOL FAMILY 129-141: registerSampleJobTools(catalogue) goes here.
    // TOOL FAMILY 142-153: registerInsertChainTools(catalogue) goes here.
    // TOOL FAMILY 154-160: registerRenderStemTools(catalogue) goes here.
    // TOOL FAMILY 161-172: registerTimelineTrackTools(catalogue) goes here.
    // TOOL FAMILY 173-184: registerTimelineMuteViewBounceTools(catalogue) goes here.

    // TOOL FAMILY 161-184 TEMPORARY: the song timeline's nine UI forwarders keep their plain
    // schemas after the catalogue until their families define them in place; remove this then.
    mcp::registerDesktopTimelineHookTools(registry, *this);
}

} // namespace nolk::desktop
