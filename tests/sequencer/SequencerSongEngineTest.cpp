/*
 * Checks how a song is read from an arrangement as a list of entries, each a sequence block, and
 * how list edits change it. The song engine receives the pattern engine and the arrangement with
 * each call, so tests can pass the fixture's or their own. Analysis yields issue bits, tick bounds
 * and a count; list edits need a layout without gaps or detached clips and pack the blocks end to
 * end. Captures of the arrangement and the revision show that refused edits leave nothing behind.
 */
#include "SongTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
using Ids = std::vector<std::uint64_t>;
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Each constant is one bit of issueMask, so issues combine with |: a detached clip without entries
// reports 1 | 8 = 9. The values are written out here and have to follow the analysis if its bits
// change.
constexpr std::uint32_t noEntries = 1;
constexpr std::uint32_t gap = 2;
constexpr std::uint32_t overlap = 4;
constexpr std::uint32_t detached = 8;
constexpr std::uint32_t missingSource = 64;

// Layouts made with the engines' own edits, and what the analysis must say of them.
TEST_F(SongTest, AnalysisOfLayouts)
{
    struct Case
    {
        std::string name;
        std::function<void(SequencerPatternEngine&, SequencerArrangementEngine&)> build;
        std::uint32_t issueMask;
        std::int64_t start;
        std::int64_t end;
        // Where the last event or audio stops, not where its block ends. A block at 768 runs to
        // 1152, but its one event starts with it and lasts 24 ticks, so its content ends at 792.
        std::int64_t contentEnd;
        int entryCount;
    };

    // A fatal assertion would return from this lambda alone and not stop the test, so a plain
    // expectation is used.
    const auto block = [](SequencerPatternEngine& p, SequencerArrangementEngine& a, std::uint64_t pattern, std::int64_t at) {
        EXPECT_NE(a.createSequenceBlockFromPattern(p, pattern, at), 0u);
    };

    const std::vector<Case> cases {
        { "empty", [](auto&, auto&) {}, noEntries, 0, 0, 0, 0 },
        { "audio clip alone", [](auto&, auto& a) { addAudioClip(a, 96, 192); }, noEntries, 0, 288, 288, 0 },
        { "detached linked clip loops a 3/4 bar",
          [](auto& p, auto& a) {
              // A 3/4 bar is 3 * 96 = 288 ticks, so a clip of 576 plays the pattern twice. The
              // second pass has its event from 288 to 312, the content end. Having no block, the
              // clip is not an entry.
              const auto pattern = makePattern(p, 0, 1, { { 0, 0, 24 } }, 3, 4);
              EXPECT_NE(a.createDetachedPatternClips(p, pattern, 0, 576), 0u);
          },
          noEntries | detached, 0, 576, 312, 0 },
        { "single block at 768 is linear",
          [&](auto& p, auto& a) { block(p, a, makePattern(p, 0, 1, { { 0, 0 } }), 768); }, 0, 768, 1152, 792, 1 },
        { "one tick gap",
          [&](auto& p, auto& a) {
              // The first block ends before 384, so a start at 385 leaves tick 384 uncovered. The
              // song ends at 385 + 384 = 769.
              const auto pattern = makePattern(p, 0, 1, { { 0, 0 } });
              block(p, a, pattern, 0);
              block(p, a, pattern, 385);
          },
          gap, 0, 769, 409, 2 },
        { "one tick overlap",
          [&](auto& p, auto& a) {
              const auto pattern = makePattern(p, 0, 1, { { 0, 0 } });
              block(p, a, pattern, 0);
              block(p, a, pattern, 383);
          },
          overlap, 0, 767, 407, 2 },
        { "a detached clip before the song lowers its start",
          [&](auto& p, auto& a) {
              // The detached clip ends before tick 768, so both end values still come from the
              // block, and the entry count stays 1.
              const auto pattern = makePattern(p, 0, 1, { { 0, 0 } });
              block(p, a, pattern, 768);
              EXPECT_NE(a.createDetachedPatternClips(p, pattern, 96), 0u);
          },
          detached, 96, 1152, 792, 1 },
        { "audio past the last entry raises the song end only",
          [&](auto& p, auto& a) {
              block(p, a, makePattern(p, 0, 1, { { 0, 0 } }), 0);
              addAudioClip(a, 300, 1000);
          },
          0, 0, 1300, 1300, 1 },
        { "an entry whose linked clip lost its pattern",
          [&](auto& p, auto& a) {
              // Relinking comes before the deletion so that the clip depends on the pattern. The
              // entry then keeps its 384 ticks, but nothing is left to play and the content end is
              // 0.
              const auto pattern = makePattern(p, 0, 1, { { 0, 0 } });
              block(p, a, pattern, 0);
              EXPECT_TRUE(a.relinkPadClipToPattern(p, a.getPadClipAt(0)->clipId));
              EXPECT_TRUE(p.deletePattern(pattern));
          },
          missingSource, 0, 384, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture's song can serve each row because analyse is given both engines, which are
        // new per row.
        SequencerPatternEngine casePatterns;
        SequencerArrangementEngine caseArrangement;
        c.build(casePatterns, caseArrangement);

        const auto result = song.analyse(casePatterns, caseArrangement);
        EXPECT_EQ(result.issueMask, c.issueMask);
        EXPECT_EQ(result.canEditAsLinearSong, c.issueMask == 0);
        EXPECT_EQ(result.songStartTick, c.start);
        EXPECT_EQ(result.songEndTickExclusive, c.end);
        EXPECT_EQ(result.contentEndTickExclusive, c.contentEnd);
        EXPECT_EQ(result.entryCount, c.entryCount);
    }
}

TEST_F(SongTest, AppendThenInsertMovesLaterEntriesAndTheirClipsButNotAudio)
{
    const auto oneBar = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto twoBars = makePattern(patterns, 0, 2, { { 1, 96 } });

    // The 99 shows that a refused insert writes 0. Index 0 equals the count here, yet the rule
    // that such an index appends does not hold for a song without entries.
    std::uint64_t first = 99;
    EXPECT_FALSE(song.insertPatternAtEntry(patterns, arrangement, 0, oneBar, 1, first)) << "an empty song refuses insertion";
    EXPECT_EQ(first, 0u);
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, oneBar, 2, first));
    const auto entries = entryIds(song, arrangement);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(first, entries[0]);
    EXPECT_EQ(entryRanges(song, arrangement), (Ranges { { 0, 384 }, { 384, 384 } }));
    EXPECT_TRUE(analysis().canEditAsLinearSong);

    // Tick 400 lies inside the second entry, 384 to 768, so this clip would shift if the insertion
    // carried audio along.
    const auto audio = addAudioClip(arrangement, 400, 96);
    const auto revision = song.getRevision();
    ASSERT_TRUE(song.insertPatternAtEntry(patterns, arrangement, 1, twoBars, 1, first));
    EXPECT_EQ(song.getRevision(), revision + 1);
    EXPECT_EQ(entryIds(song, arrangement), (Ids { entries[0], first, entries[1] }));
    // The new two-bar entry takes 384 to 1152, so the old second entry moves back by 768 ticks.
    EXPECT_EQ(entryRanges(song, arrangement), (Ranges { { 0, 384 }, { 384, 768 }, { 1152, 384 } }));
    for (const auto& clip : clipsOfBlock(arrangement, entries[1]))
        EXPECT_EQ(clip.timelineStartTick, 1152) << "the moved entry's clips go with it";
    EXPECT_EQ(arrangement.findAudioClip(audio)->timelineStartTick, 400);

    ASSERT_TRUE(song.insertPatternAtEntry(patterns, arrangement, 3, oneBar, 1, first)) << "index == count appends";
    EXPECT_EQ(entryIds(song, arrangement).back(), first);
    EXPECT_TRUE(analysis().canEditAsLinearSong);
}

TEST_F(SongTest, MoveDuplicateAndRemoveKeepTheSongLinear)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 48 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 1, first));
    // With the lone block at 768, the next two repeats follow at 1152 and 1536. A layout that
    // restarted at 0 after an edit would fail the range checks below.
    ASSERT_TRUE(arrangement.moveSequenceBlock(first, 768));
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 2, first));
    const auto abc = entryIds(song, arrangement);
    ASSERT_EQ(abc.size(), 3u);

    const auto revision = song.getRevision();
    EXPECT_TRUE(song.moveEntry(patterns, arrangement, 1, 1));
    EXPECT_EQ(song.getRevision(), revision) << "a move onto itself changes nothing";

    // The target index is the place in the finished list: moving 0 to 2 turns A, B, C into B, C,
    // A, and moving 2 to 0 undoes it.
    ASSERT_TRUE(song.moveEntry(patterns, arrangement, 0, 2));
    EXPECT_EQ(entryIds(song, arrangement), (Ids { abc[1], abc[2], abc[0] }));
    ASSERT_TRUE(song.moveEntry(patterns, arrangement, 2, 0));
    EXPECT_EQ(entryIds(song, arrangement), abc);
    EXPECT_EQ(entryRanges(song, arrangement), (Ranges { { 768, 384 }, { 1152, 384 }, { 1536, 384 } }))
        << "laid out again from the song start";

    ASSERT_TRUE(song.duplicateEntry(patterns, arrangement, 0, 2, first));
    const auto withCopies = entryIds(song, arrangement);
    ASSERT_EQ(withCopies.size(), 5u);
    EXPECT_EQ(withCopies[1], first);
    const auto sourceClips = clipsOfBlock(arrangement, abc[0]);
    const auto copyClips = clipsOfBlock(arrangement, first);
    ASSERT_EQ(copyClips.size(), sourceClips.size());
    for (std::size_t index = 0; index < copyClips.size(); ++index)
    {
        EXPECT_EQ(copyClips[index].contentKind, PadClipContentKind::localPhrase);
        EXPECT_EQ(copyClips[index].localPhraseId, sourceClips[index].localPhraseId) << "shared until edited";
    }

    const auto patternCount = patterns.getPatternCount();
    ASSERT_TRUE(song.removeEntry(patterns, arrangement, 0));
    EXPECT_EQ(patterns.getPatternCount(), patternCount);
    // The remaining four entries close up from 768, although the block that started there is the
    // one removed.
    EXPECT_EQ(entryRanges(song, arrangement), (Ranges { { 768, 384 }, { 1152, 384 }, { 1536, 384 }, { 1920, 384 } }));
    EXPECT_TRUE(analysis().canEditAsLinearSong);
}

TEST_F(SongTest, RefusedEditsChangeNothing)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 2, first));
    const auto before = capturePadSide(arrangement);
    const auto revision = song.getRevision();

    struct Case
    {
        std::string name;
        std::function<bool()> edit;
    };
    // With two entries, 0 and 1 name an entry, while an insertion may also use 2, so its first
    // index past the end is 3. The song is shared by the rows, which works because refusals leave
    // it unchanged.
    const std::vector<Case> cases {
        { "append 0 repeats", [&] { return song.appendPattern(patterns, arrangement, pattern, 0, first); } },
        { "append 100 repeats", [&] { return song.appendPattern(patterns, arrangement, pattern, 100, first); } },
        { "append a missing pattern", [&] { return song.appendPattern(patterns, arrangement, 77, 1, first); } },
        { "append a missing sequence", [&] { return song.appendSequence(patterns, sequences, arrangement, 5, 1, first); } },
        { "insert 0 repeats", [&] { return song.insertPatternAtEntry(patterns, arrangement, 0, pattern, 0, first); } },
        { "insert 100 repeats", [&] { return song.insertPatternAtEntry(patterns, arrangement, 0, pattern, 100, first); } },
        { "insert at -1", [&] { return song.insertPatternAtEntry(patterns, arrangement, -1, pattern, 1, first); } },
        { "insert past the end", [&] { return song.insertPatternAtEntry(patterns, arrangement, 3, pattern, 1, first); } },
        { "duplicate 0 copies", [&] { return song.duplicateEntry(patterns, arrangement, 0, 0, first); } },
        { "duplicate 100 copies", [&] { return song.duplicateEntry(patterns, arrangement, 0, 100, first); } },
        { "duplicate index == count", [&] { return song.duplicateEntry(patterns, arrangement, 2, 1, first); } },
        { "remove index == count", [&] { return song.removeEntry(patterns, arrangement, 2); } },
        { "remove -1", [&] { return song.removeEntry(patterns, arrangement, -1); } },
        { "move from index == count", [&] { return song.moveEntry(patterns, arrangement, 2, 0); } },
        { "move to index == count", [&] { return song.moveEntry(patterns, arrangement, 0, 2); } },
    };
    for (const auto& c : cases)
    {
        // A refused edit may clear the output or leave it alone, and the remove and move rows do
        // not receive it. Another value would be the id of a block that should not exist.
        first = 99;
        EXPECT_FALSE(c.edit()) << c.name;
        EXPECT_TRUE(first == 0 || first == 99) << c.name;
        EXPECT_EQ(capturePadSide(arrangement), before) << c.name;
        EXPECT_EQ(song.getRevision(), revision) << c.name;
    }
}

TEST_F(SongTest, NonLinearSongRefusesListEditsButAnEmptyOneTakesAnAppend)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 400), 0u);
    // The first block ends at 384 and the second starts at 400. The gap is the one issue, so the
    // refusals below do not come from bad indices or ids.
    ASSERT_EQ(analysis().issueMask, gap);
    EXPECT_FALSE(song.appendPattern(patterns, arrangement, pattern, 1, first));
    EXPECT_FALSE(song.insertPatternAtEntry(patterns, arrangement, 1, pattern, 1, first));
    EXPECT_FALSE(song.duplicateEntry(patterns, arrangement, 0, 1, first));
    EXPECT_FALSE(song.removeEntry(patterns, arrangement, 0));
    EXPECT_FALSE(song.moveEntry(patterns, arrangement, 0, 1));

    // The noEntries bit alone does not stop an append, as the arrangement with just audio shows;
    // the detached bit does.
    SequencerArrangementEngine withDetachedClip;
    ASSERT_NE(withDetachedClip.createDetachedPatternClips(patterns, pattern, 0), 0u);
    EXPECT_FALSE(song.appendPattern(patterns, withDetachedClip, pattern, 1, first)) << "a detached clip forbids the first append";

    SequencerArrangementEngine audioOnly;
    addAudioClip(audioOnly, 96, 192);
    ASSERT_TRUE(song.appendPattern(patterns, audioOnly, pattern, 1, first));
    EXPECT_EQ(audioOnly.findSequenceBlock(first)->timelineStartTick, 0) << "the first entry starts at 0, not after the audio";
}

TEST_F(SongTest, AppendSequenceMakesOneEntryPerRepeat)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto number = sequences.createSequence("S");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendSequence(patterns, sequences, arrangement, number, 2, first));

    ASSERT_EQ(song.getEntryCount(patterns, arrangement), 2);
    SongEntryView view;
    ASSERT_TRUE(song.getEntryAt(patterns, arrangement, 0, view));
    EXPECT_EQ(view.sourceSequenceNumber, number);
    EXPECT_EQ(view.sequenceBlockId, first);
    EXPECT_EQ(view.timelineEndTickExclusive, view.timelineStartTick + view.timelineLengthTicks);
    EXPECT_TRUE(view.containsLocalPadClip);
    EXPECT_EQ(view.padClipCount, 1);

    // The copy shows that a failed lookup leaves its output as it was, unlike a refused insert,
    // which resets its id to 0.
    const auto untouched = view;
    EXPECT_FALSE(song.getEntryAt(patterns, arrangement, 2, view));
    EXPECT_FALSE(song.getEntryAt(patterns, arrangement, -1, view));
    EXPECT_EQ(view, untouched);
}

// Deleting a block also removes the other empty blocks, so the rest cannot be laid out again:
// the removal is undone as a whole.
TEST_F(SongTest, RemoveEntryRollsBackWhenAnEmptiedBlockVanishesWithIt)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    std::uint64_t first = 0;
    ASSERT_TRUE(song.appendPattern(patterns, arrangement, pattern, 3, first));
    const auto third = entryIds(song, arrangement)[2];
    // The clip goes but its block stays, so the third entry is empty, still counts as an entry and
    // keeps the song linear.
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(clipsOfBlock(arrangement, third).front().clipId));
    ASSERT_EQ(song.getEntryCount(patterns, arrangement), 3);
    ASSERT_TRUE(analysis().canEditAsLinearSong);

    const auto before = capturePadSide(arrangement);
    const auto revision = song.getRevision();
    // Two entries should be left to lay out after this removal, but the emptied third goes along
    // with the first, leaving one. The capture must show both blocks back in place.
    EXPECT_FALSE(song.removeEntry(patterns, arrangement, 0));
    EXPECT_EQ(capturePadSide(arrangement), before);
    EXPECT_EQ(song.getRevision(), revision);
}

} // namespace
