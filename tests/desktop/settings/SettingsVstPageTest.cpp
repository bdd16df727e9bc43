// The VST page: format mode texts and the FORMAT menu, the location and plug-in rows, their
// callbacks and their geometry in the dialog.
#include "desktop/settings/SettingsModalVstRows.h"
#include "tests/desktop/settings/SettingsModalFixture.h"
#include "ui/menu/DropdownMenuComponent.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsModal;
using nolk::desktop::SettingsVstPluginListItem;

// Drives the settings dialog's VST page as a user would and reads the result back from the
// dialog's own fields, rows and painted pixels. The base fixture supplies the dialog, its window,
// the menu overlay and the theme; the helpers here open the page, read the open menu and click
// through the window's peer. Tests put data in through the dialog's setters or its path list
// followed by a rebuild, then compare what is shown. Callbacks are replaced by recorders, so a
// change seen on the page after a click comes from the dialog itself.
class SettingsVstPageTest : public nolk::test::SettingsModalFixture
{
protected:
    void openVstPage()
    {
        open();
        modal->setPage(nolk::desktop::SettingsPage::vst);
        modal->resized();
    }

    // The open menu's rows: caption and tick.
    std::vector<std::pair<juce::String, bool>> menuRows()
    {
        // Stays empty when no menu is open, so a comparison with expected rows then fails instead
        // of crashing.
        std::vector<std::pair<juce::String, bool>> rows;
        if (auto* menu = menuOverlay->activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                if (auto* row = dynamic_cast<nolk::ui::DropdownMenuComponent::ItemButton*>(menu->getChildComponent(i)))
                    rows.emplace_back(row->item().text, row->item().ticked);
        return rows;
    }

    void clickFormat() { input.click(modal->vstScanFormatButton); }

    // The index counts the menu's children directly, without the type filter of menuRows(). A menu
    // must be open, because the active menu is used without a null check.
    void chooseMenuRow(int index)
    {
        auto* row = menuOverlay->activeMenuComponent()->getChildComponent(index);
        input.click(*row);
        // Messages posted by the click are handled here, so callers can check the menu and the
        // callbacks right after this returns.
        pumpPendingMessages();
    }


    // Builds a row whose id is the name with "id-" in front, so a callback's argument shows which
    // row fired. The quarantined member is not given and keeps its default.
    static SettingsVstPluginListItem item(const char* name, bool enabled)
    {
        return { juce::String("id-") + name, name, "Nolk Labs / Fx / " + juce::String(name) + ".vst3", "VST3", enabled };
    }

    // The window belongs to the base fixture and therefore exists before this member is
    // initialised with it.
    nolk::test::PeerInput input { window };
};

TEST_F(SettingsVstPageTest, FormatModeTextsNormaliseToTheThreeIds)
{
    // Case, outer spaces and spaces around the plus sign do not matter. "aux" shows that the whole
    // text must match and not just its beginning; it falls back to "vst", as does the empty text.
    const std::pair<const char*, const char*> cases[] = {
        { " VST+AU ", "vst_au" }, { "Vst + Au", "vst_au" }, { "vst_au", "vst_au" }, { "AU", "au" },
        { "aux", "vst" },         { "", "vst" },            { "VST", "vst" },
    };
    for (const auto& [text, id] : cases)
        EXPECT_EQ(SettingsModal::normalizedVstScanFormatMode(text), id) << "'" << text << "'";
    // The label function normalises its input too: "vst+au" counts as vst_au and gives "VST + AU",
    // while an unknown text gives the label of the fallback.
    EXPECT_EQ(SettingsModal::vstScanFormatLabel("vst+au"), "VST + AU");
    EXPECT_EQ(SettingsModal::vstScanFormatLabel(" au"), "AU");
    EXPECT_EQ(SettingsModal::vstScanFormatLabel("nonsense"), "VST");

    // The setter stores the normalised id, not the text it was given, and updates the button in
    // the same call.
    modal->setVstScanFormatMode("Vst + Au");
    EXPECT_EQ(modal->vstScanFormatMode, "vst_au");
    EXPECT_EQ(modal->vstScanFormatButton.value(), "VST + AU");
}

TEST_F(SettingsVstPageTest, TheFormatMenuTicksTheModeAndOnlyAnotherModeFires)
{
    std::vector<juce::String> chosen;
    modal->onScanFormatChosen = [&](juce::String mode) { chosen.push_back(mode); };
    openVstPage();
    EXPECT_EQ(modal->vstScanFormatButton.value(), "VST");

    clickFormat();
    ASSERT_TRUE(menuOverlay->isMenuOpen());
    EXPECT_TRUE(modal->vstScanFormatButton.isMenuOpen());
    using Rows = std::vector<std::pair<juce::String, bool>>;
    EXPECT_EQ(menuRows(), (Rows { { "VST", true }, { "AU", false }, { "VST + AU", false } }));
    // 170 wide and 60 high: the arrow square is 38, the menu 132 wide, right edges together.
    EXPECT_EQ(menuOverlay->activeMenuWidth(), 132);
    auto* menu = menuOverlay->activeMenuComponent();
    // The menu and the button are not compared in their own coordinates; both right edges are
    // first converted to the window's.
    EXPECT_EQ(window.getLocalArea(menu, menu->getLocalBounds()).getRight(),
              window.getLocalArea(&modal->vstScanFormatButton, modal->vstScanFormatButton.getLocalBounds()).getRight());
    chooseMenuRow(0);
    EXPECT_TRUE(chosen.empty()) << "the current mode fires nothing";
    EXPECT_FALSE(modal->vstScanFormatButton.isMenuOpen());

    clickFormat();
    // Row 1 is AU. The callback only records the mode, so the new button text and the tick checked
    // below are set by the dialog without help from its owner.
    chooseMenuRow(1);
    EXPECT_EQ(chosen, std::vector<juce::String> { "au" });
    EXPECT_EQ(modal->vstScanFormatButton.value(), "AU");
    clickFormat();
    EXPECT_EQ(menuRows(), (Rows { { "VST", false }, { "AU", true }, { "VST + AU", false } }));
    // AU is now the current mode, so choosing it again must leave the count at one.
    chooseMenuRow(1);
    EXPECT_EQ(chosen.size(), 1u);

    // Without the window's menu overlay nothing opens.
    modal->menuOverlay = nullptr;
    modal->showVstScanFormatMenu();
    EXPECT_FALSE(menuOverlay->isMenuOpen());
}

TEST_F(SettingsVstPageTest, ListsShowTheirEmptyTextsAndTheirRowsFireTheirCallbacks)
{
    std::vector<juce::String> calls;
    modal->onRemoveScanLocation = [&](juce::File folder) { calls.push_back("remove " + folder.getFullPathName()); };
    modal->onScannedPluginEnabledChanged = [&](juce::String id, bool on) {
        calls.push_back(id + (on ? " on" : " off"));
    };
    openVstPage();
    modal->rebuildVstScanPathRows();
    EXPECT_TRUE(modal->vstScanPathListContent.showsEmptyText);
    EXPECT_EQ(modal->vstScanPathListContent.emptyText(), "DEFAULT PLUGIN LOCATIONS ONLY");
    EXPECT_TRUE(modal->vstScannedPluginListContent.showsEmptyText);
    EXPECT_EQ(modal->vstScannedPluginListContent.emptyText(), "NO SCANNED PLUGINS");

    // The root has no last path part to show, which is why it is tried beside an ordinary folder,
    // whose last part is shown in capitals.
    modal->vstScanPaths = { "/", "/opt/audio/My Plugins" };
    modal->rebuildVstScanPathRows();
    ASSERT_EQ(modal->vstScanPathRows.size(), 2u);
    EXPECT_FALSE(modal->vstScanPathListContent.showsEmptyText);
    EXPECT_EQ(modal->vstScanPathRows[0]->nameText(), "/") << "the root's name line is its full path";
    EXPECT_EQ(modal->vstScanPathRows[1]->nameText(), "MY PLUGINS");
    // The row shows only the folder's last part, yet the callback must receive the full path, as
    // the recorded calls at the end confirm.
    input.click(modal->vstScanPathRows[1]->removeButton);

    modal->setVstScannedPlugins({ item("Test Gain", true), item("Test Synth", false) });
    ASSERT_EQ(modal->vstScannedPluginRows.size(), 2u);
    auto& disabled = *modal->vstScannedPluginRows[1];
    EXPECT_EQ(disabled.getName(), "Test Synth");
    // The box's inner square, 3 px inside the 14 px box, is filled at once after the click.
    const int b = std::min(std::max(0, disabled.getWidth() - 20), 18);
    const juce::Point<int> boxCentre(10 + (b - 14) / 2 + 7, (std::max(0, disabled.getHeight() - 10) - 14) / 2 + 5 + 7);
    const auto filled = theme.colour(nolk::ui::ThemeColourRole::groupSelectorSelectedText);
    // Each call paints the row into a new image, so the pixel shows the state at that moment.
    auto boxPixel = [&] { return disabled.createComponentSnapshot(disabled.getLocalBounds()).getPixelAt(boxCentre.x, boxCentre.y); };
    EXPECT_NE(boxPixel().getARGB(), filled.withMultipliedAlpha(0.25f).getARGB());
    input.click(disabled);
    EXPECT_TRUE(disabled.isPluginEnabled());
    // Only brightness is compared, with a tolerance of 0.2, so the check does not depend on the
    // exact blended colour.
    EXPECT_LT(std::abs(boxPixel().getBrightness() - filled.withMultipliedAlpha(0.9f).getBrightness()), 0.2f);
    input.click(*modal->vstScannedPluginRows[0]);
    // The order is that of the clicks. Each switch reports its new state: Test Synth started off
    // and reports on, Test Gain started on and reports off.
    EXPECT_EQ(calls, (std::vector<juce::String> { "remove /opt/audio/My Plugins", "id-Test Synth on", "id-Test Gain off" }));

    // A scan start empties the list at once.
    modal->setVstScannedPlugins({});
    EXPECT_TRUE(modal->vstScannedPluginRows.empty());
    EXPECT_TRUE(modal->vstScannedPluginListContent.showsEmptyText);
    EXPECT_EQ(modal->vstScannedPluginListContent.getNumChildComponents(), 0);
}

TEST_F(SettingsVstPageTest, RowsStayFourHundredTwentyWideAndTheListsShareTheHeightBelowTheLocationsRow)
{
    modal->vstScanPaths = { "/opt/a" };
    modal->rebuildVstScanPathRows();
    modal->setVstScannedPlugins({ item("One", true), item("Two", true) });
    window.setSize(420, 720);
    modal->setBounds(window.getLocalBounds());
    openVstPage();
    // Makes sure the case is the intended one: the visible area is narrower than the rows, which
    // must keep their 420 px instead of shrinking to fit.
    ASSERT_LT(modal->vstScannedPluginListViewport.getWidth(), 420);
    for (const auto& row : modal->vstScannedPluginRows)
        EXPECT_EQ(row->getWidth(), 420);
    EXPECT_EQ(modal->vstScannedPluginRows[1]->getBounds(), juce::Rectangle<int>(0, 54, 420, 54));
    EXPECT_EQ(modal->vstScanPathRows[0]->getBounds(), juce::Rectangle<int>(0, 0, 420, 60));
    // Two rows of 54 need 108 px; if the viewport is taller than that, the content fills it.
    EXPECT_EQ(modal->vstScannedPluginListContent.getHeight(),
              std::max(108, modal->vstScannedPluginListViewport.getHeight()));

    // Find the window height that leaves 200 px below the locations row's gap.
    bool found = false;
    // The height above the lists is not assumed. The loop tries window heights one pixel at a time
    // until the space from the top of the locations list to the bottom of the plug-in list is
    // exactly 200.
    for (int height = 400; height < 1400 && !found; ++height)
    {
        window.setSize(1280, height);
        modal->setBounds(window.getLocalBounds());
        const auto& locations = modal->vstScanPathListViewport;
        const int remaining = modal->vstScannedPluginListViewport.getBottom() - locations.getY();
        if (remaining != 200)
            continue;
        found = true;
        // Of the 200 px, 78 go to the locations and 72 to the plug-ins, which leaves 50 between
        // the two lists.
        EXPECT_EQ(locations.getHeight(), 78);
        EXPECT_EQ(modal->vstScannedPluginListViewport.getHeight(), 72);
    }
    // Without this the test would pass with no size checked if no height gave 200.
    EXPECT_TRUE(found);
}

} // namespace
