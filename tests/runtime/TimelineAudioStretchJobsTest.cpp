/*
 * Checks the bookkeeping that tracks which clips have a stretch job running and which finished
 * results wait for a holder. A result kept for a holder stays until that holder is released, which
 * hands it back with its clip still in progress, or dropped, which also ends the clip's job.
 * Running clips and held results are separate records, so forgetting the former leaves the latter
 * alone.
 */
#include "runtime/TimelineAudioStretchJobs.h"

#include <gtest/gtest.h>

namespace nolk::runtime
{
namespace
{
TimelineAudioStretchHandBack resultFor(std::uint64_t clipId, const void* holder)
{
    TimelineAudioStretchHandBack handBack;
    handBack.clip.audioClipId = clipId;
    handBack.holder = holder;
    handBack.succeeded = true;
    return handBack;
}

std::vector<std::uint64_t> clipIdsOf(const std::vector<TimelineAudioStretchHandBack>& results)
{
    std::vector<std::uint64_t> ids;
    for (const auto& result : results)
        ids.push_back(result.clip.audioClipId);
    return ids;
}
} // namespace

// Holders are told apart by address, so the two ints can have the same value. Results are kept in
// the order 7, 5, 3, and the first holder gets 7 and 3: arrival order, not clip id or start order.
TEST(TimelineAudioStretchJobs, ReleaseHandsBackOnlyTheHoldersResultsInArrivalOrderAndKeepsThemRunning)
{
    TimelineAudioStretchJobs jobs;
    const int first = 0;
    const int second = 0;
    for (const std::uint64_t clip : { 3u, 5u, 7u })
        jobs.clipStarted(clip);
    jobs.hold(&first);
    jobs.hold(&second);
    jobs.keepForHolder(resultFor(7, &first));
    jobs.keepForHolder(resultFor(5, &second));
    jobs.keepForHolder(resultFor(3, &first));

    EXPECT_EQ(clipIdsOf(jobs.release(&first)), (std::vector<std::uint64_t> { 7, 3 }));
    EXPECT_FALSE(jobs.isHolding(&first));
    EXPECT_TRUE(jobs.isHolding(&second));
    EXPECT_EQ(jobs.heldResultCount(), 1u);
    // The released results are finished by the caller, which ends their clips' jobs.
    EXPECT_TRUE(jobs.isClipInProgress(7));
    EXPECT_TRUE(jobs.isClipInProgress(3));
}

TEST(TimelineAudioStretchJobs, DropEndsTheHeldClipsJobsAndLeavesOtherClipsRunning)
{
    TimelineAudioStretchJobs jobs;
    const int holder = 0;
    jobs.clipStarted(1);
    jobs.clipStarted(2);
    jobs.hold(&holder);
    jobs.keepForHolder(resultFor(1, &holder));

    EXPECT_EQ(clipIdsOf(jobs.drop(&holder)), (std::vector<std::uint64_t> { 1 }));
    EXPECT_FALSE(jobs.isClipInProgress(1));
    EXPECT_TRUE(jobs.isClipInProgress(2));
    EXPECT_EQ(jobs.heldResultCount(), 0u);
    EXPECT_FALSE(jobs.isHolding(&holder));
}

// Clip 9 has a held result without ever being started, so the test can see that clearing the
// running clips does not touch held results.
TEST(TimelineAudioStretchJobs, NoHolderIsNeverHeldAndAReplacedProjectForgetsOnlyItsRunningClips)
{
    TimelineAudioStretchJobs jobs;
    const int holder = 0;
    jobs.hold(nullptr);
    EXPECT_FALSE(jobs.isHolding(nullptr));

    jobs.clipStarted(4);
    jobs.hold(&holder);
    jobs.keepForHolder(resultFor(9, &holder));
    jobs.forgetClipsInProgress();

    EXPECT_FALSE(jobs.anyClipInProgress());
    EXPECT_TRUE(jobs.isHolding(&holder));
    EXPECT_EQ(jobs.heldResultCount(), 1u);
    EXPECT_NE(jobs.body(), nullptr) << "the sample services render until another body is set";
}

} // namespace nolk::runtime
