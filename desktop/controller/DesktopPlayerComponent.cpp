/*
 * Gives the main window and its menu one outward component while a private controller does the
 * work. Menu queries and actions are forwarded to the controller's project flows, undo history,
 * timeline menu or mode bar, and the controller's menu-changed signal is passed back out through
 * onMenuStateChanged. The controller is built in the constructor, fills the whole area on every
 * resize and is destroyed before the hook it calls. Apart from that signal and the report of a
 * missing or unopenable guide, no logic of its own lives here.
 */
#include "desktop/controller/DesktopPlayerComponent.h"

#include "desktop/controller/DesktopPlayerComponentImpl.h"
#include "desktop/controller/stems/DesktopStemServiceAddress.h"
#include "platform/DetachedProcessLauncher.h"

namespace nolk::desktop
{

namespace
{
// The application's own services; the stem service's address may name a stand-in on this
// machine for end-to-end tests.
DesktopControllerServices applicationServices()
{
    // Just the stem service's address is set here; everything else stays as
    // DesktopControllerServices constructs it.
    DesktopControllerServices services;
    services.stemServiceApiBaseUrl = stemServiceApiBaseUrlFromEnvironment();
    return services;
}
} // namespace

// Delegates to the constructor below with the application's own services, so both ways of building
// the component share one set-up.
DesktopPlayerComponent::DesktopPlayerComponent(juce::ApplicationProperties& settings,
                                               runtime::PerformanceStatusProvider& performanceStatus,
                                               DesktopDiagnosticsService& diagnostics)
    : DesktopPlayerComponent(settings, performanceStatus, diagnostics, applicationServices())
{
}

DesktopPlayerComponent::DesktopPlayerComponent(juce::ApplicationProperties& settings,
                                               runtime::PerformanceStatusProvider& performanceStatus,
                                               DesktopDiagnosticsService& diagnostics,
                                               DesktopControllerServices services)
    : impl(std::make_unique<Impl>(settings, performanceStatus, diagnostics, std::move(services)))
{
    // The child is added by reference and stays owned by impl; JUCE does not delete it.
    addAndMakeVisible(*impl);
    // The outer hook is looked up at each call, so the window may set, replace or clear it at any
    // time after construction. The test is needed because calling an empty std::function throws.
    impl->onMenuStateChanged = [this] {
        if (onMenuStateChanged)
            onMenuStateChanged();
    };
    // Takes over the size the controller ended its construction with. The change of size calls
    // resized(), which hands the same bounds back to the controller.
    setSize(impl->getWidth(), impl->getHeight());
}

// The controller goes first, then the hook it calls.
DesktopPlayerComponent::~DesktopPlayerComponent()
{
    // unique_ptr::reset empties the pointer before it deletes, so a menu callback that fires while
    // the controller is being destroyed must not call back into these methods: they dereference
    // impl.
    impl.reset();
}

ui::ThemeSettings& DesktopPlayerComponent::themeSettings() noexcept
{
    return impl->theme();
}

void DesktopPlayerComponent::requestApplicationQuit()
{
    impl->projectFlows().requestApplicationQuit();
}

void DesktopPlayerComponent::openUserGuide(const juce::File& guide)
{
    const auto path = guide.getFullPathName();
    // existsAsFile is false for a folder too, so a directory at that path is reported as a missing
    // guide.
    if (!guide.existsAsFile())
    {
        juce::Logger::writeToLog("Nolk Studio help: guide missing path=" + path);
        impl->showProblemOverlay("NOLK STUDIO", "User guide missing", "The user guide is not installed at " + path + ".");
        return;
    }
    if (platform::openWithDefaultApplication(path.toStdString()))
        return;
    // Both failures are logged and also shown with the path, so the user can still find the guide
    // by hand.
    juce::Logger::writeToLog("Nolk Studio help: xdg-open did not start path=" + path);
    impl->showProblemOverlay("NOLK STUDIO", "Could not open the user guide",
                             "No program could be started to show it (xdg-open). Open it in a web browser: " + path);
}

bool DesktopPlayerComponent::canPerformProjectMenuAction() const
{
    return impl->canPerformProjectMenuAction();
}

std::vector<DesktopMainMenuTarget::RecentProjectMenuItem> DesktopPlayerComponent::recentProjectMenuItems() const
{
    return impl->recentProjectMenuItems();
}

juce::String DesktopPlayerComponent::shortcutTextForMenuAction(SettingsShortcutAction action) const
{
    return impl->shortcutText(action);
}

void DesktopPlayerComponent::beginNewProjectFromMenu() { impl->projectFlows().beginNewProject(); }
void DesktopPlayerComponent::beginLoadProjectFromMenu() { impl->projectFlows().beginLoadProject(); }
void DesktopPlayerComponent::beginLoadRecentProjectFromMenu(const juce::File& project)
{
    // A recent project takes the same load flow as a package received from a phone; the empty
    // second argument asks for no follow-up action.
    impl->projectFlows().beginLoadProjectFromLocation(project, {});
}
void DesktopPlayerComponent::beginSaveProjectFromMenu() { impl->projectFlows().beginSaveProject({}); }
void DesktopPlayerComponent::beginSaveProjectAsFromMenu() { impl->projectFlows().beginSaveProjectAs({}); }

void DesktopPlayerComponent::importFromPhoneFromMenu() { impl->openImportFromPhoneModal(); }
void DesktopPlayerComponent::openRenderFromMenu() { impl->openRenderModal(); }
void DesktopPlayerComponent::openPreferencesFromMenu() { impl->openSettingsModal(); }

// Both answers are read from the undo service at each call; historyChangedCallback raises the menu
// signal so that the menu asks again.
bool DesktopPlayerComponent::canUndoFromEditMenu() const { return impl->undoHistory().canUndo(); }
bool DesktopPlayerComponent::canRedoFromEditMenu() const { return impl->undoHistory().canRedo(); }
void DesktopPlayerComponent::undoFromEditMenu() { impl->undoFromUi(); }
void DesktopPlayerComponent::redoFromEditMenu() { impl->redoFromUi(); }

// --- Edit menu: the song timeline's tools and clip commands ------------------------------------
using TimelineTool = DesktopTimelineEditMenu::Tool;
using TimelineCommand = DesktopTimelineEditMenu::Command;
void DesktopPlayerComponent::selectTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::select); }
void DesktopPlayerComponent::cutTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::cut); }
void DesktopPlayerComponent::eraseTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::erase); }
void DesktopPlayerComponent::listenTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::listen); }
void DesktopPlayerComponent::bendTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::bend); }
void DesktopPlayerComponent::drawTimelineToolFromEditMenu() { impl->timelineMenu().chooseTool(TimelineTool::draw); }
// The queries in this group ask the track area directly, while the commands go through the
// timeline edit menu. A changed condition has to be kept in step on both sides, or the menu offers
// what the command then refuses.
bool DesktopPlayerComponent::canCopyFromEditMenu() const
{
    return impl->timelineTrackArea().canCopyFromEditMenu();
}
bool DesktopPlayerComponent::canPasteFromEditMenu() const
{
    const auto& area = impl->timelineTrackArea();
    // A filled clipboard is not enough: paste is also off while the track area has no engine
    // attached.
    return area.getAuditionEngine() != nullptr && area.hasTimelineClipboard();
}
bool DesktopPlayerComponent::canDuplicateFromEditMenu() const
{
    return impl->timelineTrackArea().canDuplicateSelectedTimelineItem();
}
bool DesktopPlayerComponent::canBounceFromEditMenu() const
{
    // Builds the full bounce selection and drops it, just to learn whether there is one, so the
    // menu follows the same conditions as the selection itself.
    return impl->timelineTrackArea().buildBounceSelection().has_value();
}
bool DesktopPlayerComponent::canBounceInPlaceFromEditMenu() const
{
    return impl->timelineTrackArea().canBounceSelectionInPlace();
}
bool DesktopPlayerComponent::canReverseAudioClipFromEditMenu() const
{
    return impl->timelineTrackArea().canReverseSelectedAudioClip();
}
void DesktopPlayerComponent::copyFromEditMenu() { impl->timelineMenu().perform(TimelineCommand::copy); }
void DesktopPlayerComponent::pasteFromEditMenu() { impl->timelineMenu().perform(TimelineCommand::paste); }
void DesktopPlayerComponent::duplicateFromEditMenu() { impl->timelineMenu().perform(TimelineCommand::duplicate); }
void DesktopPlayerComponent::bounceToNewTrackFromEditMenu()
{
    impl->timelineMenu().perform(TimelineCommand::bounceToNewTrack);
}
void DesktopPlayerComponent::bounceInPlaceFromEditMenu() { impl->timelineMenu().perform(TimelineCommand::bounceInPlace); }
void DesktopPlayerComponent::reverseAudioClipFromEditMenu()
{
    impl->timelineMenu().perform(TimelineCommand::reverseAudioClip);
}

// Pages are chosen on the mode bar, whose pageSelected hook is wired to the controller's
// selectWorkspacePage, rather than set on the workspace directly.
void DesktopPlayerComponent::openPadsFromViewMenu() { impl->modeBar().choosePage(Page::PADS); }
void DesktopPlayerComponent::openStepsFromViewMenu() { impl->modeBar().choosePage(Page::STEPS); }
void DesktopPlayerComponent::openPianoFromViewMenu() { impl->modeBar().choosePage(Page::PIANO); }
void DesktopPlayerComponent::openSequenceFromViewMenu() { impl->modeBar().choosePage(Page::SEQUENCE); }
void DesktopPlayerComponent::openPoolFromViewMenu() { impl->modeBar().choosePage(Page::POOL); }
void DesktopPlayerComponent::openLiveFromViewMenu() { impl->modeBar().choosePage(Page::LIVE); }
void DesktopPlayerComponent::openBrowserFromViewMenu() { impl->modeBar().choosePage(Page::BROWSER); }
// Calls the controller method that the mode bar's toggleLowerWorkspace hook also calls, so menu
// and bar share one path.
void DesktopPlayerComponent::toggleWorkspaceFromViewMenu() { impl->toggleWorkspaceVisibilityFromUi(); }
void DesktopPlayerComponent::toggleKeyboardFromViewMenu() { impl->modeBar().toggleKeyboard(); }
void DesktopPlayerComponent::toggleMetronomeFromViewMenu() { impl->modeBar().toggleMetronome(); }
void DesktopPlayerComponent::openHistoryFromViewMenu() { impl->openUndoHistoryModal(); }
void DesktopPlayerComponent::toggleMidiFromViewMenu() { impl->modeBar().toggleMidi(); }

// The controller fills the whole facade and paints everything.
void DesktopPlayerComponent::paint(juce::Graphics&)
{
}

void DesktopPlayerComponent::resized()
{
    // Local bounds start at 0, 0, which is what a child needs; the facade's own bounds would shift
    // the controller by its position in the window.
    impl->setBounds(getLocalBounds());
}

} // namespace nolk::desktop
