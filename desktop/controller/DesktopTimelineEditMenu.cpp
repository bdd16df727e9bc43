#include "desktop/controller/DesktopTimelineEditMenu.h"

namespace nolk::desktop
{

DesktopTimelineEditMenu::DesktopTimelineEditMenu(Hooks hooksToUse) : hooks(std::move(hooksToUse))
{
}

void DesktopTimelineEditMenu::chooseTool(Tool chosen)
{
    if (chosen == tool)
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
