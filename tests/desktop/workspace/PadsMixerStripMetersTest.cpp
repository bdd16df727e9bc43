// The PADS-page strips' meter smoothing and which entry each strip reads.
#include "desktop/workspace/PadsMixerStripMeters.h"

#include "audio/engine/MixerMeterSnapshot.h"
#include "domain/PadTrackId.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace nolk::desktop::test
{
namespace
{

// groupIndex counts from 1, so 8 fills groups[7], and it must lie within the group count. The
// other entries keep their default peaks.
audio::MixerMeterSnapshot groupPeak(int groupIndex, float left, float right)
{
    audio::MixerMeterSnapshot snapshot;
    snapshot.groups[static_cast<std::size_t>(groupIndex - 1)] = { left, right };
    return snapshot;
}

TEST(PadsMixerStripMetersTest, AFallLosesEighteenPercentPerUpdateAndARiseShowsAtOnce)
{
    PadsStripMeterLevels levels {};
    smoothMeterSnapshot(levels, groupPeak(1, 0.9f, 0.2f));
    EXPECT_FLOAT_EQ(padsStripGroupMeterLevel(levels, 1).left, 0.9f);

    std::vector<float> falling;
    std::vector<float> rising;
    // The left side keeps 0.82 of its level per update: 0.9 gives 0.738, then 0.60516, then
    // 0.49623. The right side jumps from 0.2 to 0.7 in the first update and then holds, since the
    // new peak equals the stored level.
    for (int update = 0; update < 3; ++update)
    {
        smoothMeterSnapshot(levels, groupPeak(1, 0.0f, 0.7f));
        falling.push_back(padsStripGroupMeterLevel(levels, 1).left);
        rising.push_back(padsStripGroupMeterLevel(levels, 1).right);
    }
    ASSERT_EQ(falling.size(), 3u);
    EXPECT_NEAR(falling[0], 0.738f, 1e-6f);
    // From here the expected values are rounded to three places, hence the wider tolerance.
    EXPECT_NEAR(falling[1], 0.605f, 1e-3f);
    EXPECT_NEAR(falling[2], 0.496f, 1e-3f);
    EXPECT_EQ(rising, std::vector<float>(3, 0.7f));
}

TEST(PadsMixerStripMetersTest, PeaksOutsideTheScaleAreClampedAndNotANumberIsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PadsStripMeterLevels levels {};
    smoothMeterSnapshot(levels, groupPeak(8, 3.0f, -1.0f));
    EXPECT_EQ(padsStripGroupMeterLevel(levels, 8), (audio::MixerStereoPeak { 1.0f, 0.0f }));

    // A stored NaN counts as silence too, so the next peak shows at once.
    levels[128 + 7] = { nan, nan };
    // Groups are stored after the 128 pad entries, which puts group 8 at 128 + 7. Decaying a
    // stored NaN would only give NaN again, so it has to be replaced before the comparison with
    // the new peak.
    smoothMeterSnapshot(levels, groupPeak(8, nan, 0.5f));
    EXPECT_EQ(padsStripGroupMeterLevel(levels, 8), (audio::MixerStereoPeak { 0.0f, 0.5f }));
}

TEST(PadsMixerStripMetersTest, EachStripReadsItsOwnEntryAndUnknownChannelsAreSilent)
{
    audio::MixerMeterSnapshot snapshot;
    // Pads get 0.001 to 0.128 and groups 0.50 to 0.57, so no two entries share a left value and a
    // read from the wrong index shows up.
    for (std::size_t index = 0; index < snapshot.pads.size(); ++index)
        snapshot.pads[index] = { 0.001f * static_cast<float>(index + 1), 0.0f };
    for (std::size_t index = 0; index < snapshot.groups.size(); ++index)
        snapshot.groups[index] = { 0.5f + 0.01f * static_cast<float>(index), 0.0f };
    PadsStripMeterLevels levels {};
    smoothMeterSnapshot(levels, snapshot);

    EXPECT_FLOAT_EQ(padsStripGroupMeterLevel(levels, 1).left, 0.5f);
    EXPECT_FLOAT_EQ(padsStripGroupMeterLevel(levels, 8).left, 0.57f);
    const auto pad = [](std::uint16_t group, std::uint16_t number) {
        return domain::PadTrackId { domain::GroupId { group }, number };
    };
    EXPECT_FLOAT_EQ(padsStripPadMeterLevel(levels, pad(1, 1)).left, 0.001f);
    // With sixteen pads per group, group 2 pad 3 is index 1 * 16 + 2 = 18, which holds 0.019.
    EXPECT_FLOAT_EQ(padsStripPadMeterLevel(levels, pad(2, 3)).left, 0.019f);
    EXPECT_FLOAT_EQ(padsStripPadMeterLevel(levels, pad(8, 16)).left, 0.128f);

    const audio::MixerStereoPeak silence {};
    // 0 and -1 lie below the first group, 9 is one past the last.
    for (int groupIndex : { 0, 9, -1, 27 })
        EXPECT_EQ(padsStripGroupMeterLevel(levels, groupIndex), silence) << groupIndex;
    EXPECT_EQ(padsStripPadMeterLevel(levels, pad(0, 3)), silence);
    EXPECT_EQ(padsStripPadMeterLevel(levels, pad(3, 0)), silence);
    EXPECT_EQ(padsStripPadMeterLevel(levels, pad(9, 1)), silence);
    EXPECT_EQ(padsStripPadMeterLevel(levels, domain::PadTrackId { std::string("pad-track-x") }), silence);
}

} // namespace
} // namespace nolk::desktop::test
