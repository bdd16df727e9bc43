#pragma once

#include <functional>

namespace nolk::desktop
{

// The Edit menu's song-timeline entries: the six edit tools and the clip commands. The
// timeline's track area and toolbar reach it through these hooks; any may stay empty.
class DesktopTimelineEditMenu
{
public:
    enum class Tool
    {
        select = 0,
        cut = 1,
        erase = 2,
        listen = 3,
        bend = 4,
        draw = 5
    };

    enum class Command
    {
        copy,
        paste,
        duplicate,
        bounceToNewTrack,
        bounceInPlace,
        reverseAudioClip
    };
    // The track area's command for each Command.
    struct Commands
    {
        std::function<void()> copy;
        std::function<void()> paste;
        std::function<void()> duplicate;
        std::function<void()> bounceToNewTrack;
        std::function<void()> bounceInPlace;
        std::function<void()> reverseAudioClip;
    };

    struct Hooks
    {
        // The toolbar: it re-lights its tool buttons and repaints, then tells whoever listens.
        std::function<void()> syncToolButtons;
        std::function<void(int toolId)> toolChanged;
        Commands commands;
        // The native menu refreshes what it enables.
        std::function<void()> menuChanged;
        // The tool the timeline shows now (the toolbar changes it too); without it the menu
        // remembers the last tool it chose.
        std::function<int()> currentTool;
    };

    explicit DesktopTimelineEditMenu(Hooks hooks);

    Tool activeTool() const;
    // Choosing the tool already active does nothing at all.
    void chooseTool(Tool chosen);
    // Runs the command, then refreshes the menu even when the command had nothing to act on.
    void perform(Command command);

private:
    const std::function<void()>& commandFor(Command command) const;

    Hooks hooks;
    Tool tool = Tool::select;
};

} // namespace nolk::desktop
