// Where the settings dialog puts its panel and the controls of its pages, and the rows of the
// STEMS, DIAG and UI pages.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsPage;
using Box = juce::Rectangle<int>;

// Sets the dialog's size and page, then compares the resulting bounds with numbers worked out from
// the panel's margins. Setting the bounds lays out the panel and its overlays, while the row tests
// also choose the page whose controls they measure. The later tests turn from geometry to
// behaviour: they replace the dialog's callbacks with recorders and check what the status text,
// key editor and switches pass on.
class SettingsModalLayoutTest : public nolk::test::SettingsModalFixture
{
};

TEST_F(SettingsModalLayoutTest, PanelFollowsTheWindow)
{
    // The panel keeps 18 px to the window's edges and is centred, up to 760 by 780. At 1280 by
    // 720, x is (1280 - 760) / 2 = 260 and the height 720 - 36 = 684. At 1600 by 1000 both limits
    // apply: x is 420 and y is (1000 - 780) / 2 = 110.
    const struct
    {
        Box window;
        Box panel;
    } cases[] = {
        { { 0, 0, 1280, 720 }, { 260, 18, 760, 684 } },
        { { 0, 0, 1600, 1000 }, { 420, 110, 760, 780 } },
    };
    for (const auto& c : cases)
    {
        modal->setBounds(c.window);
        EXPECT_EQ(modal->panelBounds(), c.panel) << c.window.toString();
        EXPECT_EQ(modal->colourEditor.getBounds(), c.panel) << "every overlay lies over the panel";
        EXPECT_EQ(modal->closeButton.getBounds(), Box(c.panel.getRight() - 16 - 40, c.panel.getY() + 16, 40, 40));
        // 728 is the panel's 760 less 16 px on each side.
        EXPECT_EQ(modal->pageSelector.getBounds(), Box(c.panel.getX() + 16, c.panel.getY() + 66, 728, 32));
    }
}

TEST_F(SettingsModalLayoutTest, ASmallWindowGivesTheLastControlsNoHeight)
{
    // Too low for the rows of either page. Rows are given space from the top down, so those that
    // no longer fit end at height 0, never at a negative one.
    modal->setBounds(0, 0, 500, 300);
    modal->setPage(SettingsPage::project);
    EXPECT_GT(modal->newButton.getHeight(), 0);
    EXPECT_EQ(modal->importFromAppButton.getHeight(), 0);
    modal->setPage(SettingsPage::diagnostics);
    EXPECT_EQ(modal->includeMcpHistoryRow.getHeight(), 0);
    EXPECT_EQ(modal->diagnosticsTextArea.getHeight(), 0);
    EXPECT_EQ(modal->closeButton.getWidth(), 40);
    // Even when space is short, the first button of a page must not slide up under the selector.
    for (auto* page : { &modal->newButton, &modal->openLogsButton })
        EXPECT_GE(page->getY(), modal->pageSelector.getBottom());
}

TEST_F(SettingsModalLayoutTest, UiContentIsAsHighAsItsColourRows)
{
    // The count and both ends pin the role list, because the content height checked below depends
    // on how many colour rows there are.
    EXPECT_EQ(nolk::desktop::settingsColourRowRoles().size(), 86u);
    EXPECT_EQ(nolk::desktop::settingsColourRowRoles().front(), nolk::ui::ThemeColourRole::appBackground);
    EXPECT_EQ(nolk::desktop::settingsColourRowRoles().back(), nolk::ui::ThemeColourRole::modifierButtonActiveText);

    modal->setBounds(0, 0, 1280, 720);
    modal->setPage(SettingsPage::ui);
    EXPECT_EQ(modal->uiContent.getHeight(), 5004);
    // The row keeps 14 px on each side of the content, hence the width less 28.
    EXPECT_EQ(modal->invertPadsRow.getBounds(), Box(14, 34, modal->uiContent.getWidth() - 28, 46));
    EXPECT_EQ(modal->waveformLodOnPlayRow.getY(), 196);
    EXPECT_EQ(modal->themeHeader.getY(), 256);

    // A window whose UI viewport is 300 wide.
    const int panelWidth = 300 + 32 + 0;
    // A window 368 wide gives a panel of 368 - 36 = 332, and its 16 px sides leave 300 for the
    // viewport.
    modal->setBounds(0, 0, panelWidth + 36, 720);
    ASSERT_EQ(modal->uiViewport.getWidth(), 300);
    // The content stops shrinking at 320 and is then wider than its viewport; the row is 320 - 28
    // = 292.
    EXPECT_EQ(modal->uiContent.getWidth(), 320);
    EXPECT_EQ(modal->invertPadsRow.getWidth(), 292);
}

TEST_F(SettingsModalLayoutTest, ShortcutKeyColumnAndVstProgressFill)
{
    // The key column stays between 150 and 240: 300 and 8 give the lower limit, 1000 the upper. At
    // 600 it lies in between, at about a third of the width.
    const struct
    {
        int innerWidth, key;
    } cases[] = { { 300, 150 }, { 1000, 240 }, { 8, 150 }, { 600, 197 } };
    for (const auto& c : cases)
        EXPECT_EQ(nolk::desktop::settingsShortcutKeyColumnWidth(c.innerWidth), c.key) << c.innerWidth;
    // The result keeps its fraction and is a little less than half of 200.
    EXPECT_FLOAT_EQ(nolk::desktop::settingsVstProgressFillWidth(200, 0.5f), 97.5f);
}

TEST_F(SettingsModalLayoutTest, PagesLayOutTheirRows)
{
    modal->setBounds(0, 0, 1280, 720);
    // The area below the selector, built from the panel at (260, 18): x is 260 + 16 = 276 and y
    // adds up to 128. The height is 684 - 32 - 94 = 558, where 94 is the 40 + 10 + 32 + 12 already
    // used above.
    const Box content(276, 18 + 16 + 40 + 10 + 32 + 12, 728, 684 - 32 - 94);

    modal->setPage(SettingsPage::stems);
    EXPECT_EQ(modal->stemsHeaderArea, content.withHeight(24));
    EXPECT_EQ(modal->stemsProviderButton.getBounds(), Box(276, content.getY() + 30, 728, 50));
    // Four buttons share the row with three gaps of 8: (728 - 24) / 4 = 176.
    EXPECT_EQ(modal->saveKeyButton.getWidth(), (728 - 24) / 4);
    EXPECT_EQ(modal->createAccountButton.getRight(), content.getRight());

    modal->setPage(SettingsPage::diagnostics);
    EXPECT_EQ(modal->openLogsButton.getBounds(), Box(276, content.getY() + 42, 210, 38));
    EXPECT_EQ(modal->includeProjectPathsRow.getBounds(), Box(276, content.getY() + 98, 728, 54));
    // The row above ends at 98 + 54 = 152, so 160 leaves a gap of 8.
    EXPECT_EQ(modal->includeMcpHistoryRow.getY(), content.getY() + 160);

    modal->setPage(SettingsPage::audio);
    EXPECT_EQ(modal->audioRefreshButton.getBounds(), Box(content.getRight() - 112, content.getY(), 112, 32));
    // The two rows of AUDIO buttons share their columns, so left edges and widths have to match.
    EXPECT_EQ(modal->importSampleRateButton.getX(), modal->deviceBlockSizeButton.getX());
    EXPECT_EQ(modal->importBitRateButton.getWidth(), modal->processBlockSizeButton.getWidth());

    modal->setPage(SettingsPage::shortcuts);
    // 240 is the upper limit of the key column, reached at this panel width.
    EXPECT_EQ(modal->shortcutKeyHeaderArea.getWidth(), 240);
    EXPECT_EQ(modal->shortcutKeyHeaderArea.getRight(), content.getX() + 728 - 26);
}

TEST_F(SettingsModalLayoutTest, EmptyListsShowTheirTextsAsHighAsTheirViewport)
{
    modal->setBounds(0, 0, 1280, 720);
    modal->setPage(SettingsPage::project);
    EXPECT_TRUE(modal->projectListContent.showsEmptyText);
    EXPECT_EQ(modal->projectListContent.emptyText(), "NO RECENT PROJECTS");
    EXPECT_EQ(modal->projectListContent.getHeight(), modal->projectListViewport.getHeight());

    // Changing the items alone leaves the rows as they are; rebuildProjectRows() has to follow.
    modal->projectItems.resize(5);
    modal->rebuildProjectRows();
    EXPECT_FALSE(modal->projectListContent.showsEmptyText);
    // Five rows of 62 need 310, but the content never gets lower than its viewport.
    EXPECT_EQ(modal->projectListContent.getHeight(), std::max(310, modal->projectListViewport.getHeight()));
    EXPECT_EQ(modal->midiMappingListContent.emptyText(), "NO MIDI MAPPINGS");
    EXPECT_EQ(modal->vstScanPathListContent.emptyText(), "DEFAULT PLUGIN LOCATIONS ONLY");
    EXPECT_EQ(modal->vstScannedPluginListContent.emptyText(), "NO SCANNED PLUGINS");
}

// --- Rows ------------------------------------------------------------------------------------

TEST_F(SettingsModalLayoutTest, StemsStatusFallsBackToTheHint)
{
    modal->setAiStemsStatus("", false);
    EXPECT_EQ(modal->aiStemsStatusText, "Enter your LALAL.AI license key to enable stem separation.");
    EXPECT_FALSE(modal->aiStemsStatusIsError);
    // An empty text brings the hint back, yet the error flag is still taken from the call.
    modal->setAiStemsStatus("", true);
    EXPECT_EQ(modal->aiStemsStatusText, "Enter your LALAL.AI license key to enable stem separation.");
    EXPECT_TRUE(modal->aiStemsStatusIsError);
    modal->setAiStemsStatus("LALAL.AI key is valid.", false);
    EXPECT_EQ(modal->aiStemsStatusText, "LALAL.AI key is valid.");
}

TEST_F(SettingsModalLayoutTest, KeyEditorMasksAndCapsTheKeyAndButtonsPassItTrimmed)
{
    // Typed keys reach the editor only in a visible window that has the focus.
    window.setVisible(true);
    modal->setBounds(window.getLocalBounds());
    open();
    modal->setPage(SettingsPage::stems);
    auto& editor = modal->aiStemsKeyEditor;
    EXPECT_EQ(editor.getPasswordCharacter(), static_cast<juce::juce_wchar>(0x2022));
    ASSERT_TRUE(focusWindow(window));
    editor.grabKeyboardFocus();
    nolk::test::PeerInput input(window);
    // 600 characters are typed so that the limit of 512 has to cut some off.
    input.type(juce::String::repeatedString("k", 600));
    EXPECT_EQ(editor.getText().length(), 512);

    std::vector<juce::String> saved, tested, minutes;
    modal->onSaveAiStemsKey = [&](juce::String key) { saved.push_back(key); };
    modal->onTestAiStemsKey = [&](juce::String key) { tested.push_back(key); };
    modal->onCheckAiStemsMinutes = [&](juce::String key) { minutes.push_back(key); };
    // The spaces and the line break must be gone in each of the three callbacks, not just when
    // saving.
    editor.setText("  secret-key \n", juce::dontSendNotification);
    modal->saveKeyButton.triggerClick();
    modal->testKeyButton.triggerClick();
    modal->minutesLeftButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(saved, std::vector<juce::String> { "secret-key" });
    EXPECT_EQ(tested, std::vector<juce::String> { "secret-key" });
    EXPECT_EQ(minutes, std::vector<juce::String> { "secret-key" });
}

TEST_F(SettingsModalLayoutTest, CreateAccountStartsTheBrowserWithoutAShell)
{
    std::vector<std::vector<std::string>> started;
    // Takes the place of the real start, so no browser opens during the test; returning true
    // reports success.
    modal->startProcess = [&](const std::vector<std::string>& arguments) {
        started.push_back(arguments);
        return true;
    };
    modal->createAccountButton.triggerClick();
    pumpPendingMessages();
    ASSERT_EQ(started.size(), 1u);
    // Program and address are separate arguments, so no command line has to be split or quoted.
    EXPECT_EQ(started[0], (std::vector<std::string> { "xdg-open", nolk::desktop::SettingsModal::createAccountAddress }));
}

TEST_F(SettingsModalLayoutTest, TogglesReportTheirNewStateOnce)
{
    std::vector<std::pair<std::string, bool>> reports;
    // The name is captured by value because record's parameter is gone by the time the callback
    // runs; the report list outlives the clicks and is captured by reference.
    auto record = [&](std::string name) { return [&reports, name](bool on) { reports.emplace_back(name, on); }; };
    modal->onIncludeProjectPathsChanged = record("paths");
    modal->onIncludeMcpHistoryChanged = record("mcp");
    modal->onInvertPadsChanged = record("invert");
    modal->onWaveformLodOnMovementChanged = record("movement");
    modal->onWaveformLodOnAudioClipEditChanged = record("edit");
    modal->onWaveformLodOnPlayChanged = record("play");
    modal->invertPadsRow.triggerClick();
    modal->invertPadsRow.triggerClick();
    modal->includeMcpHistoryRow.triggerClick();
    modal->waveformLodOnPlayRow.triggerClick();
    pumpPendingMessages();
    // The invert row is clicked twice and reports on, then off. Paths, movement and edit are not
    // clicked and must stay silent.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, bool>> {
                           { "invert", true }, { "invert", false }, { "mcp", true }, { "play", true } }));
}

} // namespace
