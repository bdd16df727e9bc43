/*
 * Tests the left pane first, so it answers when both detached panes show BROWSER; a detached
 * window showing it in neither falls through to the main window.
 */
#include "desktop/controller/mcp/DesktopMcpBrowserRouting.h"

namespace nolk::desktop
{

McpBrowserHost chooseMcpBrowserHost(std::optional<std::pair<Page, Page>> detachedPages)
{
    if (!detachedPages.has_value())
        return McpBrowserHost::mainWindow;
    if (detachedPages->first == Page::BROWSER)
        return McpBrowserHost::detachedLeftPane;
    if (detachedPages->second == Page::BROWSER)
        return McpBrowserHost::detachedRightPane;
    return McpBrowserHost::mainWindow;
}

} // namespace nolk::desktop
