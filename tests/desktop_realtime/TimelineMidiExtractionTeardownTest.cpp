// A track area destroyed while its extraction job runs: the destructor raises the cancel flag
// and waits for the job, whose posted result then finds no area and is dropped.
#include "tests/desktop/timeline/TimelineMidiExtractionFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using Mode = runtime::TimelineAudioMidiExtractionMode;

class TimelineMidiExtractionTeardownTest : public nolk::test::TimelineMidiExtractionFixture
{
};

TEST_F(TimelineMidiExtractionTeardownTest, AnAreaDestroyedMidJobDropsTheLateResult)
{
    holdClip = clips[0];
    ASSERT_TRUE(area->extractAudioClipsToMidi(ids({ 0 }), Mode::melody));
    ASSERT_TRUE(pumpUntil([this] { return held.load(); }));
    // The destructor raises the flag and waits for the job, whose result is then posted.
    window->removeChildComponent(area.get());
    area.reset();
    pumpPendingMessages();
    EXPECT_TRUE(midiClipIds().empty());
    EXPECT_TRUE(projectLog.empty());
}

} // namespace
