/*
 * Answers which edit tool is active, switches it and runs the clip commands, all through optional
 * hooks that are tested before each call, so an unset one is simply skipped.
 */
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
    // Stored before the hooks run, so a hook that calls activeTool() while currentTool is empty
    // already sees the new choice.
    tool = chosen;
    if (hooks.syncToolButtons)
        hooks.syncToolButtons();
    if (hooks.toolChanged)
        hooks.toolChanged(static_cast<int>(tool));
}

const std::function<void()>& DesktopTimelineEditMenu::commandFor(Command command) const
{
    switch (command)
    {
        case Command::copy: return hooks.commands.copy;
        case Command::paste: return hooks.commands.paste;
        case Command::duplicate: return hooks.commands.duplicate;
        case Command::bounceToNewTrack: return hooks.commands.bounceToNewTrack;
        case Command::bounceInPlace: return hooks.commands.bounceInPlace;
        case Command::reverseAudioClip: return hooks.commands.reverseAudioClip;
    }
    // Static because the caller gets a reference that must outlive this call; being empty, it
    // makes perform skip the run.
    static const std::function<void()> none;
    return none;
}

void DesktopTimelineEditMenu::perform(Command command)
{
    if (const auto& run = commandFor(command))
        run();
    if (hooks.menuChanged)
        hooks.menuChanged();
}

} // namespace nolk::desktop
