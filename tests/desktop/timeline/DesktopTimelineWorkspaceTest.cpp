// The SONG page's workspace and the track-area operations it calls: the wiring of the three
// children to each other and to the owner's callbacks, seeks, the arm and input pass-throughs,
// the playhead reset, zoom steps, tool changes and the ruler's all-tracks mute and solo.
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/timeline/DesktopTimelineWorkspace.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/support/ManualUiClock.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace nolk;
using desktop::TimelineEditTool;
using desktop::TimelineTrackArea;
using MixButton = desktop::TimelineTrackArea::TrackMixButton;

// Exercises the timeline workspace without a window, a running audio device or real time. Tests
// call the callbacks that the workspace installed on its toolbar, ruler and track area, as those
// children would on user input, and then look at the owner callbacks, the view state, the session
// or the engine. A manual clock supplies time and timers, and no frame callback is made, so a test
// that needs the playhead line moved syncs it itself. The engine starts out unattached, and its
// transport takes up a seek when a test renders a block. SetUp must run before the accessors are
// used, since it builds the workspace.
class DesktopTimelineWorkspaceTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        desktop::TimelineTrackAreaTiming timing;
        timing.clock = [this] { return static_cast<double>(clock.now()); };
        timing.timers = clock.timers();
        // Returning no frame callback keeps the playhead overlay from moving between a test's
        // steps.
        timing.frames = [](juce::Component&, std::function<void()>) -> std::unique_ptr<ui::UiFrameCallback> {
            return nullptr;
        };
        // Counts repaints asked for by the track area itself; those of its children and of the
        // ruler are left out.
        timing.repaintObserver = [this](const juce::Component& component, juce::Rectangle<int>) {
            if (&component == &workspace->trackArea())
                ++areaRepaints;
        };
        workspace = std::make_unique<desktop::DesktopTimelineWorkspace>(theme, session, std::move(timing));
        workspace->setSize(1234, 400);
        // As the controller lays it out: a clip area 1000 px wide.
        workspace->toolbarStrip().setBounds(0, 0, 1234, 42);
        workspace->ruler().setBounds(0, 42, 1234, 26);
        // The children are placed by hand, stacked without gaps: 42 px of strip, then 26 px of
        // ruler, so the area starts at 68 and gets 400 - 68 = 332.
        area().setBounds(0, 68, 1234, 332);
    }

    // The workspace goes before the fixture's members do. Its callbacks write to reached and
    // areaRepaints, which are declared after it and would otherwise be destroyed first.
    void TearDown() override { workspace.reset(); }

    // Looked up on each call because one test replaces the workspace; a kept reference would then
    // dangle.
    TimelineTrackArea& area() { return workspace->trackArea(); }
    desktop::TimelineViewState& view() { return workspace->viewState(); }

    // Records every owner callback by name.
    void recordAllHooks()
    {
        auto& w = *workspace;
        // The inner lambda takes any arguments, so one helper fits callbacks of every signature. A
        // name gets its map entry at its first call, so a callback that never fired leaves no
        // entry.
        const auto note = [this](const char* name) { return [this, name](auto&&...) { ++reached[name]; }; };
        w.onImportFailed = note("onImportFailed");
        w.onBeginSequencerUndoGesture = note("onBeginSequencerUndoGesture");
        w.onFinishSequencerUndoGesture = note("onFinishSequencerUndoGesture");
        w.onBeginProjectUndoGesture = note("onBeginProjectUndoGesture");
        w.onFinishProjectUndoGesture = note("onFinishProjectUndoGesture");
        w.onCancelProjectUndoGesture = note("onCancelProjectUndoGesture");
        w.onCancelProjectUndoGestureAndRestore = note("onCancelProjectUndoGestureAndRestore");
        w.onSelectionChanged = note("onSelectionChanged");
        w.onBounceSelectionToNewTrack = note("onBounceSelectionToNewTrack");
        w.onBounceSelectionInPlace = note("onBounceSelectionInPlace");
        w.onSeparateSelectionStems = note("onSeparateSelectionStems");
        w.onStartListen = note("onStartListen");
        w.onStopListen = note("onStopListen");
        w.onSetAudioTrackInputSource = note("onSetAudioTrackInputSource");
        w.onAudioTrackArmChanged = note("onAudioTrackArmChanged");
        w.onChooseInstrumentPlugin = note("onChooseInstrumentPlugin");
        w.onAssignSharedInstrument = note("onAssignSharedInstrument");
        w.onOpenInstrumentEditor = note("onOpenInstrumentEditor");
        w.onSetInstrumentMidiInputSource = note("onSetInstrumentMidiInputSource");
        w.onInstrumentArmChanged = note("onInstrumentArmChanged");
        w.onOpenMidiClip = note("onOpenMidiClip");
        w.onPlayheadMoved = note("onPlayheadMoved");
    }

    // Fires every track-area and ruler event that the workspace forwards to its owner.
    void fireEveryForwardedEvent()
    {
        auto& a = area();
        auto& r = workspace->ruler();
        // Some events change their name on the way: this one arrives as onImportFailed, and the
        // ruler's onSeek as onPlayheadMoved. Calling an empty std::function throws, so these calls
        // also prove that the workspace installed each handler.
        a.onShowMessage("failed");
        a.onBeginSequencerUndoGesture("Move timeline clip");
        a.onFinishSequencerUndoGesture();
        a.onBeginProjectUndoGesture("Add instrument track");
        a.onFinishProjectUndoGesture();
        a.onCancelProjectUndoGesture();
        a.onCancelProjectUndoGestureAndRestore();
        a.onSelectionChanged();
        a.onBounceSelectionToNewTrack({});
        a.onBounceSelectionInPlace({}, 4);
        a.onSeparateSelectionStems({}, ui::StemSeparationTarget {});
        a.onListenStart({});
        a.onListenStop();
        a.onAudioTrackInputSourceChanged(7, "device:2");
        a.onArmedAudioTracksChanged();
        a.onOpenInstrumentTrackPluginChooser(5);
        a.onAssignSharedInstrument(5, "instrument-1");
        a.onOpenInstrumentTrackEditor(5);
        a.onInstrumentTrackMidiInputChanged(5, "midi:1");
        a.onInstrumentTrackArmChanged();
        a.onOpenMidiClipEditor(9);
        r.onSeek(384);
        r.onBeginUndoGesture("Change SONG LOOP range");
        r.onFinishUndoGesture();
    }

    ui::ThemeSettings theme;
    // Engines live on the heap.
    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    // Bound to the engine made just above, so the two must keep this order. Both precede the
    // workspace and therefore outlive it.
    audio::PadAuditionEngine& engine = *ownedEngine;
    runtime::EngineSessionSequencer sequencer { engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    test::ManualUiClock clock;
    std::unique_ptr<desktop::DesktopTimelineWorkspace> workspace;
    std::map<std::string, int> reached;
    int areaRepaints = 0;
};

TEST_F(DesktopTimelineWorkspaceTest, EveryForwardedEventReachesItsOwnerCallbackOnceAndEmptyOnesAreSkipped)
{
    recordAllHooks();
    fireEveryForwardedEvent();
    const std::map<std::string, int> once {
        { "onImportFailed", 1 },
        { "onBeginSequencerUndoGesture", 2 }, // the track area's and the ruler's
        { "onFinishSequencerUndoGesture", 2 },
        { "onBeginProjectUndoGesture", 1 },
        { "onFinishProjectUndoGesture", 1 },
        { "onCancelProjectUndoGesture", 1 },
        { "onCancelProjectUndoGestureAndRestore", 1 },
        { "onSelectionChanged", 1 },
        { "onBounceSelectionToNewTrack", 1 },
        { "onBounceSelectionInPlace", 1 },
        { "onSeparateSelectionStems", 1 },
        { "onStartListen", 1 },
        { "onStopListen", 1 },
        { "onSetAudioTrackInputSource", 1 },
        { "onAudioTrackArmChanged", 1 },
        { "onChooseInstrumentPlugin", 1 },
        { "onAssignSharedInstrument", 1 },
        { "onOpenInstrumentEditor", 1 },
        { "onSetInstrumentMidiInputSource", 1 },
        { "onInstrumentArmChanged", 1 },
        { "onOpenMidiClip", 1 },
        { "onPlayheadMoved", 1 },
    };
    // Comparing whole maps catches a missing call, a doubled one and an unexpected one alike.
    EXPECT_EQ(reached, once);
    // With an owner callback set, the workspace passes the request on and leaves the area's input
    // alone; had it stored "device:2", the channel would read 2.
    EXPECT_EQ(area().audioTrackInputChannelStart(7), 0) << "the owner sets inputs when it handles them";

    // The fallbacks: the track area's own input, and the plain cancel for the restoring one,
    // which must close the gesture all the same.
    reached.clear();
    workspace->onSetAudioTrackInputSource = nullptr;
    area().onAudioTrackInputSourceChanged(7, "device:2");
    EXPECT_TRUE(reached.empty());
    EXPECT_EQ(area().audioTrackInputSourceId(7), "device:2");
    EXPECT_EQ(workspace->audioTrackInputChannelStart(7), 2);
    // Only the restoring callback is removed, so the single entry expected below shows that the
    // plain cancel took its place.
    workspace->onCancelProjectUndoGestureAndRestore = nullptr;
    area().onCancelProjectUndoGestureAndRestore();
    EXPECT_EQ(reached, (std::map<std::string, int> { { "onCancelProjectUndoGesture", 1 } }));

    // With no owner callbacks at all every forward is skipped.
    workspace = std::make_unique<desktop::DesktopTimelineWorkspace>(theme, session);
    reached.clear();
    // The new workspace has handlers on its children but no owner behind them, so each forward
    // must test its callback before calling it.
    fireEveryForwardedEvent();
    EXPECT_TRUE(reached.empty());
}

TEST_F(DesktopTimelineWorkspaceTest, ASeekWithoutAnEngineRepaintsAndTellsThePlayheadMoved)
{
    std::vector<std::int64_t> moved;
    workspace->onPlayheadMoved = [&](std::int64_t tick) { moved.push_back(tick); };
    // Set before the counter is cleared, so that a repaint caused by the reset itself is not
    // counted towards the seek.
    workspace->setPlayheadVisualReset(true);
    areaRepaints = 0;
    workspace->ruler().onSeek(1536);
    EXPECT_EQ(moved, std::vector<std::int64_t> { 1536 });
    // A lower bound, so further repaints do not fail the test.
    EXPECT_GE(areaRepaints, 2);

    // With an engine the transport moves there at its next block.
    workspace->setAuditionEngine(&engine);
    test::FakeAudioIODevice device;
    test::OfflineAudioDriver driver(engine, device, { 2, 0, 256 });
    driver.start();
    // The owner hears of the seek at once, but the engine's position is read after a rendered
    // block. Nothing starts playback, so the block leaves the playhead at exactly 768.
    workspace->ruler().onSeek(768);
    driver.renderBlock(256);
    EXPECT_EQ(engine.getSequencerPlayheadTick(), 768);
    EXPECT_EQ(moved.back(), 768);
    driver.stop();
}

TEST_F(DesktopTimelineWorkspaceTest, PassThroughsOfArmInputAndThePlayheadReset)
{
    int armChanges = 0;
    workspace->onInstrumentArmChanged = [&] { ++armChanges; };
    workspace->setAuditionEngine(&engine);
    // Track id 0 means no track: nothing is armed and the owner is not told.
    workspace->setInstrumentTrackArmed(0, true);
    EXPECT_EQ(armChanges, 0);
    EXPECT_EQ(area().getArmedInstrumentTrackId(), 0u);
    workspace->setInstrumentTrackArmed(12, true);
    EXPECT_EQ(area().getArmedInstrumentTrackId(), 12u);
    EXPECT_EQ(armChanges, 1);
    workspace->setInstrumentTrackArmed(99, false);
    EXPECT_EQ(area().getArmedInstrumentTrackId(), 0u) << "disarming clears whichever track was armed";

    // A track that was never given an input reads as channel 0.
    EXPECT_EQ(workspace->audioTrackInputChannelStart(4242), 0);
    // The channel is the number after the colon, for both the plain and the mono form. An id
    // without a usable number, or with a negative one, gives 0, so the result can serve as a
    // channel index.
    const std::pair<const char*, int> inputs[] = { { "device:3", 3 },    { "device-mono:5", 5 }, { "system:audio", 0 },
                                                   { "device:-4", 0 },   { "device:x", 0 } };
    for (const auto& [id, channel] : inputs)
    {
        workspace->setAudioTrackInputSourceId(4, id);
        EXPECT_EQ(workspace->audioTrackInputChannelStart(4), channel) << id;
    }
    workspace->setAudioTrackInputSourceId(0, "device:1");
    EXPECT_EQ(area().audioTrackInputSourceId(0), "device:0") << "track 0 is ignored";

    // The line stands at tick 0 while reset, wherever the transport is.
    test::FakeAudioIODevice device;
    test::OfflineAudioDriver driver(engine, device, { 2, 0, 256 });
    driver.start();
    workspace->ruler().onSeek(768);
    driver.renderBlock(256);
    // No frame callback runs in this fixture, so the overlay is brought up to date by hand before
    // its line is read.
    area().syncPlayheadOverlayBounds(1.0);
    // A bar is 384 ticks, so tick 768 lies two bars in, and 2 x 88 = 176.
    EXPECT_NEAR(area().playheadOverlay().lineX, 176.0, 2.0) << "bar 3 at 88 px per bar";
    workspace->setPlayheadVisualReset(true);
    // Read without another sync: the reset must move the line by itself while the engine still
    // stands at 768.
    EXPECT_EQ(area().playheadOverlay().lineX, 0.0);
    driver.stop();
}

TEST_F(DesktopTimelineWorkspaceTest, ZoomStepsKeepTheMiddleOfTheClipAreaInPlace)
{
    int viewChanges = 0;
    area().onViewChanged = [&] { ++viewChanges; };
    view().scrollX = 300;
    // Gives the position under the middle of the 1000 px clip area in bars, not ticks: at the
    // start (500 + 300) / 88, about 9.09.
    const auto tickUnderMiddle = [&] { return (500.0 + view().scrollX) / view().pixelsPerBar; };
    const double before = tickUnderMiddle();
    workspace->toolbarStrip().onZoomIn();
    // 88 x 1.32 = 116.16 becomes 116, and on the way back 116 x 0.78 = 90.48 becomes 90, so
    // zooming in and out again does not return to 88.
    EXPECT_EQ(view().pixelsPerBar, 116);
    // The scroll offset is in whole pixels, so the position is compared in pixels at the new zoom,
    // with one pixel allowed for rounding.
    EXPECT_NEAR(tickUnderMiddle() * 116, before * 116, 1.0) << "within a pixel";
    workspace->toolbarStrip().onZoomOut();
    EXPECT_EQ(view().pixelsPerBar, 90);
    EXPECT_NEAR(tickUnderMiddle() * 90, before * 90, 1.0);
    EXPECT_EQ(viewChanges, 2);

    // 24 and 32768 are the ends of the zoom range. A step beyond either is clamped to the same
    // value, which must count as no change.
    view().pixelsPerBar = 24;
    area().zoomBy(0.78f);
    EXPECT_EQ(view().pixelsPerBar, 24);
    view().pixelsPerBar = 32768;
    area().zoomBy(1.32f);
    EXPECT_EQ(view().pixelsPerBar, 32768);
    EXPECT_EQ(viewChanges, 2) << "no change notifies nothing";
}

TEST_F(DesktopTimelineWorkspaceTest, LeavingListenStopsListeningOnce)
{
    int stops = 0;
    workspace->onStopListen = [&] { ++stops; };
    workspace->setEditTool(TimelineEditTool::LISTEN);
    area().setListenActive(true);
    // Choosing LISTEN again is not leaving it, so listening goes on.
    workspace->setEditTool(TimelineEditTool::LISTEN);
    EXPECT_EQ(stops, 0);
    workspace->setEditTool(TimelineEditTool::SELECT);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(area().isListenActive());
    EXPECT_TRUE(workspace->toolbarStrip().toolButton(TimelineEditTool::SELECT).isLit());
    // Listening has already ended, so a further tool change must not call the owner a second time.
    workspace->setEditTool(TimelineEditTool::CUT);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(workspace->toolbarStrip().toolButton(TimelineEditTool::CUT).isLit());
}

TEST_F(DesktopTimelineWorkspaceTest, MuteLightsForAPadWithoutARowAndClearsInOneStep)
{
    std::vector<juce::String> begun;
    int finished = 0, cancelled = 0;
    workspace->onBeginProjectUndoGesture = [&](const juce::String& name) { begun.push_back(name); };
    workspace->onFinishProjectUndoGesture = [&] { ++finished; };
    workspace->onCancelProjectUndoGesture = [&] { ++cancelled; };
    workspace->setAuditionEngine(&engine);

    // A pad of group H: no pattern places it, so no row shows it.
    const auto& group = session.getProject().groups().back();
    const auto pad = group.padTracks()[3].id();
    // Works on a copy of the mix state; the mute takes effect when the session stores it below.
    auto mix = group.padTracks()[3].mixState();
    mix.muted = true;
    ASSERT_TRUE(session.setPadMixState(pad, mix));
    // Confirms the premise: if a row did show this pad, the flag below could come from the rows
    // alone.
    for (const auto& row : area().getRows())
        EXPECT_FALSE(row.padTrackId == pad);
    // The flag has to look at the project's pads as well as the rows, or a muted pad with no row
    // would stay silent with no light to show it.
    EXPECT_TRUE(area().hasTimelineMixFlag(MixButton::mute));
    EXPECT_FALSE(area().hasTimelineMixFlag(MixButton::solo));
    EXPECT_FALSE(area().hasTimelineMixFlag(MixButton::arm));

    auto& ruler = workspace->ruler();
    ruler.onClearMute();
    // One begin and one finish, so a single undo brings back all the mutes that were cleared.
    EXPECT_EQ(begun, std::vector<juce::String> { "Change MUTE to OFF for all timeline tracks" });
    EXPECT_EQ(finished, 1);
    // Looked up again by id, so the check reads the session's present state and not the copy made
    // above.
    EXPECT_FALSE(session.findPadTrack(pad)->mixState().muted);
    EXPECT_FALSE(area().hasTimelineMixFlag(MixButton::mute));

    // Nothing soloed: no step at all.
    begun.clear();
    int rulerStateChanges = 0;
    area().onTimelineStateChanged = [&] { ++rulerStateChanges; };
    // The return value counts the tracks changed; with 0 the area must not report a state change
    // either.
    EXPECT_EQ(area().clearTimelineMixFlag(MixButton::solo), 0);
    ruler.onClearSolo();
    EXPECT_TRUE(begun.empty());
    EXPECT_EQ(finished, 1);
    // Shows that no gesture was opened and then cancelled: the check for something to clear comes
    // before the begin.
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(rulerStateChanges, 0);
}

// The page as drawn: the strip with SELECT underlined, the ruler with the song loop over bars 3
// and 4, and the track area below (kept as a test artifact to look at).
TEST_F(DesktopTimelineWorkspaceTest, ThePageDrawsItsStripRulerAndLoop)
{
    engine.setSequencerSongLoopEnabled(true);
    // Start and length, not start and end: bar 3 begins at 2 x 384 = 768, and two bars last
    // another 768.
    engine.setSequencerSongLoopRange(768, 768);
    workspace->setAuditionEngine(&engine);
    // Coordinates in the image are the workspace's own, so the checks below add 42 to reach into
    // the ruler.
    const auto shot = workspace->createComponentSnapshot(workspace->getLocalBounds(), true, 1.0f);
    test::saveTestArtifact(shot, "song-page-in-process.png");
    const auto colour = [&](int x, int y) { return shot.getPixelAt(x, y).getARGB(); };
    EXPECT_EQ(colour(600, 3), 0xFF10181Du) << "strip";
    // Row 41 is the last of the strip's 42 rows.
    EXPECT_EQ(colour(600, 41), 0xFF243138u) << "strip's bottom line";
    EXPECT_EQ(colour(12 + 35, 6 + 28), 0xFF22D3C5u) << "SELECT's underline";
    EXPECT_EQ(colour(230, 42 + 3), 0xFF0D151Au) << "ruler";
    // The loop at 38 % accent over the ruler between its handles.
    const auto loop = shot.getPixelAt(220 + 240, 42 + 13);
    // At 88 px per bar the loop spans 176 to 352 px of the clip area, so the probe at 240 is well
    // inside it. The blend gives a green of about 21 + 0.38 x 190 = 93 and a blue of about 26 +
    // 0.38 x 171 = 91.
    const auto expected = juce::Colour(0xFF0D151Au).interpolatedWith(juce::Colour(0xFF22D3C5u), 0.38f);
    // The limit of 12 applies to the green and blue differences added together, which leaves room
    // for rounding in the blend.
    EXPECT_LE(std::abs(loop.getGreen() - expected.getGreen()) + std::abs(loop.getBlue() - expected.getBlue()), 12);
}

} // namespace
