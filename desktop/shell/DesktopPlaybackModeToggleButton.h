#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/settings/SettingsUnderlineButton.h"
#include "runtime/ProjectSession.h"
#include "ui/menu/DropdownMenuItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

// Shows what PLAY plays (PATTERN, SEQUENCE or SONG) and, through the shared dropdown
// overlay, lets the user choose it. Without an overlay a click does nothing.
class DesktopPlaybackModeToggleButton final : public juce::Component, private runtime::ProjectSession::Listener
{
public:
    DesktopPlaybackModeToggleButton(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopPlaybackModeToggleButton() override;

    void setMenuOverlay(ui::DropdownMenuOverlay* overlay) noexcept { menuOverlay = overlay; }

    void refresh();
    std::vector<ui::DropdownMenuItem> playbackTargetItems() const;
    void showPlaybackModeMenu();
    // The menu's row ids.
    static constexpr int patternItemId = 1;
    static constexpr int sequenceItemId = 2;
    static constexpr int songItemId = 3;
    // What a menu row does: the pattern, sequence 1 or the song; any other id nothing.
    void selectPlaybackTarget(int id);

    SettingsUnderlineButton& button() noexcept { return inner; }

    void resized() override;

private:
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override { refresh(); }

    runtime::ProjectSession& session;
    SettingsUnderlineButton inner;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
};

} // namespace nolk::desktop
