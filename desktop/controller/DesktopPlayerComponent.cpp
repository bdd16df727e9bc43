#include "desktop/controller/DesktopPlayerComponent.h"

#include "desktop/controller/DesktopThemeStore.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

class DesktopPlayerComponent::Impl final : private ui::ThemeListener
{
public:
    Impl(DesktopPlayerComponent& ownerToUse, juce::ApplicationProperties& settingsToUse,
         runtime::PerformanceStatusProvider& performanceStatusToUse, DesktopDiagnosticsService& diagnosticsToUse)
        : owner(ownerToUse),
          settings(settingsToUse),
          performanceStatus(performanceStatusToUse),
          diagnostics(diagnosticsToUse),
          themeStore(theme, *settings.getUserSettings())
    {
        theme.addListener(*this);
    }

    ~Impl() override { theme.removeListener(*this); }

    DesktopPlayerComponent& owner;
    juce::ApplicationProperties& settings;
    runtime::PerformanceStatusProvider& performanceStatus;
    DesktopDiagnosticsService& diagnostics;
    // The theme is made before and goes after everything that listens to it.
    ui::ThemeSettings theme;
    DesktopThemeStore themeStore;

private:
    void themeChanged() override { owner.repaint(); }
};

DesktopPlayerComponent::DesktopPlayerComponent(juce::ApplicationProperties& settings,
                                               runtime::PerformanceStatusProvider& performanceStatus,
                                               DesktopDiagnosticsService& diagnostics)
    : impl(std::make_unique<Impl>(*this, settings, performanceStatus, diagnostics))
{
    setOpaque(true);
    // The user's colours apply once the UI is built.
    impl->themeStore.load();
    setSize(1280, 720);
}

DesktopPlayerComponent::~DesktopPlayerComponent() = default;

ui::ThemeSettings& DesktopPlayerComponent::themeSettings() noexcept
{
    return impl->theme;
}

void DesktopPlayerComponent::requestApplicationQuit()
{
    // Nothing can be unsaved yet, so quitting needs no question.
    juce::JUCEApplicationBase::quit();
}

// Until the session and the workspaces arrive there is no project work to
// refuse, nothing recent, no shortcut, nothing to undo, copy or bounce, and
// the actions have nothing to act on.
bool DesktopPlayerComponent::canPerformProjectMenuAction() const { return true; }
std::vector<DesktopMainMenuTarget::RecentProjectMenuItem> DesktopPlayerComponent::recentProjectMenuItems() const
{
    return {};
}
juce::String DesktopPlayerComponent::shortcutTextForMenuAction(SettingsShortcutAction) const { return {}; }

void DesktopPlayerComponent::beginNewProjectFromMenu() {}
void DesktopPlayerComponent::beginLoadProjectFromMenu() {}
void DesktopPlayerComponent::beginLoadRecentProjectFromMenu(const juce::File&) {}
void DesktopPlayerComponent::importFromPhoneFromMenu() {}
void DesktopPlayerComponent::beginSaveProjectFromMenu() {}
void DesktopPlayerComponent::beginSaveProjectAsFromMenu() {}
void DesktopPlayerComponent::openRenderFromMenu() {}
void DesktopPlayerComponent::openPreferencesFromMenu() {}

bool DesktopPlayerComponent::canUndoFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canRedoFromEditMenu() const { return false; }
void DesktopPlayerComponent::undoFromEditMenu() {}
void DesktopPlayerComponent::redoFromEditMenu() {}
void DesktopPlayerComponent::selectTimelineToolFromEditMenu() {}
void DesktopPlayerComponent::cutTimelineToolFromEditMenu() {}
void DesktopPlayerComponent::eraseTimelineToolFromEditMenu() {}
void DesktopPlayerComponent::listenTimelineToolFromEditMenu() {}
void DesktopPlayerComponent::bendTimelineToolFromEditMenu() {}
void DesktopPlayerComponent::drawTimelineToolFromEditMenu() {}
bool DesktopPlayerComponent::canCopyFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canPasteFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canDuplicateFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canBounceFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canBounceInPlaceFromEditMenu() const { return false; }
bool DesktopPlayerComponent::canReverseAudioClipFromEditMenu() const { return false; }
void DesktopPlayerComponent::copyFromEditMenu() {}
void DesktopPlayerComponent::pasteFromEditMenu() {}
void DesktopPlayerComponent::duplicateFromEditMenu() {}
void DesktopPlayerComponent::bounceToNewTrackFromEditMenu() {}
void DesktopPlayerComponent::bounceInPlaceFromEditMenu() {}
void DesktopPlayerComponent::reverseAudioClipFromEditMenu() {}

void DesktopPlayerComponent::openPadsFromViewMenu() {}
void DesktopPlayerComponent::openStepsFromViewMenu() {}
void DesktopPlayerComponent::openPianoFromViewMenu() {}
void DesktopPlayerComponent::openSequenceFromViewMenu() {}
void DesktopPlayerComponent::openPoolFromViewMenu() {}
void DesktopPlayerComponent::openLiveFromViewMenu() {}
void DesktopPlayerComponent::openBrowserFromViewMenu() {}
void DesktopPlayerComponent::toggleWorkspaceFromViewMenu() {}
void DesktopPlayerComponent::toggleKeyboardFromViewMenu() {}
void DesktopPlayerComponent::toggleMetronomeFromViewMenu() {}
void DesktopPlayerComponent::openHistoryFromViewMenu() {}
void DesktopPlayerComponent::toggleMidiFromViewMenu() {}

void DesktopPlayerComponent::paint(juce::Graphics& g)
{
    g.fillAll(impl->theme.colour(ui::ThemeColourRole::appBackground));
}

void DesktopPlayerComponent::resized()
{
}

} // namespace nolk::desktop
