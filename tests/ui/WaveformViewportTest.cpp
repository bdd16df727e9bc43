// The waveform's view: wheel and magnify zoom, the scrollbar, auto-pan, reveal, and the handles'
// automation menu with its RESET reaching the pad editor.
#include "tests/ui/PadEditorSessionFixture.h"
#include "tests/ui/WaveformEditorFixture.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace
{
using nolk::ui::WaveformPreviewComponent;

// The view is the part getViewStart()..getViewEnd() of a sample that runs from 0 to 1, and zooming
// in by a factor divides visibleLength() by it. Some tests call the view's methods directly with
// component x values; others send wheel and mouse events in window coordinates through at().
class WaveformViewportTest : public nolk::test::WaveformEditorFixture
{
protected:
    void TearDown() override
    {
        // The menu test ends with a click on RESET and does not check that the menu has gone, so
        // it is closed here while the base fixture's state is still up.
        overlay.closeMenu();
        WaveformEditorFixture::TearDown();
    }

    // The waveform area spans x 58..658 in the window, 8..608 in the component.
    static constexpr float left = 8.0f;
    static constexpr float right = 608.0f;

    // Runs on the test clock's timers, so its timing follows clock.advance() and not real time.
    nolk::ui::DropdownMenuOverlay overlay { theme, clock.timers() };
};

TEST_F(WaveformViewportTest, WheelZoomKeepsThePointerAnchoredWithinLimits)
{
    EXPECT_FALSE(waveform.isZoomed());
    // Zooming out of the full view changes nothing.
    input->wheel(at(300, 100), -0.1f);
    // Compared exactly: at full view a step out must leave no rounding drift.
    EXPECT_EQ(waveform.getViewStart(), 0.0);
    EXPECT_EQ(waveform.getViewEnd(), 1.0);

    input->wheel(at(300, 100), 0.1f);
    // One wheel step of 0.1 zooms by 1.18, leaving about 0.847 of the sample visible.
    EXPECT_NEAR(waveform.visibleLength(), 1.0 / 1.18, 1e-9);
    EXPECT_TRUE(waveform.isZoomed());

    // At the left edge the left edge stays; at the right edge the right edge stays.
    waveform.resetViewport();
    // Five steps multiply to 1.18^5 = 2.29, so about 0.437 of the sample stays visible.
    for (int i = 0; i < 5; ++i)
        waveform.zoomAt(left, 1.18);
    EXPECT_EQ(waveform.getViewStart(), 0.0);
    waveform.resetViewport();
    for (int i = 0; i < 5; ++i)
        waveform.zoomAt(right, 1.18);
    EXPECT_NEAR(waveform.getViewEnd(), 1.0, 1e-12);

    // At 1/32 a further step in changes nothing; magnify zooms the same way.
    waveform.zoomAt(300.0f, 100.0);
    // The view was about 0.437 long, and a factor of 100 asks for 0.0044. The limit holds it at
    // 1/32 = 0.03125.
    EXPECT_NEAR(waveform.visibleLength(), 1.0 / 32.0, 1e-12);
    const auto start = waveform.getViewStart();
    input->wheel(at(300, 100), 0.1f);
    // The start is compared too, because a step refused at the limit must not shift the view.
    EXPECT_EQ(waveform.getViewStart(), start);
    waveform.resetViewport();
    // Built by hand and passed straight to mouseMagnify(). Its position is the area's left edge in
    // component coordinates, so a magnify by 2 keeps the start at 0.
    const juce::MouseEvent magnify(juce::Desktop::getInstance().getMainMouseSource(), { left, 100.0f }, {}, 1.0f,
                                   0.0f, 0.0f, 0.0f, 0.0f, &waveform, &waveform, juce::Time::getCurrentTime(),
                                   { left, 100.0f }, juce::Time::getCurrentTime(), 0, false);
    waveform.mouseMagnify(magnify, 0.0f);
    EXPECT_FALSE(waveform.isZoomed()) << "a scale of 0 is ignored";
    waveform.mouseMagnify(magnify, 2.0f);
    EXPECT_NEAR(waveform.visibleLength(), 0.5, 1e-12);
    EXPECT_EQ(waveform.getViewStart(), 0.0);

    // A busy overlay ignores the wheel.
    waveform.beginOperationOverlay(WaveformPreviewComponent::OperationState::normalizing);
    // If it were let through, this step would shorten the view from 0.5 to about 0.424.
    input->wheel(at(300, 100), 0.1f);
    EXPECT_NEAR(waveform.visibleLength(), 0.5, 1e-12);
}

TEST_F(WaveformViewportTest, TheScrollbarThumbIsAtLeast22PxAndATrackPressCentresIt)
{
    waveform.zoomAt(300.0f, 100.0);
    const auto track = waveform.scrollbarTrackBounds();
    // The track is inset 12 px from each side of the area: 20..596 within 8..608.
    EXPECT_EQ(track, juce::Rectangle<float>(20.0f, 219.0f, 576.0f, 4.0f));
    const auto thumb = waveform.scrollbarThumbBounds();
    EXPECT_EQ(thumb.getWidth(), 22.0f) << "1/32 of 576 px is 18 px";

    // A press on the track away from the thumb centres the thumb on the pointer at once.
    const auto pressX = track.getX() + 100.0f;
    // The zoom at x = 300 left the view near the sample's middle, well to the right of this press
    // at x = 120. The guard makes sure that the press tests the jump and not a grab of the thumb.
    ASSERT_FALSE(thumb.expanded(8.0f).contains(pressX, thumb.getCentreY()));
    input->press(at(pressX, track.getCentreY()));
    EXPECT_TRUE(waveform.isScrollbarDragging());
    EXPECT_NEAR(waveform.scrollbarThumbBounds().getCentreX(), pressX, 0.01f);
    input->dragTo(at(pressX + 50.0f, track.getCentreY()));
    // After the jump the drag goes on from the thumb's centre, so 50 px of pointer moves it 50 px.
    EXPECT_NEAR(waveform.scrollbarThumbBounds().getCentreX(), pressX + 50.0f, 0.01f);
    input->release(at(pressX + 50.0f, track.getCentreY()));
    EXPECT_FALSE(waveform.isScrollbarDragging());
    EXPECT_TRUE(calls.isEmpty()) << "no handle moved";
}

TEST_F(WaveformViewportTest, AutoPanAndReveal)
{
    // Unzoomed, nothing pans.
    waveform.autoPanForHandle(left + 2.0f);
    EXPECT_EQ(waveform.getViewStart(), 0.0);

    // The visible length becomes 0.25, and the pointer's point, 292 / 600 = 0.487, stays in place,
    // so the view starts near 0.365.
    waveform.zoomAt(300.0f, 4.0);
    const auto length = waveform.visibleLength();
    const auto start = waveform.getViewStart();
    // 10 px from the right edge. One call pans by 3.5 % of the visible length, here 0.00875.
    waveform.autoPanForHandle(right - 10.0f);
    EXPECT_NEAR(waveform.getViewStart(), start + 0.035 * length, 1e-12);
    waveform.autoPanForHandle(300.0f);
    EXPECT_NEAR(waveform.getViewStart(), start + 0.035 * length, 1e-12) << "outside the 18 px zones";
    // At that step some 43 calls cover the way back to 0; the rest press against the limit.
    for (int i = 0; i < 200; ++i)
        waveform.autoPanForHandle(left + 10.0f);
    EXPECT_EQ(waveform.getViewStart(), 0.0) << "stops at the sample's start";

    // A visible slice leaves the view alone; a longer one starts 12 % in; a short one is centred.
    waveform.revealSliceRange(0.05, 0.1);
    EXPECT_EQ(waveform.getViewStart(), 0.0);
    // The slice is 0.4 long and the view 0.25, so it cannot fit: the view starts at 0.5 - 0.03 =
    // 0.47.
    waveform.revealSliceRange(0.5, 0.9);
    EXPECT_NEAR(waveform.getViewStart(), 0.5 - 0.12 * length, 1e-12);
    // The view is now 0.47..0.72, so this slice is out of sight. It is 0.05 long with its centre
    // at 0.125, which gives the view 0.0..0.25.
    waveform.revealSliceRange(0.1, 0.15);
    EXPECT_NEAR(waveform.getViewStart(), 0.125 - length / 2.0, 1e-12);
    EXPECT_NEAR(waveform.visibleLength(), length, 1e-12);
}

TEST_F(WaveformViewportTest, TheHandleMenuNeedsAPrefixAndAsksTheQueries)
{
    // Added hidden, so that it shows only once a menu opens, and sized to the whole window.
    window->addChildComponent(overlay);
    overlay.setBounds(window->getLocalBounds());
    waveform.setAutomationMenuOverlay(&overlay);
    const auto handle = at(xOf(0.0), 100);
    input->click(handle, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE(overlay.isMenuOpen()) << "no prefix, no menu";

    waveform.setAutomationParameterIdPrefix("GROUP A PAD 1");
    juce::StringArray resets;
    waveform.onResetParameter = [&](juce::String name) { resets.add(name); };
    input->click(handle, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE(overlay.isMenuOpen());
    juce::StringArray rows;
    for (auto* row : overlay.activeMenuComponent()->getChildren())
        rows.add(row->getName() + (row->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(rows.joinIntoString("|"), "EDIT AUTOMATION|REMOVE AUTOMATION (off)|MAP MIDI|RESET");
    // The child order matters: index 3 is the fourth row in the list checked above, RESET.
    auto* reset = overlay.activeMenuComponent()->getChildComponent(3);
    input->click(window->getLocalArea(reset, reset->getLocalBounds()).getCentre().toFloat());
    // The callback gets the handle's name alone, without the prefix.
    EXPECT_EQ(resets, juce::StringArray({ "START" }));
    EXPECT_TRUE(calls.isEmpty()) << "a right-click grabs no handle";
}

// RESET of the handles through the pad editor.
class WaveformHandleResetTest : public nolk::test::PadEditorSessionFixture
{
};

// The release goes from 0.6 to 0.8: its default is the region's end, not the sample's. The name is
// accepted in lower case.
TEST_F(WaveformHandleResetTest, ResetSetsTheDefaultOnlyWhenItDiffers)
{
    giveSample(pad1, [](nolk::domain::AudioSampleSource& s) {
        s.playback.region = { 0.0, 0.8 };
        s.playback.loop = { false, 0.1, 0.5, 0.0, 0.6 };
    });
    auto& details = build(true);
    details.resetWaveformParameter("loop release");
    EXPECT_EQ(stored(pad1).playback.loop.loopReleaseNormalized, 0.8);
    EXPECT_EQ(gestures, juce::StringArray({ "begin", "end" }));

    gestures.clear();
    // Taken after the first reset, so an equal generation later means that resetting START did not
    // edit the model.
    const auto generation = session.getModelGeneration();
    details.resetWaveformParameter("START");
    EXPECT_TRUE(gestures.isEmpty()) << "the region already starts at 0";
    EXPECT_EQ(session.getModelGeneration(), generation);
    // These two names must open no gesture either.
    details.resetWaveformParameter("STRETCH START");
    details.resetWaveformParameter("CHOP CUE 2");
    EXPECT_TRUE(gestures.isEmpty());
}

} // namespace
