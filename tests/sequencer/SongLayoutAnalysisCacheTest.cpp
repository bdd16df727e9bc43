// The kept song analysis answers for the content as it is after every kind of change: edits of
// the arrangement and of the patterns it plays, and engines replaced whole by copies or loads
// whose revision counts start again.
#include "SongTestHelpers.h"

#include "sequencer/SongLayoutAnalysisCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
TEST_F(SongTest, TheKeptAnalysisFollowsEveryChangeOfTheSongsContent)
{
    SongLayoutAnalysisCache cache;
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto earlierArrangement = arrangement;
    const auto earlierPatterns = patterns.saveToVar();

    struct Change
    {
        std::string name;
        std::function<void()> make;
    };
    const std::vector<Change> changes {
        { "nothing yet", [] {} },
        { "a block of the pattern",
          [&] { EXPECT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u); } },
        { "a second block after a gap",
          [&] { EXPECT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 768), 0u); } },
        { "a hit late in the pattern moves the content's end",
          [&] { EXPECT_NE(patterns.addEvent(pattern, 1, 360, PadEventDefaults {}), 0u); } },
        { "an audio clip past the song", [&] { addAudioClip(arrangement, 2000, 500); } },
        { "an arrangement made apart, as many revisions on",
          [&] {
              SequencerArrangementEngine other;
              EXPECT_NE(other.createSequenceBlockFromPattern(patterns, pattern, 1536), 0u);
              while (other.getRevision() < arrangement.getRevision())
                  other.bumpRevision();
              ASSERT_EQ(other.getRevision(), arrangement.getRevision());
              arrangement = other;
          } },
        { "the pattern the blocks play deleted", [&] { EXPECT_TRUE(patterns.deletePattern(pattern)); } },
        // A load hands over engines whose revisions count from the start again.
        { "the patterns replaced by ones loaded from before",
          [&] {
              SequencerPatternEngine loaded;
              ASSERT_TRUE(loaded.loadFromVar(earlierPatterns));
              patterns = std::move(loaded);
          } },
        { "the arrangement replaced by a copy from before", [&] { arrangement = earlierArrangement; } },
        { "the arrangement loaded from another's saved form",
          [&] {
              SequencerArrangementEngine other;
              EXPECT_NE(other.createSequenceBlockFromPattern(patterns, pattern, 384), 0u);
              ASSERT_TRUE(arrangement.loadFromVar(other.saveToVar()));
          } },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        change.make();
        EXPECT_EQ(cache.analysis(song, patterns, arrangement), analysis());
        // Asked again without a change, it answers the same.
        EXPECT_EQ(cache.analysis(song, patterns, arrangement), analysis());
    }
}

} // namespace
