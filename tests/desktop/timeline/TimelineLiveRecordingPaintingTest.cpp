// The take being recorded, drawn on its track's row from the capture's start tick for as long
// as its samples last: a box in the record-armed colours with its live waveform, over the clips
// it will replace, and the repaints that follow it as it grows.
#include "tests/desktop/timeline/TimelineEditingFixture.h"

#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "ui/theme/ThemeColourRole.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::test;
using Role = ui::ThemeColourRole;

bool closeTo(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

class TimelineLiveRecordingPaintingTest : public TimelineEditingFixture
{
protected:
    void SetUp() override
    {
        TimelineEditingFixture::SetUp();
        addAudioTracks(2, 0, 0); // a one-bar clip at tick 0 on the first track
        recordedTrack = audioTracks[0];
        take.sampleRate = 48000.0;
        take.takes = { { recordedTrack, {} } };
        area->liveRecordingProvider = [this]() -> const desktop::LiveTakeView* { return recording ? &take : nullptr; };
    }

    void TearDown() override
    {
        if (driver != nullptr)
            driver->stop();
        TimelineEditingFixture::TearDown();
    }

    // The engine captures its inputs from the first block the transport plays at tick 0.
    void startCapture()
    {
        audio::PadAuditionEngineTestAccess::drainAudioCommands(*engine, true);
        device = std::make_unique<FakeAudioIODevice>(FakeAudioDeviceSetup { 48000.0, 512, 2, 2 });
        driver = std::make_unique<OfflineAudioDriver>(*engine, *device, OfflineDriverBuffers { 2, 2, 512 });
        driver->start();
        engine->playSequencerTransportFromTick(0);
        engine->startTimelineInputCapture(true);
        driver->renderBlock(512);
        ASSERT_TRUE(engine->isTimelineInputCaptureActive());
    }

    // `seconds` of the take (192 ticks each at 120 BPM, 44 pixels at the default zoom), its
    // peaks swinging between -0.5 and 0.5.
    void grow(double seconds)
    {
        take.totalSamples = static_cast<std::int64_t>(seconds * 48000.0);
        take.takes[0].peaks.assign(static_cast<std::size_t>(take.totalSamples / 1024), { -0.5f, 0.5f });
    }

    juce::Image render()
    {
        juce::Image image(juce::Image::RGB, area->getWidth(), area->getHeight(), true);
        juce::Graphics g(image);
        area->paintEntireComponent(g, false);
        return image;
    }

    std::uint64_t recordedTrack = 0;
    bool recording = true;
    desktop::LiveTakeView take;
    std::unique_ptr<FakeAudioIODevice> device;
    std::unique_ptr<OfflineAudioDriver> driver;
};

TEST_F(TimelineLiveRecordingPaintingTest, TheTakeGrowsInTheRecordColoursOnItsRowOverTheClipsItReplaces)
{
    ASSERT_GT(engine->getSequencerTempoBpm(), 0.0);
    const auto canvas = area->canvasBounds();
    const auto recordedRow = rowRect(rowIndexOf(desktop::TimelineRowType::audioTrack, 0));
    const auto otherRow = rowRect(rowIndexOf(desktop::TimelineRowType::audioTrack, 1));
    const int top = recordedRow.getY() + 3; // inside the box, above its waveform
    const int centre = recordedRow.getY() + 5 + (recordedRow.getHeight() - 11) / 2;

    recording = false;
    const auto withClip = render();
    startCapture();
    recording = true;
    grow(0.0);
    EXPECT_TRUE(render().getPixelAt(canvas.getX() + 20, top) == withClip.getPixelAt(canvas.getX() + 20, top))
        << "no take drawn before it is a tick long";

    grow(1.0); // ticks 0..192, pixels 0..44
    const auto oneSecond = render();
    const auto fill = theme.colour(Role::transportRecordArmedBackground).withAlpha(0.3f);
    const auto clipFree = [&] {
        // The row as it looks with no clip: the take must be drawn on that, not on the clip.
        arrangement().deleteAudioClip(arrangement().getAudioClipForLaneAt(laneOf(0), 0)->audioClipId);
        announce();
        recording = false;
        const auto image = render();
        recording = true;
        return image;
    };
    const auto x = canvas.getX() + 20;
    EXPECT_FALSE(oneSecond.getPixelAt(x, top) == withClip.getPixelAt(x, top));
    EXPECT_TRUE(closeTo(oneSecond.getPixelAt(x, centre),
                     oneSecond.getPixelAt(x, top).overlaidWith(
                         theme.colour(Role::transportRecordArmedText).withAlpha(0.9f)),
                     6))
        << "the live waveform across the middle";
    EXPECT_TRUE(oneSecond.getPixelAt(canvas.getX() + 60, top) == withClip.getPixelAt(canvas.getX() + 60, top))
        << "the clip goes on after the take";
    EXPECT_TRUE(oneSecond.getPixelAt(x, otherRow.getY() + 3) == withClip.getPixelAt(x, otherRow.getY() + 3))
        << "the other track shows nothing of it";

    // Two seconds: the box reaches 88 pixels.
    grow(2.0);
    const auto twoSeconds = render();
    EXPECT_FALSE(twoSeconds.getPixelAt(canvas.getX() + 70, top) == withClip.getPixelAt(canvas.getX() + 70, top));

    // The box is drawn on the row itself, not over the clip it hides.
    const auto bare = clipFree();
    EXPECT_TRUE(closeTo(twoSeconds.getPixelAt(x, top), bare.getPixelAt(x, top).overlaidWith(fill), 2));

    // Once the recorder stops, the row is as it was.
    recording = false;
    EXPECT_TRUE(render().getPixelAt(x, top) == bare.getPixelAt(x, top));
}

TEST_F(TimelineLiveRecordingPaintingTest, TheTimerRepaintsTheTakeAsItGrowsAndWhereItWasOnceItEnds)
{
    startCapture();
    grow(1.0);
    repaints.clear();
    clock.advance(40);
    const auto drawnBoxes = [&] {
        juce::Rectangle<int> covered;
        for (const auto& request : repaintsOf(*area))
            if (request.area != area->getLocalBounds())
                covered = covered.getUnion(request.area);
        return covered;
    };
    const auto first = drawnBoxes();
    ASSERT_FALSE(first.isEmpty()) << "the take's box is repainted";
    EXPECT_LE(first.getWidth(), 44 + 2 + 2);

    repaints.clear();
    clock.advance(40);
    EXPECT_TRUE(drawnBoxes().isEmpty()) << "nothing grew, nothing repainted";

    grow(2.0);
    repaints.clear();
    clock.advance(40);
    EXPECT_GE(drawnBoxes().getWidth(), 88);

    recording = false;
    repaints.clear();
    clock.advance(40);
    EXPECT_GE(drawnBoxes().getWidth(), 88) << "where the take was is drawn again";
}

} // namespace
