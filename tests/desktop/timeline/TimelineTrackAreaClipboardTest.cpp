// Copy, paste, duplicate, delete, erase and cut on the track area: what the clipboard holds,
// where pastes and duplicates land, what a delete removes, where a cut is possible, and the
// undo step of each edit.
#include "tests/desktop/timeline/TimelineEditingFixture.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
// Puts an audio clip under a stretch that is still being computed.
struct TimelineTrackAreaEditingProbe
{
    // Writes the preview entry straight into the area, so a test gets a pending stretch without
    // running a real one. An entry already held for the same clip id is overwritten.
    static void pendStretch(TimelineTrackArea& area, std::uint64_t clipId, std::int64_t start, std::int64_t length)
    {
        area.audioStretchPreviews[clipId] = { start, length };
    }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using Mods = juce::ModifierKeys;

class TimelineTrackAreaClipboardTest : public TimelineEditingFixture
{
protected:
    // The base SetUp has to come first, because the session, sequencer and area used below belong
    // to it. The rows are rebuilt last so that the new instrument track has a row that rowIndexOf
    // can find.
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, instrument));
        announce();
        area->rebuildRows();
    }

    // Adds the clip directly to the arrangement, not through the area, so the setup adds no undo
    // step to the lists the tests compare. Start and length are in ticks.
    std::uint64_t midi(std::int64_t start, std::int64_t length)
    {
        const auto id = arrangement().createMidiClip(instrument, start, length);
        announce();
        return id;
    }
    // Fills in just the kind and the clip id, which is enough for the area to find the clip again.
    // The other ids keep their defaults.
    Item midiItem(std::uint64_t id) const
    {
        Item item;
        item.kind = desktop::TimelineItemKind::midiClip;
        item.midiClipId = id;
        return item;
    }
    // The starts of every MIDI clip, sorted.
    std::vector<std::int64_t> midiStarts()
    {
        // Sorting makes the comparison independent of the order in which the arrangement stores
        // its clips, so a test can list originals and copies by time.
        std::vector<std::int64_t> starts;
        for (int i = 0; i < arrangement().getMidiClipCount(); ++i)
            starts.push_back(arrangement().getMidiClipAt(i)->timelineStartTick);
        std::sort(starts.begin(), starts.end());
        return starts;
    }
    void TearDown() override
    {
        // The driver was built on the engine and the fake device, so it is stopped and destroyed
        // before the base fixture tears down. It is null in tests that never placed the playhead.
        if (driver)
            driver->stop();
        driver.reset();
        TimelineEditingFixture::TearDown();
    }

    // The engine takes a seek on its audio thread: one rendered block places the playhead.
    void playheadAt(std::int64_t tick)
    {
        // The driver is created on the first call and reused afterwards, so tests that need no
        // playhead never start one.
        if (!driver)
        {
            driver = std::make_unique<OfflineAudioDriver>(*engine, device, OfflineDriverBuffers { 2, 0, 64 });
            driver->start();
        }
        engine->seekSequencerTransportToTick(tick);
        driver->renderBlock(64);
    }

    std::uint64_t instrument = 0;
    FakeAudioIODevice device;
    // Declared after the device so that, even without the reset in TearDown, it would be destroyed
    // before the device it was built on.
    std::unique_ptr<OfflineAudioDriver> driver;
};

TEST_F(TimelineTrackAreaClipboardTest, CtrlCWithNothingCopyableKeepsTheClipboardAndIsNotConsumed)
{
    const auto clip = midi(0, 384);
    // Key presses go to the focused component, so both the window and the area need focus before
    // the first shortcut.
    ASSERT_TRUE(InProcessGuiTest::focusWindow(*window));
    area->grabKeyboardFocus();
    area->setTimelineSelection({ midiItem(clip) });
    EXPECT_TRUE(input->key(juce::KeyPress('C', Mods::ctrlModifier, 'c')));
    area->clearTimelineSelection();
    // With an empty selection the key must be reported as not consumed, and the clip copied above
    // must stay on the clipboard. The paste at the end proves the second part.
    EXPECT_FALSE(input->key(juce::KeyPress('C', Mods::ctrlModifier, 'c')));
    EXPECT_FALSE(area->canCopyFromEditMenu());
    area->setTimelineSelection({ midiItem(clip) });
    EXPECT_FALSE(input->key(juce::KeyPress('C', Mods(Mods::ctrlModifier | Mods::shiftModifier), 'C')))
        << "Ctrl+Shift+C is no copy";
    playheadAt(768);
    EXPECT_TRUE(input->key(juce::KeyPress('V', Mods::ctrlModifier, 'v')));
    EXPECT_EQ(midiStarts(), (std::vector<std::int64_t> { 0, 768 })) << "the first copy is still on the clipboard";
    // The single entry also shows that copying records no undo step.
    EXPECT_EQ(steps, std::vector<std::string> { "Paste timeline clip" });
}

// The selection names one pad clip twice over: by itself and as part of its block. If both were
// copied, each paste would add a surplus pad clip. With the two pad clips of the fixture's block,
// two pastes must give 3 * 2 = 6 clips, not 8.
TEST_F(TimelineTrackAreaClipboardTest, ABlockCopiedWithOneOfItsPadClipsCopiesTheBlockAndTwoPastesMakeTwoSets)
{
    const auto padClipId = arrangement().findSequenceBlock(block)->padClipIds.front();
    area->setTimelineSelection({ padItem(padClipId), blockItem() });
    ASSERT_TRUE(area->copySelectedTimelineItem());
    const auto padClips = arrangement().getPadClipCount();
    playheadAt(1536);
    ASSERT_TRUE(area->pasteTimelineClipboardAtPlayhead());
    // The playhead has not moved, so the second paste targets the same tick as the first and must
    // still succeed.
    ASSERT_TRUE(area->pasteTimelineClipboardAtPlayhead());
    EXPECT_EQ(arrangement().getSequenceBlockCount(), 3);
    EXPECT_EQ(arrangement().getPadClipCount(), 3 * padClips) << "each paste copied the block with its clips, once";
    // After a paste the selection is the newest block alone, without separate items for its pad
    // clips.
    ASSERT_EQ(area->getSelectedTimelineItems().size(), 1u);
    EXPECT_EQ(area->getSelectedTimelineItem().kind, desktop::TimelineItemKind::sequenceBlock);
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipboardTest, APastedPadClipIsIndependentOfItsPattern)
{
    const auto padClipId = arrangement().findSequenceBlock(block)->padClipIds.front();
    area->setTimelineSelection({ padItem(padClipId) });
    ASSERT_TRUE(area->copySelectedTimelineItem());
    playheadAt(768);
    ASSERT_TRUE(area->pasteTimelineClipboardAtPlayhead());
    const auto copy = area->getSelectedTimelineItem();
    ASSERT_EQ(copy.kind, desktop::TimelineItemKind::padClip);
    EXPECT_NE(copy.padClipId, padClipId);
    EXPECT_TRUE(arrangement().isPadClipIndependent(copy.padClipId));
    EXPECT_EQ(arrangement().findPadClip(copy.padClipId)->timelineStartTick, 768);
}

// The copy succeeds while the clip exists, so the later failure comes from the deleted original. A
// failed paste must still balance its gesture, otherwise openGestures would stay above zero.
TEST_F(TimelineTrackAreaClipboardTest, APasteAfterTheOriginalsWentPastesNothingAndClosesItsGesture)
{
    const auto clip = midi(0, 384);
    area->setTimelineSelection({ midiItem(clip) });
    ASSERT_TRUE(area->copySelectedTimelineItem());
    ASSERT_TRUE(area->deleteSelectedTimelineItem());
    EXPECT_FALSE(area->pasteTimelineClipboardAtPlayhead());
    EXPECT_EQ(openGestures, 0);
    EXPECT_EQ(arrangement().getMidiClipCount(), 0);
}

// The loop starts at 384 and is 768 long, so it ends at 1152. The playhead at 1920 is exactly two
// loop lengths past the start. A plain remainder would give (1920 - 384) % 768 = 0 and land on
// 384, but the paste is expected at 1152.
TEST_F(TimelineTrackAreaClipboardTest, WithSongLoopingAPasteAtLoopStartPlusWholeLoopsLandsOnTheLoopEnd)
{
    const auto clip = midi(0, 96);
    engine->setSequencerSongLoopRange(384, 768);
    engine->setSequencerSongLoopEnabled(true);
    area->setTimelineSelection({ midiItem(clip) });
    ASSERT_TRUE(area->copySelectedTimelineItem());
    playheadAt(384 + 2 * 768);
    // Confirms that the engine reports the unwrapped tick, so the folding into the loop happens in
    // the paste and not in the seek.
    ASSERT_EQ(engine->getSequencerPlayheadTick(), 384 + 2 * 768);
    ASSERT_TRUE(area->pasteTimelineClipboardAtPlayhead());
    EXPECT_EQ(midiStarts(), (std::vector<std::int64_t> { 0, 1152 }));
}

TEST_F(TimelineTrackAreaClipboardTest, DuplicatesLandAfterTheItemOrOnTheBarAfterTheWholeSelection)
{
    // The offset is what each copy's start gains over its original; it is the same for the whole
    // selection, so the spacing between clips is kept.
    struct Case
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> clips; // in selection order
        std::int64_t offset;
        const char* step;
    };
    // A single clip is followed directly by its copy: 0 + 576, with no rounding. For several clips
    // the latest end is rounded up to a multiple of 384: 576 becomes 768, and 400 + 1600 = 2000
    // becomes 2304. The last two cases hold the same clips in opposite order, so taking the end of
    // the last selected clip would fail one of them, since 100 would round to 384.
    const Case cases[] = {
        { { { 0, 576 } }, 576, "Duplicate timeline clip" },
        { { { 0, 288 }, { 288, 288 } }, 768, "Duplicate timeline clips" },
        { { { 400, 1600 }, { 0, 100 } }, 2304, "Duplicate timeline clips" },
        { { { 0, 100 }, { 400, 1600 } }, 2304, "Duplicate timeline clips" },
    };
    for (const auto& c : cases)
    {
        // All cases share one fixture, so the clips and steps of the previous case are cleared
        // first. Index 0 is deleted repeatedly because the list shrinks with each deletion.
        while (arrangement().getMidiClipCount() > 0)
            arrangement().deleteMidiClip(arrangement().getMidiClipAt(0)->midiClipId);
        steps.clear();
        std::vector<Item> items;
        std::vector<std::int64_t> expected;
        for (const auto& [start, length] : c.clips)
        {
            items.push_back(midiItem(midi(start, length)));
            expected.push_back(start);
            expected.push_back(start + c.offset);
        }
        std::sort(expected.begin(), expected.end());
        area->setTimelineSelection(items);
        ASSERT_TRUE(area->canDuplicateSelectedTimelineItem());
        ASSERT_TRUE(area->duplicateSelectedTimelineItem());
        EXPECT_EQ(midiStarts(), expected) << c.offset;
        EXPECT_EQ(steps, std::vector<std::string> { c.step });
        EXPECT_EQ(area->getSelectedTimelineItems().size(), c.clips.size()) << "the copies are selected";
    }
    EXPECT_EQ(openGestures, 0);
}

TEST_F(TimelineTrackAreaClipboardTest, ACutExactlyOnAClipEdgeIsImpossible)
{
    const auto clip = midi(384, 384);
    // The clip covers 384 to 768. A cut on either edge would leave an empty piece, while 385 still
    // leaves one tick on the left.
    EXPECT_FALSE(area->canCutTimelineItemAtTick(midiItem(clip), 384));
    EXPECT_FALSE(area->canCutTimelineItemAtTick(midiItem(clip), 768));
    EXPECT_TRUE(area->canCutTimelineItemAtTick(midiItem(clip), 385));
    view.tool = desktop::TimelineEditTool::CUT;
    const auto row = rowIndexOf(TimelineRowType::instrumentTrack);
    // The same rule through the mouse: a click on the edge must neither split the clip nor record
    // a step.
    input->click(at(row, 384, 0));
    EXPECT_EQ(arrangement().getMidiClipCount(), 1);
    EXPECT_TRUE(steps.empty());
    input->move(at(row, 384 + 192, 0));
    ASSERT_TRUE(area->currentCutPreview().has_value());
    EXPECT_EQ(area->currentCutPreview()->cutTick, 384 + 192);
    input->click(at(row, 384 + 192, 0));
    EXPECT_EQ(midiStarts(), (std::vector<std::int64_t> { 384, 576 }));
    EXPECT_EQ(steps, std::vector<std::string> { "Split timeline clip" });

    // Tick 480 lies inside the left piece, which now runs from 384 to 576, so a cut line shows
    // again.
    input->move(at(row, 384 + 96, 0));
    ASSERT_TRUE(area->currentCutPreview().has_value());
    view.tool = desktop::TimelineEditTool::SELECT;
    // The test sets the tool field directly, so the area has to be told before it drops the
    // preview.
    area->editToolChanged();
    EXPECT_FALSE(area->currentCutPreview().has_value()) << "another tool hides the cut line";
}

TEST_F(TimelineTrackAreaClipboardTest, AnAudioClipWithAPendingStretchCannotBeCopiedDuplicatedOrCut)
{
    const auto clip = addAudioTracks(1, 0, 0);
    // Tick 192 can be cut before the stretch is pending, so the refusal at the same tick further
    // down is due to the stretch alone.
    ASSERT_TRUE(area->canCutTimelineItemAtTick(audioItem(clip), 192));
    desktop::TimelineTrackAreaEditingProbe::pendStretch(*area, clip, 0, 768);
    area->setTimelineSelection({ audioItem(clip) });
    EXPECT_FALSE(area->canCopyFromEditMenu());
    EXPECT_FALSE(area->copySelectedTimelineItem());
    EXPECT_FALSE(area->canDuplicateSelectedTimelineItem());
    EXPECT_FALSE(area->duplicateSelectedTimelineItem());
    EXPECT_FALSE(area->canCutTimelineItemAtTick(audioItem(clip), 192));
    EXPECT_EQ(arrangement().getAudioClipCount(), 1);
}

TEST_F(TimelineTrackAreaClipboardTest, ErasingAPadClipKeepsItsBlockAndDeletingAnInstanceOnlyItsSlot)
{
    // Split at beat 3: the block holds two instances of the pattern, at 0 and at 192.
    view.tool = desktop::TimelineEditTool::CUT;
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    // The split turns the block's two pad clips into four: one pair starting at 0 and one at 192.
    input->click(at(groupRow, 192, 0));
    ASSERT_EQ(arrangement().getPadClipCount(), 4);
    view.tool = desktop::TimelineEditTool::SELECT;
    input->click(at(groupRow, 0));
    ASSERT_EQ(area->getSelectedTimelineItem().kind, desktop::TimelineItemKind::patternInstance);
    ASSERT_TRUE(area->deleteSelectedTimelineItem());
    EXPECT_EQ(arrangement().getPadClipCount(), 2) << "the slot at 192 stays";
    for (int i = 0; i < arrangement().getPadClipCount(); ++i)
        EXPECT_EQ(arrangement().getPadClipAt(i)->timelineStartTick, 192);

    // Opens the group so that its pad tracks have rows; the pad row is looked up after this
    // because toggling changes the row list.
    area->toggleGroup(area->getRows()[groupRow].groupId);
    view.tool = desktop::TimelineEditTool::ERASE;
    input->click(at(rowIndexOf(TimelineRowType::padTrack), 192));
    EXPECT_EQ(arrangement().getPadClipCount(), 1);
    EXPECT_NE(arrangement().findSequenceBlock(block), nullptr) << "the block stays";
    // The first "Move timeline clip" comes from the plain click that selected the instance. The
    // last entry is the erase click, which records the same text as a delete.
    EXPECT_EQ(steps, (std::vector<std::string> { "Split timeline clip", "Move timeline clip", "Delete timeline clip",
                                                 "Delete timeline clip" }));
}

TEST_F(TimelineTrackAreaClipboardTest, APastedPatternInstanceIsSelectedAsItsPadClipsSoDeleteAndMoveReachThem)
{
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    input->click(at(groupRow, 0));
    ASSERT_EQ(area->getSelectedTimelineItem().kind, desktop::TimelineItemKind::patternInstance);
    ASSERT_TRUE(area->copySelectedTimelineItem());
    playheadAt(768);
    ASSERT_TRUE(area->pasteTimelineClipboardAtPlayhead());
    ASSERT_EQ(arrangement().getPadClipCount(), 4);
    // Held as a copy of the selection, so the pasted ids are still at hand after the drag and the
    // deletion.
    const auto copies = area->getSelectedTimelineItems();
    ASSERT_EQ(copies.size(), 2u);
    for (const auto& item : copies)
        EXPECT_EQ(item.kind, desktop::TimelineItemKind::padClip);

    // A drag on a copy moves the copies, not the originals.
    area->toggleGroup(area->getRows()[groupRow].groupId);
    const auto padRow = rowIndexOf(TimelineRowType::padTrack);
    // The drag grabs one copy, but both are selected and both must move. The extra 88 in the end
    // position corresponds to 384 ticks, taking them from 768 to 1152.
    drag(at(padRow, 768), at(padRow, 768, 4 + 88));
    for (const auto& item : copies)
        EXPECT_EQ(arrangement().findPadClip(item.padClipId)->timelineStartTick, 768 + 384);
    // The block's own id list must still hold just the originals, unmoved at 0.
    for (const auto id : arrangement().findSequenceBlock(block)->padClipIds)
        EXPECT_EQ(arrangement().findPadClip(id)->timelineStartTick, 0);

    ASSERT_TRUE(area->deleteSelectedTimelineItem());
    EXPECT_EQ(arrangement().getPadClipCount(), 2) << "the copies went";
    for (const auto id : arrangement().findSequenceBlock(block)->padClipIds)
        EXPECT_NE(arrangement().findPadClip(id), nullptr) << "the originals stay";
    // The leading move step again comes from the selecting click. The delete is worded in the
    // plural because two pad clips were selected.
    EXPECT_EQ(steps, (std::vector<std::string> { "Move timeline clip", "Paste timeline clip", "Move timeline clip",
                                                 "Delete timeline clips" }));
}

} // namespace
