// The track list's menus through real pointer events: the row menu (COLOR, DUPLICATE, DELETE)
// with its swatches and live preview, the add menu of the empty list, and the title rename.
#include "tests/desktop/timeline/TimelineTrackListFixture.h"

#include "desktop/patterns/PatternDragFormat.h"

#include <gmock/gmock.h>

namespace
{
using namespace nolk;
using nolk::desktop::TimelineRowType;
using ::testing::ElementsAre;

// Starts each test with one audio track named "Bass". The pointer events go through the real area
// and overlay, and the results are read from the session and from the log of undo steps.
class TimelineTrackListMenusTest : public nolk::test::TimelineTrackListFixture
{
protected:
    void SetUp() override
    {
        TimelineTrackListFixture::SetUp();
        addAudioTracks(1, -1);
        session.renameAudioTrack(audioTracks[0], "Bass");
        area->rebuildRows();
        // Setting up may open undo steps as well; clearing the log last lets each test compare it
        // with exactly its own.
        projectLog.clear();
    }

    juce::Point<float> inList(std::size_t row, int dx = 30) const
    {
        const auto r = sidebarRow(row);
        return { static_cast<float>(r.getX() + dx), static_cast<float>(r.getY() + 6) };
    }

    void rightClick(juce::Point<float> at) { input->click(at, juce::ModifierKeys::rightButtonModifier); }

    // Looked up again on each call, because adding or removing tracks rebuilds the rows and moves
    // the indices.
    std::size_t audioRow() const { return rowIndexOf(TimelineRowType::audioTrack); }
};

TEST_F(TimelineTrackListMenusTest, RowMenusOfferColourOnlyOnGroupsAndTrackItemsOnTracksAndAddItemsBelowTheRows)
{
    rightClick(inList(rowIndexOf(TimelineRowType::group)));
    EXPECT_THAT(menuTexts(), ElementsAre("COLOR"));
    overlay.closeMenu();

    rightClick(inList(audioRow()));
    EXPECT_THAT(menuTexts(), ElementsAre("COLOR", "DUPLICATE", "DELETE"));
    overlay.closeMenu();

    const auto last = sidebarRow(area->getRows().size() - 1);
    // 20 px below the last row the pointer is over the empty part of the list, which belongs to no
    // track and so offers the add items.
    rightClick({ 40.0f, static_cast<float>(last.getBottom() + 20) });
    EXPECT_THAT(menuTexts(), ElementsAre("ADD STEREO TRACK", "ADD MONO TRACK", "ADD MIDI TRACK"));
    overlay.closeMenu();

    // Without an engine the add menu still opens but its choice records nothing.
    area->setAuditionEngine(nullptr);
    rightClick({ 40.0f, static_cast<float>(last.getBottom() + 20) });
    ASSERT_TRUE(chooseItem(2));
    EXPECT_TRUE(projectLog.empty());
    EXPECT_EQ(session.getProject().audioTracks().size(), 1u);
}

TEST_F(TimelineTrackListMenusTest, SwatchesPreviewLiveRestoreOnCloseAndAColourIsOneStepOnlyWhenItChanges)
{
    const auto target = *area->trackColourTargetForRow(area->getRows()[audioRow()]);
    const auto items = area->trackColourMenuItems(target);
    ASSERT_EQ(items.size(), 16u);
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].ticked, i == 8) << "an uncoloured track has the accent swatch ticked, not " << i;

    rightClick(inList(audioRow()));
    ASSERT_TRUE(chooseItem(51)) << "COLOR opens the swatches";
    ASSERT_TRUE(itemCentre(709).has_value());
    // Moving without a click is enough to preview. Item 709 is the swatch at index 9, the one that
    // is ticked at the end of this test.
    input->move(*itemCentre(709));
    EXPECT_EQ(area->colourForTrackColourTarget(target), juce::Colour(78, 196, 123)) << "live preview";
    EXPECT_FALSE(session.findAudioTrack(audioTracks[0])->trackColour().custom) << "a preview stores nothing";
    // Closing without a choice has to take the preview back, or the row would keep showing a
    // colour that the session does not hold.
    overlay.closeMenu();
    EXPECT_FALSE(area->isTrackColourPreviewActive());
    EXPECT_EQ(area->colourForTrackColourTarget(target), theme.colour(ui::ThemeColourRole::accent)) << "restored";
    EXPECT_TRUE(projectLog.empty());

    EXPECT_TRUE(area->applyTrackColour(target, juce::Colour(78, 196, 123), "AUDIO TRACK BASS"));
    // The same colour again still opens a step, but finds nothing to change, returns false and
    // cancels it. No empty step is left in the undo history.
    EXPECT_FALSE(area->applyTrackColour(target, juce::Colour(78, 196, 123), "AUDIO TRACK BASS"));
    EXPECT_THAT(projectLog, ElementsAre("begin Change COLOR for AUDIO TRACK BASS", "finish",
                                        "begin Change COLOR for AUDIO TRACK BASS", "cancel"));
    const auto stored = session.findAudioTrack(audioTracks[0])->trackColour();
    EXPECT_TRUE(stored.custom);
    EXPECT_EQ(juce::Colour(stored.red, stored.green, stored.blue), juce::Colour(78, 196, 123));
    EXPECT_TRUE(area->trackColourMenuItems(target)[9].ticked);

    // A group without its own colour ticks its default group colour.
    const auto groupTarget = *area->trackColourTargetForRow(area->getRows()[rowIndexOf(TimelineRowType::group)]);
    EXPECT_TRUE(area->trackColourMenuItems(groupTarget)[0].ticked);
}

TEST_F(TimelineTrackListMenusTest, DuplicateCopiesAnAudioTracksInputAndDeleteRemovesTheTrack)
{
    area->setAudioTrackInputSourceId(audioTracks[0], "device-mono:3");
    rightClick(inList(audioRow()));
    ASSERT_TRUE(chooseItem(801));
    ASSERT_EQ(session.getProject().audioTracks().size(), 2u);
    // The duplicate comes after the original. Its input is kept by the area under the track's id,
    // so the copy under the new id has to be given the same one.
    const auto copy = session.getProject().audioTracks()[1].id();
    EXPECT_EQ(area->audioTrackInputSourceId(copy), "device-mono:3");
    EXPECT_THAT(finishedSteps(), ElementsAre("Duplicate AUDIO TRACK BASS"));

    rightClick(inList(rowIndexOf(TimelineRowType::audioTrack, 1)));
    ASSERT_TRUE(chooseItem(802));
    EXPECT_EQ(session.getProject().audioTracks().size(), 1u);
    // Just the start of the name is compared, so the test does not depend on what the duplicate is
    // called.
    EXPECT_EQ(finishedSteps().back().rfind("Delete AUDIO TRACK ", 0), 0u);
}

TEST_F(TimelineTrackListMenusTest, ADoubleClickOnTheTitleRenamesReturnCommitsBlanksAndEscapeChangeNothing)
{
    const auto title = area->audioTrackTitleBounds(audioTracks[0]);
    ASSERT_TRUE(title.has_value());
    const auto at = title->getCentre().toFloat();

    input->doubleClick(at);
    ASSERT_EQ(area->getRenamingAudioTrackId(), audioTracks[0]);
    auto& editor = area->trackNameEditorComponent();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.getText(), "Bass") << "the stored name, not upper-cased";
    editor.setText("   ", juce::dontSendNotification);
    // Commits directly instead of through a key. A name of spaces alone counts as blank, so no
    // undo step is opened.
    area->commitAudioTrackRename();
    EXPECT_TRUE(projectLog.empty()) << "blanks change nothing";

    input->doubleClick(at);
    area->trackNameEditorComponent().setText("Bad", juce::dontSendNotification);
    // The keys as the focused editor gets them.
    area->trackNameEditorComponent().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpPendingMessages(); // the editor posts its Return and Escape
    EXPECT_FALSE(area->trackNameEditorComponent().isVisible());
    EXPECT_EQ(session.findAudioTrack(audioTracks[0])->name(), "Bass");

    input->doubleClick(at);
    area->trackNameEditorComponent().setText(" Lead ", juce::dontSendNotification);
    area->trackNameEditorComponent().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pumpPendingMessages();
    EXPECT_EQ(session.findAudioTrack(audioTracks[0])->name(), "Lead");
    // The spaces around " Lead " are trimmed before storing. The step carries the old name, and it
    // is the single one although the editor was opened three times.
    EXPECT_THAT(finishedSteps(), ElementsAre("Rename AUDIO TRACK BASS"));
}

TEST_F(TimelineTrackListMenusTest, ADoubleClickOnAnInstrumentRowOpensItsEditorNotTheRename)
{
    std::uint64_t instrument = 0;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, instrument));
    // The track was created in the session, behind the area's back, so the rows must be rebuilt
    // before its row can be found.
    area->rebuildRows();
    std::vector<std::uint64_t> opened;
    area->onOpenInstrumentTrackEditor = [&](std::uint64_t id) { opened.push_back(id); };
    const auto row = sidebarRow(rowIndexOf(TimelineRowType::instrumentTrack));
    input->doubleClick({ 30.0f, static_cast<float>(row.getY() + 8) });
    // The callback gets the track's id exactly once for the double click, and the rename stays
    // closed, which the id 0 shows.
    EXPECT_THAT(opened, ElementsAre(instrument));
    EXPECT_EQ(area->getRenamingAudioTrackId(), 0u);
    // Not on its MUTE button.
    const auto mute = area->trackMixButtonBounds(row, area->getRows()[rowIndexOf(TimelineRowType::instrumentTrack)],
                                                 desktop::TimelineTrackArea::TrackMixButton::mute);
    // False means that the double click was not taken, so two quick clicks on MUTE do not open the
    // editor.
    EXPECT_FALSE(area->handleInstrumentTrackSidebarDoubleClick(mute.getCentre()));
}

} // namespace
