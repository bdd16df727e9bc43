// The BROWSER page's tags and folder slots in a real window: chips, the file tag menu, the name
// analysis, slot drops and menus, what they store and their undo steps.
#include "BrowserPageFixture.h"

#include "desktop/commands/DesktopCallbackUndoAction.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "ui/menu/DropdownMenuOverlay.h"


namespace nolk::test
{
namespace
{

using Tags = std::vector<juce::String>;

// Joins the page to an overlay, a settings file and an undo history, so that a test can compare
// the three results of one change to a tag or slot: what the page shows, what the file on disk
// holds and which undo names appear.
class DesktopBrowserTagsAndSlotsTest : public BrowserPageFixture
{
protected:
    void SetUp() override
    {
        BrowserPageFixture::SetUp();
        storeSettingsInTestFolder();
        overlay = std::make_unique<ui::DropdownMenuOverlay>(theme);
        overlay->setBounds(container.getLocalBounds());
        // addChildComponent leaves the overlay invisible, so it does not cover the page before a
        // menu is opened.
        container.addChildComponent(*overlay);
        wirePage(*page);
    }

    void TearDown() override
    {
        // The overlay is a child of the container, so it is destroyed here, ahead of the base
        // teardown. Left to the fixture's destructor, it would go only after that teardown.
        overlay.reset();
        BrowserPageFixture::TearDown();
    }

    // The page receives plain pointers to the settings and the overlay; the fixture keeps owning
    // both.
    void wirePage(desktop::DesktopBrowserWorkspace& target)
    {
        target.setApplicationProperties(&properties);
        target.setOptionsMenuOverlay(overlay.get());
        // By the time the page hands over an action, its change is already made, so the action is
        // recorded without being performed again. asNewStep keeps neighbouring changes apart:
        // removing BASS and adding it again gives two names, not one.
        target.recordUndoAction_ = [this](std::unique_ptr<juce::UndoableAction> action, juce::String name) {
            undo.recordAlreadyPerformed(std::move(action), name, desktop::DesktopUndoRedoService::asNewStep);
        };
    }

    // What the settings file on disk holds under a key.
    juce::String stored(const juce::String& key)
    {
        // A second PropertiesFile on the same path reads what was really saved, not the values the
        // page's own settings hold in memory. A missing key and a stored empty text both come back
        // as "", so a test that must tell them apart also asks containsKey.
        juce::PropertiesFile file(properties.getUserSettings()->getFile(), juce::PropertiesFile::Options {});
        return file.getValue(key);
    }

    // The labels come in the order of the chips, so comparing them checks positions as well as
    // names.
    Tags chipLabels() const
    {
        Tags labels;
        for (const auto& chip : page->tagChips())
            labels.push_back(chip->getButtonText());
        return labels;
    }

    // Simulated input takes points relative to the window, so each target inside a component is
    // converted first.
    juce::Point<float> windowPoint(juce::Component& component, juce::Point<int> local)
    {
        return window->getLocalPoint(&component, local).toFloat();
    }

    // Only for calls that take a screen position, such as assignFolderToSlotAtScreenPosition;
    // mouse input goes through windowPoint.
    juce::Point<int> screenCentre(juce::Component& component)
    {
        return component.localPointToGlobal(component.getLocalBounds().getCentre());
    }

    // The open list menu's row with that caption, or null.
    juce::Button* menuRow(const juce::String& caption)
    {
        auto* menu = overlay->activeMenuComponent();
        if (menu == nullptr)
            return nullptr;
        // Looks at direct children only and needs the exact caption. The result belongs to the
        // open menu, so it is looked up anew after a menu was closed or reopened.
        for (auto* child : menu->getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == caption)
                return button;
        return nullptr;
    }

    std::unique_ptr<ui::DropdownMenuOverlay> overlay;
    // Belongs to the fixture and not to the page, so recorded steps can outlive a page that a test
    // destroys.
    desktop::DesktopUndoRedoService undo;
};

// BASS starts as a default tag, set on a file and active as a filter, so one removal has three
// places to clear. Typing the name afterwards must create a custom tag and not revive the default,
// which shows in its position and in the two stored keys.
TEST_F(DesktopBrowserTagsAndSlotsTest, RemovingADefaultTagDropsItEverywhereAndTypingItAddsACustomTagAtTheEnd)
{
    const auto bass = writeWav(folder.file("bass.wav"));
    showFolder(folder.folder());
    page->toggleAudioTag(bass, "bass");
    page->toggleTagFilter("BASS");
    // Tags are upper-cased on the way in: "bass" is stored as BASS. An assignment is written as
    // the full path, a tab and then the tags.
    ASSERT_EQ(stored("desktopBrowser.audioTags"), bass.getFullPathName() + "\tBASS");
    ASSERT_TRUE(undo.visibleUndoNames().empty()) << "file tags and filters are no undo steps";

    // The cross of the BASS chip, through the window.
    auto& chip = *page->tagChips()[3];
    // BASS is fourth of the five defaults. Checking the caption first keeps a changed order from
    // removing some other tag.
    ASSERT_EQ(chip.getButtonText(), "BASS");
    // The point is worked out before the click, because the chip disappears with its tag and must
    // not be used afterwards.
    const auto cross = windowPoint(chip, chip.removeBox().getCentre());
    input->move(cross);
    input->click(cross);
    EXPECT_EQ(chipLabels(), (Tags { "KICK", "SNARE", "HIHAT", "PIANO" }));
    EXPECT_FALSE(page->tagFilterIsActive("BASS"));
    EXPECT_TRUE(page->audioTagsOf(bass).empty());
    // Removing a default is stored as a name in its own key, so the tag stays away when the
    // settings are loaded.
    EXPECT_EQ(stored("desktopBrowser.removedDefaultTags"), "BASS");
    EXPECT_EQ(stored("desktopBrowser.audioTags"), "");
    // Chip, filter and file tag all changed, yet there is a single step.
    EXPECT_EQ(undo.visibleUndoNames(), Tags { "Remove browser tag BASS" });

    // "bass" typed into the add chip comes back as the user's own tag, last.
    ASSERT_TRUE(focusWindow(*window));
    const auto add = windowPoint(page->addTagChip(), page->addTagChip().getLocalBounds().getCentre());
    input->click(add);
    ASSERT_TRUE(page->addTagChip().isEditing());
    input->type("bass");
    input->key(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor reports Return through a posted message.
    ASSERT_TRUE(pumpUntil([&] { return !page->addTagChip().isEditing(); }));
    EXPECT_EQ(chipLabels(), (Tags { "KICK", "SNARE", "HIHAT", "PIANO", "BASS" }));
    EXPECT_EQ(stored("desktopBrowser.customTags"), "BASS");
    // The default stays marked as removed while the custom tag of the same name exists. That is
    // why BASS now stands after PIANO and not in its old fourth place.
    EXPECT_EQ(stored("desktopBrowser.removedDefaultTags"), "BASS");
    EXPECT_EQ(undo.visibleUndoNames(), (Tags { "Remove browser tag BASS", "Add browser tag BASS" }));

    // Undo and redo replace the whole tag state and rewrite the keys.
    ASSERT_TRUE(undo.undo());
    // The first undo takes back the typed tag only; the default is still removed.
    EXPECT_EQ(chipLabels(), (Tags { "KICK", "SNARE", "HIHAT", "PIANO" }));
    EXPECT_EQ(stored("desktopBrowser.customTags"), "");
    ASSERT_TRUE(undo.undo());
    // The second undo restores the default in its own place, between HIHAT and PIANO, instead of
    // appending it.
    EXPECT_EQ(chipLabels(), (Tags { "KICK", "SNARE", "HIHAT", "BASS", "PIANO" }));
    EXPECT_EQ(page->audioTagsOf(bass), Tags { "BASS" });
    EXPECT_TRUE(page->tagFilterIsActive("BASS")) << "the filters are part of the step";
    EXPECT_EQ(stored("desktopBrowser.removedDefaultTags"), "");
    EXPECT_EQ(stored("desktopBrowser.audioTags"), bass.getFullPathName() + "\tBASS");
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(stored("desktopBrowser.removedDefaultTags"), "BASS");
}

// A file holds at most two tags, and the panel must ignore a click that would add another. The
// second half shows that differently written names address the same filter.
TEST_F(DesktopBrowserTagsAndSlotsTest, TheTagMenuRefusesAThirdTagAndAFilterToggledTwiceRecordsNothing)
{
    const auto kick = writeWav(folder.file("kick.wav"));
    writeWav(folder.file("other.wav"));
    showFolder(folder.folder());
    const auto row = indexOfFile("kick.wav");
    ASSERT_GE(row, 0);
    const auto centre = rowCentre(row);
    input->move(centre);
    input->click(centre, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(pumpUntil([&] { return overlay->isMenuOpen(); }));
    ASSERT_EQ(overlay->activeMenuWidth(), 230);
    auto& panel = page->audioTagPanel();
    ASSERT_EQ(panel.file(), kick);
    // One chip for each of the five default tags, in the same order as on the page, so the indexes
    // below can stand for names.
    ASSERT_EQ(panel.chips().size(), 5u);
    for (const int chip : { 0, 1, 3 }) // KICK, SNARE, then BASS is one too many
    {
        auto& button = *panel.chips()[static_cast<std::size_t>(chip)];
        input->click(windowPoint(button, button.getLocalBounds().getCentre()));
    }
    // Chips 0 and 1 take both places, so the click on chip 3 leaves KICK and SNARE as they were.
    // Several tags of one file are joined by commas behind the tab.
    EXPECT_EQ(page->audioTagsOf(kick), (Tags { "KICK", "SNARE" }));
    EXPECT_EQ(stored("desktopBrowser.audioTags"), kick.getFullPathName() + "\tKICK,SNARE");
    // A menu that closes through a posted message would still look open here, so the queue is
    // emptied before the check.
    pumpPendingMessages();
    EXPECT_TRUE(overlay->isMenuOpen()) << "the panel stays open while tags are toggled";

    const auto before = page->entries().size();
    page->toggleTagFilter("kick");
    // kick.wav carries KICK and stays; other.wav has no tag, so the list is one row shorter.
    EXPECT_EQ(page->entries().size(), before - 1) << "other.wav is hidden";
    // The trailing space and the case do not matter: this is the filter switched on above, so it
    // goes off and both files are listed again.
    page->toggleTagFilter("KICK ");
    EXPECT_EQ(page->entries().size(), before);
    EXPECT_TRUE(undo.visibleUndoNames().empty());
}

// The analysis derives tags from file names and ends later, through the message loop. The files
// cover two tags in one name, a file in a subfolder and a file that already has a tag.
TEST_F(DesktopBrowserTagsAndSlotsTest, AnalysisFillsFilesInOneStepAndDisablesItsMenuItemsWhileItRuns)
{
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.getChildFile("Sub").createDirectory());
    const auto loop = writeWav(drums.getChildFile("Kick_Snare_loop.wav"));
    const auto hat = writeWav(drums.getChildFile("Sub/HH_Hat_01.wav"));
    const auto pad = writeWav(drums.getChildFile("Pad.wav"));
    showFolder(folder.folder());
    // Setting the slot directly records no undo step, and neither does tagging the file, so the
    // analysis should be the only name in the history later.
    page->setFolderSlot(2, drums);
    page->toggleAudioTag(pad, "PIANO");

    page->beginAnalyzeTags(drums);
    ASSERT_TRUE(page->isTagAnalysisRunning());
    // Both menus offer the analysis disabled meanwhile (the job may end any moment: checked
    // only while it still runs).
    page->showFolderSlotOptionsMenu(2);
    if (page->isTagAnalysisRunning())
    {
        ASSERT_NE(menuRow("ANALYZE TAGS"), nullptr);
        EXPECT_FALSE(menuRow("ANALYZE TAGS")->isEnabled());
        // Only the analysis is blocked while one runs; the slot can still be cleared.
        EXPECT_TRUE(menuRow("CLEAR")->isEnabled());
    }
    overlay->closeMenu();
    ASSERT_TRUE(pumpUntil([&] { return !page->isTagAnalysisRunning(); }));
    EXPECT_EQ(page->audioTagsOf(loop), (Tags { "KICK", "SNARE" }));
    // hat lies in Drums/Sub, so its tag shows that the analysis goes down into subfolders.
    EXPECT_EQ(page->audioTagsOf(hat), Tags { "HIHAT" });
    EXPECT_EQ(page->audioTagsOf(pad), Tags { "PIANO" }) << "kept, not replaced";
    EXPECT_TRUE(stored("desktopBrowser.audioTags").contains(loop.getFullPathName() + "\tKICK,SNARE"));
    // Two files received tags, but they share one step.
    EXPECT_EQ(undo.visibleUndoNames(), Tags { "Analyze browser tags" });

    page->showFolderEntryOptionsMenu(*page, drums);
    ASSERT_NE(menuRow("ANALYZE TAGS"), nullptr);
    EXPECT_TRUE(menuRow("ANALYZE TAGS")->isEnabled());
    overlay->closeMenu();

    // Nothing new to find: no second step.
    page->beginAnalyzeTags(drums);
    // The second run meets files that already have their tags, so it changes nothing and must not
    // leave an empty step behind.
    ASSERT_TRUE(pumpUntil([&] { return !page->isTagAnalysisRunning(); }));
    EXPECT_EQ(undo.visibleUndoNames(), Tags { "Analyze browser tags" });

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(page->audioTagsOf(loop).empty());
    // Undo removes what the analysis added to both files. The PIANO tag was set before it and is
    // now the whole stored value.
    EXPECT_EQ(stored("desktopBrowser.audioTags"), pad.getFullPathName() + "\tPIANO");
}

// Three matching files against a budget of two: the run must still finish normally and keep what
// it found so far.
TEST_F(DesktopBrowserTagsAndSlotsTest, ALoweredFileBudgetEndsTheAnalysisEarly)
{
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.createDirectory());
    writeWav(drums.getChildFile("Kick 1.wav"));
    writeWav(drums.getChildFile("Kick 2.wav"));
    writeWav(drums.getChildFile("Kick 3.wav"));
    page->setTagAnalysisFileBudget(2);
    page->beginAnalyzeTags(drums);
    ASSERT_TRUE(pumpUntil([&] { return !page->isTagAnalysisRunning(); }));
    // Counts tagged files without asking which ones, so the test does not depend on the order in
    // which the folder is read.
    int tagged = 0;
    for (const auto* name : { "Kick 1.wav", "Kick 2.wav", "Kick 3.wav" })
        tagged += page->audioTagsOf(drums.getChildFile(name)).empty() ? 0 : 1;
    EXPECT_EQ(tagged, 2);
}

// Destroys the page right after the analysis starts. A late result must neither reach the dead
// page nor leave an undo step or stored tags.
TEST_F(DesktopBrowserTagsAndSlotsTest, APageClosedDuringAnAnalysisReceivesNothing)
{
    const auto tree = folder.file("Tree");
    // 40 folders with 50 files each make 2000 names to look at, which makes it likely that the
    // work is still going on when the page is destroyed.
    for (int sub = 0; sub < 40; ++sub)
        for (int file = 0; file < 50 && tree.getChildFile("Sub" + juce::String(sub)).createDirectory(); ++file)
            ASSERT_TRUE(tree.getChildFile("Sub" + juce::String(sub) + "/Kick " + juce::String(file) + ".wav")
                            .replaceWithText("x"));
    page->beginAnalyzeTags(tree);
    page.reset();
    // A result sent from the analysis would arrive as a message. Pumping twice also runs messages
    // that were posted while the first batch was handled.
    pumpPendingMessages();
    pumpPendingMessages();
    EXPECT_TRUE(undo.visibleUndoNames().empty());
    EXPECT_EQ(stored("desktopBrowser.audioTags"), "");
}

// The stored form separates path and tags with a tab, so a path containing one cannot be read
// back. Written anyway, "a", tab, "b.wav" would be split after "a" and give a tag to a file that
// was never tagged.
TEST_F(DesktopBrowserTagsAndSlotsTest, APathWithATabIsTaggedInMemoryButNeverStored)
{
    const auto odd = writeWav(folder.file("a\tb.wav"));
    const auto plain = writeWav(folder.file("a.wav"));
    showFolder(folder.folder());
    page->toggleAudioTag(odd, "KICK");
    page->toggleAudioTag(plain, "SNARE");
    EXPECT_EQ(page->audioTagsOf(odd), Tags { "KICK" });
    // The whole value is the line of the plain file: the other one is left out completely, not
    // shortened or escaped.
    EXPECT_EQ(stored("desktopBrowser.audioTags"), plain.getFullPathName() + "\tSNARE");

    // A fresh page has no tags in memory, so whatever it knows after loading came from the
    // settings.
    auto reloaded = std::make_unique<Page>(theme, session);
    reloaded->loadAudioTagAssignmentsFromConfig(properties.getUserSettings());
    EXPECT_EQ(reloaded->audioTagsOf(plain), Tags { "SNARE" });
    EXPECT_TRUE(reloaded->audioTagsOf(odd).empty());
    // This is the path that a split at the first tab would produce.
    EXPECT_TRUE(reloaded->audioTagsOf(folder.file("a")).empty()) << "no wrong path read back";
}

// Drags a folder row across the slots. The same selected look that marks a category also marks a
// slot ready to take the drop, so it has to appear over an empty slot only and vanish after the
// release.
TEST_F(DesktopBrowserTagsAndSlotsTest, AFolderDroppedOnAnEmptySlotIsAssignedAndStored)
{
    const auto drums = folder.file("Drums");
    const auto other = folder.file("Other");
    ASSERT_TRUE(drums.createDirectory());
    ASSERT_TRUE(other.createDirectory());
    showFolder(folder.folder());
    page->setFolderSlot(2, other);
    auto& assigned = Access::categoryButton(*page, 2);
    auto& empty = Access::categoryButton(*page, 3);

    const auto drumsRow = indexOfFile("Drums");
    ASSERT_GE(drumsRow, 0);
    const auto start = rowCentre(drumsRow);
    input->press(start);
    // Ten pixels are enough to turn the press into a drag, which shows the preview with the
    // folder's name.
    input->dragTo(start.translated(0.0f, 10.0f));
    EXPECT_TRUE(page->folderDragPreview().isVisible());
    EXPECT_EQ(page->folderDragPreview().caption(), "Drums");
    input->dragTo(windowPoint(assigned, assigned.getLocalBounds().getCentre()));
    EXPECT_FALSE(assigned.isSelected()) << "an assigned slot is no drop target";
    // -1 means that no slot would take the folder at this point.
    EXPECT_EQ(page->hoveredFolderSlot(), -1);
    input->dragTo(windowPoint(empty, empty.getLocalBounds().getCentre()));
    EXPECT_TRUE(empty.isSelected());
    EXPECT_EQ(page->hoveredFolderSlot(), 3);
    input->release(windowPoint(empty, empty.getLocalBounds().getCentre()));

    EXPECT_EQ(empty.getButtonText(), "Drums");
    EXPECT_FALSE(empty.isSelected());
    EXPECT_FALSE(page->folderDragPreview().isVisible());
    EXPECT_EQ(stored("desktopBrowser.folderSlot.3"), drums.getFullPathName());
    // Undo names count from one and stored keys from zero, so index 3 is "slot 4" in the history.
    EXPECT_EQ(undo.visibleUndoNames(), Tags { "Assign browser folder slot 4" });

    // A drop on an assigned slot or outside the slots changes nothing.
    page->assignFolderToSlotAtScreenPosition(other, screenCentre(empty));
    page->assignFolderToSlotAtScreenPosition(other, screenCentre(Access::categoryButton(*page, 0)));
    // Slot 3 is filled by now and index 0 is the FILES category, so both calls are refused and the
    // history keeps its single step.
    EXPECT_EQ(page->folderSlot(3), drums);
    EXPECT_EQ(undo.visibleUndoNames().size(), 1u);
}

// Each slot step restores all slots together, in the page and in the settings. The end shows that
// a restored path is checked again and dropped if the folder no longer exists.
TEST_F(DesktopBrowserTagsAndSlotsTest, ClearAndItsUndoRewriteTheSlotsAndADeletedFolderComesBackEmpty)
{
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.createDirectory());
    // Slots have the indexes 2 to 9, after the two fixed categories, so this is the last of eight.
    auto& last = Access::categoryButton(*page, 9);
    page->assignFolderToSlotAtScreenPosition(drums, screenCentre(last));
    ASSERT_EQ(last.getButtonText(), "Drums");

    // CLEAR from the slot's own menu, through the window.
    const auto slotCentre = windowPoint(last, last.getLocalBounds().getCentre());
    input->move(slotCentre);
    input->click(slotCentre, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(pumpUntil([&] { return overlay->isMenuOpen(); }));
    auto* clear = menuRow("CLEAR");
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(menuRow("ANALYZE TAGS")->isEnabled());
    input->click(windowPoint(*clear, clear->getLocalBounds().getCentre()));
    EXPECT_EQ(last.getButtonText(), "EMPTY");
    EXPECT_EQ(stored("desktopBrowser.folderSlot.9"), "");
    EXPECT_EQ(undo.visibleUndoNames(), (Tags { "Assign browser folder slot 10", "Clear browser folder slot 10" }));

    // Undo writes all eight keys, whatever another page stored meanwhile.
    properties.getUserSettings()->setValue("desktopBrowser.folderSlot.5", "/elsewhere");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(last.getButtonText(), "Drums");
    EXPECT_EQ(stored("desktopBrowser.folderSlot.9"), drums.getFullPathName());
    for (int index = 2; index <= 8; ++index)
    {
        // stored gives "" for a missing key too, so containsKey is what proves that the key was
        // written. For index 5 the undo has replaced "/elsewhere" with the page's own empty slot.
        EXPECT_TRUE(properties.getUserSettings()->containsKey("desktopBrowser.folderSlot." + juce::String(index)));
        EXPECT_EQ(stored("desktopBrowser.folderSlot." + juce::String(index)), "") << index;
    }

    // An empty slot has no menu.
    overlay->closeMenu();
    page->showFolderSlotOptionsMenu(4);
    EXPECT_FALSE(overlay->isMenuOpen());

    // Redo clears the slot again, so the next undo has to bring back a folder that was deleted in
    // between.
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(drums.deleteRecursively());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(last.getButtonText(), "EMPTY") << "a slot only takes folders";
    EXPECT_EQ(stored("desktopBrowser.folderSlot.9"), "");
}

// Page steps stay in the shared history after their page is gone. Undoing them must succeed
// without effect, or the project step below them could not be reached.
TEST_F(DesktopBrowserTagsAndSlotsTest, AStepOfAClosedPageUndoesNothingAndTheStepBelowStillUndoes)
{
    int projectValue = 1;
    // The first callback undoes and the second one redoes. The value starts at 1 because the step
    // counts as already performed.
    ASSERT_TRUE(undo.recordAlreadyPerformed(std::make_unique<desktop::DesktopCallbackUndoAction>(
                                                [&] {
                                                    projectValue = 0;
                                                    return true;
                                                },
                                                [&] {
                                                    projectValue = 1;
                                                    return true;
                                                }),
                                            "Project step", desktop::DesktopUndoRedoService::asNewStep));
    const auto drums = folder.file("Drums");
    ASSERT_TRUE(drums.createDirectory());
    page->assignFolderToSlotAtScreenPosition(drums, screenCentre(Access::categoryButton(*page, 2)));
    page->addCustomTag("fx");
    ASSERT_EQ(undo.visibleUndoNames(), (Tags { "Project step", "Assign browser folder slot 3", "Add browser tag FX" }));
    const auto storedSlot = stored("desktopBrowser.folderSlot.2");

    // Taken out of the container before it is destroyed, so the recorded steps outlive the page.
    container.removeAllChildren();
    page.reset();
    // These two calls use up the tag step and the slot step. Both report success although there is
    // no page to change.
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(stored("desktopBrowser.folderSlot.2"), storedSlot) << "nothing changes";
    EXPECT_EQ(stored("desktopBrowser.customTags"), "FX");
    ASSERT_TRUE(undo.canUndo()) << "the history is kept";
    ASSERT_TRUE(undo.undo());
    // The third undo reaches the project step, whose callback sets the value from 1 to 0.
    EXPECT_EQ(projectValue, 0);
}

} // namespace
} // namespace nolk::test
