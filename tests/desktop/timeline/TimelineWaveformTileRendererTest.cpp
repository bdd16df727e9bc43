// The waveform renderer: sizes and column counts, cancelling before the call, the visual gain law,
// the reversed source window, fades switched off by a zero clip length, and a tile outside the
// clip. Pixels are read back from the rendered tile's alpha.
#include "desktop/timeline/TimelineWaveformTileRenderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace nolk;
using namespace nolk::desktop;

// Every peak spans the same range around zero, so the drawn height does not depend on the column.
// A count of 0 gives an empty list, which is not the same as a null pointer.
std::shared_ptr<const std::vector<audio::WaveformPeak>> constantPeaks(std::size_t count, float amplitude)
{
    return std::make_shared<const std::vector<audio::WaveformPeak>>(count, audio::WaveformPeak { -amplitude, amplitude });
}

TimelineWaveformTileRenderRequest tileRequest(std::shared_ptr<const std::vector<audio::WaveformPeak>> peaks,
                                              int width = 100, int height = 100)
{
    TimelineWaveformTileRenderRequest request;
    request.identity.assetId = "a";
    request.identity.tileWidth = width;
    request.identity.tileHeight = height;
    // Must come before the move below, which leaves peaks null. A null list is allowed and gives a
    // peak count of 0.
    request.quality = { peaks != nullptr ? peaks->size() : 0u, 1 };
    request.peaks = std::move(peaks);
    request.contentWidth = width;
    request.clipX = 0.0f;
    // The clip fills the tile exactly, so a pixel column of the tile is also the position within
    // the clip.
    request.clipWidth = static_cast<float>(width);
    request.tileWidth = width;
    request.tileHeight = height;
    return request;
}

// Lit rows of one column: first and last lit pixel (alpha above half), -1 when none.
std::pair<int, int> litSpan(const juce::Image& image, int x)
{
    // Only the outermost lit rows are kept, so a gap between them goes unnoticed. A blank column
    // gives -1 twice, and thus a difference of 0.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(x, y).getAlpha() > 128)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return { first, last };
}

TEST(TimelineWaveformTileRenderer, SizesAndColumnCounts)
{
    EXPECT_EQ(timelineWaveformTileImageByteSize(512, 64), 131072u);
    // A zero or negative side gives 0 bytes instead of a huge unsigned number.
    EXPECT_EQ(timelineWaveformTileImageByteSize(0, 64), 0u);
    EXPECT_EQ(timelineWaveformTileImageByteSize(64, -1), 0u);
    EXPECT_EQ(timelineWaveformColumnCount({ 10.5f, 0.0f, 100.0f, 50.0f }, 4), 26);
    // A width of one pixel gives no columns, and the stride of 0 below is accepted as well, giving
    // about one column per pixel.
    EXPECT_EQ(timelineWaveformColumnCount({ 10.5f, 0.0f, 1.0f, 50.0f }, 4), 0);
    EXPECT_EQ(timelineWaveformColumnCount({ 10.5f, 0.0f, 100.0f, 50.0f }, 0), 102);
}

TEST(TimelineWaveformTileRenderer, AFlagSetBeforeTheCallDrawsNothing)
{
    std::atomic<bool> cancelled { true };
    TimelineWaveformTileRenderControl control;
    // The control holds a pointer, so the flag has to outlive the calls that use it.
    control.cancelFlag = &cancelled;
    const auto peaks = constantPeaks(100, 0.5f);

    juce::Image target(juce::Image::ARGB, 50, 50, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so that its drawing has
        // reached the image by then.
        juce::Graphics g(target);
        TimelineWaveformPeakDrawRequest draw;
        draw.bounds = draw.clipBounds = draw.waveformBounds = { 0.0f, 0.0f, 50.0f, 50.0f };
        draw.peaks = peaks.get();
        draw.colour = juce::Colours::white;
        EXPECT_FALSE(drawTimelineWaveformPeaks(g, draw, control));
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(target.getPixelAt(x, y).getAlpha(), 0);

    // The cancelled result has no image and 0 bytes, which is what the tile cache refuses to
    // store.
    const auto result = renderTimelineWaveformTile(tileRequest(peaks), control);
    EXPECT_FALSE(result.image.isValid());
    EXPECT_EQ(result.byteSize, 0u);
}

TEST(TimelineWaveformTileRenderer, GainScalesTheDrawnHeightWithinItsLimits)
{
    struct Case
    {
        float gainDb;
        float scale;
    };
    // Half-scale peaks in a 400 px tile: the half height at unity gain is 92 px.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { -100.0f, 0.02f }, Case { -200.0f, 0.02f }, Case { 12.0f, 1.6f } })
    {
        auto request = tileRequest(constantPeaks(100, 0.5f), 100, 400);
        request.gainDecibels = c.gainDb;
        const auto tile = renderTimelineWaveformTile(request);
        ASSERT_TRUE(tile.image.isValid());
        const auto [top, bottom] = litSpan(tile.image, 50);
        // At unity this is 400 * 0.46 * 0.5 = 92. At the lower limit it is 1.84, a height of 3.68
        // pixels; a blank column would count as 1 and miss that by 2.68, more than the tolerance.
        const float expectedHalf = 400.0f * 0.46f * 0.5f * c.scale;
        EXPECT_NEAR(static_cast<float>(bottom - top + 1), 2.0f * expectedHalf, 2.5f) << c.gainDb;
    }
}

TEST(TimelineWaveformTileRenderer, ReversedShowsTheSourceEndAtTheLeft)
{
    // Quiet first half, loud second half.
    std::vector<audio::WaveformPeak> list(200, { -0.1f, 0.1f });
    // With 200 peaks on 100 pixels, the change falls in the middle. The quiet half is drawn about
    // 9 pixels high and the loud half about 83, so the limits of 20 and 70 separate them clearly.
    for (std::size_t i = 100; i < 200; ++i)
        list[i] = { -0.9f, 0.9f };
    auto request = tileRequest(std::make_shared<const std::vector<audio::WaveformPeak>>(list));
    const auto forward = renderTimelineWaveformTile(request);
    // The same request is used again, so the direction is the single difference between the two
    // tiles.
    request.reversed = true;
    const auto backward = renderTimelineWaveformTile(request);
    const auto height = [](const juce::Image& image, int x) {
        const auto [top, bottom] = litSpan(image, x);
        return bottom - top;
    };
    EXPECT_LT(height(forward.image, 1), 20);
    EXPECT_GT(height(backward.image, 1), 70);
    EXPECT_GT(height(forward.image, 98), 70);
    EXPECT_LT(height(backward.image, 98), 20);
}

TEST(TimelineWaveformTileRenderer, FadesNeedAClipLength)
{
    auto request = tileRequest(constantPeaks(100, 1.0f));
    request.fadeInLength = 50;
    request.fadeOutLength = 50;
    // The fades are set but the clip has no length to place them in, so column 2 must be as high
    // as the middle.
    request.clipLength = 0;
    const auto flat = renderTimelineWaveformTile(request);
    const auto flatLeft = litSpan(flat.image, 2);
    const auto flatMiddle = litSpan(flat.image, 50);
    EXPECT_EQ(flatLeft, flatMiddle);

    // Now one pixel is one unit of clip length, and column 2 lies at the start of a fade-in of 50.
    // Without the fade it would be about 92 pixels high.
    request.clipLength = 100;
    const auto faded = renderTimelineWaveformTile(request);
    const auto [top, bottom] = litSpan(faded.image, 2);
    EXPECT_LT(bottom - top, 10);
    // The arguments are position, clip length, fade-in and fade-out. Position 50 is exactly where
    // the fade-in ends, so the gain has reached 1.
    EXPECT_FLOAT_EQ(timelineWaveformTileVisualFadeGain(50.0, 100, 50, 0), 1.0f);
    EXPECT_FLOAT_EQ(timelineWaveformTileVisualFadeGain(10.0, 0, 50, 50), 1.0f);
}

TEST(TimelineWaveformTileRenderer, NothingToDrawGivesNoImage)
{
    auto rightOfClip = tileRequest(constantPeaks(100, 1.0f));
    rightOfClip.contentWidth = 1024;
    // The tile begins at 512, just where the clip ends; touching the edge is not enough to draw.
    rightOfClip.tileX = 512;
    rightOfClip.clipX = 0.0f;
    rightOfClip.clipWidth = 512.0f;
    EXPECT_FALSE(renderTimelineWaveformTile(rightOfClip).image.isValid());

    EXPECT_FALSE(renderTimelineWaveformTile(tileRequest(constantPeaks(0, 1.0f))).image.isValid());
    EXPECT_FALSE(renderTimelineWaveformTile(tileRequest(nullptr)).image.isValid());
    // The same ten peaks draw a tile at the end of this test, so here it is the content width of 1
    // that prevents the image.
    auto narrow = tileRequest(constantPeaks(10, 1.0f));
    narrow.contentWidth = 1;
    EXPECT_FALSE(renderTimelineWaveformTile(narrow).image.isValid());

    // Fewer peaks than columns still draw: 10 peaks fill 512 pixels. The byte size is 512 * 64 *
    // 4.
    const auto drawn = renderTimelineWaveformTile(tileRequest(constantPeaks(10, 1.0f), 512, 64));
    EXPECT_TRUE(drawn.image.isValid());
    EXPECT_EQ(drawn.byteSize, 131072u);
}

TEST(TimelineWaveformTileRenderer, WideStridesFillColumnsAtLeastOnePixelHigh)
{
    // Silence has no height of its own, so whatever is lit comes from the minimum height.
    auto request = tileRequest(constantPeaks(100, 0.0f));
    request.quality.columnStride = 3;
    const auto tile = renderTimelineWaveformTile(request);
    ASSERT_TRUE(tile.image.isValid());
    const auto [top, bottom] = litSpan(tile.image, 30);
    // Rules out a blank column, for which litSpan returns -1 and the next check alone would pass.
    EXPECT_GE(top, 0);
    EXPECT_LE(bottom - top, 1);
}

} // namespace
