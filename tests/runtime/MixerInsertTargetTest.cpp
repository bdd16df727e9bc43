/*
 * Pins down when two insert targets mean the same chain and which kinds are valid. A target
 * carries a kind and several id fields, and only the id belonging to its kind may count. The
 * helpers build targets by hand so that the other fields can hold stray values, which equality has
 * to ignore.
 */
#include "runtime/MixerInsertTarget.h"
#include "tests/runtime/SessionPadFixtures.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{

using Kind = MixerInsertTarget::Kind;

using test::padId;

// Sets nothing but the kind, leaving the ids at their defaults; also used with numbers outside the
// named kinds.
MixerInsertTarget withKind(Kind kind)
{
    MixerInsertTarget target;
    target.kind = kind;
    return target;
}

// `strayPad` fills a field that a group target does not use, to show that it makes no difference.
MixerInsertTarget group(std::uint16_t id, std::string strayPad = {})
{
    auto target = withKind(Kind::Group);
    target.groupId = domain::GroupId { id };
    target.padTrackId = domain::PadTrackId { std::move(strayPad) };
    return target;
}

MixerInsertTarget audioTrackTarget(std::uint64_t id)
{
    auto target = withKind(Kind::AudioTrack);
    target.audioTrackId = id;
    return target;
}

struct EqualityCase
{
    const char* name;
    MixerInsertTarget a;
    MixerInsertTarget b;
    bool same;
};

TEST(MixerInsertTargetTest, NamesTheSameChainOnlyByKindAndItsOwnId)
{
    const EqualityCase cases[] = {
        { "default and master", MixerInsertTarget {}, MixerInsertTarget::master(), true },
        { "same pad", MixerInsertTarget::pad(padId(1, 2)), MixerInsertTarget::pad(padId(1, 2)), true },
        { "pads compared by text", MixerInsertTarget::pad(padId(1, 2)),
          MixerInsertTarget::pad(domain::PadTrackId { std::string("pad-track-1-2") }), true },
        { "different pads", MixerInsertTarget::pad(padId(1, 2)), MixerInsertTarget::pad(padId(1, 3)), false },
        { "groups with stray pad ids", group(3, "pad-track-3-1"), group(3, "pad-track-8-9"), true },
        { "different groups", group(3), group(4), false },
        { "same track", audioTrackTarget(77), audioTrackTarget(77), true },
        { "different tracks", audioTrackTarget(77), audioTrackTarget(78), false },
        { "send A twice", withKind(Kind::SendA), withKind(Kind::SendA), true },
        { "send A and send B", withKind(Kind::SendA), withKind(Kind::SendB), false },
        { "send A with a stray group", withKind(Kind::SendA), group(2), false },
        { "master ignores stray ids", MixerInsertTarget::master(), [] { auto t = MixerInsertTarget::master(); t.audioTrackId = 9; t.groupId = { 2 }; return t; }(), true },
        { "pad and group", MixerInsertTarget::pad(padId(1, 1)), group(1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.same);
        // Compared both ways round, so a comparison that looked at the ids of only one side's kind
        // would show.
        EXPECT_EQ(c.b == c.a, c.same);
    }
}

TEST(MixerInsertTargetTest, OnlyTheSixKindsAddressAChain)
{
    // The valid kinds are numbered 0 to 5 without a gap; 6 below is the first value past them.
    for (std::uint32_t value = 0; value <= 5; ++value)
        EXPECT_TRUE(withKind(static_cast<Kind>(value)).addressesKnownChain()) << value;

    EXPECT_FALSE(withKind(static_cast<Kind>(6)).addressesKnownChain());
    EXPECT_FALSE(withKind(static_cast<Kind>(0xffffffffu)).addressesKnownChain());
}

TEST(MixerInsertTargetTest, PadTargetKeepsOnlyThePad)
{
    const auto target = MixerInsertTarget::pad(padId(2, 5));
    EXPECT_EQ(target.kind, Kind::Pad);
    EXPECT_EQ(target.padTrackId.value(), "pad-track-2-5");
    // The ids of the other kinds stay at zero when a pad target is made.
    EXPECT_EQ(target.groupId.value, 0);
    EXPECT_EQ(target.audioTrackId, 0u);
}

} // namespace
} // namespace nolk::runtime
