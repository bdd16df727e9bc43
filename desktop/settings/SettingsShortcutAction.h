#pragma once

#include <array>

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

// A key the user cannot rebind, listed after the table on the SHORTCUTS page.
struct SettingsFixedShortcutItem
{
    const char* label;
    const char* keyText;
};

// File > Exit's key, as the desktop's programs quit.
inline constexpr const char* quitShortcutText = "CMND/CTRL+Q";

// SPACE plays and pauses wherever no shortcut takes it; the quit key.
inline constexpr std::array<SettingsFixedShortcutItem, 2> settingsFixedShortcutItems { {
    { "PLAY / PAUSE", "SPACE" },
    { "QUIT", quitShortcutText },
} };

} // namespace nolk::desktop
