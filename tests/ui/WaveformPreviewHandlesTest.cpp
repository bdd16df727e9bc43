// The waveform editor's handles driven by real mouse events 10 ms apart on a test clock: what
// each drag publishes and when, the clamps, the gestures, and the busy overlay's tokens.
#include "tests/ui/WaveformEditorFixture.h"

namespace
{
using nolk::ui::WaveformPreviewComponent;
using Handle = WaveformPreviewComponent::DragHandle;
using State = WaveformPreviewComponent::OperationState;

// Each test sets up one editor mode on the fixture's waveform, drives the mouse through at(),
// which turns component positions into window ones, and then compares the strings collected in
// calls or the waveform's own getters. The show helpers switch one mode on and leave the others as
// they were, so a test that moves from one mode to the next hides the old one first.
class WaveformPreviewHandlesTest : public nolk::test::WaveformEditorFixture
{
protected:
    // Component y for the loop handles: 13 px below the area's top edge at 8, so 21. Region and
    // cue handles are pressed at y = 100 instead.
    static constexpr float loopRowY = 8.0f + 13.0f;

    // The release goes in after the loop end, which is its lower limit in a drag.
    void showLoop(double start, double end, double release)
    {
        waveform.setLoopEditorVisible(true);
        waveform.setLoopRegion(start, end);
        waveform.setLoopRelease(release);
    }

    // activeIndex counts from 0 within the new list, so the cues go in before it. spacing is the
    // gap to the neighbours from which a cue's drag limits follow.
    void showChop(std::vector<double> cues, int activeIndex, double spacing = 0.0001)
    {
        waveform.setChopEditorVisible(true);
        waveform.setChopCuePoints(std::move(cues), spacing);
        waveform.setChopActiveSliceIndex(activeIndex);
    }

    // Read adsrPoint() after this call, since the handles' places depend on the envelope set here.
    void showAdsr(nolk::domain::AdsrEnvelope envelope)
    {
        waveform.setAdsrOverlayVisible(true);
        waveform.setAdsr(envelope);
    }
};

TEST_F(WaveformPreviewHandlesTest, ARegionIsPublishedOnceAtMouseUpInsideOneGesture)
{
    waveform.setRegion({ 0.0, 1.0 }, 0.0001);
    // The area is 600 px wide from x = 8, so the start handle goes from x = 8 to x = 158, which is
    // 0.25.
    drag(at(xOf(0.0), 100.0f), at(xOf(0.25), 100.0f));
    EXPECT_EQ(calls, juce::StringArray({ "begin", "region 0.2500..1.0000", "end" }));

    // A plain click on a handle publishes its unchanged value once.
    calls.clear();
    // The press lands 3 px beside the end handle, yet the end stays at 1.0000: the offset between
    // pointer and handle does not count as movement.
    input->click(at(xOf(1.0) - 3.0f, 100.0f));
    EXPECT_EQ(calls, juce::StringArray({ "begin", "region 0.2500..1.0000", "end" }));

    // Outside the grab radius nothing is grabbed.
    calls.clear();
    // x = 368 lies 210 px from the start handle at 158 and 240 px from the end handle at 608.
    input->click(at(xOf(0.6), 100.0f));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WaveformPreviewHandlesTest, LiveHandlesPublishTheFirstChangeEveryFifthEventAndAtRelease)
{
    // The attack row carries placeholder points, because the table is built before show() runs and
    // the handle's place is known only afterwards.
    const struct
    {
        const char* name;
        std::function<void()> show;
        juce::Point<float> from, to;
        const char* call;
    } cases[] = {
        { "loop end", [this] { showLoop(0.1, 0.5, 1.0); }, at(xOf(0.5), loopRowY), at(xOf(0.9), loopRowY), "loop" },
        { "attack", [this] { showAdsr({ 0.1, 1.0, 0.2, 0.5, 0.1 }); },
          { 0.0f, 0.0f }, { 0.0f, 0.0f }, "adsr" },
        { "chop cue", [this] { showChop({ 0.0, 0.3, 0.8 }, 1); }, at(xOf(0.3), 100.0f), at(xOf(0.6), 100.0f),
          "cue 1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hides whatever the previous case left open, so that the press reaches this case's
        // handle.
        waveform.setAdsrOverlayVisible(false);
        waveform.setLoopEditorVisible(false);
        waveform.setChopEditorVisible(false);
        c.show();
        auto from = c.from;
        auto to = c.to;
        if (juce::String(c.call) == "adsr")
        {
            // adsrPoint() answers in component coordinates; the mouse needs window ones, 50 px
            // further right and down.
            from = waveform.adsrPoint(Handle::attack) + juce::Point<float>(50.0f, 50.0f);
            to = from.translated(200.0f, 0.0f);
        }
        // Cleared after the setters, so that the counts below cover the drag alone.
        calls.clear();
        // Twelve events: published at the 1st, 6th and 11th, then once more at release.
        drag(from, to, 12);
        EXPECT_EQ(count(c.call), 4) << calls.joinIntoString(", ");
        EXPECT_EQ(count("begin"), 1);
        // The value published at release comes before "end" and so still belongs to the gesture.
        // If calls were empty, StringArray would give an empty string for index -1 and the check
        // would fail without a crash.
        EXPECT_EQ(calls[calls.size() - 1], "end");
    }
}

TEST_F(WaveformPreviewHandlesTest, HandlesStopAtTheirLimits)
{
    // The second argument is the region's minimum length: the start may rise to 0.6 - 0.01 = 0.59,
    // although the pointer goes on past the end to 0.95.
    waveform.setRegion({ 0.2, 0.6 }, 0.01);
    drag(at(xOf(0.2), 100.0f), at(xOf(0.95), 100.0f));
    EXPECT_DOUBLE_EQ(waveform.getRegion().startNormalized, 0.59) << "the start stops the minimum before the end";

    // The loop release stays between the loop end and the region end.
    waveform.setRegion({ 0.0, 0.8 }, 0.01);
    showLoop(0.1, 0.4, 0.7);
    drag(at(xOf(0.7), loopRowY), at(xOf(0.99), loopRowY));
    EXPECT_DOUBLE_EQ(waveform.getLoopRelease(), 0.8);
    // The region end and the release now both stand at 0.8, x = 488, and a press on the loop row
    // takes the release. Pulled towards x = 9, it stops at the loop end.
    drag(at(xOf(0.8), loopRowY), at(xOf(0.0) + 1.0f, loopRowY));
    EXPECT_DOUBLE_EQ(waveform.getLoopRelease(), 0.4);
    waveform.setLoopEditorVisible(false);

    // A cue with less than twice the spacing between its neighbours snaps to its lower limit.
    showChop({ 0.0, 0.005, 0.015 }, 1, 0.01);
    // The limits cross here: 0.0 + 0.01 = 0.01 from the left neighbour and 0.015 - 0.01 = 0.005
    // from the right one. The lower limit wins, so the cue goes right to 0.01 while the pointer
    // goes 2 px left.
    input->press(at(xOf(0.005), 100.0f));
    input->dragTo(at(xOf(0.005) - 2.0f, 100.0f));
    input->release(at(xOf(0.005) - 2.0f, 100.0f));
    EXPECT_DOUBLE_EQ(waveform.getChopCuePoints()[1], 0.01);
    waveform.setChopEditorVisible(false);

    // An attack drag on a zero decay seeds the decay that was shown, at most 0.1.
    waveform.setRegion({ 0.0, 1.0 }, 0.0001);
    showAdsr({ 0.1, 1.0, 0.0, 0.5, 0.1 });
    const auto attack = waveform.adsrPoint(Handle::attack) + juce::Point<float>(50.0f, 50.0f);
    // 30 px is 0.05 of the area. The checks hold the seeded decay to a range, not to an exact
    // value.
    drag(attack, attack.translated(30.0f, 0.0f));
    EXPECT_GT(waveform.getAdsr().decayFraction, 0.0);
    EXPECT_LE(waveform.getAdsr().decayFraction, 0.1);

    // With the envelope shown the region handles cannot be grabbed.
    calls.clear();
    input->click(at(xOf(0.0), 200.0f));
    // handleAt() takes component coordinates, hence no at() around this point.
    EXPECT_EQ(waveform.handleAt({ xOf(0.0), 200.0f }), Handle::none);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(WaveformPreviewHandlesTest, TheFirstCueSelectsSliceOneAndShiftStartsAPadDrag)
{
    showChop({ 0.0, 0.4 }, 1);
    // The second slice is active beforehand, so the click has something to change. The callback
    // counts slices from 1 and the index from 0: "slice 1" is index 0.
    input->click(at(xOf(0.0) + 2.0f, 100.0f));
    EXPECT_EQ(calls.joinIntoString(", "), "slice 1") << "no drag and no gesture";
    EXPECT_EQ(waveform.getChopActiveSliceIndex(), 0);
    waveform.setChopEditorVisible(false);

    // A shift-press becomes a pad drag only after 7 px, also with handles locked.
    waveform.setRegionEditable(false);
    calls.clear();
    const auto start = at(300.0f, 100.0f);
    // The framework reads held keys from its global state, as the system sets it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::shiftModifier);
    input->press(start);
    // Shift is dropped right after the press, so the moves below run without it: its state at
    // mouse down decides. Resetting it here also keeps the global state from leaking into later
    // tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    input->dragTo(start.translated(6.0f, 0.0f));
    EXPECT_TRUE(calls.isEmpty());
    input->dragTo(start.translated(7.0f, 0.0f));
    // Moving on past the threshold must not start a second pad drag, which the single entry in
    // calls confirms.
    input->dragTo(start.translated(20.0f, 0.0f));
    input->release(start.translated(20.0f, 0.0f));
    EXPECT_EQ(calls.joinIntoString(", "), "pad drag");
}

TEST_F(WaveformPreviewHandlesTest, TheBusyOverlayFollowsItsToken)
{
    // The second begin takes over the overlay, and from then on the first token is stale.
    const auto first = waveform.beginOperationOverlay(State::truncating);
    const auto second = waveform.beginOperationOverlay(State::normalizing);
    waveform.finishOperationOverlay(first, State::failed, "TRUNCATE FAILED");
    EXPECT_EQ(waveform.getOperationState(), State::normalizing) << "a stale finish changes nothing";
    EXPECT_EQ(waveform.operationOverlayLabel(), "NORMALIZING...");

    // The 1000 ms count starts at this finish, not at the begin.
    waveform.finishOperationOverlay(second, State::succeeded, "SAMPLE NORMALIZED");
    EXPECT_EQ(waveform.operationOverlayLabel(), "SAMPLE NORMALIZED");
    clock.advance(999);
    EXPECT_TRUE(waveform.isOperationOverlayVisible());
    clock.advance(1);
    EXPECT_FALSE(waveform.isOperationOverlayVisible()) << "cleared 1000 ms after the finish";

    // A begin or a clear in between keeps the later state.
    const struct
    {
        const char* name;
        std::function<void()> between;
        State after;
    } cases[] = {
        { "begin", [this] { waveform.beginOperationOverlay(State::analyzing); }, State::analyzing },
        { "clear", [this] { waveform.clearOperationOverlay(); }, State::none },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto token = waveform.beginOperationOverlay(State::removing);
        waveform.finishOperationOverlay(token, State::failed, "REMOVE FAILED");
        clock.advance(500);
        c.between();
        // 500 + 600 = 1100 ms after the finish, so its delayed clear has come due by now. Were
        // that clear not tied to its own finish, it would wipe the analyzing state begun at 500
        // ms.
        clock.advance(600);
        EXPECT_EQ(waveform.getOperationState(), c.after);
        waveform.clearOperationOverlay();
    }
}

TEST_F(WaveformPreviewHandlesTest, ADroppedDragEndsItsGestureOnceAndTheNextMouseUpDoesNothing)
{
    const struct
    {
        const char* name;
        std::function<void()> show;
        // A function and not a point, since the attack handle's place can be read only after
        // show().
        std::function<juce::Point<float>()> grab;
        std::function<void()> drop;
    } cases[] = {
        { "handles locked", [] {}, [] { return at(xOf(0.0), 100.0f); },
          [this] { waveform.setRegionEditable(false); } },
        { "envelope hidden", [this] { showAdsr({ 0.2, 1.0, 0.2, 0.5, 0.1 }); },
          [this] { return waveform.adsrPoint(Handle::attack) + juce::Point<float>(50.0f, 50.0f); },
          [this] { waveform.setAdsrOverlayVisible(false); } },
        { "loop hidden", [this] { showLoop(0.2, 0.5, 1.0); }, [] { return at(xOf(0.5), loopRowY); },
          [this] { waveform.setLoopEditorVisible(false); } },
        { "chop hidden", [this] { showChop({ 0.0, 0.4 }, 1); }, [] { return at(xOf(0.4), 100.0f); },
          [this] { waveform.setChopEditorVisible(false); } },
        { "slice changed", [this] { showChop({ 0.0, 0.4, 0.7 }, 1); }, [] { return at(xOf(0.4), 100.0f); },
          [this] { waveform.setChopActiveSliceIndex(2); } },
        { "overlay begun", [] {}, [] { return at(xOf(0.0), 100.0f); },
          [this] { waveform.beginOperationOverlay(State::analyzing); } },
        { "view reset", [] {}, [] { return at(xOf(0.0), 100.0f); }, [this] { waveform.resetViewport(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts every case on the same footing: earlier drops leave the handles locked, an overlay
        // up or another slice active, and each of these could spoil the next press.
        waveform.clearOperationOverlay();
        waveform.setAdsrOverlayVisible(false);
        waveform.setLoopEditorVisible(false);
        waveform.setChopEditorVisible(false);
        waveform.setChopActiveSliceIndex(std::nullopt);
        waveform.setRegionEditable(true);
        waveform.setRegion({ 0.0, 1.0 }, 0.0001);
        c.show();
        calls.clear();

        const auto from = c.grab();
        input->press(from);
        clock.advance(10);
        input->dragTo(from.translated(40.0f, 0.0f));
        // Without a live drag the checks below would prove nothing, so a failed grab ends the
        // whole test, later rows included.
        ASSERT_NE(waveform.getActiveHandle(), Handle::none) << calls.joinIntoString(", ");
        c.drop();
        EXPECT_EQ(waveform.getActiveHandle(), Handle::none);
        // The drop itself closes the gesture, while the button is still down.
        EXPECT_EQ(count("end"), 1) << calls.joinIntoString(", ");
        const auto before = calls.size();
        clock.advance(10);
        input->release(from.translated(40.0f, 0.0f));
        EXPECT_EQ(calls.size(), before) << "the mouse up publishes nothing and ends nothing";
    }
}

} // namespace
