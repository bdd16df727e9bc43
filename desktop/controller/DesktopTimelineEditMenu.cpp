#include "desktop/controller/DesktopTimelineEditMenu.h"

namespace nolk::desktop
{

DesktopTimelineEditMenu::DesktopTimelineEditMenu(Hooks hooksToUse) : hooks(std::move(hooksToUse))
{
}

DesktopTimelineEditMenu::Tool DesktopTimelineEditMenu::activeTool() const
{
    return hooks.currentTool ? static_cast<Tool>(hooks.currentTool()) : tool;
}

void DesktopTimelineEditMenu::chooseTool(Tool chosen)
{
    if (chosen == activeTool())
        return;
    tool = chosen;
    if (hooks.syncToolButtons)
        hooks.syncToolButtons();
    if (hooks.toolChanged)
        hooks.toolChanged(static_cast<int>(tool));
}

void DesktopTimelineEditMenu::perform(Command command)
{
    if (auto& run = hooks.commands[static_cast<std::size_t>(command)])
        run();
    if (hooks.menuChanged)
        hooks.menuChanged();
}

} // namespace nolk::desktop
