/*
 * Builds the main window's components, stacks them on the controller, places them and answers
 * questions about armed tracks and their inputs. The constructor makes most parts, while the
 * header and the settings dialog are supplied from outside and are skipped while absent. They must
 * exist before addTo(), which fixes the stacking order. layout() can then run repeatedly and
 * derives positions from the bounds, the split ratio, the collapsed flag and whether a clip is
 * open. Messages and track queries draw on hooks and maps that may be empty, so each has a
 * fallback.
 */
#include "desktop/controller/DesktopControllerUi.h"

#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/shell/DesktopFloatingPanelPlacement.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

namespace nolk::desktop
{

namespace
{
// The monitor line needs this much width to be worth showing.
constexpr int minimumMidiMonitorWidth = 120;

// A panel that floats over the controller stays wholly inside it.
void keepInside(juce::Component& panel, juce::Rectangle<int> bounds)
{
    // A hidden panel is left where it is. It is pulled back inside only by a layout that runs
    // while it is visible.
    if (panel.isVisible())
        panel.setBounds(panelBoundsInside(panel.getBounds(), bounds));
}
} // namespace

// Members are initialised in the order the class declares them, whatever the order written here,
// so the two lists should be kept in step. Each hook is moved out of the by-value parameter once
// and is empty afterwards.
DesktopControllerUi::DesktopControllerUi(ui::ThemeSettings& theme, runtime::ProjectSession& session,
                                         DesktopModeBarHooks hooks)
    : menuOverlay(theme),
      timelineWorkspace(theme, session),
      midiClipEditor(theme, session),
      lowerWorkspaceHost(theme, session),
      modeBar(theme, std::move(hooks.pageSelected), std::move(hooks.toggleLowerWorkspace),
              std::move(hooks.keyboardToggled), std::move(hooks.metronomeToggled), std::move(hooks.history),
              std::move(hooks.midiToggled)),
      midiFooterMonitor(theme),
      keyboardModal(theme),
      metronomeModal(theme),
      undoHistoryModal(theme),
      mcpModal(theme),
      workspaceSplitter(theme, {}),
      transportFooter(theme, session),
      importFromPhonePanel(theme),
      padContextModal(theme),
      aiStemSeparationOverlay(theme),
      crashRecoveryOverlay(theme),
      insertEffectChooser(theme, session),
      instrumentPluginChooser(theme),
      insertEffectEditor(theme, session)
{
    // Passes on the field's initial value, so the workspace and playheadVisualReset agree before
    // the setter is first called.
    timelineWorkspace.setPlayheadVisualReset(playheadVisualReset);
}

DesktopControllerUi::~DesktopControllerUi() = default;

void DesktopControllerUi::addTo(juce::Component& controller)
{
    // Later children are drawn above earlier ones, so the order of the calls in this method is the
    // window's stacking order.
    if (header != nullptr)
        controller.addAndMakeVisible(*header);
    const std::initializer_list<juce::Component*> bars { &timelineWorkspace, &workspaceSplitter,
                                                         &modeBar, &midiFooterMonitor };
    for (auto* visible : bars)
        controller.addAndMakeVisible(visible);
    for (auto* hidden : std::initializer_list<juce::Component*> { &keyboardModal, &metronomeModal, &undoHistoryModal,
                                                                  &mcpModal })
        controller.addChildComponent(hidden);
    controller.addAndMakeVisible(lowerWorkspaceHost);
    // The clip editor shares its bounds with the lower workspace. It is added after it, and so
    // lies above it, but starts hidden until a clip is opened.
    controller.addChildComponent(midiClipEditor);
    controller.addAndMakeVisible(transportFooter);
    if (settingsModal != nullptr)
        controller.addChildComponent(*settingsModal);
    // These come after the settings dialog so that they can appear on top of it. Within the list
    // the order counts too: the choosers and the insert editor lie above menuOverlay.
    for (auto* hidden : std::initializer_list<juce::Component*> { &importFromPhonePanel,
                                                                  &padContextModal, &menuOverlay,
                          &aiStemSeparationOverlay, &crashRecoveryOverlay, &insertEffectChooser,
                          &instrumentPluginChooser, &insertEffectEditor })
        controller.addChildComponent(hidden);
}

bool DesktopControllerUi::isMidiClipEditorOpen() const
{
    // Both conditions are needed: a clip id can remain while the editor is hidden, and a visible
    // editor with id 0 has no clip to show.
    return midiClipEditor.getMidiClipId() != 0 && midiClipEditor.isVisible();
}

void DesktopControllerUi::layout(juce::Rectangle<int> bounds, float splitRatio, bool lowerWorkspaceCollapsed)
{
    const auto editorOpen = isMidiClipEditorOpen();
    // An open clip keeps the lower area in use even when the workspace is collapsed. Then this is
    // false, the splitter stays visible and the clip editor gets the lower pane, while the
    // workspace itself is hidden further down.
    const auto lowerAreaEmpty = lowerWorkspaceCollapsed && !editorOpen;
    const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics(bounds, splitRatio, lowerAreaEmpty);
    if (header != nullptr)
        header->setBounds(metrics.header);
    timelineWorkspace.setBounds(metrics.timelinePane);
    // The children in the workspace's own coordinates; the ruler's header lines up with the
    // track area's sidebar.
    const auto paneOrigin = metrics.timelinePane.getPosition();
    // The metrics are in window coordinates. With the pane at (0, 60), a toolbar at (0, 60)
    // becomes (0, 0) inside the workspace.
    timelineWorkspace.toolbarStrip().setBounds(metrics.timelineToolbar - paneOrigin);
    timelineWorkspace.ruler().setBounds(metrics.timelineRuler - paneOrigin);
    timelineWorkspace.trackArea().setBounds(metrics.timelineBody - paneOrigin);
    timelineWorkspace.trackArea().setTrackListWidth(metrics.trackList.getWidth());
    // The width is read back from the track area instead of taken from the metrics, so the ruler
    // matches whatever width the track area has kept.
    timelineWorkspace.ruler().setHeaderWidth(timelineWorkspace.trackArea().getTrackListWidth());
    workspaceSplitter.setBounds(metrics.splitter);
    workspaceSplitter.setVisible(!lowerAreaEmpty);

    // The bottom bar: mode bar, MIDI monitor and transport footer.
    const auto bottomBar = calculateDesktopBottomBarLayout(metrics);
    modeBar.setBounds(bottomBar.modeBar);
    modeBar.setLayoutRectangles(bottomBar.pageButtons, bottomBar.utilityButtons, bottomBar.workspaceToggle);
    // The button follows the collapsed flag alone, not lowerAreaEmpty, so opening a clip does not
    // change what it shows.
    modeBar.setLowerWorkspaceHidden(lowerWorkspaceCollapsed);
    modeBar.layoutButtons();
    midiFooterMonitor.setBounds(bottomBar.midiMonitor);
    // A width of 119 hides the monitor and 120 allows it, but isShown() must agree as well. Making
    // the window wider therefore does not bring back a monitor that was switched off.
    midiFooterMonitor.setVisible(bottomBar.midiMonitor.getWidth() >= minimumMidiMonitorWidth
                                 && midiFooterMonitor.isShown());
    keepInside(keyboardModal, bounds);
    metronomeModal.setConstraintArea(bounds);

    const auto lower = metrics.lowerPane;
    lowerWorkspaceHost.setBounds(lower);
    // The margins are 24 at the sides and 18 above and below: a 1000 by 300 pane gives a 952 by
    // 264 panel. A pane only 40 wide would give -8, which jmax raises to 0.
    lowerWorkspaceHost.setPanelBounds(lowerWorkspaceCollapsed
                                          ? juce::Rectangle<int>()
                                          : juce::Rectangle<int>(24, 18, juce::jmax(0, lower.getWidth() - 48),
                                                                 juce::jmax(0, lower.getHeight() - 36)));
    midiClipEditor.setBounds(lower);
    // Only the workspace's visibility is set here, not the clip editor's, so layout() has to run
    // again after a clip opens or closes.
    lowerWorkspaceHost.setVisible(!editorOpen && !lowerWorkspaceCollapsed);
    transportFooter.setBounds(bottomBar.transportFooter);

    // Hidden overlays are sized too, so they already fit the window when they open.
    for (auto* whole : std::initializer_list<juce::Component*> {
             &importFromPhonePanel, &mcpModal, &padContextModal, &menuOverlay,
             &aiStemSeparationOverlay, &crashRecoveryOverlay, &undoHistoryModal, &insertEffectChooser,
             &instrumentPluginChooser, &insertEffectEditor })
        whole->setBounds(bounds);
    if (settingsModal != nullptr)
        settingsModal->setBounds(bounds);
}

void DesktopControllerUi::refreshUndoHistory(const std::vector<juce::String>& undoNamesNewestFirst)
{
    // A hidden history is not updated, so whoever opens it has to supply current entries.
    if (undoHistoryModal.isVisible())
        undoHistoryModal.setEntries(undoNamesNewestFirst);
}

void DesktopControllerUi::refreshAfterUndoRedo()
{
    if (header != nullptr)
        header->repaint();
    for (auto* view : std::initializer_list<juce::Component*> { &lowerWorkspaceHost, &timelineWorkspace })
        view->repaint();
    insertEffectEditor.refreshWindowsFromSession();
    midiClipEditor.refreshFromModel();
}

void DesktopControllerUi::showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker,
                                            DesktopCrashRecoveryActions actions)
{
    // The overlay may open before the first layout, so it takes its size from its parent here.
    // Without a parent it keeps the bounds it has.
    if (auto* owner = crashRecoveryOverlay.getParentComponent())
        crashRecoveryOverlay.setBounds(owner->getLocalBounds());
    crashRecoveryOverlay.open(previousSessionId, keptSessionMarker.getFullPathName(),
                              std::move(actions.exportSupportBundle), std::move(actions.openLogs),
                              std::move(actions.copyReportId), std::move(actions.startSafeMode));
}

void DesktopControllerUi::setCrashRecoveryStatus(const juce::String& text)
{
    // statusText is a plain field, so the new text appears only through the repaint that follows.
    crashRecoveryOverlay.statusText = text;
    crashRecoveryOverlay.repaint();
}

void DesktopControllerUi::closeCrashRecovery()
{
    crashRecoveryOverlay.close();
}

void DesktopControllerUi::showImportError(const juce::String& message)
{
    showProblem("Audio import failed", message.isNotEmpty() ? message : juce::String("Selected file could not be imported."));
}

void DesktopControllerUi::showProblem(const juce::String& heading, const juce::String& text)
{
    // Calling an empty std::function would throw, so without a card hook nothing is shown.
    if (openProblemCard)
        openProblemCard("NOLK STUDIO", heading, text);
}

std::set<std::uint64_t> DesktopControllerUi::armedAudioTrackIds() const
{
    // This is a copy, so the merge leaves the timeline's own set alone. Timeline tracks {3, 5} and
    // armedTracks {5, 9} give {3, 5, 9}.
    auto armed = timelineWorkspace.armedAudioTrackIds();
    armed.insert(armedTracks.begin(), armedTracks.end());
    return armed;
}

juce::String DesktopControllerUi::audioTrackInputSourceId(std::uint64_t trackId) const
{
    // An entry here is returned even if its text is empty, whereas an empty answer from the
    // default provider falls through to "device:0".
    if (const auto chosen = trackInputSources.find(trackId); chosen != trackInputSources.end())
        return chosen->second;
    // Asks whether a choice was made before reading it, so that a track without one still reaches
    // the default provider.
    if (timelineWorkspace.trackArea().hasChosenAudioTrackInputSource(trackId))
        return timelineWorkspace.trackArea().audioTrackInputSourceId(trackId);
    if (defaultInputSourceProvider)
        if (auto source = defaultInputSourceProvider(trackId); source.isNotEmpty())
            return source;
    return "device:0";
}

std::uint64_t DesktopControllerUi::armedInstrumentTrackId() const
{
    return timelineWorkspace.trackArea().getArmedInstrumentTrackId();
}

} // namespace nolk::desktop
