#pragma once

#include "desktop/shell/DesktopMainMenuTarget.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace nolk::runtime
{
class PerformanceStatusProvider;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopDiagnosticsService;
class DesktopPlayerComponentTestAccess;
struct DesktopControllerServices;

// The main window's only content and the public face of the controller behind it, which owns
// the session, the engine, the devices and every workspace. The menu asks it what is enabled
// and runs its actions through it.
class DesktopPlayerComponent final : public juce::Component, public DesktopMainMenuTarget
{
public:
    DesktopPlayerComponent(juce::ApplicationProperties& settings, runtime::PerformanceStatusProvider& performanceStatus,
                           DesktopDiagnosticsService& diagnostics);
    // With some of the application's services replaced (tests).
    DesktopPlayerComponent(juce::ApplicationProperties& settings, runtime::PerformanceStatusProvider& performanceStatus,
                           DesktopDiagnosticsService& diagnostics, DesktopControllerServices services);
    ~DesktopPlayerComponent() override;

    // Called whenever what the main menu shows may have changed; the main window
    // sets it and clears it before it goes.
    std::function<void()> onMenuStateChanged;

    // The one live colour theme; every themed component keeps a reference.
    ui::ThemeSettings& themeSettings() noexcept;

    // Every request to quit ends here, so the controller can decide first.
    void requestApplicationQuit();

    // Hands the guide to the desktop's viewer for HTML; a guide that is missing, or no viewer
    // that starts, is said on the problem card with the guide's path.
    void openUserGuide(const juce::File& guide);

    bool canPerformProjectMenuAction() const override;
    std::vector<RecentProjectMenuItem> recentProjectMenuItems() const override;
    juce::String shortcutTextForMenuAction(SettingsShortcutAction action) const override;

    void beginNewProjectFromMenu() override;
    void beginLoadProjectFromMenu() override;
    void beginLoadRecentProjectFromMenu(const juce::File& project) override;
    void importFromPhoneFromMenu() override;
    void beginSaveProjectFromMenu() override;
    void beginSaveProjectAsFromMenu() override;
    void openRenderFromMenu() override;
    void openPreferencesFromMenu() override;

    bool canUndoFromEditMenu() const override;
    bool canRedoFromEditMenu() const override;
    void undoFromEditMenu() override;
    void redoFromEditMenu() override;
    void selectTimelineToolFromEditMenu() override;
    void cutTimelineToolFromEditMenu() override;
    void eraseTimelineToolFromEditMenu() override;
    void listenTimelineToolFromEditMenu() override;
    void bendTimelineToolFromEditMenu() override;
    void drawTimelineToolFromEditMenu() override;
    bool canCopyFromEditMenu() const override;
    bool canPasteFromEditMenu() const override;
    bool canDuplicateFromEditMenu() const override;
    bool canBounceFromEditMenu() const override;
    bool canBounceInPlaceFromEditMenu() const override;
    bool canReverseAudioClipFromEditMenu() const override;
    void copyFromEditMenu() override;
    void pasteFromEditMenu() override;
    void duplicateFromEditMenu() override;
    void bounceToNewTrackFromEditMenu() override;
    void bounceInPlaceFromEditMenu() override;
    void reverseAudioClipFromEditMenu() override;

    void openPadsFromViewMenu() override;
    void openStepsFromViewMenu() override;
    void openPianoFromViewMenu() override;
    void openSequenceFromViewMenu() override;
    void openPoolFromViewMenu() override;
    void openLiveFromViewMenu() override;
    void openBrowserFromViewMenu() override;
    void toggleWorkspaceFromViewMenu() override;
    void toggleKeyboardFromViewMenu() override;
    void toggleMetronomeFromViewMenu() override;
    void openHistoryFromViewMenu() override;
    void toggleMidiFromViewMenu() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    friend class DesktopPlayerComponentTestAccess;
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DesktopPlayerComponent)
};

} // namespace nolk::desktop
