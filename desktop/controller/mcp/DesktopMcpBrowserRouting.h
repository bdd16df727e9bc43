#pragma once

#include "ui/pages/DesktopPages.h"

#include <optional>
#include <utility>

namespace nolk::desktop
{

enum class McpBrowserHost
{
    mainWindow,
    detachedLeftPane,
    detachedRightPane
};

// Which BROWSER page answers an agent's browser tools: the one the user sees. With the detached
// window built, its left pane's when that shows BROWSER, else its right pane's when that does;
// in every other case the main window's. `detachedPages` holds the detached window's left and
// right pages, and nothing while that window does not exist.
McpBrowserHost chooseMcpBrowserHost(std::optional<std::pair<Page, Page>> detachedPages);

} // namespace nolk::desktop
