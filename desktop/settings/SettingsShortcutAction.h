#pragma once

namespace nolk::desktop
{

// The desktop's keyboard shortcut actions, by id. The controller keeps one
// shortcut text per action; the main menu shows them next to its items.
enum class SettingsShortcutAction : int
{
    saveProject,
    saveProjectAs,
    undo,
    redo,
    openSettings,
    openRender,
    openPads,
    openSteps,
    openPiano,
    openSequence,
    openPool,
    openMixer,
    openLive,
    openBrowser,
    increaseTimelineGrid,
    decreaseTimelineGrid,
    toggleWorkspace,
    toggleTransportLoop,
    duplicateTimelineSelection,
    bounceTimelineSelection,
    bounceTimelineSelectionInPlace,
    reverseTimelineAudioClip,
    selectTimelineTool,
    cutTimelineTool,
    eraseTimelineTool,
    listenTimelineTool,
    bendTimelineTool,
    drawTimelineTool,
};

inline constexpr int settingsShortcutActionCount = 28;

} // namespace nolk::desktop
