// The track area as a component: the playhead without an engine, the one idle repaint after a
// view change, the reactions to session notifications, the song snapshot refresh after an edit,
// and a playhead that repaints only thin strips while the song plays.
#include "TimelineTrackAreaFixture.h"

#include "audio/engine/SequencerPlaybackSourceKind.h"
#include "desktop/patterns/ViewPlayheads.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
using namespace nolk;
using TimelineTrackAreaTest = test::TimelineTrackAreaFixture;

TEST_F(TimelineTrackAreaTest, WithoutAnEngineThePlayheadStandsAtTickZeroAndIsNotAnimated)
{
    // The argument is a time in seconds. With no engine there is no transport to ask, so the line
    // stays at tick 0 whatever the time.
    area->syncPlayheadOverlayBounds(5.0);
    const auto& overlay = area->playheadOverlay();
    EXPECT_TRUE(overlay.lineShown);
    EXPECT_EQ(overlay.lineX, 0.0);
    // The overlay begins 220 pixels from the left and leaves 14 free at the right and at the
    // bottom, which makes it 766 by 386 in an area of 1000 by 400.
    EXPECT_EQ(overlay.getBounds(), juce::Rectangle<int>(220, 0, 1000 - 14 - 220, 400 - 14));
    EXPECT_FALSE(area->isPlayheadAnimated());
    // No frame callback is held while the playhead is not animated.
    EXPECT_FALSE(static_cast<bool>(frame));

    // Scrolled past tick 0 there is no line to show.
    view.scrollX = 200;
    // Tick 0 now lies 200 pixels left of the overlay's left edge, so the overlay hides itself as
    // well as the line.
    area->syncPlayheadOverlayBounds(6.0);
    EXPECT_FALSE(area->playheadOverlay().lineShown);
    EXPECT_FALSE(area->playheadOverlay().isVisible());
}

TEST_F(TimelineTrackAreaTest, AZeroSizedAreaHasAnEmptyMeterStripAndNoPlayhead)
{
    // Sizes derived by subtracting fixed margins would go negative here; the strip must come out
    // empty and the overlay hidden.
    area->setSize(0, 0);
    area->syncPlayheadOverlayBounds(1.0);
    EXPECT_TRUE(area->sidebarMeters().getBounds().isEmpty());
    EXPECT_FALSE(area->playheadOverlay().isVisible());
}

TEST_F(TimelineTrackAreaTest, AViewChangeWhileIdleRepaintsEverythingOnceAfterTheInteractionSettles)
{
    clock.advance(100);
    // Repaint times are measured from this moment, because the clock has already advanced by 100.
    const auto changedAt = clock.now();
    area->notifyViewChanged();
    // Cleared after the call, so only repaints that come later, as the clock advances, are
    // counted.
    repaints.clear();
    clock.advance(1000);

    std::vector<std::int64_t> full;
    for (const auto& request : repaintsOf(*area))
        if (request.area == area->getLocalBounds())
            full.push_back(request.atMs - changedAt);
    // A full second passes, so a repaint that repeated itself would show up as a second entry. The
    // one allowed must come 240 to 273 ms after the change, not at once.
    ASSERT_EQ(full.size(), 1u);
    EXPECT_GE(full[0], 240);
    EXPECT_LE(full[0], 273);
}

TEST_F(TimelineTrackAreaTest, NoIdleRepaintHappensWhileTheTransportPlays)
{
    attachEngine();
    test::FakeAudioIODevice device;
    test::OfflineAudioDriver driver(*engine, device, { 2, 0, 256 });
    driver.start();
    engine->playSequencerTransport();
    // One block is rendered so that the engine takes up the play request before its state is
    // checked.
    driver.renderBlock(256);
    ASSERT_TRUE(engine->isSequencerTransportPlaying());

    area->notifyViewChanged();
    repaints.clear();
    // Two seconds is far longer than the 273 ms within which an idle area would have repainted.
    clock.advance(2000);
    EXPECT_EQ(fullRepaints(), 0);
    driver.stop();
}

TEST_F(TimelineTrackAreaTest, SessionNotificationsRebuildRepaintAndTellTheWorkspace)
{
    attachEngine();
    int viewChanges = 0;
    int stateChanges = 0;
    area->onViewChanged = [&] { ++viewChanges; };
    area->onTimelineStateChanged = [&] { ++stateChanges; };
    struct Case
    {
        // The name labels the failures, since all cases share the same expectations below. The two
        // counts are exact numbers of callback calls.
        const char* name;
        std::function<void()> fire;
        int viewChanges;
        int stateChanges;
        bool rebuildsTheView;
    };
    // Each entry calls the listener method directly on the area. Pad track and automation changes
    // reach neither callback, yet they must still repaint.
    const std::vector<Case> cases {
        { "selection", [&] { area->projectSelectionChanged(session); }, 1, 0, false },
        { "pad track", [&] { area->projectPadTrackChanged(session, domain::PadTrackId(domain::GroupId { 1 }, 2)); }, 0, 0, false },
        { "sequencer", [&] { area->projectSequencerChanged(session); }, 0, 1, true },
        { "model", [&] { area->projectModelChanged(session); }, 1, 0, true },
        { "mixer parameters", [&] { area->projectMixerParametersChanged(session); }, 0, 1, false },
        { "automation", [&] { area->projectAutomationChanged(session); }, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        // Asking for the model first brings it up to date, so a rebuild left over from the case
        // before is not counted for this one.
        area->arrangementViewModel();
        const auto builds = area->arrangementViewBuildCount();
        viewChanges = stateChanges = 0;
        repaints.clear();
        c.fire();
        // The model is built on demand: a notification only marks it stale, and the count rises
        // when it is next asked for.
        area->arrangementViewModel();
        EXPECT_EQ(viewChanges, c.viewChanges) << c.name;
        EXPECT_EQ(stateChanges, c.stateChanges) << c.name;
        EXPECT_GE(fullRepaints(), 1) << c.name;
        EXPECT_EQ(area->arrangementViewBuildCount(), builds + (c.rebuildsTheView ? 1 : 0)) << c.name;
    }
}

// A sequencer change draws again only the stretches of the song whose blocks and clips look
// different (an agent's edit at bar 3 does not draw bar 40); a change of what every stretch
// shows, the bar's length, draws everything.
TEST_F(TimelineTrackAreaTest, ASequencerChangeRepaintsOnlyTheStretchesWhoseClipsItChanged)
{
    attachEngine();
    // Only the first pattern gets a clip in the song. The second exists so that an edit can be
    // made that changes nothing on the canvas.
    const auto onSong = addPattern(0, "ON SONG", { 0 });
    const auto offSong = addPattern(0, "OFF SONG", { 1 });
    // One bar long, the pattern fills exactly one stretch: its clip starts at tick 2 * 384 = 768,
    // which is bar 3, and ends where bar 4 begins.
    ASSERT_TRUE(patterns().setPatternBars(onSong, 1));
    ASSERT_NE(arrangement().createDetachedPatternClips(patterns(), onSong, 2 * 384), 0u);
    const auto clipId = arrangement().getPadClipAt(0)->clipId;
    // Nothing was drawn after a sequencer change before: this one draws everything.
    announce();
    const auto canvas = area->canvasBounds();
    // Bars are counted from 0 here, so bar 3 of the song is 2. At 88 pixels per bar and no scroll
    // it starts 176 pixels right of the canvas's left edge.
    const auto xOfBar = [&](int bar) { return canvas.getX() + bar * view.pixelsPerBar - view.scrollX; };

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool everything;
        // The bars [first, end) each changed stretch covers.
        std::vector<std::pair<int, int>> stretches;
    };
    // The cases run in order on the same song and build on each other: the move finds the clip at
    // bar 3, where the hit before it was drawn. The signature comes last because it changes the
    // bar length the other stretches rely on.
    const std::vector<Case> cases {
        { "a hit in a pattern the song does not play",
          [&] { session.addSequencerEvent(sequencer, offSong, 1, 96, sequencer::PadEventDefaults {}); }, false, {} },
        { "the tempo", [&] { session.setSequencerTempoBpm(sequencer, 97.0); }, false, {} },
        { "a hit in the pattern the song plays at bar 3",
          [&] { session.addSequencerEvent(sequencer, onSong, 0, 192, sequencer::PadEventDefaults {}); }, false,
          { { 2, 3 } } },
        { "its clip moved to bar 6",
          [&] {
              // Tick 5 * 384 = 1920 is the start of bar 6. Both the place the clip left and the
              // place it reached must be drawn again. The arrangement is edited directly, so
              // announce() has to follow.
              ASSERT_TRUE(arrangement().movePadClip(clipId, 5 * 384));
              announce();
          },
          false, { { 2, 3 }, { 5, 6 } } },
        { "the signature", [&] { session.setSequencerSignature(sequencer, 3, 4); }, true, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        repaints.clear();
        c.change();
        const auto requests = repaintsOf(*area);
        if (c.everything)
        {
            EXPECT_GE(fullRepaints(), 1);
            continue;
        }
        EXPECT_EQ(fullRepaints(), 0);
        // No request may fall outside the changed stretches. The comparisons are strict, so one
        // that merely meets a stretch at its edge does not count as touching it. With an empty
        // list, as for the tempo, any request at all fails.
        for (const auto& request : requests)
            EXPECT_TRUE(std::any_of(c.stretches.begin(), c.stretches.end(),
                                    [&](auto bars) {
                                        return request.area.getX() < xOfBar(bars.second)
                                               && request.area.getRight() > xOfBar(bars.first);
                                    }))
                << request.area.toString() << " covers no changed stretch";
        // The other direction: a single request must span the whole stretch and the full canvas
        // height. Several partial ones that add up to it are not enough.
        for (const auto& bars : c.stretches)
            EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                    [&](const auto& request) {
                                        return request.area.getX() <= xOfBar(bars.first)
                                               && request.area.getRight() >= xOfBar(bars.second)
                                               && request.area.getY() <= canvas.getY()
                                               && request.area.getBottom() >= canvas.getBottom();
                                    }))
                << "bars " << bars.first + 1 << " to " << bars.second << " are not drawn again";
    }
}

TEST_F(TimelineTrackAreaTest, AnEditRefreshesTheSongWhilePlayingSetsItWhenStoppedAndLeavesOtherTargets)
{
    // A listen selection tells the two apart: setting the song drops it, a refresh keeps it.
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0 });
    arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    const auto clipId = arrangement().getPadClipAt(0)->clipId;
    struct Case
    {
        const char* name;
        domain::PlaybackTarget target;
        bool playing;
        // False only for the stopped song, the one case in which the refresh sets the song again.
        bool listenKept;
    };
    for (const auto& c : std::vector<Case> { { "song stopped", domain::PlaybackTarget::song(), false, false },
                                             { "song playing", domain::PlaybackTarget::song(), true, true },
                                             { "pattern", domain::PlaybackTarget::pattern(), false, true },
                                             { "pattern playing", domain::PlaybackTarget::pattern(), true, true } })
    {
        session.setActivePlaybackTarget(c.target);
        if (c.playing)
            session.playTransport();
        else
            session.stopTransport();
        // Selected anew in each case, after target and transport are set, so it does not matter
        // that an earlier case dropped it.
        ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenPadClips(&clipId, 1)) << c.name;
        area->refreshSongPlaybackSnapshotAfterTimelineEdit();
        EXPECT_EQ(!engine->getSequencerListenPadClipIds().empty(), c.listenKept) << c.name;
        // The source stays the song even when the active target is a pattern: the refresh does not
        // switch what the engine plays.
        EXPECT_EQ(engine->getSequencerPlaybackSourceKind(), audio::SequencerPlaybackSourceKind::song) << c.name;
    }

    // Without an engine nothing happens.
    area->setAuditionEngine(nullptr);
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    // Only the area has let go of the engine. The test still holds it and can select and read
    // clips on it directly.
    ASSERT_TRUE(engine->setSequencerPlaybackArrangementListenPadClips(&clipId, 1));
    area->refreshSongPlaybackSnapshotAfterTimelineEdit();
    EXPECT_FALSE(engine->getSequencerListenPadClipIds().empty());
}

TEST_F(TimelineTrackAreaTest, DuringSongPlaybackOnlyThinStripsRepaintAndTheLineFollowsTheTransport)
{
    // The loop below runs on real milliseconds, so the area has to read the same clock.
    realClock = true;
    test::TestWindow window({ 0, 0, 1000, 400 });
    window.addAndMakeVisible(*area);
    area->setBounds(0, 0, 1000, 400);
    attachEngine();
    // The playhead is animated only once the area is really on screen, which takes some turns of
    // the message loop.
    ASSERT_TRUE(pumpUntil([&] { return area->isShowing(); }));
    ASSERT_TRUE(area->isPlayheadAnimated());
    ASSERT_TRUE(static_cast<bool>(frame));

    test::FakeAudioIODevice device;
    test::OfflineAudioDriver driver(*engine, device, { 2, 0, 512 });
    driver.start();
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    // The song is made the engine's source before the transport starts, so the line has song ticks
    // to follow from the first block.
    engine->setSequencerPlaybackArrangementSong();
    engine->playSequencerTransport();
    area->setPlayheadVisualReset(false);
    // Starting up may repaint the area; only what happens during playback is to be judged.
    repaints.clear();

    std::set<double> positions;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
    {
        // Each turn renders audio first to move the transport, then calls the frame callback by
        // hand, so the line is placed from the new position. The callback is checked every time
        // because the area drops it when animation ends.
        driver.renderBlock(512);
        ASSERT_TRUE(static_cast<bool>(frame));
        frame();
        positions.insert(area->playheadOverlay().lineX);
        juce::Thread::sleep(10);
    }
    ASSERT_TRUE(engine->isSequencerTransportPlaying());
    EXPECT_GT(positions.size(), 20u) << "the line did not move";
    // The area beneath must not ask for a single repaint; the moving line is drawn by the overlay
    // alone.
    EXPECT_TRUE(repaintsOf(*area).empty());
    const auto strips = repaintsOf(area->playheadOverlay());
    EXPECT_FALSE(strips.empty());
    for (const auto& strip : strips)
    {
        EXPECT_LE(strip.area.getWidth(), 14);
        EXPECT_EQ(strip.area.getHeight(), area->playheadOverlay().getHeight());
    }

    // The line stands at the clip left + pixels per bar × tick / ticks per bar − scroll.
    const double now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    // The same time goes into this call and into the overlay's sync, since the exact tick depends
    // on it and two readings of the clock would give different positions.
    const auto tick = desktop::songTimelinePlayheadTickExactForView(session, *engine, now);
    ASSERT_TRUE(tick.has_value());
    area->syncPlayheadOverlayBounds(now);
    const auto column = area->playheadOverlay().getBounds();
    // lineX is relative to the overlay, so its left edge is added on both sides. At tick 192, half
    // a bar, the line stands 88 * 192 / 384 = 44 pixels in, less the scroll.
    EXPECT_NEAR(column.getX() + area->playheadOverlay().lineX, column.getX() + 88.0 * *tick / 384.0 - view.scrollX, 1e-9);
    driver.stop();
    // Letting go of the engine must end the animation even though the area is still showing.
    area->setAuditionEngine(nullptr);
    EXPECT_FALSE(area->isPlayheadAnimated());
    // The window is local to this test and the area belongs to the fixture, so they are parted
    // before the window goes.
    window.removeChildComponent(area.get());
}

} // namespace
