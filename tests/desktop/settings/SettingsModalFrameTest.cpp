// The settings dialog's frame: pages and their controls, what a page switch closes, the close
// protocol and the controls whose actions the dialog owns.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsModal;
using nolk::desktop::SettingsPage;

// Checks the dialog's frame by calling its own methods, key handler and buttons, then reading
// visibility flags, the current page and the fixture's counters. A table pairs page controls with
// their page, so one helper can check a page from both sides. Closing runs in a loop: the dialog
// asks through the callback given in build(), which counts the request in closeRequests and then
// calls close(). Button clicks arrive as messages, so a test has to pump them before it looks at
// the result. Tests that need the dialog on screen call open() first; the others work on the
// hidden dialog.
class SettingsModalFrameTest : public nolk::test::SettingsModalFixture
{
protected:
    // Every page control with its page.
    std::vector<std::pair<juce::Component*, SettingsPage>> pageControls()
    {
        // The returned pointers lead into the current modal, so the list is built anew for each
        // call and must not outlive that dialog.
        auto& m = *modal;
        std::vector<std::pair<juce::Component*, SettingsPage>> all;
        // The element type is spelled out because buttons and a viewport share one list; a bare
        // braced list could not deduce a common type from them.
        for (auto* c : std::initializer_list<juce::Component*> { &m.newButton, &m.loadButton, &m.saveButton,
                                                                 &m.saveAsButton, &m.exportButton, &m.renderButton,
                                                                 &m.importFromAppButton, &m.sortButton,
                                                                 &m.projectListViewport })
            all.emplace_back(c, SettingsPage::project);
        for (auto* c : std::initializer_list<juce::Component*> {
                 &m.inputDeviceButton, &m.outputDeviceButton, &m.inputChannelsButton, &m.outputChannelsButton,
                 &m.importSampleRateButton, &m.importBitRateButton, &m.deviceBlockSizeButton,
                 &m.processBlockSizeButton, &m.audioRefreshButton })
            all.emplace_back(c, SettingsPage::audio);
        for (auto* c : std::initializer_list<juce::Component*> { &m.stemsProviderButton, &m.aiStemsKeyEditor,
                                                                 &m.saveKeyButton, &m.testKeyButton,
                                                                 &m.minutesLeftButton, &m.createAccountButton })
            all.emplace_back(c, SettingsPage::stems);
        for (auto* c : std::initializer_list<juce::Component*> { &m.midiInputButton, &m.midiMappingPresetButton,
                                                                 &m.loadPresetButton, &m.savePresetButton,
                                                                 &m.removePresetButton, &m.midiMappingListViewport,
                                                                 &m.midiRefreshButton })
            all.emplace_back(c, SettingsPage::midi);
        for (auto* c : std::initializer_list<juce::Component*> { &m.uiViewport, &m.resetModernColoursButton })
            all.emplace_back(c, SettingsPage::ui);
        for (auto* c : std::initializer_list<juce::Component*> { &m.scanButton, &m.vstScanFormatButton,
                                                                 &m.addLocationButton, &m.vstScanPathListViewport,
                                                                 &m.vstScannedPluginListViewport })
            all.emplace_back(c, SettingsPage::vst);
        all.emplace_back(&m.shortcutListViewport, SettingsPage::shortcuts);
        for (auto* c : std::initializer_list<juce::Component*> { &m.openLogsButton, &m.exportSupportBundleButton,
                                                                 &m.clearOldLogsButton, &m.includeProjectPathsRow,
                                                                 &m.includeMcpHistoryRow })
            all.emplace_back(c, SettingsPage::diagnostics);
        return all;
    }

    // Compares each flag with "owner is this page", so one pass finds both a missing control of
    // the page and a leftover of another. isVisible() reads the component's own flag, not whether
    // its parents show, which is why this also works while the dialog is hidden. A new page
    // control needs an entry in pageControls() or it goes unchecked here.
    void expectOnlyControlsOf(SettingsPage page)
    {
        for (const auto& [control, owner] : pageControls())
            EXPECT_EQ(control->isVisible(), owner == page) << control->getName() << " / " << control->getTitle()
                                                            << " on page " << static_cast<int>(page);
    }
};

// Runs without open(), so it sees the state that construction alone leaves behind.
TEST_F(SettingsModalFrameTest, BuiltHiddenOnProjectWithOnlyItsControls)
{
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(modal->page(), SettingsPage::project);
    EXPECT_EQ(modal->pageSelector.getSelectedIndex(), 0);
    // The order matters beyond the look: the selector reports a position in this list, and that
    // position picks the page. VST is the sixth caption, so index 5 has to give the VST page.
    EXPECT_EQ(modal->pageSelector.captions(),
              (std::vector<juce::String> { "PROJECT", "AUDIO", "STEMS", "MIDI", "UI", "VST", "SHORTCUTS", "DIAG" }));
    expectOnlyControlsOf(SettingsPage::project);
    for (auto* overlay : std::initializer_list<juce::Component*> {
             &modal->colourEditor, &modal->resetColoursConfirm, &modal->projectDeleteConfirm,
             &modal->importFromPhonePanel, &modal->shortcutEditor, &modal->renderModal, &modal->renderProgress })
        EXPECT_FALSE(overlay->isVisible()) << overlay->getName();
    EXPECT_TRUE(modal->audioRefreshButton.isSelected());
    EXPECT_EQ(modal->stemsProviderButton.value(), "LALAL.AI");
    // The provider button shows a fixed value and cannot be pressed.
    EXPECT_FALSE(modal->stemsProviderButton.isEnabled());
}

TEST_F(SettingsModalFrameTest, SelectorIndexPicksThePage)
{
    // Indices outside the eight captions go to the nearest end: -1 gives the first page, PROJECT,
    // and 9 gives the last, DIAG. The other three cases lie inside the range.
    const struct
    {
        int index;
        SettingsPage page;
    } cases[] = { { 5, SettingsPage::vst }, { -1, SettingsPage::project }, { 9, SettingsPage::diagnostics },
                  { 2, SettingsPage::stems }, { 6, SettingsPage::shortcuts } };
    open();
    for (const auto& c : cases)
    {
        // Calls the selector's callback directly, since clicking a caption could not deliver an
        // index such as -1 or 9.
        modal->pageSelector.onPageSelected(c.index);
        EXPECT_EQ(modal->page(), c.page) << c.index;
        // The free function must agree with what the callback did to the dialog.
        EXPECT_EQ(nolk::desktop::settingsPageForSelectorIndex(c.index), c.page);
        expectOnlyControlsOf(c.page);
    }
}

// Opens seven things at once, then makes a single page switch, so the checks below separate what a
// switch closes from what it leaves alone.
TEST_F(SettingsModalFrameTest, APageSwitchClosesMenuEditorAndRenderButKeepsTheOtherOverlays)
{
    open();
    openMenu(modal->newButton);
    // Without this the later check that the menu is closed would also pass if it had never opened.
    ASSERT_TRUE(menuOverlay->isMenuOpen());
    modal->openShortcutEditor(0);
    modal->openRenderModal();
    modal->openColourEditor(nolk::ui::ThemeColourRole::accent);
    modal->resetColoursConfirm.open();
    // The file is only a path and is not created; the card needs a file that is not empty, or it
    // stays hidden.
    modal->projectDeleteConfirm.open(folder.file("Song.nolkstudio"));
    // triggerClick() posts a message instead of calling the handler at once. Without the pump
    // after it, the page would switch before the import panel had opened.
    modal->importFromAppButton.triggerClick();
    pumpPendingMessages();

    modal->setPage(SettingsPage::midi);
    EXPECT_FALSE(menuOverlay->isMenuOpen());
    EXPECT_FALSE(modal->shortcutEditor.isVisible());
    EXPECT_FALSE(modal->renderModal.isVisible());
    for (auto* kept : std::initializer_list<juce::Component*> { &modal->colourEditor, &modal->resetColoursConfirm,
                                                                &modal->projectDeleteConfirm,
                                                                &modal->importFromPhonePanel })
        EXPECT_TRUE(kept->isVisible()) << kept->getName();
}

TEST_F(SettingsModalFrameTest, OnlyAudioAndMidiRefreshTheDeviceControls)
{
    std::vector<SettingsPage> refreshedOn;
    // The hook notes the page at the moment it is called. Since the expected entries are audio and
    // midi, the dialog must have stored the new page before it refreshes the controls.
    modal->refreshAudioMidiControlsHook = [&] { refreshedOn.push_back(modal->page()); };
    // Steps through the eight page values in order, so the list shows which pages refresh as well
    // as how often.
    for (int value = 1; value <= 8; ++value)
        modal->setPage(static_cast<SettingsPage>(value));
    EXPECT_EQ(refreshedOn, (std::vector<SettingsPage> { SettingsPage::audio, SettingsPage::midi }));

    refreshedOn.clear();
    // Entering AUDIO adds an entry of its own. The list is cleared again afterwards so that the
    // size of 1 counts the button press alone.
    modal->setPage(SettingsPage::audio);
    refreshedOn.clear();
    modal->audioRefreshButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(refreshedOn.size(), 1u) << "REFRESH asks the devices again";
}

TEST_F(SettingsModalFrameTest, EscapeWithTheColourEditorOpenClosesAndReopeningShowsNoOverlay)
{
    open();
    modal->setPage(SettingsPage::ui);
    modal->openColourEditor(nolk::ui::ThemeColourRole::accent);
    // The key goes straight to the dialog, so no keyboard focus is needed. True means the key was
    // used up.
    EXPECT_TRUE(modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    // One Escape goes to the dialog's close request, not just to the editor: the count rises from
    // 0 to 1 and the fixture's callback then hides the dialog.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(modal->isVisible());
    // Reads the editor's own flag. If close() hid just the dialog, the editor would still be
    // marked visible and would come back at the next open().
    EXPECT_FALSE(modal->colourEditor.isVisible());

    open();
    EXPECT_EQ(modal->page(), SettingsPage::project);
    for (auto* overlay : std::initializer_list<juce::Component*> {
             &modal->colourEditor, &modal->resetColoursConfirm, &modal->projectDeleteConfirm,
             &modal->importFromPhonePanel, &modal->shortcutEditor, &modal->renderModal, &modal->renderProgress })
        EXPECT_FALSE(overlay->isVisible()) << overlay->getName();
    // A key the dialog has no use for returns false, which leaves it to other key handlers.
    EXPECT_FALSE(modal->keyPressed(juce::KeyPress('a')));
}

TEST_F(SettingsModalFrameTest, BackdropClosesOnlyOverTheImportPanelNotTheRenderDialog)
{
    nolk::test::PeerInput input(window);
    // In the 1280 by 720 window the panel starts at x = 260, so x = 40 lies well to its left. The
    // assertion below guards this should the layout change.
    const juce::Point<float> backdrop { 40.0f, 300.0f };
    ASSERT_FALSE(modal->panelBounds().contains(backdrop.toInt()));

    open();
    modal->openRenderModal();
    // With the render dialog open, a click beside the panel must not count as a close request.
    input.click(backdrop);
    EXPECT_EQ(closeRequests, 0);
    EXPECT_TRUE(modal->isVisible());

    modal->setPage(SettingsPage::project); // closes the render dialog
    modal->importFromAppButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(modal->importFromPhonePanel.isVisible());
    input.advanceTime(600);
    // This point is inside the panel, which spans x 260 to 1020 and y 18 to 702, so the import
    // panel being open is not enough to close the dialog; the place of the click counts too.
    input.click({ 300.0f, 300.0f });
    EXPECT_EQ(closeRequests, 0) << "a click inside the panel stays";
    input.advanceTime(600);
    input.click(backdrop);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(modal->isVisible());
}

// File > Render opens the render dialog alone: no settings panel behind it, and its CANCEL, close
// button or Escape leaves nothing open. From the PROJECT page's RENDER it returns to the settings.
TEST_F(SettingsModalFrameTest, TheRenderDialogOfTheMenuShowsAloneAndItsCancelClosesEverything)
{
    // Way 0 is CANCEL, way 1 the close button and way 2 Escape; each has to end in the same state.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // The counter adds up over the whole test, so it is set back to make 1 mean one request in
        // this round.
        closeRequests = 0;
        open();
        // Starting from AUDIO shows that the render dialog can be opened alone from a page other
        // than PROJECT.
        modal->setPage(SettingsPage::audio);
        modal->openRender({});
        ASSERT_TRUE(modal->renderModal.isVisible());
        EXPECT_TRUE(modal->showsRenderAlone());
        for (auto* hidden : std::initializer_list<juce::Component*> { &modal->pageSelector, &modal->closeButton,
                                                                     &modal->newButton, &modal->renderButton,
                                                                     &modal->projectListViewport })
            EXPECT_FALSE(hidden->isVisible()) << hidden->getName();
        if (way == 0)
            modal->renderModal.cancelButton.triggerClick();
        else if (way == 1)
            modal->renderModal.closeButton.triggerClick();
        else
            EXPECT_TRUE(modal->renderModal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        // The two buttons post their clicks, while Escape was handled directly; pumping here
        // brings the three ways to the same point.
        pumpPendingMessages();
        EXPECT_EQ(closeRequests, 1);
        EXPECT_FALSE(modal->isVisible());
        // The render dialog's own flag must be cleared too, or it would show up again with the
        // settings.
        EXPECT_FALSE(modal->renderModal.isVisible());
    }

    // Opened again as the settings: the whole panel.
    open();
    // The alone state must not survive the close: after open() the selector and the page controls
    // are back.
    EXPECT_FALSE(modal->showsRenderAlone());
    EXPECT_TRUE(modal->pageSelector.isVisible());
    EXPECT_TRUE(modal->newButton.isVisible());

    // The last round left the counter at 1.
    closeRequests = 0;
    modal->renderButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(modal->renderModal.isVisible());
    EXPECT_FALSE(modal->showsRenderAlone());
    // Same button as in way 0, but the dialog was opened from the page, so CANCEL closes the
    // render dialog and makes no close request.
    modal->renderModal.cancelButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(closeRequests, 0);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_TRUE(modal->newButton.isVisible());
}

// While progress is showing, the keys, the close button and the backdrop are tried in turn, and
// the count has to stay at 0.
TEST_F(SettingsModalFrameTest, RenderProgressRefusesEveryClosePath)
{
    nolk::test::PeerInput input(window);
    open();
    modal->showRenderProgress(3, "Preparing render");
    EXPECT_FALSE(modal->newButton.isEnabled());
    // The refused keys still return true. The dialog swallows them, so Escape, Ctrl+S or Return
    // cannot act on something else while a render runs.
    EXPECT_TRUE(modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(modal->keyPressed(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(modal->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    modal->closeButton.triggerClick();
    pumpPendingMessages();
    input.click({ 40.0f, 300.0f });
    EXPECT_EQ(closeRequests, 0);
    EXPECT_TRUE(modal->isVisible());

    // Hiding the overlay is enough to lift the block, so the refusal follows its visibility; the
    // same button now takes the count from 0 to 1.
    modal->renderProgress.setVisible(false);
    modal->closeButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(closeRequests, 1);
}

TEST_F(SettingsModalFrameTest, RemovePresetPassesTheSelectedName)
{
    std::vector<juce::String> removed;
    modal->onRemoveMidiMappingPreset = [&](juce::String name) { removed.push_back(name); };
    // Index 0 stands for no preset, so nothing is called. An index past the end takes the last
    // name: 3 with two names gives "LIVE". With no names at all, index 2 passes "NO".
    const struct
    {
        int index;
        std::vector<juce::String> names;
        const char* expected; // nullptr: nothing called
    } cases[] = {
        { 0, { "NO", "LIVE" }, nullptr },
        { 3, { "NO", "LIVE" }, "LIVE" },
        { 1, { "NO", "LIVE", "STUDIO" }, "LIVE" },
        { 2, {}, "NO" },
    };
    for (const auto& c : cases)
    {
        // The callback keeps adding to one vector, so each case starts with it empty.
        removed.clear();
        modal->selectedMidiMappingPresetIndex = c.index;
        modal->midiMappingPresetNames = c.names;
        modal->removePresetButton.triggerClick();
        pumpPendingMessages();
        if (c.expected == nullptr)
            EXPECT_TRUE(removed.empty()) << c.index;
        else
            EXPECT_EQ(removed, std::vector<juce::String> { c.expected }) << c.index;
    }
}

TEST_F(SettingsModalFrameTest, ProjectActionsDisableNewToSort)
{
    modal->setProjectActionsEnabled(false);
    EXPECT_FALSE(modal->projectActionsEnabled);
    // These eight share one button type, so the plain braced list is enough here.
    for (auto* button : { &modal->newButton, &modal->loadButton, &modal->saveButton, &modal->saveAsButton,
                          &modal->exportButton, &modal->renderButton, &modal->importFromAppButton, &modal->sortButton })
        EXPECT_FALSE(button->isEnabled()) << button->getButtonText();
    // A button of the UI page stays enabled, which shows that the switch is limited to the project
    // actions.
    EXPECT_TRUE(modal->resetModernColoursButton.isEnabled());
    modal->setProjectActionsEnabled(true);
    EXPECT_TRUE(modal->sortButton.isEnabled());
}

TEST_F(SettingsModalFrameTest, ReopeningShowsProjectWithListsAtTheTop)
{
    open();
    modal->setPage(SettingsPage::ui);
    modal->uiViewport.setViewPosition(0, 900);
    // Makes sure the view really moved; otherwise the final check for 0 would prove nothing.
    ASSERT_GT(modal->uiViewport.getViewPositionY(), 0);
    modal->close();
    open();
    EXPECT_EQ(modal->page(), SettingsPage::project);
    EXPECT_EQ(modal->pageSelector.getSelectedIndex(), 0);
    // The UI list is back at the top although PROJECT is the page on show, so scrollListsToTop()
    // has to reach lists on hidden pages too.
    EXPECT_EQ(modal->uiViewport.getViewPositionY(), 0);
}

TEST_F(SettingsModalFrameTest, ProjectButtonsCallTheirCallbacksAndUnsetOnesDoNothing)
{
    std::vector<std::string> calls;
    // Just two of the five buttons clicked below have a callback; load, save as and export have
    // none and must do nothing.
    modal->onSaveProject = [&] { calls.push_back("save"); };
    modal->onNewProject = [&] { calls.push_back("new"); };
    open();
    for (auto* button : { &modal->newButton, &modal->loadButton, &modal->saveButton, &modal->saveAsButton,
                          &modal->exportButton })
        button->triggerClick();
    pumpPendingMessages();
    // The entries follow the order of the clicks, new before save, not the order in which the
    // callbacks were set.
    EXPECT_EQ(calls, (std::vector<std::string> { "new", "save" }));
}

TEST_F(SettingsModalFrameTest, PalettePresetGoesToTheCallbackOrTheTheme)
{
    ASSERT_EQ(modal->themePalettePresetButtons.size(), 4u);
    EXPECT_EQ(modal->themePalettePresetButtons[1]->getButtonText(), "LIGHT");
    // No callback is set yet, so the dialog applies the preset to the theme and reports one change
    // through the function passed in build().
    modal->themePalettePresetButtons[1]->triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(themeChanges, 1) << "without the controller's callback the dialog sets the theme itself";
    EXPECT_TRUE(modal->themePalettePresetButtons[1]->isSelected());

    std::vector<nolk::ui::ThemePalettePreset> chosen;
    modal->onThemePalettePresetChosen = [&](nolk::ui::ThemePalettePreset p) { chosen.push_back(p); };
    modal->themePalettePresetButtons[2]->triggerClick();
    pumpPendingMessages();
    // The button's position is the preset's value: button 2 passes preset 2.
    EXPECT_EQ(chosen, std::vector<nolk::ui::ThemePalettePreset> { static_cast<nolk::ui::ThemePalettePreset>(2) });
    // Still 1 from the first click: once a callback is set it takes over, and the dialog no longer
    // reports a theme change itself.
    EXPECT_EQ(themeChanges, 1);
}

} // namespace
