// LISTEN's solo routing, the shortcut commands as the controller runs them (with a key changed on
// the SHORTCUTS page taking effect at once) and the song grid steps as undo steps.
#include "tests/desktop/commands/TimelineCommandsControllerFixture.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadAuditionEngine.h"
#include "desktop/settings/SettingsModal.h"
#include "sequencer/realtime/SongTimelineGrid.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopSongGridStepper;
using desktop::DesktopTimelineListen;
using Action = desktop::SettingsShortcutAction;

// Runs against the fixture's real controller and project. The two solo tests build a fresh mixer
// routing snapshot from the session, let a static DesktopTimelineListen function patch it, and
// read the solo, mute and monitoring flags back. The start and stop test builds its own listen
// object on the controller's ports with counting callbacks. The grid and tool tests go through the
// controller's shortcut dispatch and check the arrangement, the undo names and the toolbar state
// it leaves. Clips and tracks must be placed before a snapshot is built, since the patch finds its
// routes there.
class TimelineListenAndShortcutsTest : public TimelineCommandsControllerFixture
{
protected:
    std::unique_ptr<audio::MixerRoutingSnapshot> routing()
    {
        auto snapshot = std::make_unique<audio::MixerRoutingSnapshot>();
        session().buildMixerRoutingSnapshot(*snapshot, 0);
        return snapshot;
    }
    sequencer::SongTimelineGrid grid() { return arrangement().songTimelineGrid(); }
};

// Solo flags and mute flags are checked separately, because the patch sets both: the chosen pad
// and its group are soloed, and the others are muted outright.
TEST_F(TimelineListenAndShortcutsTest, ListeningToAPadClipSolosItsPadAndGroupAndMutesEveryTrack)
{
    const auto track = placeClip(tone("a", 440.0, 0.25), 0);
    // With 128 pads over 8 groups there are 16 to a group, so pad 17 lies in group 1, counted from
    // zero, which is the group the pattern is made in.
    const auto clips = placePadClips(1, { 17 }, 0);
    ASSERT_EQ(clips.size(), 1u);
    auto snapshot = routing();
    // Switched on by hand so that the later check shows the patch clearing it, not a default that
    // was off already.
    snapshot->audioTrackRoutes[0].inputMonitoring = true;
    const auto master = snapshot->masterRoute.gain;

    // The second id belongs to no clip. It is passed along with a real one to show that a missing
    // clip is skipped and does not cancel the solo of the other.
    DesktopTimelineListen::applyTimelineListenPadClipSoloToSnapshot(*snapshot, arrangement(), { clips[0], 424242 });
    EXPECT_TRUE(snapshot->anyPadSoloed);
    EXPECT_TRUE(snapshot->anyGroupSoloed);
    EXPECT_FALSE(snapshot->anyAudioTrackSoloed);
    for (int pad = 0; pad < 128; ++pad)
    {
        const auto& route = snapshot->padRoutes[static_cast<std::size_t>(pad)].route;
        EXPECT_EQ(route.soloed, pad == 17) << pad;
        EXPECT_EQ(route.muted, pad != 17) << pad;
    }
    for (int group = 0; group < 8; ++group)
    {
        EXPECT_EQ(snapshot->groupRoutes[static_cast<std::size_t>(group)].soloed, group == 1) << group;
        EXPECT_EQ(snapshot->groupRoutes[static_cast<std::size_t>(group)].muted, group != 1) << group;
    }
    // Guards the reads of index 0 below; the one placed clip brought one track.
    ASSERT_EQ(snapshot->readableAudioTrackRouteCount(), 1);
    EXPECT_EQ(snapshot->audioTrackRoutes[0].trackId, track.audioTrackId);
    EXPECT_TRUE(snapshot->audioTrackRoutes[0].route.muted);
    EXPECT_FALSE(snapshot->audioTrackRoutes[0].inputMonitoring);
    EXPECT_EQ(snapshot->masterRoute.gain, master);

    // Clips that are all gone mute every pad and group.
    auto none = routing();
    DesktopTimelineListen::applyTimelineListenPadClipSoloToSnapshot(*none, arrangement(), { 424242 });
    // With no solo flag set, the silence has to come from the mute flags checked next.
    EXPECT_FALSE(none->anyPadSoloed);
    EXPECT_TRUE(none->padRoutes[17].route.muted);
    EXPECT_TRUE(none->groupRoutes[1].muted);
}

TEST_F(TimelineListenAndShortcutsTest, ListeningToAnAudioOrMidiClipSolosOnlyItsTrackWithoutInputMonitoring)
{
    // No lane is given, so each clip lands on a new track. With the instrument track that makes
    // the three routes counted below.
    const auto first = placeClip(tone("a", 440.0, 0.25), 0);
    const auto second = placeClip(tone("b", 220.0, 0.25), 0);
    std::uint64_t instrument = 0;
    ASSERT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer(), instrument));
    const auto midiClip = arrangement().createMidiClip(instrument, 0, 384);
    ASSERT_NE(midiClip, 0u);

    struct Case
    {
        const char* name;
        // The lambdas capture the clip results by reference, so the clips have to exist before the
        // table is filled.
        std::function<void(audio::MixerRoutingSnapshot&)> patch;
        std::uint64_t soloTrack; // 0: none
    };
    // Clip id 0 in the last case finds no clip, so no track is soloed and all three end up muted.
    const std::vector<Case> cases {
        { "audio clip",
          [&](auto& s) { DesktopTimelineListen::applyTimelineListenAudioClipSoloToSnapshot(s, arrangement(), second.audioClipId); },
          second.audioTrackId },
        { "MIDI clip",
          [&](auto& s) { DesktopTimelineListen::applyTimelineListenMidiClipSoloToSnapshot(s, arrangement(), midiClip); },
          instrument },
        { "no clip", [&](auto& s) { DesktopTimelineListen::applyTimelineListenAudioClipSoloToSnapshot(s, arrangement(), 0); },
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto snapshot = routing();
        for (auto& route : snapshot->audioTrackRoutes)
            route.inputMonitoring = true;
        c.patch(*snapshot);
        EXPECT_FALSE(snapshot->anyPadSoloed);
        EXPECT_FALSE(snapshot->anyGroupSoloed);
        EXPECT_EQ(snapshot->anyAudioTrackSoloed, c.soloTrack != 0);
        EXPECT_TRUE(snapshot->padRoutes[0].route.muted);
        EXPECT_TRUE(snapshot->groupRoutes[0].muted);
        ASSERT_EQ(snapshot->readableAudioTrackRouteCount(), 3);
        for (int index = 0; index < 3; ++index)
        {
            const auto& route = snapshot->audioTrackRoutes[static_cast<std::size_t>(index)];
            // A soloTrack of 0 matches no track id, so the same two comparisons also cover the
            // case without a clip.
            EXPECT_EQ(route.route.soloed, route.trackId == c.soloTrack) << route.trackId;
            EXPECT_EQ(route.route.muted, route.trackId != c.soloTrack) << route.trackId;
            EXPECT_FALSE(route.inputMonitoring);
        }
    }
    // If both clips shared a track, the audio case could not tell the right track from the wrong
    // one.
    EXPECT_NE(first.audioTrackId, second.audioTrackId);
}

TEST_F(TimelineListenAndShortcutsTest, AListenThatFindsNothingPlaysNothingAndAStopWithoutListeningDoesNothing)
{
    int normalPublications = 0;
    int visualResets = 0;
    // The counters replace two callbacks in this local set of ports before the listen object
    // receives it; the remaining ports stay the controller's own.
    auto ports = impl().listenPorts();
    ports.publishNormalRouting = [&] { ++normalPublications; };
    ports.setPlayheadVisualReset = [&](bool) { ++visualResets; };
    DesktopTimelineListen listen(ports);

    listen.stopTimelineListen();
    EXPECT_EQ(normalPublications, 0);
    EXPECT_EQ(visualResets, 0);

    using Request = desktop::TimelineListenRequest;
    const auto unknownKind = static_cast<Request::Kind>(7);
    // These requests name a kind but leave the clip ids at their defaults, so there is nothing to
    // find.
    for (const auto& request : { Request { .kind = Request::audioClip }, Request { .kind = Request::midiClip },
                                 Request { .kind = Request::padClips }, Request { .kind = unknownKind } })
    {
        listen.startTimelineListen(request);
        EXPECT_FALSE(listen.isListening()) << request.kind;
    }
    EXPECT_EQ(normalPublications, 4) << "each failed start goes back to the normal routing";
    EXPECT_FALSE(engine().isSequencerTransportPlaying());

    const auto clip = placeClip(tone("a", 440.0, 0.25), 0);
    // A start tick before the song's beginning does not make the start fail.
    listen.startTimelineListen({ .kind = Request::audioClip, .startTick = -96, .audioClipId = clip.audioClipId });
    EXPECT_TRUE(listen.isListening());
    listen.stopTimelineListen();
    EXPECT_FALSE(listen.isListening());
    // Four failed starts plus this stop make five; the successful start added none.
    EXPECT_EQ(normalPublications, 5);
}

TEST_F(TimelineListenAndShortcutsTest, GridStepsAreUndoStepsAndStopAtBothEnds)
{
    ASSERT_TRUE(arrangement().setSongTimelineGrid(sequencer::SongTimelineGrid::Bar));
    // Counted after the direct change to Bar, so that the shortcut's own step is the one measured.
    const auto steps = undoNames().size();
    EXPECT_TRUE(impl().performShortcutAction(Action::increaseTimelineGrid));
    EXPECT_EQ(grid(), sequencer::SongTimelineGrid::HalfBar);
    ASSERT_EQ(undoNames().size(), steps + 1);
    EXPECT_EQ(undoNames().back(), "Change SONG GRID to 1/2");
    EXPECT_EQ(Access::ui(impl()).timelineWorkspace.toolbarStrip().gridLabelText(), "1/2");

    auto& stepper = Access::songGridStepper(impl());
    struct Case
    {
        sequencer::SongTimelineGrid at;
        int step;
        bool canStep;
    };
    // ThirtySecond is the fine end and NoSnap the other. A step of 0 is refused even in the
    // middle, as it would change nothing.
    for (const auto& c : { Case { sequencer::SongTimelineGrid::ThirtySecond, 1, false },
                           Case { sequencer::SongTimelineGrid::NoSnap, -1, false },
                           Case { sequencer::SongTimelineGrid::Quarter, 0, false },
                           Case { sequencer::SongTimelineGrid::NoSnap, 1, true },
                           Case { sequencer::SongTimelineGrid::ThirtySecond, -1, true } })
    {
        // Steps run from -1 to 1, so the number is unique per case: grid value 3 with step -1
        // gives 29.
        SCOPED_TRACE(static_cast<int>(c.at) * 10 + c.step);
        // Also passes when the setter reports no change because the grid is already there.
        ASSERT_TRUE(arrangement().setSongTimelineGrid(c.at) || grid() == c.at);
        EXPECT_EQ(stepper.canStepSongTimelineGrid(c.step), c.canStep);
        const auto before = undoNames().size();
        if (!c.canStep)
        {
            stepper.setSongTimelineGridFromUiWithUndo(c.step);
            EXPECT_EQ(grid(), c.at);
            EXPECT_EQ(undoNames().size(), before) << "no step when nothing changes";
        }
    }
    // The 9 is treated as 5, so one step up gives 6 and one step down gives 4.
    EXPECT_EQ(DesktopSongGridStepper::songGridStepTarget(9, 1), 6) << "a stored value above 6 steps as 1/16";
    EXPECT_EQ(DesktopSongGridStepper::songGridStepTarget(9, -1), 4);
    EXPECT_EQ(DesktopSongGridStepper::songGridStepTarget(1, 2), 3);
}

TEST_F(TimelineListenAndShortcutsTest, ToolsUndoAndAChangedKeyAsTheControllerRunsThem)
{
    auto& workspace = Access::ui(impl()).timelineWorkspace;
    int toolChanges = 0;
    // The controller's own handler is kept and called from the counting one, so tool changes still
    // reach it.
    auto previous = workspace.toolbarStrip().onToolChanged;
    workspace.toolbarStrip().onToolChanged = [&](desktop::TimelineEditTool tool) {
        ++toolChanges;
        if (previous)
            previous(tool);
    };
    ASSERT_EQ(workspace.viewState().tool, desktop::TimelineEditTool::SELECT);
    EXPECT_TRUE(impl().performShortcutAction(Action::selectTimelineTool));
    EXPECT_EQ(toolChanges, 0) << "SELECT on SELECT calls no callback";
    EXPECT_TRUE(impl().handleDesktopShortcut(juce::KeyPress('4')));
    EXPECT_EQ(workspace.viewState().tool, desktop::TimelineEditTool::LISTEN);
    EXPECT_EQ(toolChanges, 1);

    // An effect editor window hands its other keys to the same dispatch.
    workspace.setEditTool(desktop::TimelineEditTool::SELECT);
    auto& effectEditors = Access::ui(impl()).insertEffectEditor;
    ASSERT_TRUE(effectEditors.onShortcutKey);
    EXPECT_TRUE(effectEditors.onShortcutKey(juce::KeyPress('4')));
    EXPECT_EQ(workspace.viewState().tool, desktop::TimelineEditTool::LISTEN);
    // False tells the editor window that no command took the key.
    EXPECT_FALSE(effectEditors.onShortcutKey(juce::KeyPress('J', juce::ModifierKeys::commandModifier, 0)));

    core().undoService.clearHistory();
    EXPECT_TRUE(impl().performShortcutAction(Action::undo)) << "an empty history: handled, nothing undone";

    int menuRefreshes = 0;
    controller->onMenuStateChanged = [&] { ++menuRefreshes; };
    auto& dialog = *Access::ui(impl()).settingsModal;
    ASSERT_TRUE(dialog.onShortcutChanged);
    // Calls the dialog's callback directly, as a changed key on the page would.
    dialog.onShortcutChanged(Action::listenTimelineTool, "CMND/CTRL+SHIFT+L");
    EXPECT_EQ(menuRefreshes, 1);
    EXPECT_EQ(controller->shortcutTextForMenuAction(Action::listenTimelineTool), "CMND/CTRL+SHIFT+L");
    EXPECT_FALSE(impl().handleDesktopShortcut(juce::KeyPress('4'))) << "the old key is free at once";
    // The tool is still LISTEN from the earlier key, so it is reset here; otherwise the last check
    // would pass without the new key working.
    workspace.setEditTool(desktop::TimelineEditTool::SELECT);
    const auto shifted = juce::KeyPress('L', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_TRUE(impl().handleDesktopShortcut(shifted));
    EXPECT_EQ(workspace.viewState().tool, desktop::TimelineEditTool::LISTEN);

    dialog.onShortcutChanged(static_cast<Action>(28), "CMND/CTRL+SHIFT+J");
    EXPECT_EQ(menuRefreshes, 2) << "an unknown action changes nothing but the menu is refreshed all the same";
}

} // namespace
} // namespace nolk::test
