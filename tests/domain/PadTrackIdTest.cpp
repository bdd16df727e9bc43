/*
 * Pins how a pad track id relates its text to its group and pad numbers. An id is made either from
 * text, which is parsed, or from numbers, which are formatted. In both cases the text is the
 * identity: validity, equality and order look at it alone, and the numbers are derived data. Keys
 * that look numerically equal can therefore be different ids.
 */
#include "domain/PadTrackId.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using nolk::domain::GroupId;
using nolk::domain::PadTrackId;

namespace
{
struct ParseCase
{
    std::string text;
    // Both numbers are expected to be 0 when the text does not parse.
    std::uint16_t group;
    std::uint16_t pad;
};

class PadTrackIdParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(PadTrackIdParseTest, ParsesNumbersAndKeepsTextAsGiven)
{
    const auto& expected = GetParam();
    const PadTrackId id { expected.text };

    EXPECT_EQ(id.value(), expected.text);
    EXPECT_EQ(id.groupNumber(), expected.group);
    EXPECT_EQ(id.padNumber(), expected.pad);
}

// Leading zeros are accepted, so "pad-track-03-012" gives 3 and 12. Failure is all or nothing: in
// "pad-track-1-65536" the pad number is one above the 16-bit maximum, and the good group number 1
// is given up with it. Zero, signs, spaces, a third number and other letter case also fail.
INSTANTIATE_TEST_SUITE_P(
    WellFormedAndMalformedTexts,
    PadTrackIdParseTest,
    testing::Values(ParseCase { "pad-track-3-12", 3, 12 },
                    ParseCase { "pad-track-03-012", 3, 12 },
                    ParseCase { "pad-track-65535-1", 65535, 1 },
                    ParseCase { "pad-track-1-65535", 1, 65535 },
                    ParseCase { "pad-track-65536-1", 0, 0 },
                    ParseCase { "pad-track-1-65536", 0, 0 },
                    ParseCase { "pad-track-1-99999999999999999999", 0, 0 },
                    ParseCase { "pad-track-0-4", 0, 0 },
                    ParseCase { "pad-track-4-0", 0, 0 },
                    ParseCase { "pad-track-4-", 0, 0 },
                    ParseCase { "pad-track--4", 0, 0 },
                    ParseCase { "pad-track-4", 0, 0 },
                    ParseCase { "pad-track-", 0, 0 },
                    ParseCase { "pad-track", 0, 0 },
                    ParseCase { "pad-track-1-2-3", 0, 0 },
                    ParseCase { "pad-track-+1-2", 0, 0 },
                    ParseCase { "pad-track- 1-2", 0, 0 },
                    ParseCase { "pad-track-1-2 ", 0, 0 },
                    ParseCase { "PAD-TRACK-1-2", 0, 0 },
                    ParseCase { "xpad-track-1-2", 0, 0 },
                    ParseCase { "kick", 0, 0 },
                    ParseCase { "", 0, 0 }));

TEST(PadTrackIdTest, BuildsCanonicalTextAndKeepsNumbersUnchecked)
{
    const PadTrackId id { GroupId { 2 }, 11 };
    EXPECT_EQ(id.value(), "pad-track-2-11");
    EXPECT_EQ(id.groupNumber(), 2);
    EXPECT_EQ(id.padNumber(), 11);

    // Numbers passed in are kept as they are, so pad 5 survives beside group 0. Parsing is
    // stricter: "pad-track-0-4" yields 0 for both.
    const PadTrackId outOfRange { GroupId { 0 }, 5 };
    EXPECT_EQ(outOfRange.value(), "pad-track-0-5");
    EXPECT_EQ(outOfRange.groupNumber(), 0);
    EXPECT_EQ(outOfRange.padNumber(), 5);
}

TEST(PadTrackIdTest, ValidityDependsOnTextOnly)
{
    // "kick" has no numbers, yet the id is valid because the text is not empty.
    EXPECT_TRUE(PadTrackId { std::string("kick") }.isValid());
    EXPECT_FALSE(PadTrackId { std::string() }.isValid());
    EXPECT_FALSE(PadTrackId {}.isValid());
}

TEST(PadTrackIdTest, IdentityIsTheTextAlone)
{
    const PadTrackId built { GroupId { 3 }, 12 };
    const PadTrackId parsed { std::string("pad-track-3-12") };
    const PadTrackId zeroPadded { std::string("pad-track-03-012") };

    EXPECT_EQ(built, parsed);
    EXPECT_NE(built, zeroPadded);
    EXPECT_NE(parsed, zeroPadded);
    // Equal numbers do not make equal ids, so compare ids and not their numbers when looking for a
    // pad.
    EXPECT_EQ(zeroPadded.groupNumber(), built.groupNumber());
    EXPECT_EQ(zeroPadded.padNumber(), built.padNumber());
}

TEST(PadTrackIdTest, OrdersByTextSoMapsSortLexicographically)
{
    const PadTrackId pad10 { GroupId { 1 }, 10 };
    const PadTrackId pad2 { GroupId { 1 }, 2 };
    // The texts first differ after "pad-track-1-", where the "1" of 10 sorts before "2".
    EXPECT_TRUE(pad10 < pad2);
    EXPECT_FALSE(pad2 < pad10);

    // The map ignores the order of this list. Pad 1 comes first because its text is a prefix of
    // pad 10's, and pad 2 comes last.
    std::map<PadTrackId, int> byId { { pad2, 2 }, { pad10, 10 }, { PadTrackId { GroupId { 1 }, 1 }, 1 } };
    std::string order;
    for (const auto& [id, number] : byId)
        order += std::to_string(number) + " ";
    EXPECT_EQ(order, "1 10 2 ");
}

TEST(PadTrackIdTest, CopiesAndMovesCarryAllMembers)
{
    PadTrackId original { std::string("pad-track-4-7") };
    const PadTrackId copy = original;
    const PadTrackId moved = std::move(original);

    // Only the copy and the move target are read; the moved-from original is left alone.
    for (const auto* id : { &copy, &moved })
    {
        EXPECT_EQ(id->value(), "pad-track-4-7");
        EXPECT_EQ(id->groupNumber(), 4);
        EXPECT_EQ(id->padNumber(), 7);
    }
}
} // namespace
