// The BROWSER page's rows (clicks, drags, secondary clicks, tag chips) and its geometry.
#include "BrowserPageFixture.h"
#include "tests/support/DirectMouseEvent.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

namespace nolk::test
{
namespace
{
using desktop::BrowserPageLayout;
using desktop::BrowserRowTagChips;
using desktop::BrowserTagChipLayout;

// Every test starts on a folder listed as three rows, which the tests address by index: 0 is "..",
// 1 is the folder Drums and 2 is kick.wav.
class BrowserRowsTest : public BrowserPageFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so it is called by hand and first. Drums and
        // kick.wav are made before showFolder, so that the listing finds them there.
        BrowserPageFixture::SetUp();
        ASSERT_TRUE(folder.file("Drums").createDirectory());
        writeWav(folder.file("kick.wav"));
        showFolder(folder.folder());
        // Two entries made here plus "..". A failed assertion in SetUp keeps the test body from
        // running with row indexes that point at nothing.
        ASSERT_EQ(page->entries().size(), 3u);
    }

    // A row's own handlers with events made here: press, moves of 1 px up to `distance` to the
    // right, release. The pointer is not on screen, so the framework's button never clicks.
    void dragRow(int index, int distance, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The handlers are called directly on the button, so no window, focus or pointer position
        // takes part. With a distance of 0 the loop sends no drag event and the row gets a press
        // and a release on one spot.
        auto& button = row(index);
        const auto start = button.getLocalBounds().getCentre();
        // Each event carries the press point beside its own position, so the row can measure how
        // far the pointer has come from the press.
        const auto event = [&](juce::Point<int> at) { return nolk::test::mouseEventOn(button, at, start, mods); };
        button.mouseDown(event(start));
        // Steps of 1 px let the row see each distance on the way: a drag of 5 has its first 5 px
        // offset in the very last move, and a drag of 4 has none.
        for (int moved = 1; moved <= distance; ++moved)
            button.mouseDrag(event(start + juce::Point<int>(moved, 0)));
        button.mouseUp(event(start + juce::Point<int>(distance, 0)));
    }
};

// The pitch of 42 px is a row of 34 px and a gap of 8 px, with 8 px above the first row.
TEST_F(BrowserRowsTest, RowsSitAt42PxPitchAndTheListHoldsThemAll)
{
    auto& list = Access::list(*page);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i).getBounds(), juce::Rectangle<int>(4, 8 + 42 * i, list.getWidth() - 8, 34)) << i;
    // Three rows need 8 + 42 * 3 = 134 px. A taller viewport wins, so the list fills it even when
    // the rows do not.
    EXPECT_EQ(list.getHeight(), std::max(Access::listViewport(*page).getHeight(), 8 + 42 * 3));
    // Both sides of the same maximum: 20 rows need 8 + 840 = 848 px, more than the 100 px
    // viewport, while 2 rows need only 92 px and the list keeps the viewport's 300.
    EXPECT_EQ(BrowserPageLayout::listContentHeight(100, 20), 848);
    EXPECT_EQ(BrowserPageLayout::listContentHeight(300, 2), 300);
    // browserListRow in BrowserPageOnScreen.h takes these 8 px off the viewport's width together
    // with the two 4 px margins, so a change of the thickness must be made there too.
    EXPECT_EQ(Access::listViewport(*page).getScrollBarThickness(), 8);
}

TEST_F(BrowserRowsTest, OnlyADragOf5PxOrMoreStartsAndTheParentRowNeverDrags)
{
    dragRow(2, 4);
    EXPECT_FALSE(row(2).dragHasStarted());
    EXPECT_TRUE(draggedFiles.empty()) << "under 5 px nothing is dragged";

    // The fifth move is the one that starts the drag. One recorded file shows that a single
    // gesture hands its file over once.
    dragRow(2, 5);
    ASSERT_EQ(draggedFiles.size(), 1u);
    EXPECT_EQ(draggedFiles[0], folder.file("kick.wav"));
    EXPECT_EQ(page->samplePreviewPanel().samplesSet, 0) << "a drag is no click";

    // A folder drag opens nothing; ".." never drags however far it moves.
    dragRow(1, 12);
    EXPECT_EQ(page->currentFolder(), folder.folder());
    juce::Component::SafePointer<desktop::BrowserRowButton> parentRow(&row(0));
    // The events for ".." are built by hand: the press lies on the row's centre and the move 30 px
    // to its right, six times the distance that starts a drag on kick.wav.
    const auto start = row(0).getLocalBounds().getCentre();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent far(juce::Desktop::getInstance().getMainMouseSource(), (start + juce::Point<int>(30, 0)).toFloat(),
                               juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, parentRow.getComponent(),
                               parentRow.getComponent(), now, start.toFloat(), now, 1, true);
    // The press reuses the far event with its position moved back to the start. No release
    // follows, so dragHasStarted is read while the button is still held.
    parentRow->mouseDown(far.withNewPosition(start.toFloat()));
    parentRow->mouseDrag(far);
    EXPECT_FALSE(parentRow->dragHasStarted());
    // The one file is still kick.wav from the 5 px drag: neither the Drums row nor ".." has added
    // another.
    EXPECT_EQ(draggedFiles.size(), 1u);
}

TEST_F(BrowserRowsTest, ASecondaryClickNeverOpensOrPlaysAndAVanishedFileDoesNotDrag)
{
    // A left press with ctrl held must count as secondary just as the right button does, on the
    // folder row and on the file row alike.
    for (const auto mods : { juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier),
                             juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
        for (const int index : { 1, 2 })
        {
            // First a press and release in place, then a move well past the 5 px threshold, so
            // neither the click path nor the drag path may react.
            dragRow(index, 0, mods);
            dragRow(index, 12, mods);
            EXPECT_EQ(page->currentFolder(), folder.folder()) << index;
            EXPECT_EQ(page->samplePreviewPanel().samplesSet, 0) << index;
            EXPECT_TRUE(draggedFiles.empty()) << "a secondary drag drags nothing";
        }

    // Through the window as well: a right click leaves the folder closed.
    input->click(rowCentre(1), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(page->currentFolder(), folder.folder());

    // The row stays in the list after its file is deleted. The 12 px move is long enough to start
    // a drag, so the missing file is what holds it back.
    ASSERT_TRUE(folder.file("kick.wav").deleteFile());
    dragRow(2, 12);
    EXPECT_TRUE(draggedFiles.empty()) << "a vanished file is not offered";
}

TEST_F(BrowserRowsTest, AFolderRowThatOpensItsFolderOutlivesItsClick)
{
    const auto index = indexOfFile("Drums");
    ASSERT_GE(index, 0);
    // A SafePointer turns null when its component is deleted, which lets the test tell a row that
    // has only left the list from one that is gone.
    const juce::Component::SafePointer<juce::Component> clicked(&row(index));
    input->click(rowCentre(index));
    EXPECT_EQ(page->currentFolder(), folder.file("Drums"));
    ASSERT_NE(clicked.getComponent(), nullptr) << "the row was freed inside its own click";
    EXPECT_EQ(clicked->getParentComponent(), nullptr) << "it left the list at once";
    // Deletion has to wait until the click's own call has returned, because the row's handlers are
    // still on the stack. Pumping messages gives the deferred deletion its turn.
    pumpUntil([&] { return clicked.getComponent() == nullptr; }, std::chrono::seconds(5));
    EXPECT_EQ(clicked.getComponent(), nullptr);
}

TEST(BrowserPageLayoutTest, TheSearchBoxStaysBetween124And188PxUnlessTheColumnIsNarrower)
{
    for (const int width : { 900, 1100, 1280, 1600, 2400, 3000 })
    {
        const juce::Rectangle<int> bounds(0, 0, width, 330);
        const auto layout = BrowserPageLayout::compute(bounds);
        // The page insets its bounds by 14 px left and right and 12 px above and below, hence
        // width - 28 and 330 - 24 = 306. The same area goes to the pads page's metrics, so both
        // pages must agree on their columns.
        const auto metrics = nolk::ui::calculateDesktopPadsWorkspaceLayoutMetrics({ 14, 12, width - 28, 306 }, false);
        // The usable width of the middle column, 2 px in from either side and not below zero.
        const auto m = std::max(metrics.detailsColumn.getWidth() - 4, 0);
        const auto box = layout.searchBox.getWidth();
        EXPECT_LE(box, 188) << width;
        // The lower limit of 124 px gives way when the column itself is smaller, so the box does
        // not spill out of it.
        EXPECT_GE(box, std::min(124, m)) << width;
        EXPECT_EQ(layout.searchBox.getRight(), metrics.detailsColumn.getX() + 2 + m) << width;
        EXPECT_EQ(layout.title.getRight() + 10, layout.searchBox.getX()) << width;
        EXPECT_EQ(layout.padColumn, metrics.padColumn) << width;
        EXPECT_EQ(layout.categoryButtons[0].getHeight(), metrics.topBarHeight) << width;
        EXPECT_EQ(layout.listViewport.getY(), layout.searchBox.getBottom() + 8) << width;
    }
    // A middle column narrower than 5 px: zero-width buttons, a box as wide as the column.
    const auto narrow = BrowserPageLayout::compute({ 0, 0, 330, 330 });
    for (const auto& button : narrow.categoryButtons)
        EXPECT_EQ(button.getWidth(), 0);
    EXPECT_EQ(narrow.searchBox.getWidth(), std::max(narrow.listViewport.getWidth(), 0));
}

TEST(BrowserPageLayoutTest, TagChipsWrapIn32PxRowsWithTheAddChipLast)
{
    // These widths fit 8 px a character plus 28, held between 68 and 112: 6 characters give 76 and
    // 10 give 108, while 4 would give 60 and is raised, and 11 would give 116 and is cut.
    EXPECT_EQ(BrowserTagChipLayout::chipWidth(4), 68);
    EXPECT_EQ(BrowserTagChipLayout::chipWidth(5), 68);
    EXPECT_EQ(BrowserTagChipLayout::chipWidth(6), 76);
    EXPECT_EQ(BrowserTagChipLayout::chipWidth(10), 108);
    EXPECT_EQ(BrowserTagChipLayout::chipWidth(11), 112);

    // KICK SNARE HIHAT BASS PIANO in 220 px: 68 + 8 + 68 + 8 + 68 fits, BASS wraps.
    const auto layout = BrowserTagChipLayout::compute({ 4, 5, 5, 4, 5 }, 220, false);
    // The third chip ends at exactly 220, so touching the edge still counts as fitting. The second
    // row starts at 32, a 24 px chip and an 8 px gap.
    const std::vector<juce::Rectangle<int>> expected { { 0, 0, 68, 24 },   { 76, 0, 68, 24 }, { 152, 0, 68, 24 },
                                                       { 0, 32, 68, 24 }, { 76, 32, 68, 24 } };
    EXPECT_EQ(layout.chips, expected);
    // PIANO ends at 144, so the add chip starts at 152 and its 34 px end at 186, inside the width.
    EXPECT_EQ(layout.addChip, juce::Rectangle<int>(152, 32, 34, 24));
    EXPECT_EQ(layout.height, 56);

    const auto editing = BrowserTagChipLayout::compute({ 4, 5, 5, 4, 5 }, 220, true);
    // While editing, the add chip is 98 px wide: 152 + 98 = 250 exceeds 220, so it opens a third
    // row and the height grows to 64 + 24 = 88.
    EXPECT_EQ(editing.addChip, juce::Rectangle<int>(0, 64, 98, 24)) << "98 px do not fit after PIANO";
    EXPECT_EQ(editing.height, 88);
    // A chip too wide for the whole area still stays on the first row when nothing stands before
    // it; wrapping would only leave an empty row above.
    EXPECT_EQ(BrowserTagChipLayout::compute({}, 10, true).addChip, juce::Rectangle<int>(0, 0, 98, 24));
}

TEST(BrowserRowTagChipsTest, TwoTagsSitRightAlignedTheSecondRightmostAndNeverWiderThanTheCaption)
{
    const std::vector<juce::String> tags { "KICK", "BASS" };
    // Each four-letter tag reserves 52 px, of which 46 are the chip and 6 the gap beside it.
    EXPECT_EQ(BrowserRowTagChips::reservedWidth(tags, 500), 2 * (28 + 24));
    const juce::Rectangle<int> area(300, 0, 104, 34);
    const auto chips = BrowserRowTagChips::chipRects(area, tags);
    ASSERT_EQ(chips.size(), 2u);
    // The first rect is the last tag (BASS), rightmost.
    EXPECT_FLOAT_EQ(chips[0].getRight(), 404.0f - 0.5f);
    // The 46 px chip is drawn half a pixel in on each side, which leaves 45.
    EXPECT_FLOAT_EQ(chips[0].getWidth(), 45.0f);
    EXPECT_LT(chips[1].getRight(), chips[0].getX());
    // From the right edge: 404 - 46 - 6 - 46 = 306, plus the half pixel inset.
    EXPECT_FLOAT_EQ(chips[1].getX(), 306.5f) << "6 px left of BASS";
    EXPECT_FLOAT_EQ(chips[0].getY(), 17.0f - 10.0f + 0.5f);

    // A narrow caption: the chips never leave it.
    EXPECT_EQ(BrowserRowTagChips::reservedWidth(tags, 30), 30);
    for (const auto& chip : BrowserRowTagChips::chipRects({ 10, 0, 30, 34 }, tags))
    {
        EXPECT_GE(chip.getX(), 10.0f);
        EXPECT_LE(chip.getRight(), 40.0f);
    }
}

} // namespace
} // namespace nolk::test
