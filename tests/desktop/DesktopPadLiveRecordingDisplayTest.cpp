// The pad editor's live recording display: on exactly while the pad it shows is being recorded
// (a live bounce of its instrument), with the take's peaks as they arrive, and off again once
// the pad is no longer shown or the recording ends.
#include "desktop/controller/DesktopPadLiveRecordingDisplay.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{

class DesktopPadLiveRecordingDisplayTest : public ::testing::Test
{
protected:
    const domain::PadTrackId bounced { domain::GroupId { 2 }, 5 };
    const domain::PadTrackId other { domain::GroupId { 1 }, 1 };

    std::optional<DesktopPadLiveRecordingDisplay::RecordingPad> recording;
    domain::PadTrackId selected = bounced;
    LiveTakeView takes;
    std::vector<bool> switched;
    DesktopPadLiveRecordingDisplay display { { [this] { return recording; }, [this] { return &takes; },
                                               [this] { return selected; },
                                               [this](bool on) { switched.push_back(on); } } };
};

TEST_F(DesktopPadLiveRecordingDisplayTest, ItShowsTheTakeOfTheShownPadWhileItRecords)
{
    display.refresh();
    EXPECT_EQ(switched, std::vector<bool> { false });
    EXPECT_EQ(display.peaks(), nullptr);

    recording = DesktopPadLiveRecordingDisplay::RecordingPad { bounced, 9 };
    takes.takes = { { 4, { { -1.0f, 1.0f } } }, { 9, { { -0.5f, 0.25f } } } };
    display.refresh();
    EXPECT_TRUE(display.isActive());
    EXPECT_EQ(switched.back(), true);
    const auto* first = display.peaks();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->size(), 1u) << "only the bounced track's take";
    EXPECT_EQ((*first)[0].minimum, -0.5f);
    EXPECT_EQ((*first)[0].maximum, 0.25f);

    // New peaks are added to what was shown.
    takes.takes[1].peaks.push_back({ -0.75f, 0.5f });
    ASSERT_EQ(display.peaks()->size(), 2u);
    EXPECT_EQ((*display.peaks())[1].minimum, -0.75f);

    // Another pad in the editor: off, and nothing to draw.
    selected = other;
    display.refresh();
    EXPECT_FALSE(display.isActive());
    EXPECT_EQ(switched.back(), false);
    EXPECT_EQ(display.peaks(), nullptr);

    // Back on the pad: the take again from its start.
    selected = bounced;
    display.refresh();
    ASSERT_NE(display.peaks(), nullptr);
    EXPECT_EQ(display.peaks()->size(), 2u);

    // The recording ends.
    recording.reset();
    display.refresh();
    EXPECT_FALSE(display.isActive());
    EXPECT_EQ(switched.back(), false);
}

} // namespace
} // namespace nolk::desktop
