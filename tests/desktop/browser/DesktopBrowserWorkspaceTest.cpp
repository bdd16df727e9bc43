// The BROWSER page: selection across refreshes, the arrow keys, the categories and the tag
// filters, with the page in a real window.
#include "BrowserPageFixture.h"

#include "desktop/browser/BrowserFileListContent.h"

namespace nolk::test
{
namespace
{
using desktop::DesktopBrowserAudioTagAssignment;

// Starts each test with two files listed, which gives the rows that the tests count from: 0 is
// "..", 1 is b.wav and 2 is c.wav.
class DesktopBrowserWorkspaceTest : public BrowserPageFixture
{
protected:
    void SetUp() override
    {
        BrowserPageFixture::SetUp();
        // Both files are written before the folder is shown, so the first listing already contains
        // them.
        writeWav(folder.file("b.wav"));
        writeWav(folder.file("c.wav"));
        showFolder(folder.folder());
    }
};

// The selected row and the previewed file are separate, and a refresh uses them in turn: first the
// selected file's new row, then the previewed file's row, then -1 for none.
TEST_F(DesktopBrowserWorkspaceTest, ARefreshFindsTheRowAgainElseThePreviewedFileElseNothing)
{
    page->selectEntryIndex(indexOfFile("b.wav"), true);
    ASSERT_EQ(page->selectedAudioFile(), folder.file("b.wav"));
    // With false the selection moves without a preview, so c.wav is selected while b.wav remains
    // the previewed file. The fallback below needs the two to differ.
    page->selectEntryIndex(indexOfFile("c.wav"), false);
    // Counts the files handed to the preview so far; an unchanged count at the end shows that no
    // refresh added one.
    const auto previews = page->samplePreviewPanel().samplesSet;
    const auto scroll = Access::listViewport(*page).getViewPositionY();

    // A new file before it moves the selected row down.
    writeWav(folder.file("a.wav"));
    page->refreshEntries();
    EXPECT_EQ(page->selectedEntryIndex(), indexOfFile("c.wav"));
    // The rows are now "..", a.wav, b.wav and c.wav, so the selection followed its file from 2 to
    // 3.
    EXPECT_EQ(page->selectedEntryIndex(), 3);

    // The selected file gone: the previewed one's row.
    ASSERT_TRUE(folder.file("c.wav").deleteFile());
    page->refreshEntries();
    EXPECT_EQ(page->selectedEntryIndex(), indexOfFile("b.wav"));

    // Both gone: nothing.
    ASSERT_TRUE(folder.file("b.wav").deleteFile());
    page->refreshEntries();
    EXPECT_EQ(page->selectedEntryIndex(), -1);
    EXPECT_EQ(page->samplePreviewPanel().samplesSet, previews) << "a refresh never previews";
    EXPECT_EQ(Access::listViewport(*page).getViewPositionY(), scroll);
}

// The keys must work whichever component has the focus, so the same checks run through the page,
// the list and a single row.
TEST_F(DesktopBrowserWorkspaceTest, ArrowKeysMoveTheSelectionFromThePageTheListAndARow)
{
    const juce::KeyPress down(juce::KeyPress::downKey);
    const juce::KeyPress up(juce::KeyPress::upKey);
    const struct
    {
        const char* receiver;
        std::function<bool(const juce::KeyPress&)> press;
    } receivers[] = {
        { "page", [this](const juce::KeyPress& key) { return page->keyPressed(key); } },
        { "list", [this](const juce::KeyPress& key) { return Access::list(*page).keyPressed(key); } },
        { "row", [this](const juce::KeyPress& key) { return row(0).keyPressed(key); } },
    };
    for (const auto& receiver : receivers)
    {
        page->refreshEntries();
        // With no selection, Down starts at the first row and Up at the last one.
        Access::clearSelection(*page);
        const auto folderShown = page->currentFolder();
        // Down from nothing: the ".." row, not opened.
        EXPECT_TRUE(receiver.press(down)) << receiver.receiver;
        EXPECT_EQ(page->selectedEntryIndex(), 0) << receiver.receiver;
        // Selecting ".." with a key must not climb to the parent folder as a click on it does.
        EXPECT_EQ(page->currentFolder(), folderShown) << receiver.receiver;

        Access::clearSelection(*page);
        EXPECT_TRUE(receiver.press(up)) << receiver.receiver;
        EXPECT_EQ(page->selectedEntryIndex(), 2) << receiver.receiver;
        EXPECT_EQ(page->samplePreviewPanel().currentSampleFile(), folder.file("c.wav")) << "the last row plays";
        // Return is not consumed, so the key remains available to other handlers.
        EXPECT_FALSE(receiver.press(juce::KeyPress(juce::KeyPress::returnKey))) << receiver.receiver;
    }

    // Down onto an audio row plays it; Up at the top stays.
    page->selectEntryIndex(0, false);
    ASSERT_TRUE(page->keyPressed(down));
    EXPECT_EQ(page->selectedAudioFile(), folder.file("b.wav"));
    EXPECT_TRUE(page->samplePreviewPanel().autoPlayRequested());
    // The probe carries the sample rate of the file, so it was really read and not just named.
    EXPECT_EQ(page->samplePreviewPanel().currentSampleProbe().sampleRate, 44100.0);
    page->selectEntryIndex(0, false);
    ASSERT_TRUE(page->keyPressed(up));
    // The selection stops at row 0 and does not wrap round to the end.
    EXPECT_EQ(page->selectedEntryIndex(), 0);
}

// Selecting an unreadable file moves the row but does not replace the last good audio file. The
// preview shows a reason in place of a sample.
TEST_F(DesktopBrowserWorkspaceTest, AFileThatDoesNotDecodeIsSelectedAndThePreviewSaysWhyItDoesNotPlay)
{
    page->selectEntryIndex(indexOfFile("b.wav"), true);
    ASSERT_TRUE(folder.file("d.wav").replaceWithText("not audio"));
    page->refreshEntries();
    const auto broken = indexOfFile("d.wav");
    // d.wav sorts behind "..", b.wav and c.wav, so one Down from row 2 lands on it.
    ASSERT_EQ(broken, 3);
    page->selectEntryIndex(2, false);
    ASSERT_TRUE(page->keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(page->selectedEntryIndex(), broken);
    // The chosen audio file is still b.wav, while the preview panel has let go of its file. The
    // two must not be taken for one state.
    EXPECT_EQ(page->selectedAudioFile(), folder.file("b.wav"));
    EXPECT_EQ(page->samplePreviewPanel().currentSampleFile(), juce::File());
    EXPECT_EQ(page->samplePreviewPanel().unreadableReason(), "THIS FILE CANNOT BE DECODED AS AUDIO.");
    // The highlight follows the selected row and not selectedAudioFile, which would mark b.wav
    // here.
    EXPECT_TRUE(page->isRowDrawnSelected(broken));
    EXPECT_FALSE(page->isRowDrawnSelected(indexOfFile("b.wav")));
}

TEST_F(DesktopBrowserWorkspaceTest, CategoriesSwitchOnceAndAnEmptySlotDoesNothing)
{
    EXPECT_EQ(page->titleText(), folder.folder().getFullPathName());
    const auto filesEntries = page->entries().size();

    page->handleCategoryClick(desktop::DesktopBrowserWorkspace::filesCategory);
    // FILES is already shown, so the click does not ask for instruments; the counter rises only
    // when they are listed.
    EXPECT_EQ(providerCalls, 0);
    page->handleCategoryClick(desktop::DesktopBrowserWorkspace::instrumentsCategory);
    page->handleCategoryClick(desktop::DesktopBrowserWorkspace::instrumentsCategory);
    EXPECT_EQ(providerCalls, 1) << "the second click on INSTRUMENTS refreshes nothing";
    EXPECT_EQ(page->titleText(), "VST INSTRUMENTS");
    EXPECT_TRUE(page->entries().empty());
    EXPECT_EQ(page->emptyListText(), "NO VST INSTRUMENTS");
    EXPECT_TRUE(Access::categoryButton(*page, 1).isSelected());
    EXPECT_FALSE(Access::categoryButton(*page, 0).isSelected());

    // An EMPTY slot (and an index past the bar) changes nothing.
    for (const int index : { 2, 9, 10, -1 })
    {
        page->handleCategoryClick(index);
        EXPECT_EQ(page->category(), desktop::DesktopBrowserWorkspace::instrumentsCategory) << index;
        EXPECT_TRUE(Access::categoryButton(*page, 1).isSelected()) << index;
    }
    EXPECT_EQ(providerCalls, 1);

    // An assigned slot shows its folder under FILES.
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.createDirectory());
    Access::setFolderSlot(*page, 4, drums);
    page->handleCategoryClick(4);
    // A slot is a shortcut, not a category of its own: the page leaves INSTRUMENTS for FILES, and
    // the FILES button is selected instead of the slot's.
    EXPECT_EQ(page->category(), desktop::DesktopBrowserWorkspace::filesCategory);
    EXPECT_EQ(page->currentFolder(), drums);
    EXPECT_TRUE(Access::categoryButton(*page, 0).isSelected());
    EXPECT_FALSE(Access::categoryButton(*page, 4).isSelected());
    EXPECT_EQ(page->entries().size(), 1u) << "only the .. row";
    // The text for an empty list is chosen although the ".." row is there, so that row does not
    // count as content.
    EXPECT_EQ(page->emptyListText(), "NO AUDIO FILES OR FOLDERS");
    juce::ignoreUnused(filesEntries);
}

// One matching tag is enough. bass.wav has BASS but not KICK and stays; c.wav has only snare and
// b.wav has no tag, so both go. Sub is a folder and is not filtered.
TEST_F(DesktopBrowserWorkspaceTest, TagFiltersWidenToAnyTagAndFoldersStay)
{
    ASSERT_TRUE(folder.file("Sub").createDirectory());
    writeWav(folder.file("bass.wav"));
    Access::setTagFilters(*page, { "KICK", "BASS" },
                          { { folder.file("bass.wav").getFullPathName(), { "BASS" } },
                            { folder.file("c.wav").getFullPathName(), { "snare" } } });
    // The filters and tags were put in directly, so the list has to be rebuilt before it reflects
    // them.
    page->refreshEntries();
    std::vector<juce::String> names;
    for (const auto& entry : page->entries())
        names.push_back(entry.isParent ? ".." : entry.file.getFileName());
    EXPECT_EQ(names, (std::vector<juce::String> { "..", "Sub", "bass.wav" }));
}

TEST_F(DesktopBrowserWorkspaceTest, TheSearchBoxFiltersLiveAndEscapeClearsIt)
{
    auto& search = Access::searchEditor(*page);
    // Spaces around the text and its case are ignored, so " C " finds c.wav. The second argument
    // asks the editor to report the change, which starts the filtering.
    search.setText(" C ", true);
    // The editor tells of a change through the message loop.
    ASSERT_TRUE(pumpUntil([this] { return page->entries().size() == 2u; }, std::chrono::seconds(10)));
    // Two entries remain, because ".." is kept during a search and the match follows it at index
    // 1.
    EXPECT_EQ(page->entries()[1].file, folder.file("c.wav"));
    EXPECT_EQ(search.getTextToShowWhenEmpty(), "SEARCH");
    search.onEscapeKey();
    // Clearing the text brings back "..", b.wav and c.wav, again through the message loop.
    EXPECT_TRUE(pumpUntil([this] { return page->entries().size() == 3u; }, std::chrono::seconds(10)));
    EXPECT_EQ(search.getText(), "");
}

TEST_F(DesktopBrowserWorkspaceTest, ClickingAFolderOpensItAndClickingAFilePlaysIt)
{
    ASSERT_TRUE(folder.file("Drums").createDirectory());
    writeWav(folder.file("Drums/Kick 808.wav"));
    page->refreshEntries();
    // Row 1 is Drums, as folders come before files. In the new listing the same index is the
    // sample, so the next call with 1 plays it.
    page->openEntry(1);
    ASSERT_EQ(page->currentFolder(), folder.file("Drums"));
    ASSERT_EQ(page->entries().size(), 2u);
    page->openEntry(1);
    EXPECT_EQ(page->selectedAudioFile(), folder.file("Drums/Kick 808.wav"));
    EXPECT_EQ(page->selectedEntryIndex(), 1);
    // The folder has two entries, so index 5 is out of range and must change nothing.
    page->openEntry(5);
    page->openEntry(0);
    EXPECT_EQ(page->currentFolder(), folder.folder());
}

// A double click opens the one folder under its first click: its second click lands on a row of
// the new listing, which it must not open too; on ".." it climbs one level, not two.
TEST_F(DesktopBrowserWorkspaceTest, ADoubleClickOpensOneFolder)
{
    // The subfolders put A at row 1 of Drums, exactly where Drums itself was. A second click that
    // counted would open A.
    for (const auto* name : { "Drums", "Drums/A", "Drums/B", "Drums/C" })
        ASSERT_TRUE(folder.file(name).createDirectory());
    page->refreshEntries();
    const auto drums = indexOfFile("Drums");
    ASSERT_EQ(drums, 1);
    input->doubleClick(rowCentre(drums));
    EXPECT_TRUE(pumpUntil([this] { return page->currentFolder() == folder.file("Drums"); }, std::chrono::seconds(5)));
    // The condition never holds, so this just runs the message loop for 200 ms and gives an
    // unwanted second opening time to happen.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(page->currentFolder(), folder.file("Drums"));

    // Row 0 is ".." before and after the move, so a second click that counted would climb above
    // the test folder.
    input->doubleClick(rowCentre(0));
    EXPECT_TRUE(pumpUntil([this] { return page->currentFolder() == folder.folder(); }, std::chrono::seconds(5)));
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(page->currentFolder(), folder.folder());

    // Clicks far enough apart still open one folder each.
    input->advanceTime(1000);
    input->click(rowCentre(drums));
    input->advanceTime(1000);
    input->click(rowCentre(1));
    EXPECT_TRUE(pumpUntil([this] { return page->currentFolder() == folder.file("Drums/A"); }, std::chrono::seconds(5)));
}

// While the page shows, the list follows the folder: what is added or removed from outside
// appears and goes without a click; a hidden page reads nothing, and lists the folder as it is
// when it shows again.
TEST_F(DesktopBrowserWorkspaceTest, WhileShownTheListFollowsTheFolder)
{
    // Asks the page's current list and not the disk, so it turns true only once the page has
    // noticed the file.
    const auto listed = [this](const char* name) { return indexOfFile(name) >= 0; };
    page->setUiActive(true);
    writeWav(folder.file("a-new.wav"));
    ASSERT_TRUE(folder.file("New Folder").createDirectory());
    EXPECT_TRUE(pumpUntil([&] { return listed("a-new.wav") && listed("New Folder"); }, std::chrono::seconds(10)));
    EXPECT_EQ(indexOfFile("New Folder"), 1) << "folders first";
    ASSERT_TRUE(folder.file("a-new.wav").deleteFile());
    EXPECT_TRUE(pumpUntil([&] { return !listed("a-new.wav"); }, std::chrono::seconds(10)));

    // From here on the page must not read the folder, even though a file is added.
    page->setUiActive(false);
    writeWav(folder.file("while-hidden.wav"));
    // Waits a fixed 2.5 seconds, since the absence of a reaction cannot be waited for with a
    // condition.
    pumpUntil([] { return false; }, std::chrono::milliseconds(2500));
    EXPECT_FALSE(listed("while-hidden.wav")) << "a hidden page read the folder";
    page->setUiActive(true);
    // The limit is 900 ms, against ten seconds for changes noticed while the page is shown, so
    // becoming active has to list the folder itself.
    EXPECT_TRUE(pumpUntil([&] { return listed("while-hidden.wav"); }, std::chrono::milliseconds(900)))
        << "showing the page did not list the folder at once";
}

} // namespace
} // namespace nolk::test
