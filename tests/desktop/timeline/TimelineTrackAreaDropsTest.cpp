// Drops onto the song timeline's track area, driven through its drag-and-drop entry points on a
// real engine and session: where a drag lands (snapped tick, target row or band), the previews
// while it hovers, the five drops with their undo steps, and the failures that leave the
// project as it was.
#include "tests/desktop/timeline/TimelineTrackAreaFixture.h"

#include "audio/files/PrivateTemporaryFolder.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "sequencer/AudioClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ScopedTemporaryDirectory.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace nolk::desktop
{
// Rows as a stale rebuild could leave them: an audio row that has lost its track.
struct TimelineTrackAreaDropProbe
{
    // An id of 0 is how a row says it has no track. Only the area's copy of the row is changed, so
    // the project still holds the track, and the id stays 0 until the rows are rebuilt.
    static void forgetTrackOfRow(TimelineTrackArea& area, std::size_t row) { area.rows[row].audioTrackId = 0; }
};
} // namespace nolk::desktop

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using Details = juce::DragAndDropTarget::SourceDetails;

juce::var sequenceDescription(int number, int bars)
{
    // The var takes shared ownership of the object through its reference count, so the bare new
    // needs no matching delete.
    auto* object = new juce::DynamicObject();
    object->setProperty("type", desktop::sequenceDragType);
    object->setProperty("sequenceNumber", number);
    object->setProperty("bars", bars);
    object->setProperty("signatureNumerator", 4);
    object->setProperty("signatureDenominator", 4);
    object->setProperty("name", "VERSE");
    return juce::var(object);
}

juce::var padDescription(const juce::String& padTrackId)
{
    auto* object = new juce::DynamicObject();
    object->setProperty("type", "nolkstudio.pad.timeline-render");
    object->setProperty("padTrackId", padTrackId);
    object->setProperty("label", "PAD");
    return juce::var(object);
}

// Every regular file below the folder.
std::set<juce::String> filesBelow(const juce::File& folder)
{
    // Full paths in a set let a test take a snapshot before a drop and look up each later file in
    // it, whatever order the directory is read in.
    std::set<juce::String> found;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        found.insert(entry.getFile().getFullPathName());
    return found;
}

// Adds an engine, recording callbacks and coordinate helpers to the base fixture. The callbacks
// only write to the log and never open, close or restore a real undo step, so tests check the
// order of gesture calls and not what an undo brings back.
class TimelineTrackAreaDropsTest : public TimelineTrackAreaFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the area that the engine and the callbacks below
        // are attached to.
        TimelineTrackAreaFixture::SetUp();
        // Most expected ticks follow from this zoom. A 4/4 bar has 384 ticks, so 100 pixels into
        // the clip area is 100 × 384 / 88 = 436, which a grid of 24 ticks snaps down to 432.
        view.pixelsPerBar = 88;
        view.barCount = 16;
        attachEngine();
        // All gesture callbacks share one log, so comparing the whole vector checks the names, the
        // order and that no other gesture call was made.
        area->onBeginSequencerUndoGesture = [this](const juce::String& name) { log.push_back("begin " + name); };
        area->onFinishSequencerUndoGesture = [this] { log.push_back("finish"); };
        area->onBeginProjectUndoGesture = [this](const juce::String& name) { log.push_back("begin project " + name); };
        area->onFinishProjectUndoGesture = [this] { log.push_back("finish project"); };
        area->onCancelProjectUndoGesture = [this] { log.push_back("cancel project"); };
        // Logged with its own text because the area chooses between the two cancels, and the
        // corrupt-file test has to tell them apart.
        area->onCancelProjectUndoGestureAndRestore = [this] { log.push_back("cancel project and restore"); };
        area->onShowMessage = [this](const juce::String& message) { messages.push_back(message); };
    }

    int clipLeft() const { return area->canvasBounds().getX(); }
    // Only x is relative to the clip area; y is the area's own coordinate. A negative dx therefore
    // points into the track list.
    juce::Point<int> inClipArea(int dx, int y) const { return { clipLeft() + dx, y }; }
    // Computed from the current rows, scroll and canvas on every call. A rectangle kept from
    // before a group is toggled, the rows are rebuilt or the row scale changes no longer matches
    // the screen. The index must name an existing row.
    juce::Rectangle<int> rowRect(std::size_t index) const
    {
        return desktop::timelineRowBounds(area->canvasBounds(), area->getRows(), view.scrollY, index);
    }
    // Finds the row of this type with the zero-based position nth, and returns the number of rows
    // when there is none. Check that result before giving it to rowRect if the row may be absent.
    std::size_t rowIndexOf(TimelineRowType type, int nth = 0) const
    {
        const auto& rows = area->getRows();
        // The type is compared first, so nth is only counted down on matching rows. With nth 1 and
        // the rows group, pad, pad, the first pad lowers it to 0 and index 2 is returned.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].type == type && nth-- == 0)
                return i;
        return rows.size();
    }
    int rowsBottom() const
    {
        // An empty song has its free space from the top of the canvas. Testing for it first also
        // keeps size() - 1 from wrapping round.
        return area->getRows().empty() ? area->canvasBounds().getY() : rowRect(area->getRows().size() - 1).getBottom();
    }

    // Pattern "BEAT" of group A on pads 1 and 2, placed once at bar 1 so group A has a row.
    std::uint64_t placeBeat()
    {
        const auto id = addPattern(0, "BEAT", { 0, 1 });
        arrangement().createDetachedPatternClips(patterns(), id, 0);
        // The clips were made directly on the engine, so the session is told of the change before
        // the rows are built again.
        announce();
        area->rebuildRows();
        return id;
    }
    // The pattern is dereferenced without a check, so it must exist when this is called. The
    // result describes the pattern as it is now; later edits need a new description.
    juce::var patternDescription(std::uint64_t id) { return desktop::makePatternDragDescription(*patterns().findPattern(id), "BEAT"); }

    std::uint64_t addAudioTrack()
    {
        // Stays 0 if the session sets no id. A failed EXPECT does not end the test, so a caller
        // that depends on the track has to check for 0 itself.
        std::uint64_t track = 0;
        EXPECT_TRUE(session.createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::stereo));
        area->rebuildRows();
        return track;
    }

    juce::File writeTone(const juce::String& name)
    {
        const auto file = sources.file(name);
        GeneratedAudio audio;
        audio.numFrames = 22050;
        // A square wave with a period of 100 frames: frames 0 to 49 are 0.3, frames 50 to 99 are
        // -0.3. It is never silent, so a rendered pad has something to contain.
        audio.sample = [](int, std::int64_t frame) { return frame % 100 < 50 ? 0.3f : -0.3f; };
        EXPECT_TRUE(GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }
    juce::File writeCorrupt(const juce::String& name)
    {
        const auto file = sources.file(name);
        // The file exists but cannot be decoded. It therefore passes a check for missing files and
        // fails only once the import has begun, which is the path the cancel tests need.
        file.replaceWithText("RIFF but nothing a decoder can read");
        return file;
    }

    std::vector<juce::String> log;
    std::vector<juce::String> messages;
    TemporaryFolder sources;
};

TEST_F(TimelineTrackAreaDropsTest, DropTicksSnapDownToTheSongGridAndStayInsideTheSong)
{
    struct Case
    {
        const char* what;
        sequencer::SongTimelineGrid grid;
        int scrollX;
        int dx;
        // The tick expected from audioStartTickForDrop. An audio drop is held only to the song's
        // start and end, without room for a length, so the song's very end is a valid answer.
        std::int64_t audio;
    };
    // Scroll is added before the conversion: 88 + 100 pixels give tick 820, snapped to 34 × 24 =
    // 816. In the last case 1320 + 700 pixels would be almost bar 23, so the tick is held to 16 ×
    // 384 = 6144. A pointer right of the clip area counts as 766 pixels, not 5000.
    const Case cases[] = {
        { "1/16: 436 snapped down", sequencer::SongTimelineGrid::Sixteenth, 0, 100, 432 },
        { "no grid: not snapped", sequencer::SongTimelineGrid::NoSnap, 0, 100, 436 },
        { "bar grid", sequencer::SongTimelineGrid::Bar, 0, 100, 384 },
        { "scrolled one bar", sequencer::SongTimelineGrid::Sixteenth, 88, 100, 816 },
        { "left of the clip area", sequencer::SongTimelineGrid::Sixteenth, 0, -40, 0 },
        { "right of the clip area: its edge", sequencer::SongTimelineGrid::NoSnap, 0, 5000, 766 * 384 / 88 },
        { "past the song's end", sequencer::SongTimelineGrid::NoSnap, 88 * 15, 700, 16 * 384 },
    };
    for (const auto& c : cases)
    {
        // Neighbouring cases can ask for the same grid. The second half accepts a grid that
        // already has the wanted value, whatever the setter then returns.
        ASSERT_TRUE(arrangement().setSongTimelineGrid(c.grid) || arrangement().songTimelineGrid() == c.grid);
        view.scrollX = c.scrollX;
        EXPECT_EQ(area->audioStartTickForDrop(inClipArea(c.dx, 100)), c.audio) << c.what;
    }

    // A pattern or a sequence never runs past the song: a 2-bar pattern and a 3-bar sequence
    // dropped at the far right start 2 and 3 bars before the end.
    arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Sixteenth);
    // Fifteen bars of scroll plus 700 pixels lie far past bar 16, so the limit alone decides both
    // start ticks below: 16 - 2 = 14 bars and 16 - 3 = 13 bars.
    view.scrollX = 88 * 15;
    const auto pattern = addPattern(0, "BEAT", { 0 });
    // The length must be set before the description is made, because the drop position is worked
    // out from the dragged information.
    ASSERT_TRUE(patterns().setPatternBars(pattern, 2));
    EXPECT_EQ(area->patternStartTickForDrop(inClipArea(700, 100), *desktop::patternDragInfoFromDescription(patternDescription(pattern))),
              14 * 384);
    // No sequence 40 has been created. The start tick needs only the three bars carried by the
    // description.
    const auto sequence = desktop::sequenceDragInfoFromDescription(sequenceDescription(40, 3));
    EXPECT_EQ(area->sequenceStartTickForDrop(inClipArea(700, 10), *sequence), 13 * 384);
}

TEST_F(TimelineTrackAreaDropsTest, ASequenceShowsAndDropsOnlyOverTheHeaderBand)
{
    // Global pad indices run through the groups in blocks of 16, so 16 and 17 are the first two
    // pads of the group with index 1, group B.
    const auto pattern = addPattern(1, "BASS", { 16, 17 });
    const auto number = sequences().createSequence("VERSE");
    ASSERT_NE(number, 0);
    // Without a pattern in group B the dropped block would give that group no rows, and the checks
    // on expanded pads below would have nothing to find.
    ASSERT_TRUE(sequences().assignPatternToGroup(patterns(), number, 1, pattern));
    announce();
    const auto description = sequenceDescription(number, 2);
    ASSERT_TRUE(area->isInterestedInDragSource(Details(description, nullptr, {})));

    // Over the rows area: no preview and no drop.
    area->itemDragMove(Details(description, nullptr, inClipArea(100, 120)));
    EXPECT_FALSE(area->getSequenceDropPreview().has_value());
    // A drop is judged by its own position, so a release over the rows must be refused even though
    // no preview was showing.
    area->itemDropped(Details(description, nullptr, inClipArea(100, 120)));
    EXPECT_EQ(arrangement().getSequenceBlockCount(), 0);
    EXPECT_TRUE(log.empty());

    // Over the band: a preview at tick 432, and the drop makes the block as one step; group B's
    // pads stay expanded.
    area->itemDragMove(Details(description, nullptr, inClipArea(100, 20)));
    ASSERT_TRUE(area->getSequenceDropPreview().has_value());
    EXPECT_EQ(area->getSequenceDropPreview()->startTick, 432);
    EXPECT_EQ(area->getSequenceDropPreview()->sequenceNumber, number);
    area->itemDropped(Details(description, nullptr, inClipArea(100, 20)));
    // No itemDragExit is sent here: the drop itself has to clear the preview.
    EXPECT_FALSE(area->getSequenceDropPreview().has_value());
    ASSERT_EQ(arrangement().getSequenceBlockCount(), 1);
    EXPECT_EQ(arrangement().getSequenceBlockAt(0)->timelineStartTick, 432);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin Drop sequence on SONG timeline", "finish" }));
    // Group ids count from 1 while the group index given to addPattern counts from 0, so index 1
    // is id 2.
    EXPECT_EQ(area->getExpandedGroups().count(domain::GroupId { 2 }), 1u);
    // Position 1 asks for the second pad row. An index below the row count means that it was
    // found.
    EXPECT_EQ(rowIndexOf(TimelineRowType::padTrack, 1) < area->getRows().size(), true) << "both pad rows of group B";
    // Dropping on the timeline also makes the song the active playback target.
    EXPECT_EQ(session.getActivePlaybackTarget().kind(), domain::PlaybackTargetKind::song);

    // A sequence the engine does not have: the gesture still begins and finishes, nothing made.
    log.clear();
    // 300 pixels is tick 1309, past the two bars described for the first block, which would end at
    // 432 + 768 = 1200. The missing sequence, not a clash with that block, is what stops this
    // drop.
    area->itemDropped(Details(sequenceDescription(77, 1), nullptr, inClipArea(300, 20)));
    EXPECT_EQ(arrangement().getSequenceBlockCount(), 1);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin Drop sequence on SONG timeline", "finish" }));
}

TEST_F(TimelineTrackAreaDropsTest, APatternTargetsItsGroupsRowsAndTheSpaceBelowThem)
{
    const auto beat = placeBeat();
    const auto bass = addPattern(1, "BASS", { 16 });
    arrangement().createDetachedPatternClips(patterns(), bass, 384);
    announce();
    // Groups start folded. Both are opened so that pad rows can be hit as well as group rows.
    area->toggleGroup(domain::GroupId { 1 });
    area->toggleGroup(domain::GroupId { 2 });
    const auto& rows = area->getRows();
    ASSERT_EQ(rows.size(), 5u) << "group A, pads A1 and A2, group B, pad B1";
    const auto beatInfo = *desktop::patternDragInfoFromDescription(patternDescription(beat));

    struct Case
    {
        const char* what;
        juce::Point<int> at;
        // Empty means that the drop is refused there; the loop then expects neither bounds nor a
        // preview.
        std::optional<juce::Rectangle<int>> target;
    };
    // Far enough under the last row for the 32 pixel band, which reaches 16 pixels above the
    // pointer, to stay clear of the rows.
    const auto below = rowsBottom() + 40;
    const Case cases[] = {
        { "group A's row", inClipArea(100, rowRect(0).getCentreY()), rowRect(0) },
        { "pad A2's row", inClipArea(100, rowRect(2).getCentreY()), rowRect(2) },
        { "group B's row", inClipArea(100, rowRect(3).getCentreY()), std::nullopt },
        { "pad B1's row", inClipArea(100, rowRect(4).getCentreY()), std::nullopt },
        { "below the rows", inClipArea(100, below),
          juce::Rectangle<int> { clipLeft(), below - 16, area->canvasBounds().getWidth(), 32 } },
        { "over the track list", { clipLeft() - 10, rowRect(0).getCentreY() }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(area->rowBoundsForPatternDrop(c.at, beatInfo), c.target) << c.what;
        // The cases share one area and no exit is sent between them. A refused position right
        // after an accepted one therefore also checks that the move removes the earlier preview.
        area->itemDragMove(Details(patternDescription(beat), nullptr, c.at));
        // This has to stop the test on a mismatch, because the preview is dereferenced below.
        ASSERT_EQ(area->getPatternDropPreview().has_value(), c.target.has_value()) << c.what;
        if (c.target)
        {
            EXPECT_EQ(area->getPatternDropPreview()->bounds, *c.target) << c.what;
            EXPECT_EQ(area->getPatternDropPreview()->startTick, 432) << c.what;
        }
    }

    // The new-row band follows the row scale: max(16, round(32 × scale)), centred on the pointer
    // (the groups folded, so that the band fits below the rows at every scale).
    area->toggleGroup(domain::GroupId { 1 });
    area->toggleGroup(domain::GroupId { 2 });
    // Worked out: 32 × 2.0 is 64; 32 × 0.3 is 9.6, which rounds to 10 and is raised to 16; 32 ×
    // 0.8 is 25.6, which rounds to 26.
    for (const auto& [scale, height] : { std::pair { 2.0f, 64 }, std::pair { 0.3f, 16 }, std::pair { 0.8f, 26 } })
    {
        area->setRowHeightScale(scale);
        // Read after the scale is set, since the rows' bottom edge moves with it.
        const int y = rowsBottom() + 40;
        const auto band = area->rowBoundsForPatternDrop(inClipArea(10, y), beatInfo);
        ASSERT_TRUE(band.has_value()) << scale;
        EXPECT_EQ(band->getHeight(), height) << scale;
        EXPECT_EQ(band->getY(), y - height / 2) << scale;
    }

    // A pattern the engine does not know is refused everywhere.
    auto unknown = beatInfo;
    // Only the id differs from the information that was accepted at this same point in the first
    // case, so the refusal can have no other cause.
    unknown.patternId = 999;
    EXPECT_FALSE(area->rowBoundsForPatternDrop(inClipArea(100, rowRect(0).getCentreY()), unknown).has_value());
}

TEST_F(TimelineTrackAreaDropsTest, AnEmptySongShowsTheDraggedPatternsPadRowsUntilTheDragLeaves)
{
    const auto pattern = addPattern(2, "KEYS", { 32, 35 });
    const auto description = patternDescription(pattern);
    // The pattern exists but has no clip in the song, so it does not yet have a row.
    ASSERT_TRUE(area->getRows().empty());

    area->itemDragMove(Details(description, nullptr, inClipArea(50, 300)));
    EXPECT_EQ(area->getPatternDropPadIndices(), (std::set<std::int32_t> { 32, 35 }));
    // The group's row appears folded: two pads are shown, yet there is one row.
    EXPECT_EQ(area->getRows().size(), 1u) << "group C's row for pads C1 and C4";
    const int rowsShown = static_cast<int>(area->getRows().size());
    // A further move with the same pattern must leave the rows as they are and not add them again.
    area->itemDragMove(Details(description, nullptr, inClipArea(60, 300)));
    EXPECT_EQ(static_cast<int>(area->getRows().size()), rowsShown);

    area->itemDragExit(Details(description, nullptr, {}));
    EXPECT_TRUE(area->getPatternDropPadIndices().empty());
    EXPECT_TRUE(area->getRows().empty());
    EXPECT_FALSE(area->getPatternDropPreview().has_value());

    // A drag that turns into a sequence over the band drops the pad rows too.
    area->itemDragMove(Details(description, nullptr, inClipArea(50, 300)));
    ASSERT_FALSE(area->getRows().empty());
    // No exit comes between the two moves; the new kind of description alone has to remove the
    // rows. Sequence 1 was never created, which does not matter here.
    area->itemDragMove(Details(sequenceDescription(1, 1), nullptr, inClipArea(50, 20)));
    EXPECT_TRUE(area->getRows().empty());
}

TEST_F(TimelineTrackAreaDropsTest, APatternDropMakesAClipForEveryNonEmptyPhraseWhicheverOfItsRowsIsHit)
{
    const auto beat = placeBeat();
    area->toggleGroup(domain::GroupId { 1 });
    const int before = arrangement().getPadClipCount();
    // One clip for each of the pattern's two pads. The new clips are counted from this index on.
    ASSERT_EQ(before, 2);
    // Row 0 is the group and row 2 is pad A2. Either one takes the whole pattern, so a hit on one
    // pad's row still makes clips for both pads.
    for (const auto row : { std::size_t { 0 }, std::size_t { 2 } })
    {
        log.clear();
        area->itemDropped(Details(patternDescription(beat), nullptr, inClipArea(100 + 88 * 2, rowRect(row).getCentreY())));
        EXPECT_EQ(log, (std::vector<juce::String> { "begin Drop pattern on SONG timeline", "finish" })) << row;
    }
    // Two drops with two clips each. Both drops land on the same tick, and the second neither
    // replaces nor merges the clips of the first.
    ASSERT_EQ(arrangement().getPadClipCount(), before + 4);
    // A multiset keeps the duplicates, which show that each pad received a clip from each drop.
    std::multiset<int> pads;
    for (int index = before; index < arrangement().getPadClipCount(); ++index)
    {
        const auto* clip = arrangement().getPadClipAt(index);
        pads.insert(clip->globalPadIndex);
        // 100 + 176 pixels are tick 1204, which snaps down to 50 × 24 = 1200, the same as 432 + 2
        // × 384.
        EXPECT_EQ(clip->timelineStartTick, 432 + 2 * 384);
    }
    EXPECT_EQ(pads, (std::multiset<int> { 0, 0, 1, 1 }));

    // Refused over another kind of row: no gesture at all.
    log.clear();
    // Added after the log was cleared, so the empty log below also shows that creating the track
    // this way opens no gesture.
    const auto track = addAudioTrack();
    ASSERT_NE(track, 0u);
    area->itemDropped(Details(patternDescription(beat), nullptr,
                              inClipArea(100, rowRect(rowIndexOf(TimelineRowType::audioTrack)).getCentreY())));
    EXPECT_TRUE(log.empty());

    // A pattern emptied while it was dragged makes nothing, yet its gesture begins and finishes.
    const auto description = patternDescription(beat);
    // The description above was taken first, as a drag already under way would hold it, so it
    // still names a pattern that now has no events.
    ASSERT_TRUE(patterns().clearPattern(beat));
    area->itemDropped(Details(description, nullptr, inClipArea(100, rowRect(0).getCentreY())));
    EXPECT_EQ(arrangement().getPadClipCount(), before + 4);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin Drop pattern on SONG timeline", "finish" }));
}

TEST_F(TimelineTrackAreaDropsTest, AudioTargetsAreTheAudioRowOrNewRowBandsBelow)
{
    const auto track = addAudioTrack();
    const auto audioRow = rowRect(rowIndexOf(TimelineRowType::audioTrack));
    // The height of a new-row band at row scale 1; the doubled scale at the end of the test gives
    // 2 × 44 = 88.
    const int newRow = 44;
    const auto canvas = area->canvasBounds();
    struct Case
    {
        const char* what;
        int files;
        int y;
        std::vector<juce::Rectangle<int>> targets;
        bool emphasis;
    };
    // With several files, the first target is the row under the pointer and the others stack below
    // it. New-row bands start right at the bottom of the last row, even with the pointer 100
    // pixels lower, unlike a pattern's band, which is centred on the pointer. Emphasis marks a
    // single file on an existing row.
    const Case cases[] = {
        { "one file on the audio row", 1, audioRow.getCentreY(), { audioRow }, true },
        { "three files on the audio row", 3, audioRow.getCentreY(),
          { audioRow, { canvas.getX(), audioRow.getBottom(), canvas.getWidth(), newRow },
            { canvas.getX(), audioRow.getBottom() + newRow, canvas.getWidth(), newRow } },
          false },
        { "one file below the rows", 1, audioRow.getBottom() + 100,
          { { canvas.getX(), audioRow.getBottom(), canvas.getWidth(), newRow } }, false },
    };
    for (const auto& c : cases)
    {
        juce::StringArray paths;
        // These paths lead to no file. The preview depends on how many files there are, not on
        // opening them.
        for (int i = 0; i < c.files; ++i)
            paths.add("/nowhere/file" + juce::String(i) + ".wav");
        area->fileDragMove(paths, canvas.getX() + 100, c.y);
        const auto& preview = area->getNativeAudioDropPreview();
        ASSERT_TRUE(preview.has_value()) << c.what;
        EXPECT_EQ(preview->targets, c.targets) << c.what;
        EXPECT_EQ(preview->emphasis, c.emphasis) << c.what;
        EXPECT_EQ(preview->dropTick, 432) << c.what;
    }
    area->fileDragExit({});
    EXPECT_FALSE(area->getNativeAudioDropPreview().has_value());
    EXPECT_EQ(area->audioDropTrackAndLane(inClipArea(100, audioRow.getCentreY()))->first, track);

    // A doubled row scale doubles the new-row bands.
    area->setRowHeightScale(2.0f);
    // Measured again because the earlier rectangle belongs to the old scale.
    const auto scaledRow = rowRect(rowIndexOf(TimelineRowType::audioTrack));
    area->fileDragMove({ "/a.wav", "/b.wav" }, canvas.getX() + 10, scaledRow.getCentreY());
    ASSERT_TRUE(area->getNativeAudioDropPreview().has_value());
    ASSERT_EQ(area->getNativeAudioDropPreview()->targets.size(), 2u);
    EXPECT_EQ(area->getNativeAudioDropPreview()->targets[1].getHeight(), 88);
}

TEST_F(TimelineTrackAreaDropsTest, ARenderedPadLandsOnTheAudioRowAsOneStepAndLeavesNoTemporaryFile)
{
    const domain::PadTrackId pad { domain::GroupId { 1 }, 1 };
    // The pad needs a sample before the drop, or there would be nothing to render.
    ASSERT_TRUE(session.replacePadSampleFromDroppedFile(pad, writeTone("tone.wav"), engine.get(), "TONE", false).ok);
    const auto track = addAudioTrack();
    const auto row = rowRect(rowIndexOf(TimelineRowType::audioTrack));
    // Test processes beside this one (plug-in probes among them) make temporary files too.
    const nolk::test::ScopedTemporaryDirectory temporaryOfThisProcess;
    // Asked for only after the scoped directory above is in place, so that the folder being
    // watched is this process's own.
    const auto temporary = audio::PrivateTemporaryFolder::forCurrentUser().folder();
    // Taken after the pad's sample was loaded, so only files that the drag and drop leave behind
    // count.
    const auto temporaryBefore = filesBelow(temporary);
    const auto description = padDescription(pad.value());
    ASSERT_TRUE(area->isInterestedInDragSource(Details(description, nullptr, {})));

    area->itemDragMove(Details(description, nullptr, inClipArea(100, row.getCentreY())));
    ASSERT_TRUE(area->getNativeAudioDropPreview().has_value());
    EXPECT_TRUE(area->getNativeAudioDropPreview()->emphasis);
    area->itemDropped(Details(description, nullptr, inClipArea(100, row.getCentreY())));

    // The extra text is evaluated only when the expectation fails, and then there is a first
    // message to read.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop rendered pad on SONG timeline", "finish project" }));
    ASSERT_EQ(arrangement().getAudioClipCount(), 1);
    const auto* clip = arrangement().getAudioClipAt(0);
    EXPECT_EQ(clip->timelineStartTick, 432);
    // The second half of the pair is the lane under the pointer. Comparing it with the clip's lane
    // shows that the clip went onto the row that was hit.
    EXPECT_EQ(area->audioDropTrackAndLane(inClipArea(100, row.getCentreY()))->second, clip->audioLaneId);
    EXPECT_EQ(session.getProject().audioTracks().size(), 1u) << "on track " << track << ", no new track";
    EXPECT_FALSE(area->getNativeAudioDropPreview().has_value());
    for (const auto& file : filesBelow(temporary))
        EXPECT_EQ(temporaryBefore.count(file), 1u) << "left behind: " << file;
}

TEST_F(TimelineTrackAreaDropsTest, AudioDropsThatCannotStartLeaveNoTraceAndSayWhy)
{
    ASSERT_TRUE(session.replacePadSampleFromDroppedFile({ domain::GroupId { 1 }, 1 }, writeTone("tone.wav"), engine.get(),
                                                        "TONE", false)
                    .ok);
    addAudioTrack();
    const auto audioRowIndex = rowIndexOf(TimelineRowType::audioTrack);
    const auto audioRow = rowRect(audioRowIndex);
    // Below the rows a drop would create a new track, so the track count in the loop shows whether
    // a refused drop made one too early.
    const auto below = inClipArea(100, audioRow.getBottom() + 60);
    const auto tone = writeTone("a.wav");
    // Test processes beside this one make temporary files too.
    const nolk::test::ScopedTemporaryDirectory temporaryOfThisProcess;
    const auto temporary = audio::PrivateTemporaryFolder::forCurrentUser().folder();
    const auto temporaryBefore = filesBelow(temporary);

    struct Case
    {
        const char* what;
        std::function<void()> drop;
        juce::String message;
    };
    // The order matters. The fourth case takes the track id from the row, and the fifth relies on
    // it still being gone, so cases that need an intact audio row must come before them. In the
    // missing-file case the first file is good, so every file has to be checked before anything
    // changes.
    const Case cases[] = {
        { "an empty pad", [&] { area->itemDropped(Details(padDescription("pad-track-1-3"), nullptr, below)); },
          "Selected pad has no renderable sample." },
        { "a pad id naming no pad", [&] { area->itemDropped(Details(padDescription("x"), nullptr, below)); },
          "Selected pad is not available." },
        { "a second file missing",
          [&] { area->filesDropped({ tone.getFullPathName(), sources.file("missing.wav").getFullPathName() }, below.x, below.y); },
          "Dropped file is not available: missing.wav" },
        { "a pad over an audio row without track",
          [&] {
              desktop::TimelineTrackAreaDropProbe::forgetTrackOfRow(*area, audioRowIndex);
              area->itemDropped(Details(padDescription("pad-track-1-1"), nullptr, inClipArea(100, audioRow.getCentreY())));
          },
          "Selected audio track is not available." },
        { "a file over an audio row without track",
          [&] { area->filesDropped({ tone.getFullPathName() }, below.x, audioRow.getCentreY()); },
          "Selected audio track is not available." },
    };
    for (const auto& c : cases)
    {
        log.clear();
        messages.clear();
        c.drop();
        EXPECT_EQ(messages, (std::vector<juce::String> { c.message })) << c.what;
        // These drops are refused before a gesture begins, so not even a cancel may appear.
        EXPECT_TRUE(log.empty()) << c.what << ": " << log.front();
        EXPECT_EQ(arrangement().getAudioClipCount(), 0) << c.what;
        // The one track is the one added at the start of the test.
        EXPECT_EQ(session.getProject().audioTracks().size(), 1u) << c.what;
    }
    for (const auto& file : filesBelow(temporary))
        EXPECT_EQ(temporaryBefore.count(file), 1u) << "left behind: " << file;
}

TEST_F(TimelineTrackAreaDropsTest, FilesLandOnTheAudioRowAloneAndOnNewTracksTogether)
{
    const auto track = addAudioTrack();
    const auto row = rowRect(rowIndexOf(TimelineRowType::audioTrack));
    area->filesDropped({ writeTone("a.wav").getFullPathName() }, clipLeft() + 100, row.getCentreY());
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop audio file on SONG timeline", "finish project" }));
    ASSERT_EQ(arrangement().getAudioClipCount(), 1);
    EXPECT_EQ(arrangement().getAudioClipAt(0)->timelineStartTick, 432);
    EXPECT_EQ(session.getProject().audioTracks().size(), 1u) << "the clip is on track " << track;

    log.clear();
    // Dropped at the same point on the audio row as the single file, so the different result comes
    // from the number of files: two new tracks beside the existing one make three.
    area->filesDropped({ writeTone("b.wav").getFullPathName(), writeTone("c.wav").getFullPathName() }, clipLeft() + 100,
                       row.getCentreY());
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop 2 audio files on SONG timeline", "finish project" }));
    EXPECT_EQ(arrangement().getAudioClipCount(), 3);
    EXPECT_EQ(session.getProject().audioTracks().size(), 3u) << "several files always make new tracks";
    EXPECT_EQ(area->getRows().size(), 3u) << "the rows were rebuilt";
    EXPECT_EQ(session.getActivePlaybackTarget().kind(), domain::PlaybackTargetKind::song);
}

TEST_F(TimelineTrackAreaDropsTest, ACorruptFileBelowTheRowsIsCancelledAndLeavesNoTrackOrAsset)
{
    // Compared again after the failed import, to show that the copy made for it has been removed.
    const auto staged = filesBelow(session.getStagingRoot());
    area->filesDropped({ writeCorrupt("corrupt.wav").getFullPathName() }, clipLeft() + 100, 200);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop audio file on SONG timeline", "cancel project" }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages.front().isEmpty());
    // The cancel callback only writes to the log, so the area itself must have left the project
    // without the new track.
    EXPECT_TRUE(session.getProject().audioTracks().empty());
    EXPECT_EQ(arrangement().getAudioClipCount(), 0);
    EXPECT_EQ(filesBelow(session.getStagingRoot()), staged) << "no asset copy stays behind";

    // The third of three failing: the restoring cancel, and the file named after the message.
    log.clear();
    messages.clear();
    // The two good files come first, so work has already been done when the third fails. That
    // calls for the cancel that also restores.
    area->filesDropped({ writeTone("a.wav").getFullPathName(), writeTone("b.wav").getFullPathName(),
                         writeCorrupt("corrupt.wav").getFullPathName() },
                       clipLeft() + 100, 200);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop 3 audio files on SONG timeline",
                                                "cancel project and restore" }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().endsWith(" (corrupt.wav)")) << messages.front();

    // Without the restoring cancel the plain one closes the gesture.
    log.clear();
    // The restoring callback is optional. An unset one must not leave the begun gesture open.
    area->onCancelProjectUndoGestureAndRestore = nullptr;
    area->filesDropped({ writeTone("d.wav").getFullPathName(), writeCorrupt("corrupt.wav").getFullPathName() },
                       clipLeft() + 100, 200);
    EXPECT_EQ(log, (std::vector<juce::String> { "begin project Drop 2 audio files on SONG timeline", "cancel project" }));
}

TEST_F(TimelineTrackAreaDropsTest, AutomationViewRefusesEveryDragAndADropThatArrivesThereChangesNothing)
{
    const auto track = addAudioTrack();
    const auto row = rowRect(rowIndexOf(TimelineRowType::audioTrack));
    // The same details are used before and after the mode changes, so only the mode can alter the
    // answers. The position is inside the header band, where a sequence drop would otherwise log a
    // gesture even for an unknown number.
    const Details sequence(sequenceDescription(1, 2), nullptr, inClipArea(100, 10));
    const Details pad(padDescription(domain::PadTrackId { domain::GroupId { 1 }, 1 }.value()), nullptr,
                      inClipArea(100, row.getCentreY()));
    const juce::StringArray files { writeTone("a.wav").getFullPathName() };
    ASSERT_TRUE(area->isInterestedInDragSource(sequence));
    ASSERT_TRUE(area->isInterestedInFileDrag(files));

    view.automationMode = true;
    // The area shares the view state, but has to be told after the flag has changed.
    area->automationModeChanged();
    EXPECT_FALSE(area->isInterestedInDragSource(sequence));
    EXPECT_FALSE(area->isInterestedInDragSource(pad));
    EXPECT_FALSE(area->isInterestedInFileDrag(files));
    // A drop posted before the view changed lands nowhere.
    area->itemDropped(sequence);
    area->filesDropped(files, clipLeft() + 100, row.getCentreY());
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(arrangement().getAudioClipCount(), 0);
    EXPECT_EQ(arrangement().getSequenceBlockCount(), 0);
    EXPECT_FALSE(area->getSequenceDropPreview().has_value());
    EXPECT_FALSE(area->getNativeAudioDropPreview().has_value());

    view.automationMode = false;
    area->automationModeChanged();
    // Leaving the automation view must bring file drags back, so the refusal is not left behind in
    // the area.
    EXPECT_TRUE(area->isInterestedInFileDrag(files)) << "track " << track;
}

} // namespace
