/*
 * Checks that releasing a pad's trigger hands back its held notes, oldest first, and forgets only
 * those.
 */
#include "runtime/HeldLiveRecordings.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{

TEST(HeldLiveRecordings, AReleaseEndsEveryNoteOfThePadsTriggerAndKeepsTheRest)
{
    const domain::PadTrackId pad { domain::GroupId { 1 }, 1 };
    const domain::PadTrackId other { domain::GroupId { 1 }, 2 };
    HeldLiveRecordings held;
    held.hold({ pad, 7, 60, 1, 10, 0, 0 });
    held.hold({ pad, 7, 64, 1, 11, 0, 0 });
    held.hold({ pad, 8, 60, 1, 12, 0, 0 });
    held.hold({ other, 7, 60, 1, 13, 0, 0 });
    held.hold({ pad, 7, 60, 1, 14, 0, 0 }); // the same key hit again replaces its note

    const auto released = held.release(pad, 7);

    // Event 10 was replaced by 14; event 12 under trigger 8 and event 13 on the other pad are the
    // two still held.
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].eventId, 11u);
    EXPECT_EQ(released[1].eventId, 14u);
    EXPECT_EQ(held.size(), 2u);
    EXPECT_TRUE(held.release(pad, 7).empty());
    held.clear();
    EXPECT_TRUE(held.empty());
}

} // namespace nolk::runtime
