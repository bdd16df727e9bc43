// Snapshots of the waveform editor: frame, drop highlight, peaks, label chips, the busy overlay,
// and the playhead that repaints only its own strips.
#include "tests/ui/WaveformEditorFixture.h"
#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/theme/ThemePalette.h"

namespace
{
using nolk::ui::WaveformPreviewComponent;
using Handle = WaveformPreviewComponent::DragHandle;
using State = WaveformPreviewComponent::OperationState;
using Role = nolk::ui::ThemeColourRole;

juce::Colour themeColourOf(Role r)
{
    return nolk::ui::ThemePalette::modernDefaults().colour(r);
}

// The colour over an opaque background with the top colour's alpha multiplied by k.
juce::Colour over(juce::Colour background, juce::Colour top, float k)
{
    return background.overlaidWith(top.withMultipliedAlpha(k));
}

bool near(juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

testing::AssertionResult pixelIs(const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 3)
{
    const auto actual = image.getPixelAt(x, y);
    if (near(actual, expected, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is #" << actual.toDisplayString(false)
                                       << ", expected #" << expected.toDisplayString(false);
}

// Whether a chip's accent outline crosses the row at its left edge.
bool chipEdgeAt(const juce::Image& image, juce::Rectangle<float> chip)
{
    const auto y = juce::roundToInt(chip.getCentreY());
    const auto x = juce::roundToInt(chip.getX());
    for (int dx = -1; dx <= 0; ++dx)
        if (image.getPixelAt(x + dx, y).getGreen() > 80)
            return true;
    return false;
}

class WaveformPaintingTest : public nolk::test::WaveformEditorFixture
{
protected:
    juce::Image snapshot() { return waveform.createComponentSnapshot(waveform.getLocalBounds(), true, 1.0f); }
};

TEST_F(WaveformPaintingTest, FrameAndDropHighlight)
{
    const auto background = themeColourOf(Role::timelineBackground);
    EXPECT_EQ(background, juce::Colour(0xFF0B1216u));
    EXPECT_EQ(themeColourOf(Role::timelineBorder), juce::Colour(0xFF243138u));
    EXPECT_EQ(themeColourOf(Role::accent), juce::Colour(0xFF22D3C5u));

    auto image = snapshot();
    EXPECT_TRUE(pixelIs(image, 0, 120, themeColourOf(Role::timelineBorder)));
    EXPECT_TRUE(pixelIs(image, 4, 120, background));

    waveform.setFileDropTarget(true);
    image = snapshot();
    EXPECT_TRUE(pixelIs(image, 0, 120, themeColourOf(Role::accent)));
    // The inner outline, 2.5 px further in, 1.5 px wide around x = 3.
    EXPECT_GT(image.getPixelAt(3, 120).getGreen(), 100);
    EXPECT_TRUE(pixelIs(image, 5, 120, background));
}

TEST_F(WaveformPaintingTest, PeaksAreFullInsideTheRegionAndDimmedOutside)
{
    // 4096 px of area: each of the 2048 peaks gets a column of its own, 2 px apart (x = 2i + 9).
    waveform.setBounds(0, 0, 4096 + 16, 120);
    waveform.setRegion({ 0.25, 0.75 }, 0.0001);
    const auto centreY = 8 + 52;
    const auto column = [](int peak) { return 2 * peak + 9; };
    const auto background = themeColourOf(Role::timelineBackground);
    const auto accent = themeColourOf(Role::accent);

    const struct
    {
        const char* name;
        bool editable, chop;
        juce::Colour outside;
    } cases[] = {
        { "editable", true, false, over(background, accent, 0.34f) },
        { "chop shown", true, true, accent },
        { "locked", false, false, accent },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        waveform.setRegionEditable(c.editable);
        waveform.setChopEditorVisible(c.chop);
        const auto image = snapshot();
        EXPECT_TRUE(pixelIs(image, column(1024), centreY, accent)) << "inside the region";
        EXPECT_TRUE(pixelIs(image, column(100), centreY, c.outside)) << "outside the region";
        EXPECT_TRUE(pixelIs(image, column(100) + 1, centreY, background)) << "between two peaks";
    }
}

TEST_F(WaveformPaintingTest, ModeChipsAppearWhereTheirHandlesAre)
{
    // Silence draws no peaks, so only the overlays' own pixels are lit.
    ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(folder.file("silence.wav"), { 44100.0, 1, 44100, 16, {} }));
    ASSERT_TRUE(nolk::test::loadReady(waveform, folder.file("silence.wav")));
    const auto area = waveform.waveformArea();
    auto image = snapshot();
    // Loop labels: LS and LE at their handles.
    waveform.setLoopEditorVisible(true);
    waveform.setLoopRegion(0.2, 0.6);
    image = snapshot();
    EXPECT_TRUE(chipEdgeAt(image, waveform.loopLabelChipBounds(area, waveform.normalizedToX(0.2))));
    EXPECT_TRUE(chipEdgeAt(image, waveform.loopLabelChipBounds(area, waveform.normalizedToX(0.6))));

    // The crossfade chip shows only while its line is dragged.
    waveform.setLoopCrossfade(0.0, 0.5);
    const auto line = waveform.loopCrossfadeLineBounds();
    const juce::Rectangle<float> chip(line.getCentreX() - 34.0f, line.getY() - 20.0f, 68.0f, 16.0f);
    EXPECT_FALSE(chipEdgeAt(snapshot(), chip));
    const auto grab = juce::Point<float>(line.getCentreX(), line.getY()) + juce::Point<float>(50.0f, 50.0f);
    input->press(grab);
    ASSERT_EQ(waveform.getActiveHandle(), Handle::loopCrossfade);
    EXPECT_TRUE(chipEdgeAt(snapshot(), chip)) << "XF 0 ms";
    input->release(grab);
    waveform.setLoopEditorVisible(false);

    // Envelope labels A, D/S and R.
    waveform.setAdsrOverlayVisible(true);
    waveform.setAdsr({ 0.2, 0.8, 0.2, 0.5, 0.2 });
    image = snapshot();
    const auto chipAround = [&](juce::Point<float> p, float w) {
        return juce::Rectangle<float>(std::max(1.0f, p.x - w / 2.0f), p.y - 9.0f, w, 18.0f);
    };
    EXPECT_TRUE(chipEdgeAt(image, chipAround(waveform.adsrPoint(Handle::attack), 28.0f)));
    EXPECT_TRUE(chipEdgeAt(image, chipAround(waveform.adsrPoint(Handle::decaySustain), 36.0f)));
    EXPECT_TRUE(chipEdgeAt(
        image, chipAround({ waveform.adsrPoint(Handle::release).x, area.getCentreY() }, 28.0f)));
}

TEST_F(WaveformPaintingTest, TheBusyOverlayChipAndItsFailedBorder)
{
    const struct
    {
        int width;
        juce::Rectangle<float> chip;
    } sizes[] = {
        { 100, { 8.5f, 0.0f, 83.0f, 22.0f } },
        { 40, { 8.5f, 0.0f, 64.0f, 22.0f } },
        { 400, { 132.0f, 0.0f, 136.0f, 22.0f } },
    };
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(s.width);
        waveform.setSize(s.width, 120);
        const auto chip = waveform.operationOverlayChipBounds();
        EXPECT_FLOAT_EQ(chip.getX(), s.chip.getX());
        EXPECT_FLOAT_EQ(chip.getWidth(), s.chip.getWidth());
        EXPECT_FLOAT_EQ(chip.getY(), 0.5f + 119.0f / 2.0f - 11.0f);
    }

    // Without a ready waveform the overlay covers the whole frame (with one it stays in the area).
    waveform.setSize(300, 120);
    waveform.model().clear();
    const auto background = themeColourOf(Role::timelineBackground);
    const struct
    {
        State state;
        float borderAlpha;
    } states[] = { { State::failed, 0.58f }, { State::succeeded, 0.78f }, { State::analyzing, 0.78f } };
    for (const auto& s : states)
    {
        SCOPED_TRACE(static_cast<int>(s.state));
        const auto token = waveform.beginOperationOverlay(State::truncating);
        waveform.finishOperationOverlay(token, s.state, {});
        if (s.state == State::analyzing)
            waveform.beginOperationOverlay(State::analyzing);
        EXPECT_TRUE(pixelIs(snapshot(), 1, 60, over(background, themeColourOf(Role::accent), s.borderAlpha), 4));
        waveform.clearOperationOverlay();
    }
}

TEST_F(WaveformPaintingTest, AMovingPlayheadRepaintsTwoStripsOfTheOverlayOnly)
{
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    peer->performAnyPendingRepaintsNow();
    ASSERT_TRUE(pumpUntil([this] { return waveform.paintCallCount() > 0; }));
    const auto& overlay = waveform.getPlaybackOverlay();
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(8, 8, areaWidth, areaHeight));

    // Each frame moves the line 12 px: the two 12 px strips under the old and the new line are
    // all that is redrawn. The framework draws a transparent child over its parent, so the
    // waveform's paint runs, but only clipped to those strips; its whole area never again.
    for (int frame = 1; frame <= 20; ++frame)
    {
        SCOPED_TRACE(frame);
        const auto paintsBefore = waveform.paintCallCount();
        const auto oldX = overlay.playheadX();
        waveform.setPlaybackPlayhead(0.02 * frame, true);
        const auto strips = nolk::ui::playheadDirtyRegions(oldX, overlay.playheadX(), overlay.getLocalBounds(), 2, 5);
        EXPECT_EQ(strips.newStrip.getWidth(), 12);
        EXPECT_TRUE(strips.oldStrip.isEmpty() || strips.oldStrip.getWidth() == 12);
        peer->performAnyPendingRepaintsNow();
        EXPECT_LE(waveform.paintCallCount(), paintsBefore + 1);
        if (waveform.paintCallCount() > paintsBefore)
        {
            const auto dirty = strips.oldStrip.getUnion(strips.newStrip) + overlay.getPosition();
            EXPECT_TRUE(dirty.contains(waveform.lastPaintClipBounds()))
                << waveform.lastPaintClipBounds().toString() << " outside " << dirty.toString();
        }
    }
    EXPECT_NEAR(*overlay.playheadX(), 0.4 * areaWidth, 0.001);

    // The same state again repaints nothing; clearing hides the line.
    const auto paints = waveform.paintCallCount();
    waveform.setPlaybackPlayhead(0.4, true);
    peer->performAnyPendingRepaintsNow();
    EXPECT_EQ(waveform.paintCallCount(), paints);
    waveform.clearPlaybackPlayhead();
    EXPECT_FALSE(overlay.playheadX().has_value());
}

} // namespace
