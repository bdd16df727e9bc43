#pragma once

#include "desktop/controller/DesktopControllerView.h"
#include "desktop/timeline/DesktopMidiClipEditor.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "desktop/controller/DesktopMidiFooterMonitor.h"
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "desktop/workspace/DesktopLowerWorkspaceHost.h"
#include "desktop/settings/DesktopAiStemSeparationOverlay.h"
#include "desktop/settings/DesktopCrashRecoveryOverlay.h"
#include "desktop/settings/DesktopInsertEffectChooserModal.h"
#include "desktop/settings/DesktopInstrumentPluginChooserModal.h"
#include "desktop/settings/DesktopMetronomeModal.h"
#include "desktop/shell/HorizontalWorkspaceSplitter.h"
#include "desktop/shell/DesktopKeyboardModal.h"
#include "desktop/shell/DesktopTransportFooter.h"
#include "desktop/shell/DesktopWorkspaceModeBar.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/pads/PadContextModalComponent.h"
#include "desktop/settings/DesktopMcpModal.h"
#include "desktop/shell/DesktopHeader.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "desktop/settings/NolkImportFromPhoneSettingsPanel.h"
#include "desktop/settings/SettingsModal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// What the mode bar's buttons do; the controller fills them (each may stay empty).
struct DesktopModeBarHooks
{
    std::function<void(Page)> pageSelected;
    std::function<void()> toggleLowerWorkspace;
    std::function<void(bool)> keyboardToggled;
    std::function<void(bool)> metronomeToggled;
    std::function<void()> history;
    std::function<void(bool)> midiToggled;
};

// The components of the main window, in the order the controller declares them. The project
// overlays and the problem card are the controller's own children (they serve its lifecycle
// flows).
class DesktopControllerUi final : public DesktopControllerView
{
public:
    DesktopControllerUi(ui::ThemeSettings& theme, runtime::ProjectSession& session, DesktopModeBarHooks modeBarHooks = {});
    ~DesktopControllerUi() override;

    // Adds every component to the controller in the window's z-order: the bars and workspaces
    // visible, the modals and overlays hidden above them.
    void addTo(juce::Component& controller);
    // The main layout: header, timeline, splitter, lower workspace (or the MIDI clip editor in
    // its place) and the bottom bar; while the lower workspace is out of the main window and no
    // clip is open the timeline takes the whole middle. Modals and overlays cover everything.
    void layout(juce::Rectangle<int> bounds, float splitRatio, bool lowerWorkspaceCollapsed);
    // A MIDI clip is open in the main window's lower area (also while the workspace is detached).
    bool isMidiClipEditorOpen() const;

    void refreshUndoHistory(const std::vector<juce::String>& undoNamesNewestFirst) override;
    void refreshAfterUndoRedo() override;
    void showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker,
                           DesktopCrashRecoveryActions actions) override;
    void setCrashRecoveryStatus(const juce::String& text) override;
    void closeCrashRecovery() override;
    // The song timeline's armed audio tracks (and those a test arms here).
    std::set<std::uint64_t> armedAudioTrackIds() const override;
    // The source set here for the track, else the one chosen in the timeline's input menu,
    // else the default provider's answer, else "device:0".
    juce::String audioTrackInputSourceId(std::uint64_t trackId) const override;
    std::uint64_t armedInstrumentTrackId() const override;
    void setAutomationPlaybackTick(std::optional<std::int64_t> tick) override
    {
        automationPlaybackTick = tick;
        lowerWorkspaceHost.setAutomationPlaybackTick(tick);
        insertEffectEditor.setAutomationPlaybackTick(tick);
    }
    void refreshMixerValues() override { lowerWorkspaceHost.mixerWorkspace().refreshMixerValues(); }
    void setPlayheadVisualReset(bool reset) override
    {
        playheadVisualReset = reset;
        timelineWorkspace.setPlayheadVisualReset(reset);
    }
    // Both open the problem card titled "NOLK STUDIO"; a failed import without a message says
    // "Selected file could not be imported.".
    void showImportError(const juce::String& message) override;
    void showProblem(const juce::String& heading, const juce::String& text) override;
    // The card itself is the controller's (it serves its project flows too): caption, heading
    // and text go there.
    std::function<void(const juce::String& caption, const juce::String& heading, const juce::String& text)>
        openProblemCard;
    void repaintTimeline() override
    {
        timelineWorkspace.repaint();
        timelineWorkspace.trackArea().repaintTimelineArea();
    }
    void setMidiMonitorText(const juce::String& text) override { midiFooterMonitor.setMidiText(text); }
    // The mode of the pad grid the user sees; the controller knows which grid that is.
    DesktopPadMode padModeOnScreen() const override { return padModeProvider ? padModeProvider() : DesktopPadMode::pads; }
    std::function<DesktopPadMode()> padModeProvider;
    // The CHORDS, LEVELS and SLICES cells of the pad grid the user sees, played by MIDI notes.
    void triggerChordsPadIndex(unsigned cell, bool press) override
    {
        if (padCellTrigger)
            padCellTrigger(DesktopPadMode::chords, cell, press);
    }
    void triggerLevelsPadIndex(unsigned cell, bool press) override
    {
        if (padCellTrigger)
            padCellTrigger(DesktopPadMode::levels, cell, press);
    }
    void triggerSlicePadIndex(unsigned cell) override
    {
        if (padCellTrigger)
            padCellTrigger(DesktopPadMode::slices, cell, true);
    }
    std::function<void(DesktopPadMode, unsigned, bool)> padCellTrigger;

    // Tracks armed and inputs chosen without the timeline (tests of the device settings).
    std::set<std::uint64_t> armedTracks;
    std::map<std::uint64_t, juce::String> trackInputSources;
    std::function<juce::String(std::uint64_t trackId)> defaultInputSourceProvider;
    std::optional<std::int64_t> automationPlaybackTick;
    bool playheadVisualReset = true;
    // How often the song timeline's track area was told that its automation view changed by the
    // focus hook, and the lanes it was asked to bring into view, oldest first (the lanes arrive
    // with the automation view itself).
    int timelineAutomationModeChanges = 0;
    std::vector<DesktopAutomationFocusRequest> focusedTimelineAutomationLanes;

    // The dropdown menus of the whole window. First of the components, so it goes last: the pages
    // and dialogs below close their open menus on it as they go.
    ui::DropdownMenuOverlay menuOverlay;
    // Built by the controller (it needs its hooks) before addTo; until then absent.
    std::unique_ptr<DesktopHeader> header;
    // The SONG page: toolbar strip, ruler and track area over one view state.
    DesktopTimelineWorkspace timelineWorkspace;
    // Shown in place of the lower workspace while it has a clip open.
    DesktopMidiClipEditor midiClipEditor;
    DesktopLowerWorkspaceHost lowerWorkspaceHost;
    DesktopWorkspaceModeBar modeBar;
    DesktopMidiFooterMonitor midiFooterMonitor;
    DesktopKeyboardModal keyboardModal;
    DesktopMetronomeModal metronomeModal;
    DesktopUndoHistoryModal undoHistoryModal;
    DesktopMcpModal mcpModal;
    HorizontalWorkspaceSplitter workspaceSplitter;
    DesktopTransportFooter transportFooter;
    // Built by the controller (it needs the settings, the device coordinator and its hooks)
    // before addTo; until then absent.
    std::unique_ptr<SettingsModal> settingsModal;
    // File > Import From App and the header's phone button; the settings dialog has its own.
    NolkImportFromPhoneSettingsPanel importFromPhonePanel;
    ui::PadContextModalComponent padContextModal;
    DesktopAiStemSeparationOverlay aiStemSeparationOverlay;
    DesktopCrashRecoveryOverlay crashRecoveryOverlay;
    DesktopInsertEffectChooserModal insertEffectChooser;
    DesktopInstrumentPluginChooserModal instrumentPluginChooser;
    DesktopInsertEffectEditorModal insertEffectEditor;
};

} // namespace nolk::desktop
