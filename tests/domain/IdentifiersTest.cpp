/*
 * Pins down the small value types that identify a project, a sequence, a playback target and a
 * track colour. A sequence number comes from a factory that returns an empty optional outside its
 * range, and a number obtained that way feeds the playback target. A target pairs a kind with an
 * optional number, and its equality compares both, so two targets of the same kind can still
 * differ.
 */
#include "domain/PlaybackTarget.h"
#include "domain/ProjectId.h"
#include "domain/SequenceNumber.h"
#include "domain/TrackColour.h"

#include <gtest/gtest.h>

using namespace nolk::domain;

namespace
{
TEST(ProjectIdTest, ValidWhenTextIsNotEmpty)
{
    EXPECT_TRUE(ProjectId { "anything at all" }.isValid());
    EXPECT_EQ(ProjectId { "project-1-2" }.value(), "project-1-2");
    EXPECT_FALSE(ProjectId { "" }.isValid());
}

TEST(SequenceNumberTest, AcceptsOneToNinetyNineOnly)
{
    // 256 and -255 become 0 and 1 when cut to eight bits, so a range check made after such a
    // narrowing would wrongly accept -255.
    for (const int refused : { 0, -1, 100, 255, 256, -255 })
        EXPECT_FALSE(SequenceNumber::from(refused).has_value()) << refused;

    for (const int accepted : { 1, 50, 99 })
    {
        const auto number = SequenceNumber::from(accepted);
        ASSERT_TRUE(number.has_value()) << accepted;
        EXPECT_EQ(number->value(), accepted);
    }
}

// Expects n from 1 to 99; for anything else value() throws std::bad_optional_access and the
// calling test fails.
SequenceNumber sequenceNumber(int n)
{
    return SequenceNumber::from(n).value();
}

// Reordering the enumerators or changing the underlying type breaks this test, even though code
// that uses only the names would still compile.
TEST(PlaybackTargetTest, KindValuesAreFixed)
{
    EXPECT_EQ(static_cast<int>(PlaybackTargetKind::pattern), 0);
    EXPECT_EQ(static_cast<int>(PlaybackTargetKind::sequence), 1);
    EXPECT_EQ(static_cast<int>(PlaybackTargetKind::song), 2);
    EXPECT_EQ(sizeof(PlaybackTargetKind), 4u);
}

TEST(PlaybackTargetTest, FactoriesMakeExactValues)
{
    const auto pattern = PlaybackTarget::pattern();
    EXPECT_EQ(pattern.kind(), PlaybackTargetKind::pattern);
    EXPECT_FALSE(pattern.sequenceNumber().has_value());
    EXPECT_TRUE(pattern.isPattern());
    EXPECT_FALSE(pattern.isSequence());
    EXPECT_FALSE(pattern.isSong());

    const auto song = PlaybackTarget::song();
    EXPECT_EQ(song.kind(), PlaybackTargetKind::song);
    EXPECT_FALSE(song.sequenceNumber().has_value());
    EXPECT_TRUE(song.isSong());

    const auto sequence = PlaybackTarget::sequence(sequenceNumber(7));
    EXPECT_EQ(sequence.kind(), PlaybackTargetKind::sequence);
    EXPECT_TRUE(sequence.isSequence());
    ASSERT_TRUE(sequence.sequenceNumber().has_value());
    EXPECT_EQ(sequence.sequenceNumber()->value(), 7);

    // The default target is sequence 1, not pattern mode.
    const auto fallback = PlaybackTarget::defaultTarget();
    EXPECT_EQ(fallback.kind(), PlaybackTargetKind::sequence);
    ASSERT_TRUE(fallback.sequenceNumber().has_value());
    EXPECT_EQ(fallback.sequenceNumber()->value(), 1);
}

TEST(PlaybackTargetTest, EqualityComparesKindAndOptionalNumber)
{
    EXPECT_EQ(PlaybackTarget::sequence(sequenceNumber(5)), PlaybackTarget::sequence(sequenceNumber(5)));
    EXPECT_NE(PlaybackTarget::sequence(sequenceNumber(5)), PlaybackTarget::sequence(sequenceNumber(6)));
    EXPECT_EQ(PlaybackTarget::defaultTarget(), PlaybackTarget::sequence(sequenceNumber(1)));

    // The constructor does not tidy up its arguments: a pattern keeps the number 3 it was given,
    // and so differs from the one made by the factory.
    const PlaybackTarget patternWithNumber { PlaybackTargetKind::pattern, sequenceNumber(3) };
    EXPECT_NE(patternWithNumber, PlaybackTarget::pattern());
    EXPECT_EQ(patternWithNumber.sequenceNumber()->value(), 3);

    // The missing number is not replaced by 1, so this is not the default target.
    const PlaybackTarget sequenceWithoutNumber { PlaybackTargetKind::sequence, std::nullopt };
    EXPECT_NE(sequenceWithoutNumber, PlaybackTarget::defaultTarget());
    EXPECT_NE(PlaybackTarget::pattern(), PlaybackTarget::song());
}

// Components count in the comparison even when the custom flag is off, so a change from 0 to 1 in
// one of them makes two non-custom colours unequal.
TEST(TrackColourTest, EqualityIncludesCustomFlagAndStoredComponents)
{
    const TrackColour custom { true, 10, 20, 30 };
    const TrackColour notCustom { false, 10, 20, 30 };
    EXPECT_NE(custom, notCustom);
    EXPECT_EQ(custom, (TrackColour { true, 10, 20, 30 }));
    EXPECT_NE((TrackColour { false, 0, 0, 0 }), (TrackColour { false, 0, 0, 1 }));
    EXPECT_TRUE(notCustom.isValid());
    EXPECT_EQ(TrackColour {}, (TrackColour { false, 0, 0, 0 }));
}
} // namespace
