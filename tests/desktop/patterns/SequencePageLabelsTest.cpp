// The SEQUENCE page's names: a sequence's title and a pattern card's title.
#include "desktop/patterns/SequencePageLabels.h"

#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using desktop::sequencePageLabel;
using desktop::sequencePatternLabel;

// Checks the text shown for sequences and patterns, using real engines so that names pass through
// the same setters as elsewhere. A name is trimmed and put in upper case; a blank one is replaced
// by a default built from the sequence's number or the pattern's place in its group. Both label
// functions also accept a null engine or an unknown id.
TEST(SequencePageLabelsTest, ASequenceShowsItsNameInUpperCaseUnlessItIsBlankOrTheDefault)
{
    sequencer::SequencerSequenceEngine sequences;
    // The cases below address sequences 1 and 2, so the test stops here if numbering differs.
    ASSERT_EQ(sequences.createSequence("x"), 1);
    ASSERT_EQ(sequences.createSequence("x"), 2);
    struct Case
    {
        const char* name;
        std::uint8_t number;
        const char* shown;
    };
    const Case cases[] {
        { "intro", 1, "INTRO" },
        { "  Verse B ", 1, "VERSE B" },
        { "sequence 2", 2, "SEQUENCE 2" },
        { "SeQuEnCe 2", 2, "SEQUENCE 2" },
        { "sequence 1", 2, "SEQUENCE 1" },
        { "   ", 2, "SEQUENCE 2" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(sequences.setSequenceName(c.number, c.name)) << c.name;
        EXPECT_EQ(sequencePageLabel(&sequences, c.number), c.shown) << c.name;
    }
    EXPECT_EQ(sequencePageLabel(&sequences, 7), "SEQUENCE 7") << "missing";
    // Number 0 is shown as 1, while other missing numbers keep their value.
    EXPECT_EQ(sequencePageLabel(&sequences, 0), "SEQUENCE 1") << "none selected";
    EXPECT_EQ(sequencePageLabel(nullptr, 3), "SEQUENCE 3") << "no engine";
}

TEST(SequencePageLabelsTest, APatternShowsItsNameOrItsDefaultByItsPlaceInTheGroup)
{
    sequencer::SequencerPatternEngine patterns;
    const auto first = patterns.createPattern(1, "x");
    const auto second = patterns.createPattern(1, "x");
    const auto other = patterns.createPattern(0, "x");
    ASSERT_NE(second, 0u);
    struct Case
    {
        std::uint64_t id;
        const char* name;
        const char* shown;
    };
    const Case cases[] {
        { second, "intro", "INTRO" },
        { second, "pattern 2", "PATTERN 2" },
        { second, "pattern 1", "PATTERN 1" },
        { second, "", "PATTERN 2" },
        { first, "  ", "PATTERN 1" },
        { other, "Kick loop", "KICK LOOP" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(patterns.setPatternName(c.id, c.name)) << c.name;
        EXPECT_EQ(sequencePatternLabel(&patterns, c.id), c.shown) << c.name;
    }
    // Without a pattern there is no place in a group to count, so the default has no number.
    EXPECT_EQ(sequencePatternLabel(&patterns, 999), "PATTERN");
    EXPECT_EQ(sequencePatternLabel(nullptr, first), "PATTERN");
}

} // namespace
} // namespace nolk::test
