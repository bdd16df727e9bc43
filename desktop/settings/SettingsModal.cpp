// The settings dialog's construction, page switching, close protocol and the actions of the
// controls it owns.
#include "desktop/settings/SettingsModal.h"

#include "audio/devices/SafeAudioDeviceCoordinator.h"
#include "desktop/settings/SettingsModalMidiMappingRow.h"
#include "desktop/settings/SettingsModalVstRows.h"
#include "desktop/settings/SettingsShortcutItems.h"
#include "platform/DetachedProcessLauncher.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// The tab strip reports a position in this list, and settingsPageForSelectorIndex turns that
// position into a page. Moving, adding or removing a caption therefore has to go together with
// that mapping.
std::vector<juce::String> pageCaptions()
{
    return { "PROJECT", "AUDIO", "STEMS", "MIDI", "UI", "VST", "SHORTCUTS", "DIAG" };
}
} // namespace

// Members are initialised in the order the header declares them. The colour editor depends on
// this: it takes the member onThemeChanged, which is already filled by then, and not the parameter
// themeChangedHook, whose content has been moved away.
SettingsModal::SettingsModal(ui::ThemeSettings& themeSettings, juce::ApplicationProperties& applicationProperties,
                             audio::SafeAudioDeviceCoordinator& coordinator, std::function<void()> themeChangedHook,
                             std::function<void()> closeRequestedHook)
    : startProcess([](const std::vector<std::string>& arguments) { return platform::launchDetachedProcess(arguments); }),
      theme(themeSettings), properties(applicationProperties), onThemeChanged(std::move(themeChangedHook)),
      audioCoordinator(coordinator), pageSelector(themeSettings, pageCaptions()), uiContent(themeSettings),
      projectListContent(themeSettings), shortcutListContent(themeSettings), midiMappingListContent(themeSettings),
      vstScanPathListContent(themeSettings), vstScannedPluginListContent(themeSettings),
      scrollBarLookAndFeel(themeSettings), closeButton(themeSettings), newButton(themeSettings, "NEW"),
      loadButton(themeSettings, "LOAD"), saveButton(themeSettings, "SAVE"), saveAsButton(themeSettings, "SAVE AS"),
      exportButton(themeSettings, "EXPORT"), renderButton(themeSettings, "RENDER"),
      importFromAppButton(themeSettings, "IMPORT FROM APP"), sortButton(themeSettings, "SORT"),
      resetModernColoursButton(themeSettings, "RESET MODERN COLORS"), scanButton(themeSettings, "SCAN"),
      vstScanFormatButton(themeSettings, "FORMAT"), addLocationButton(themeSettings, "ADD LOCATION"),
      inputDeviceButton(themeSettings, "INPUT DEVICE"), outputDeviceButton(themeSettings, "OUTPUT DEVICE"),
      inputChannelsButton(themeSettings, "INPUT CHANNELS"), outputChannelsButton(themeSettings, "OUTPUT CHANNELS"),
      importSampleRateButton(themeSettings, "SAMPLE RATE"), importBitRateButton(themeSettings, "BIT RATE"),
      deviceBlockSizeButton(themeSettings, "DEVICE BLOCK SIZE"),
      processBlockSizeButton(themeSettings, "PROCESS BLOCK SIZE"), stemsProviderButton(themeSettings, "PROVIDER"),
      aiStemsKeyEditor(juce::String()), saveKeyButton(themeSettings, "SAVE KEY"),
      testKeyButton(themeSettings, "TEST KEY"), minutesLeftButton(themeSettings, "MINUTES LEFT"),
      createAccountButton(themeSettings, "CREATE ACCOUNT"), midiInputButton(themeSettings, "MIDI INPUT"),
      midiMappingPresetButton(themeSettings, "MIDI MAPPING PRESET"), loadPresetButton(themeSettings, "LOAD PRESET"),
      savePresetButton(themeSettings, "SAVE PRESET"), removePresetButton(themeSettings, "REMOVE PRESET"),
      audioRefreshButton(themeSettings, "REFRESH"), midiRefreshButton(themeSettings, "REFRESH"),
      openLogsButton(themeSettings, "OPEN LOGS"), exportSupportBundleButton(themeSettings, "EXPORT SUPPORT BUNDLE"),
      clearOldLogsButton(themeSettings, "CLEAR OLD LOGS"),
      includeProjectPathsRow(themeSettings, "INCLUDE PROJECT PATHS",
                             "Add full current project path to support bundle summary."),
      includeMcpHistoryRow(themeSettings, "INCLUDE MCP HISTORY", "Add recent MCP tool calls to support bundle."),
      invertPadsRow(themeSettings, "INVERT PADS", {}), waveformLodOnMovementRow(themeSettings, "LOD ON MOVEMENT", {}),
      waveformLodOnAudioClipEditRow(themeSettings, "LOD ON EDIT AUDIO CLIP", {}),
      waveformLodOnPlayRow(themeSettings, "LOD ON PLAY", {}), feelHeader(themeSettings, "FEEL & PERFORMANCE"),
      themeHeader(themeSettings, "THEME"), colourEditor(themeSettings, onThemeChanged),
      resetColoursConfirm(themeSettings, [this] { resetColoursToModernDefaults(); }),
      projectDeleteConfirm(themeSettings,
                           [this](juce::File folder) {
                               // Looked up when a deletion is confirmed, because the controller
                               // sets this callback only after the dialog has been constructed.
                               if (onDeleteRecentProject)
                                   onDeleteRecentProject(std::move(folder));
                           }),
      importFromPhonePanel(themeSettings),
      shortcutEditor(themeSettings), renderModal(themeSettings),
      renderProgress(themeSettings), onCloseRequested(std::move(closeRequestedHook))
{
    theme.addListener(*this);
    setWantsKeyboardFocus(true);
    addChildren();
    wireControls();

    for (auto* button : { &newButton, &loadButton, &saveButton, &saveAsButton, &exportButton, &renderButton,
                          &importFromAppButton, &sortButton, &resetModernColoursButton, &scanButton,
                          &addLocationButton, &saveKeyButton, &testKeyButton, &minutesLeftButton,
                          &createAccountButton, &loadPresetButton, &savePresetButton, &removePresetButton,
                          &audioRefreshButton, &midiRefreshButton, &openLogsButton, &exportSupportBundleButton,
                          &clearOldLogsButton })
        button->setTextTracking(1.0f);
    for (auto* dropdown : { &vstScanFormatButton, &inputDeviceButton, &outputDeviceButton, &inputChannelsButton,
                            &outputChannelsButton, &importSampleRateButton, &importBitRateButton,
                            &deviceBlockSizeButton, &processBlockSizeButton, &stemsProviderButton, &midiInputButton,
                            &midiMappingPresetButton })
        dropdown->textTracking = 1.0f;
    audioRefreshButton.setSelected(true);
    midiRefreshButton.setSelected(true);
    // The provider field only displays a fixed value: it is disabled and wireControls gives it no
    // click handler.
    stemsProviderButton.setValueText("LALAL.AI", {});
    stemsProviderButton.setEnabled(false);
    setVstScanFormatMode("vst");
    vstScanFormatButton.onClick = [this] { showVstScanFormatMenu(); };

    // These live inside the scrolled content and not in the dialog itself, so they move with the
    // UI page's viewport and are shown or hidden along with it.
    for (auto* item : std::initializer_list<juce::Component*> { &feelHeader, &themeHeader, &invertPadsRow,
                                                                &waveformLodOnMovementRow,
                                                                &waveformLodOnAudioClipEditRow, &waveformLodOnPlayRow })
        uiContent.addAndMakeVisible(*item);
    createThemePalettePresetButtons();
    createColourRows();
    createShortcutKeyButtons();

    configureAiStemsEditor();
    // addChildren has made the controls of every page visible. This first page change hides those
    // of the other pages and runs the first layout, so it comes after the rows and buttons have
    // been created.
    setPage(SettingsPage::project);
    setVisible(false);
}

SettingsModal::~SettingsModal()
{
    // The look and feel is declared after the viewports and is therefore destroyed before them.
    // JUCE expects that no component still uses a look and feel when it goes, so the viewports let
    // go of it here.
    for (auto* viewport : { &uiViewport, &projectListViewport, &shortcutListViewport, &midiMappingListViewport,
                            &vstScanPathListViewport, &vstScannedPluginListViewport })
        viewport->setLookAndFeel(nullptr);
    theme.removeListener(*this);
}

void SettingsModal::addChildren()
{
    const std::initializer_list<std::pair<juce::Viewport*, juce::Component*>> lists {
        { &uiViewport, &uiContent },
        { &projectListViewport, &projectListContent },
        { &shortcutListViewport, &shortcutListContent },
        { &midiMappingListViewport, &midiMappingListContent },
        { &vstScanPathListViewport, &vstScanPathListContent },
        { &vstScannedPluginListViewport, &vstScannedPluginListContent },
    };
    for (const auto& [viewport, content] : lists)
    {
        // The false leaves ownership with the dialog: the contents are its members, and a viewport
        // that deleted them would destroy them twice.
        viewport->setViewedComponent(content, false);
        // Lists scroll vertically only, so a row has to fit the width it is given.
        viewport->setScrollBarsShown(true, false);
        viewport->setLookAndFeel(&scrollBarLookAndFeel);
    }

    for (auto* child : std::initializer_list<juce::Component*> {
             &pageSelector, &uiViewport, &closeButton, &newButton, &loadButton, &saveButton, &saveAsButton,
             &exportButton, &renderButton, &importFromAppButton, &projectListViewport, &shortcutListViewport,
             &sortButton, &resetModernColoursButton, &scanButton, &vstScanFormatButton, &addLocationButton,
             &vstScanPathListViewport, &vstScannedPluginListViewport, &inputDeviceButton, &outputDeviceButton,
             &inputChannelsButton, &outputChannelsButton, &importSampleRateButton, &importBitRateButton,
             &deviceBlockSizeButton, &processBlockSizeButton, &stemsProviderButton, &aiStemsKeyEditor,
             &saveKeyButton, &testKeyButton, &minutesLeftButton, &createAccountButton, &midiInputButton,
             &midiMappingPresetButton, &loadPresetButton, &savePresetButton, &removePresetButton,
             &midiMappingListViewport, &audioRefreshButton, &midiRefreshButton, &openLogsButton,
             &exportSupportBundleButton, &clearOldLogsButton, &includeProjectPathsRow, &includeMcpHistoryRow })
        addAndMakeVisible(*child);
    // Added after the page controls, so the overlays lie above them, and in the order of
    // overlays(), so later ones lie above earlier ones. Unlike the controls they start hidden.
    for (auto* overlay : overlays())
        addChildComponent(*overlay);
}

// Connects each control to its callback or to a method of the dialog. It runs in the constructor,
// before the controller has set its callbacks, so the handlers must refer to the callback members
// and not copy them; a copy taken here would stay empty.
void SettingsModal::wireControls()
{
    // A render under way keeps the dialog: its progress card closes it when done.
    renderModal.onCancelled = [this] {
        if (renderShownAlone && !renderProgress.isVisible())
            requestClose();
    };
    renderModal.onRender = [this](ui::SettingsRenderRequest request) {
        if (onRenderRequested)
            onRenderRequested(std::move(request));
    };
    renderModal.onChooseDestination = [this](std::function<void(juce::File, juce::String, juce::String)> done) {
        if (onChooseRenderDestination)
            onChooseRenderDestination(std::move(done));
    };
    // The returned handler refers to the member passed in, not to this lambda's parameter, so it
    // stays valid as long as the dialog does. Each click reads the member's current content, and
    // an empty one does nothing.
    auto call = [](std::function<void()>& callback) {
        return [&callback] {
            if (callback)
                callback();
        };
    };
    // The same late lookup for toggles, passing on the new state.
    auto report = [](std::function<void(bool)>& callback) {
        return [&callback](bool on) {
            if (callback)
                callback(on);
        };
    };
    newButton.onClick = call(onNewProject);
    loadButton.onClick = call(onLoadProject);
    saveButton.onClick = call(onSaveProject);
    saveAsButton.onClick = call(onSaveProjectAs);
    exportButton.onClick = call(onExportProject);
    scanButton.onClick = call(onScanRequested);
    addLocationButton.onClick = call(onAddScanLocationRequested);
    loadPresetButton.onClick = call(onLoadMidiMappingPresetFile);
    savePresetButton.onClick = call(onSaveMidiMappingPresetFile);
    openLogsButton.onClick = call(onOpenLogs);
    exportSupportBundleButton.onClick = call(onExportSupportBundle);
    clearOldLogsButton.onClick = call(onClearOldLogs);
    renderButton.onClick = [this] { openRenderModal(); };
    importFromAppButton.onClick = [this] { openImportFromPhonePanel(); };
    sortButton.onClick = [this] { showSortMenu(); };
    importFromPhonePanel.onProjectReceived = [this](juce::File package) {
        if (onPhoneProjectImported)
            onPhoneProjectImported(std::move(package));
    };
    removePresetButton.onClick = [this] { removeSelectedMidiMappingPreset(); };
    // Both REFRESH buttons renew the audio and the MIDI controls together.
    audioRefreshButton.onClick = [this] { refreshDeviceLists(); };
    midiRefreshButton.onClick = [this] { refreshDeviceLists(); };
    inputDeviceButton.onClick = [this] { showAudioDeviceMenu(true); };
    outputDeviceButton.onClick = [this] { showAudioDeviceMenu(false); };
    inputChannelsButton.onClick = [this] { showAudioChannelMenu(true); };
    outputChannelsButton.onClick = [this] { showAudioChannelMenu(false); };
    deviceBlockSizeButton.onClick = [this] { showAudioBlockSizeMenu(); };
    processBlockSizeButton.onClick = [this] { showAudioProcessBlockSizeMenu(); };
    importSampleRateButton.onClick = [this] { showAudioImportSampleRateMenu(); };
    importBitRateButton.onClick = [this] { showAudioImportBitRateMenu(); };
    midiInputButton.onClick = [this] { showMidiInputMenu(); };
    midiMappingPresetButton.onClick = [this] { showMidiMappingPresetMenu(); };
    resetModernColoursButton.onClick = [this] { resetColoursConfirm.open(); };
    // Ignored while a render's progress card is up, the same rule keyPressed applies to Escape.
    closeButton.onClick = [this] {
        if (!renderProgress.isVisible())
            requestClose();
    };
    pageSelector.onPageSelected = [this](int index) { setPage(settingsPageForSelectorIndex(index)); };

    // The three key buttons differ only in the callback that receives the key. It is passed at the
    // click, so one set after construction is found.
    saveKeyButton.onClick = [this] { passAiStemsKey(onSaveAiStemsKey); };
    testKeyButton.onClick = [this] { passAiStemsKey(onTestAiStemsKey); };
    minutesLeftButton.onClick = [this] { passAiStemsKey(onCheckAiStemsMinutes); };
    // On Linux desktops xdg-open hands the address to the user's preferred browser. The address is
    // an argument of its own, so it needs no quoting.
    createAccountButton.onClick = [this] {
        if (startProcess)
            startProcess({ "xdg-open", createAccountAddress });
    };

    includeProjectPathsRow.onToggle = report(onIncludeProjectPathsChanged);
    includeMcpHistoryRow.onToggle = report(onIncludeMcpHistoryChanged);
    invertPadsRow.onToggle = report(onInvertPadsChanged);
    waveformLodOnMovementRow.onToggle = report(onWaveformLodOnMovementChanged);
    waveformLodOnAudioClipEditRow.onToggle = report(onWaveformLodOnAudioClipEditChanged);
    waveformLodOnPlayRow.onToggle = report(onWaveformLodOnPlayChanged);
}

// The one table of which controls belong to which page, read by showPageControls and showPanel. A
// new control needs an entry here as well as in addChildren; without it, the control would stay
// visible on every page. Controls inside a viewport's content are not listed, since they follow
// their viewport.
std::vector<juce::Component*> SettingsModal::controlsOf(SettingsPage page)
{
    switch (page)
    {
    case SettingsPage::project:
        return { &newButton,    &loadButton,          &saveButton, &saveAsButton,       &exportButton,
                 &renderButton, &importFromAppButton, &sortButton, &projectListViewport };
    case SettingsPage::audio:
        return { &inputDeviceButton,      &outputDeviceButton,  &inputChannelsButton,   &outputChannelsButton,
                 &importSampleRateButton, &importBitRateButton, &deviceBlockSizeButton, &processBlockSizeButton,
                 &audioRefreshButton };
    case SettingsPage::stems:
        return { &stemsProviderButton, &aiStemsKeyEditor, &saveKeyButton, &testKeyButton, &minutesLeftButton,
                 &createAccountButton };
    case SettingsPage::midi:
        return { &midiInputButton,    &midiMappingPresetButton, &loadPresetButton,  &savePresetButton,
                 &removePresetButton, &midiMappingListViewport, &midiRefreshButton };
    case SettingsPage::ui:
        return { &uiViewport, &resetModernColoursButton };
    case SettingsPage::vst:
        return { &scanButton, &vstScanFormatButton, &addLocationButton, &vstScanPathListViewport,
                 &vstScannedPluginListViewport };
    case SettingsPage::shortcuts:
        return { &shortcutListViewport };
    case SettingsPage::diagnostics:
        return { &openLogsButton, &exportSupportBundleButton, &clearOldLogsButton, &includeProjectPathsRow,
                 &includeMcpHistoryRow };
    }
    // Reached only by a value outside the enum, which then has no controls.
    return {};
}

void SettingsModal::showPageControls()
{
    // Page values are taken to run from 1 to settingsPageCount without gaps. A control must be
    // listed for one page only: with two, the later page in this loop would decide whether it
    // shows.
    for (int value = 1; value <= settingsPageCount; ++value)
    {
        const auto page = static_cast<SettingsPage>(value);
        for (auto* control : controlsOf(page))
            control->setVisible(page == currentPage);
    }
}

// Switches pages from any state, including the render dialog shown alone. Whatever is open over
// the old page goes first, then the new page's controls are shown, filled and laid out. Calling it
// for the current page is allowed and repeats all of this, as openRender does.
void SettingsModal::setPage(SettingsPage page)
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    shortcutEditor.dismiss();
    renderModal.close();
    // Ends the state in which the render dialog shows alone. It still shows the old page's
    // controls, which the later showPageControls call corrects once currentPage has changed.
    showPanel(true);

    currentPage = page;
    // The index is capped at the last button, so eight tabs allow 7 at most. The check for an
    // empty strip keeps that cap from becoming -1.
    if (pageSelector.buttonCount() > 0)
        pageSelector.setSelectedIndex(std::min(pageSelector.buttonCount() - 1, settingsSelectorIndexForPage(page)));
    showPageControls();
    // Device texts are fetched when their page opens, not kept up to date behind other pages. The
    // refresh does no layout, so it comes before resized.
    if (page == SettingsPage::audio || page == SettingsPage::midi)
        refreshAudioMidiControls();
    resized();
    repaint();
}

// Ends whatever is still running over the panel before hiding it all. It does not call
// onCloseRequested: requestClose asks the owner to close, and this method carries the closing out,
// so calling requestClose from here could go round in a circle.
void SettingsModal::close()
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    // The phone import's session ends with its panel.
    if (importFromPhonePanel.isVisible())
        importFromPhonePanel.close();
    projectDeleteConfirm.cancel();
    renderProgress.finish();
    // Colour changes still queued are ignored, and no shortcut is saved after the close.
    colourEditor.finish();
    shortcutEditor.dismiss();
    // Also covers overlays with no closing step of their own above, such as the reset confirmation
    // and the render dialog.
    for (auto* overlay : overlays())
        overlay->setVisible(false);
    // Clears renderShownAlone, so that the next opening shows the full panel even if this one
    // showed only the render dialog.
    showPanel(true);
    setVisible(false);
}

// Only the current page's controls need hiding, because showPageControls has already hidden those
// of the other pages. The flag is set here and nowhere else in the page switching, so it matches
// what is on screen.
void SettingsModal::showPanel(bool shown)
{
    renderShownAlone = !shown;
    pageSelector.setVisible(shown);
    closeButton.setVisible(shown);
    if (shown)
        showPageControls();
    else
        for (auto* control : controlsOf(currentPage))
            control->setVisible(false);
    repaint();
}

// Covers the PROJECT page's buttons and the load and remove buttons of the rows that exist at the
// time of the call. The flag is stored as well, since the rows can be replaced later. The list's
// viewport is not disabled.
void SettingsModal::setProjectActionsEnabled(bool enabled)
{
    projectActionsEnabled = enabled;
    for (auto* button : { &newButton, &loadButton, &saveButton, &saveAsButton, &exportButton, &renderButton,
                          &importFromAppButton, &sortButton })
        button->setEnabled(enabled);
    for (auto& row : projectRows)
    {
        row->loadButton.setEnabled(enabled);
        row->removeButton.setEnabled(enabled);
    }
}

// An open menu is closed first because its entries come from the earlier device state. The cache
// has to be emptied before the controls are refreshed, and the layout follows because the refresh
// does none.
void SettingsModal::refreshDeviceLists()
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    // The next query of the buffer sizes asks the devices again.
    audioCoordinator.settings().clearCompatibleBufferSizeCache();
    refreshAudioMidiControls();
    resized();
    repaint();
}

// The order is the stacking order, lowest first. An overlay added here becomes a child of the
// dialog and is hidden by close(); whether it also stops a backdrop click is decided separately in
// blocksBackdropClose.
std::vector<juce::Component*> SettingsModal::overlays()
{
    return { &colourEditor, &resetColoursConfirm, &projectDeleteConfirm, &importFromPhonePanel,
             &shortcutEditor, &renderModal, &renderProgress };
}

// The MIDI and VST lists are left where the user scrolled them.
void SettingsModal::scrollListsToTop()
{
    for (auto* viewport : { &uiViewport, &projectListViewport, &shortcutListViewport })
        viewport->setViewPosition(0, 0);
}

void SettingsModal::openRenderModal()
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    // Placed over the panel first, so the render dialog opens at its final size. The kept model is
    // not moved from, so RENDER can open the dialog again with the same source.
    renderModal.setBounds(panelBounds());
    renderModal.open(renderSourceModel);
}

void SettingsModal::setRenderSourceModel(ui::SettingsRenderSourceModel model)
{
    renderSourceModel = std::move(model);
}

// The order matters at the end: setPage closes the render dialog and shows the panel again, so
// openRenderModal and showPanel(false) have to follow the last setPage call.
void SettingsModal::openRender(ui::SettingsRenderSourceModel model)
{
    setRenderSourceModel(std::move(model));
    setPage(SettingsPage::project);
    scrollListsToTop();
    setVisible(true);
    toFront(false);
    // JUCE expects a component to be on screen when it takes the keyboard focus. If a parent is
    // hidden, setVisible alone does not achieve that.
    if (isShowing())
        grabKeyboardFocus();
    setPage(SettingsPage::project);
    projectListViewport.setViewPosition(0, 0);
    openRenderModal();
    // One dialog at a time: the render dialog was asked for, not the settings.
    showPanel(false);
}

// While the card is visible, the close button, Escape, a backdrop click and cancelling the render
// dialog no longer close the settings. The project actions are switched off here, and close() does
// not itself call setProjectActionsEnabled to switch them on again.
void SettingsModal::showRenderProgress(int totalFiles, juce::String statusText)
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    setProjectActionsEnabled(false);
    renderProgress.open(totalFiles, std::move(statusText));
    renderProgress.setBounds(panelBounds());
    // Raised without taking the keyboard focus.
    renderProgress.toFront(false);
}

void SettingsModal::openImportFromPhonePanel()
{
    if (menuOverlay != nullptr)
        menuOverlay->closeMenu();
    importFromPhonePanel.setBounds(panelBounds());
    importFromPhonePanel.open();
}

void SettingsModal::removeSelectedMidiMappingPreset()
{
    // Entry 0 is "NO", which stands for no preset and cannot be removed.
    if (selectedMidiMappingPresetIndex <= 0 || !onRemoveMidiMappingPreset)
        return;
    const auto count = static_cast<int>(midiMappingPresetNames.size());
    // An index past the end means the last name: with "NO", "A" and "B", index 2 gives "B", and
    // index 5 is cut to 2 and gives "B" too. An empty list gives "NO" instead of reading out of
    // range.
    const auto name = count == 0
                          ? juce::String("NO")
                          : midiMappingPresetNames[static_cast<std::size_t>(
                                std::min(selectedMidiMappingPresetIndex, count - 1))];
    // Only reports the name. The list and the selected index stay as they are until
    // setMidiMappingPresetNames supplies new ones.
    onRemoveMidiMappingPreset(name);
}

// Hides nothing itself. The owner decides what closing involves, and without a hook the dialog
// stays open.
void SettingsModal::requestClose()
{
    if (onCloseRequested)
        onCloseRequested();
}

bool SettingsModal::blocksBackdropClose() const
{
    // The phone import panel and the shortcut editor let a backdrop click close the dialog.
    return colourEditor.isVisible() || resetColoursConfirm.isVisible() || projectDeleteConfirm.isVisible()
           || renderModal.isVisible() || renderProgress.isVisible();
}

void SettingsModal::mouseUp(const juce::MouseEvent& event)
{
    // The event's position is relative to the component it came from, so comparing it with the
    // panel makes sense only for events of the dialog itself. What remains is the dimmed area
    // around the panel.
    if (event.eventComponent != this || panelBounds().contains(event.getPosition()) || blocksBackdropClose())
        return;
    requestClose();
}

bool SettingsModal::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // Escape counts as handled even when it closes nothing. Shift+Escape, or Escape during a
        // render, therefore goes no further than this dialog.
        if (!key.getModifiers().isAnyModifierKeyDown() && !renderProgress.isVisible())
            requestClose();
        return true;
    }
    // A running render takes every key, so nothing else starts under it.
    return renderProgress.isVisible();
}

// Most parts read the theme as they paint, so a repaint is enough for them. The key editor is a
// juce::TextEditor, which keeps its colours in itself and has to be given the new ones. The preset
// selection is matched again because the palette may now equal another preset.
void SettingsModal::themeChanged()
{
    syncActiveThemePalettePresetToCurrentTheme();
    applyAiStemsEditorColours();
    repaint();
    for (auto* content : std::initializer_list<juce::Component*> { &uiContent, &projectListContent,
                                                                   &shortcutListContent, &midiMappingListContent,
                                                                   &vstScanPathListContent,
                                                                   &vstScannedPluginListContent })
        content->repaint();
}

// The list is built on the first call and shared by all later ones, so the returned reference
// stays valid and the order never changes while the program runs.
const std::vector<ui::ThemeColourRole>& settingsColourRowRoles()
{
    static const std::vector<ui::ThemeColourRole> roles = [] {
        using R = ui::ThemeColourRole;
        const std::initializer_list<R> leftOut {
            R::footerBackground,          R::footerBorder,           R::navigationSelectedBackground,
            R::navigationSelectedBorder,  R::accentText,             R::inactiveControlText,
            R::iconPrimary,               R::iconSecondary,          R::padText,
            R::padIndexText,              R::padSelectedBorder,      R::settingsButtonBackground,
            R::settingsButtonBorder,      R::settingsButtonIcon,     R::playbackTargetMenuSectionText,
            R::workspaceModeBarBackground, R::workspaceModeBarBorder,
        };
        std::vector<R> list;
        // Walks the role values from 0 to themeColourRoleCount - 1, which requires an enum without
        // gaps. A role added to the enum gets a row on the UI page by itself unless it is also
        // entered in leftOut.
        for (int i = 0; i < ui::themeColourRoleCount; ++i)
        {
            const auto role = static_cast<R>(i);
            if (std::find(leftOut.begin(), leftOut.end(), role) == leftOut.end())
                list.push_back(role);
        }
        return list;
    }();
    return roles;
}

} // namespace nolk::desktop
