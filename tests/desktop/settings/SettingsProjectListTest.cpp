// The PROJECT page's list: the order of each sort mode, the SORT menu, the rows' geometry and
// enabling, and the delete confirmation card.
#include "tests/desktop/settings/SettingsModalFixture.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::ProjectDeleteConfirmOverlay;
using nolk::desktop::SettingsProjectListItem;

// Fills the dialog's project items, rebuilds the rows and reads them back as names, bounds and
// button states. A sort mode affects the rows alone: rebuildProjectRows() orders a copy, so the
// items keep the order they were given. The SORT menu and the row buttons are then used as a user
// would, with messages pumped after each step, up to the confirmation card that stands between
// REMOVE and the delete callback. The card is also tested alone, without the dialog, for its
// geometry, its single call and the drawing of a long name.
class SettingsProjectListTest : public nolk::test::SettingsModalFixture
{
protected:
    // beta the oldest, gamma the newest; listed in neither order.
    void writeThreeItems()
    {
        // The sort depends just on the hours added to this time: beta 0, Alpha 1, gamma 2. The
        // files are paths and are not created.
        const auto base = juce::Time(2026, 2, 3, 14, 5, 0);
        auto item = [&](const char* name, int hours) {
            return SettingsProjectListItem { name, base + juce::RelativeTime::hours(hours),
                                             folder.file(juce::String(name) + ".nolkstudio") };
        };
        modal->projectItems = { item("Alpha", 1), item("gamma", 2), item("beta", 0) };
    }

    std::vector<juce::String> rowNames() const
    {
        std::vector<juce::String> names;
        for (const auto& row : modal->projectRows)
            names.push_back(row->name());
        return names;
    }

    // Gives an empty list when no menu is open, so a comparison fails cleanly instead of following
    // a null pointer.
    std::vector<juce::String> menuRows()
    {
        std::vector<juce::String> rows;
        if (auto* menu = menuOverlay->activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                rows.push_back(menu->getChildComponent(i)->getTitle());
        return rows;
    }

    // Needs an open menu, as the active menu is used without a check. The click goes through the
    // window, so the row must really be reachable there.
    void chooseMenuRow(int index)
    {
        auto* row = menuOverlay->activeMenuComponent()->getChildComponent(index);
        nolk::test::PeerInput input(window);
        input.click(*row);
        pumpPendingMessages();
    }
};

using Names = std::vector<juce::String>;

TEST_F(SettingsProjectListTest, EachSortModeOrdersACopyOfTheItems)
{
    open();
    writeThreeItems();
    // Mode 0 puts the newest first, 1 sorts by name and 2 reverses that. An unknown mode such as 7
    // leaves the items in their own order.
    const struct
    {
        int mode;
        Names names;
    } cases[] = {
        { 0, { "gamma", "Alpha", "beta" } },
        { 1, { "Alpha", "beta", "gamma" } },
        { 2, { "gamma", "beta", "Alpha" } },
        { 7, { "Alpha", "gamma", "beta" } },
    };
    for (const auto& c : cases)
    {
        modal->projectSortMode = c.mode;
        // Setting the mode does not touch existing rows; they change with the rebuild.
        modal->rebuildProjectRows();
        EXPECT_EQ(rowNames(), c.names) << "mode " << c.mode;
        EXPECT_EQ(modal->projectItems[0].name, "Alpha") << "the items keep their own order";
    }
}

TEST_F(SettingsProjectListTest, TheSortMenuTicksTheModeAndAChoiceRebuildsTheRows)
{
    open();
    writeThreeItems();
    // No mode has been set, so the rows start in the default order, newest first.
    modal->rebuildProjectRows();

    modal->sortButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(menuOverlay->isMenuOpen());
    EXPECT_EQ(menuRows(), (Names { "RECENT", "A-Z", "Z-A" }));
    const int width = menuOverlay->activeMenuWidth();
    EXPECT_GE(width, 120);
    EXPECT_LE(width, 180);
    auto* menu = menuOverlay->activeMenuComponent();
    // Menu and button have different parents, so both areas are converted to window coordinates
    // before their edges are compared.
    const auto menuArea = window.getLocalArea(menu, menu->getLocalBounds());
    const auto sortArea = window.getLocalArea(&modal->sortButton, modal->sortButton.getLocalBounds());
    EXPECT_EQ(menuArea.getRight(), sortArea.getRight()) << "right-aligned on SORT";
    EXPECT_EQ(menuArea.getY(), sortArea.getBottom() + 6) << "6 px below it";

    // The row's position is also its sort mode: row 1, A-Z, sets mode 1.
    chooseMenuRow(1);
    EXPECT_FALSE(menuOverlay->isMenuOpen());
    EXPECT_EQ(modal->projectSortMode, 1);
    EXPECT_EQ(rowNames(), (Names { "Alpha", "beta", "gamma" }));

    // The current mode again: new rows all the same.
    modal->projectRows.front()->getProperties().set("built before", true);
    modal->sortButton.triggerClick();
    pumpPendingMessages();
    chooseMenuRow(1);
    ASSERT_EQ(modal->projectRows.size(), 3u);
    // The names would look the same either way. The property belongs to the old row component, so
    // its absence shows that a new one was made.
    EXPECT_FALSE(modal->projectRows.front()->getProperties().contains("built before"))
        << "choosing A-Z again rebuilt the rows";

    modal->sortButton.triggerClick();
    pumpPendingMessages();
    chooseMenuRow(2);
    EXPECT_EQ(rowNames(), (Names { "gamma", "beta", "Alpha" }));

    // The menu closed after the last choice, so if it is still closed here, showSortMenu() opened
    // nothing.
    modal->menuOverlay = nullptr;
    modal->showSortMenu();
    EXPECT_FALSE(menuOverlay->isMenuOpen()) << "no menu overlay, no menu";
}

TEST_F(SettingsProjectListTest, RowsSitOnA62PixelPitchAtLeast360Wide)
{
    open();
    const auto base = juce::Time(2026, 2, 3, 21, 7, 42);
    auto items = [&](int count) {
        std::vector<SettingsProjectListItem> list;
        for (int i = 0; i < count; ++i)
            list.push_back({ "Song " + juce::String(i), base, folder.file("Song " + juce::String(i) + ".nolkstudio") });
        return list;
    };
    // A viewport 200 high lies between the heights of two rows and five, so both sides of the
    // height rule can be checked.
    modal->projectListViewport.setBounds(modal->projectListViewport.getBounds().withHeight(200));

    modal->projectItems = items(5);
    modal->rebuildProjectRows();
    // Five rows take 5 * 62 = 310, more than the viewport's 200.
    EXPECT_EQ(modal->projectListContent.getHeight(), 310);
    EXPECT_FALSE(modal->projectListContent.showsEmptyText);
    // Each row is 54 high with 8 px below it, so row 3 starts at 186.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(modal->projectRows[(size_t) i]->getBounds(),
                  juce::Rectangle<int>(0, 62 * i, modal->projectListContent.getWidth(), 54));

    modal->projectItems = items(2);
    modal->rebuildProjectRows();
    // Two rows need just 124, so the content is stretched to the viewport's 200.
    EXPECT_EQ(modal->projectListContent.getHeight(), 200);

    modal->projectListViewport.setBounds(modal->projectListViewport.getBounds().withWidth(300));
    modal->rebuildProjectRows();
    EXPECT_EQ(modal->projectRows[0]->getWidth(), 360) << "a narrow list scrolls sideways";

    auto& row = *modal->projectRows[0];
    // Laid out from the right: REMOVE starts at 360 - 8 - 72 = 280, and LOAD at 280 - 8 - 62 =
    // 210.
    EXPECT_EQ(row.removeButton.getBounds(), juce::Rectangle<int>(360 - 8 - 72, 8, 72, 38));
    EXPECT_EQ(row.loadButton.getBounds(), juce::Rectangle<int>(360 - 8 - 72 - 8 - 62, 8, 62, 38));
    // The flags ask for date and time, no seconds and a 24-hour clock. The base time has 42
    // seconds and an evening hour so that a wrong flag would show in the text.
    EXPECT_EQ(row.dateText(), base.toString(true, true, false, true));
    EXPECT_FALSE(row.dateText().contains(":42")) << "no seconds";
    EXPECT_TRUE(row.dateText().contains("21:07")) << "24-hour clock: " << row.dateText();
    EXPECT_FALSE(row.dateText().containsIgnoreCase("pm"));

    modal->projectItems.clear();
    modal->rebuildProjectRows();
    EXPECT_TRUE(modal->projectListContent.showsEmptyText);
    EXPECT_EQ(modal->projectListContent.emptyText(), "NO RECENT PROJECTS");
}

TEST_F(SettingsProjectListTest, RowsLoadRemoveAndFollowTheActionsSwitch)
{
    open();
    writeThreeItems();
    std::vector<juce::File> opened, deleted;
    modal->onOpenRecentProject = [&](juce::File f) { opened.push_back(f); };
    modal->onDeleteRecentProject = [&](juce::File f) { deleted.push_back(f); };

    // Switched off before the rebuild, so rows made while actions are disabled must start
    // disabled.
    modal->setProjectActionsEnabled(false);
    modal->rebuildProjectRows();
    for (const auto& row : modal->projectRows)
    {
        EXPECT_FALSE(row->loadButton.isEnabled()) << row->name();
        EXPECT_FALSE(row->removeButton.isEnabled()) << row->name();
    }
    EXPECT_FALSE(modal->sortButton.isEnabled());
    modal->setProjectActionsEnabled(true);
    // No rebuild in between: the switch also has to reach rows that already exist.
    EXPECT_TRUE(modal->projectRows[0]->loadButton.isEnabled());

    // The default order puts gamma first. The reference stays usable as long as the rows are not
    // rebuilt.
    auto& first = *modal->projectRows[0];
    first.loadButton.triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(opened, std::vector<juce::File> { first.file() });

    first.removeButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(modal->projectDeleteConfirm.isVisible());
    EXPECT_EQ(modal->projectDeleteConfirm.projectName(), "gamma");
    EXPECT_TRUE(deleted.empty()) << "nothing before DELETE";
    EXPECT_TRUE(modal->projectDeleteConfirm.deleteButton.isSelected());

    modal->projectDeleteConfirm.deleteButton.triggerClick();
    pumpPendingMessages();
    EXPECT_FALSE(modal->projectDeleteConfirm.isVisible());
    // The file comes from the row that was clicked, not from the first item, which is Alpha.
    EXPECT_EQ(deleted, std::vector<juce::File> { folder.file("gamma.nolkstudio") });
}

TEST(ProjectDeleteConfirmOverlayTest, OpensOnAFolderAndDeleteHidesBeforeCallingOnce)
{
    nolk::ui::ThemeSettings theme;
    std::vector<std::pair<juce::File, bool>> calls;
    // The callback has to ask the overlay whether it is visible, but is passed in while the
    // overlay is being built; the pointer is filled in right after.
    ProjectDeleteConfirmOverlay* shown = nullptr;
    ProjectDeleteConfirmOverlay overlay(theme, [&](juce::File f) { calls.emplace_back(f, shown->isVisible()); });
    shown = &overlay;
    overlay.setBounds(0, 0, 800, 600);

    overlay.open(juce::File());
    EXPECT_FALSE(overlay.isVisible()) << "an empty file shows nothing";

    const juce::File folder("/tmp/library/my-song.nolkstudio");
    overlay.open(folder);
    EXPECT_TRUE(overlay.isVisible());
    // The shown name is the file name without its extension.
    EXPECT_EQ(overlay.projectName(), "my-song");
    EXPECT_EQ(ProjectDeleteConfirmOverlay::deleteMessage(overlay.projectName()),
              "Delete my-song from the project library?");
    // 420 by 178, centred in 800 by 600: (800 - 420) / 2 = 190 and (600 - 178) / 2 = 211.
    EXPECT_EQ(overlay.panelBounds(), juce::Rectangle<int>(190, 211, 420, 178));
    // Two buttons of 189 with a gap of 10 fill the panel's 420 less 16 px on each side; their
    // bottom, 373, is 16 px above the panel's.
    EXPECT_EQ(overlay.cancelButton.getBounds(), juce::Rectangle<int>(206, 335, 189, 38));
    EXPECT_EQ(overlay.deleteButton.getBounds(), juce::Rectangle<int>(405, 335, 189, 38));

    overlay.cancelButton.triggerClick();
    // There is no fixture to pump messages here, so the loop runs briefly to deliver the click.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(overlay.isVisible());
    // Cancelling also forgets the file, so a later confirm has nothing to delete.
    EXPECT_EQ(overlay.pendingFile(), juce::File());
    EXPECT_TRUE(calls.empty());

    overlay.open(folder);
    overlay.confirmDelete();
    // The first call has already cleared the file, so a repeated confirm must not reach the
    // callback.
    overlay.confirmDelete();
    ASSERT_EQ(calls.size(), 1u) << "one DELETE, one call";
    EXPECT_EQ(calls[0].first, folder);
    EXPECT_FALSE(calls[0].second) << "hidden before the call";
    EXPECT_TRUE(overlay.projectName().isEmpty());
}

TEST(ProjectDeleteConfirmOverlayTest, ALongNameStaysOnOneClippedLine)
{
    nolk::ui::ThemeSettings theme;
    ProjectDeleteConfirmOverlay overlay(theme, {});
    overlay.setBounds(0, 0, 800, 600);
    // The name has 12 * 8 = 96 characters, too long for a line in a panel 420 wide.
    overlay.open(juce::File("/tmp/" + juce::String::repeatedString("LONGNAME", 12) + ".nolkstudio"));
    const auto panel = overlay.panelBounds();
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    {
        // The inner scope ends the drawing context before the pixels are read.
        juce::Graphics g(image);
        overlay.paintEntireComponent(g, false);
    }
    // The message area's rows: text only on one band of rows, nothing below the first line.
    const auto secondary = theme.colour(nolk::ui::ThemeColourRole::secondaryText);
    int firstRow = -1, lastRow = -1;
    // Scans the message area row by row and stops at the first matching pixel, so firstRow and
    // lastRow bracket the rows that hold text.
    for (int y = panel.getY() + 44; y < panel.getY() + 116; ++y)
        for (int x = panel.getX() + 18; x < panel.getRight() - 18; ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // Sums the differences of the three colour channels; the margin of 60 also accepts
            // edge pixels blended slightly with the background.
            if (std::abs(p.getRed() - secondary.getRed()) + std::abs(p.getGreen() - secondary.getGreen())
                    + std::abs(p.getBlue() - secondary.getBlue()) < 60)
            {
                firstRow = firstRow < 0 ? y : firstRow;
                lastRow = y;
                break;
            }
        }
    ASSERT_GE(firstRow, 0) << "the message is drawn";
    // A second line would put lastRow at least a line height further down.
    EXPECT_LT(lastRow - firstRow, 20) << "one line, not wrapped";
}

} // namespace
