// The controller's wiring through the real controller: the MCP hook bundle it hands the
// service, the keyboard panel's grid queries, the HISTORY modal, the metronome undo step and
// the menu facade's Edit and View entries.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopActivePadGrid.h"
#include "domain/PadSource.h"
#include "desktop/controller/DesktopAudioDeviceRecoverySteps.h"
#include "desktop/controller/DesktopTimelineEditMenu.h"
#include "desktop/controller/undo/DesktopMetronomeSettingsUndoAction.h"
#include "desktop/settings/SettingsShortcutItems.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace nolk;
using namespace nolk::desktop;

// The armed instrument track the timeline would report.
class ArmedTrackView final : public DesktopControllerView
{
public:
    void refreshUndoHistory(const std::vector<juce::String>&) override {}
    void refreshAfterUndoRedo() override {}
    void showCrashRecovery(const juce::String&, const juce::File&, nolk::desktop::DesktopCrashRecoveryActions) override {}
    // Returns the field as it is at the time of the call, so a test can arm a track after the
    // controller is built just by writing the field.
    std::uint64_t armedInstrumentTrackId() const override { return armedTrack; }
    // Fixed to chords, so a test can tell whether the keys follow the grid or the armed track.
    DesktopPadMode padModeOnScreen() const override { return DesktopPadMode::chords; }
    // Zero stands for no armed track.
    std::uint64_t armedTrack = 0;
};

class DesktopControllerWiringTest : public nolk::test::DesktopControllerFixture
{
protected:
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    // Reads the callbacks from the service itself, so the tests call what the controller really
    // handed over and not a bundle built again for the test.
    const DesktopMcpServiceCallbacks& mcpHooks() { return Access::mcpService(impl())->getCallbacks(); }
    // Goes through readBack on each call and not through the controller's fields, so a setting
    // counts only once it has been stored.
    juce::String storedSetting(const char* key) { return readBack()->getValue(key); }

    std::unique_ptr<DesktopPlayerComponent> controller = makeController({});
};

TEST_F(DesktopControllerWiringTest, TheServiceGetsAll52HooksFilled)
{
    const auto& h = mcpHooks();
    // Each hook is turned into a bool that says whether a function is set. A failure names the
    // position, counted from 0: play is 0 and clearOldDiagnostics is 51.
    const std::vector<bool> set {
        bool(h.play), bool(h.pause), bool(h.stop), bool(h.recordArm), bool(h.panic), bool(h.loadProject),
        bool(h.beginSequencerUndoGesture), bool(h.finishSequencerUndoGesture), bool(h.beginProjectUndoGesture),
        bool(h.finishProjectUndoGesture), bool(h.cancelProjectUndoGesture), bool(h.cancelProjectUndoGestureAndRestore),
        bool(h.browserTool), bool(h.openPadInstrumentEditor), bool(h.openInstrumentTrackEditor),
        bool(h.midiInstrumentIoState), bool(h.metronomeState), bool(h.applyMetronomeSettings),
        bool(h.audioDeviceSettingsState), bool(h.applyAudioBlockSize), bool(h.applyAudioInputChannel),
        bool(h.audioImportSettingsState), bool(h.applyAudioImportSettings), bool(h.themePaletteState),
        bool(h.setThemePalettePreset), bool(h.invertPadsState), bool(h.setInvertPads), bool(h.workspaceWindowState),
        bool(h.toggleWorkspace), bool(h.setWorkspaceDetached), bool(h.setWorkspacePanePage),
        bool(h.setWorkspaceSplitRatio), bool(h.scanFormatModeId), bool(h.scanFormatModeLabel),
        bool(h.setScanFormatModeId), bool(h.scannedPlugins), bool(h.effectPlugins), bool(h.setScannedPluginEnabled),
        bool(h.customScanPaths), bool(h.addCustomScanPath), bool(h.removeCustomScanPath), bool(h.timelineTool),
        bool(h.requestTimelineStemSeparation), bool(h.timelineStemSeparationJob), bool(h.cancelTimelineStemSeparation),
        bool(h.cancelAudioMidiExtraction), bool(h.diagnosticsState), bool(h.exportSupportBundle),
        bool(h.requestSafeMode), bool(h.listDiagnosticSessions), bool(h.lastCrashSummary), bool(h.clearOldDiagnostics)
    };
    // This counts the entries written above, not the fields of the struct, so a new hook has to be
    // added to the list and to this number.
    ASSERT_EQ(set.size(), 52u);
    for (std::size_t i = 0; i < set.size(); ++i)
        EXPECT_TRUE(set[i]) << "hook " << i;
}

TEST_F(DesktopControllerWiringTest, McpHooksReachTheRealController)
{
    const auto& h = mcpHooks();

    // Undo gestures: none during an undo, and a second project begin keeps the first open.
    ASSERT_TRUE(h.beginProjectUndoGesture("Add track"));
    // The refused begin must leave the first gesture alone, which the next check shows; a single
    // cancel is then enough to close it.
    EXPECT_FALSE(h.beginProjectUndoGesture("Rename track"));
    EXPECT_TRUE(Access::projectUndoGesture(impl()).isProjectGestureOpen());
    h.cancelProjectUndoGesture();
    EXPECT_FALSE(Access::projectUndoGesture(impl()).isProjectGestureOpen());

    // Compared as text on one line, so the names, their order and the values are all fixed. With
    // no extraction running, the call still succeeds and reports that nothing was cancelled.
    EXPECT_EQ(juce::JSON::toString(h.cancelAudioMidiExtraction(), true),
              R"({"ok": true, "cancelRequested": false, "running": false})");

    // Detaching while detached still answers with the state.
    const auto first = h.setWorkspaceDetached(true);
    const auto again = h.setWorkspaceDetached(true);
    EXPECT_TRUE(static_cast<bool>(again["detached"]));
    EXPECT_EQ(juce::JSON::toString(first), juce::JSON::toString(again));
    // Attached again, so the pattern check below starts from the embedded workspace.
    h.setWorkspaceDetached(false);

    // PLAY with the pattern target on an empty group creates the first pattern.
    ASSERT_TRUE(Access::core(impl()).session.setActivePlaybackTarget(domain::PlaybackTarget::pattern()));
    h.play();
    const auto& patterns = Access::core(impl()).engine->sequencerPatternEngine();
    ASSERT_EQ(patterns.getPatternCount(), 1);
    // The id is looked up from position 0, so the test does not depend on how pattern ids are
    // given out.
    const auto* pattern = patterns.findPattern(patterns.getPatternIdAt(0));
    EXPECT_EQ(pattern->name, "PATTERN 1");
    EXPECT_EQ(pattern->bars, 2);
    EXPECT_EQ(pattern->timing, sequencer::TimingDivision::Sixteenth);
    EXPECT_EQ(pattern->swingPercent, 50);
    h.stop();
}

TEST_F(DesktopControllerWiringTest, McpMetronomeChangesAreOneStoredUndoStep)
{
    const auto& h = mcpHooks();
    // Two of the values test the limits of what is stored: 0.333333333 is written with six
    // decimals as 0.333333, and 7 is brought down to 1.
    auto arguments = juce::JSON::parse(R"({"division": "1/8", "barAccent": 0.333333333, "eighthAccent": 7})");
    const auto state = h.applyMetronomeSettings(arguments);
    EXPECT_TRUE(static_cast<bool>(state["ok"]));
    EXPECT_EQ(state["division"].toString(), "1/8");
    EXPECT_EQ(storedSetting(DesktopMetronomeSettings::divisionKey), "1/8");
    EXPECT_EQ(storedSetting(DesktopMetronomeSettings::barAccentKey), "0.333333");
    EXPECT_EQ(storedSetting(DesktopMetronomeSettings::eighthAccentKey), "1.000000") << "levels are clamped";
    // Three settings changed in one call must make one step, not three.
    EXPECT_EQ(Access::core(impl()).undoService.undoNamesNewestFirst(),
              (std::vector<juce::String> { "Change METRONOME settings" }));

    // The division is valid, but one bad field refuses the whole call, and the message lists the
    // accepted types.
    const auto refused = h.applyMetronomeSettings(juce::JSON::parse(R"({"division": "1/8", "type": "LOUD"})"));
    EXPECT_FALSE(static_cast<bool>(refused["ok"]));
    EXPECT_EQ(refused["error"].toString(), "type must be one of REC, PLAY, PLAY + REC, NO METRONOME");
    // An empty var is not an object, so the call is refused before any field is read.
    EXPECT_EQ(h.applyMetronomeSettings(juce::var())["error"].toString(), "Arguments must be an object");
    EXPECT_EQ(Access::core(impl()).undoService.visibleUndoNames().size(), 1u) << "a refused call records nothing";

    ASSERT_TRUE(impl().undoFromUi());
    // Undo has to restore three places: the live settings, the stored text and the values shown in
    // the dialog. Division 4 is the quarter that the store writes as 1/4.
    EXPECT_EQ(Access::metronomeSettings(impl()).division, 4);
    EXPECT_EQ(storedSetting(DesktopMetronomeSettings::divisionKey), "1/4") << "undo persists";
    EXPECT_EQ(Access::ui(impl()).metronomeModal.shownSettings().division, 4) << "undo updates the dialog";
}

TEST_F(DesktopControllerWiringTest, TheMetronomeStepSkipsItsFirstPerformOnly)
{
    DesktopMetronomeSettings before;
    DesktopMetronomeSettings after = before;
    after.division = 16;
    // Above the top level of 1 on purpose: the callback checks that what it is given has been
    // limited.
    after.quarterAccent = 2.0f;
    std::vector<int> applied;
    // Only the division is noted, which is enough to tell the two sides apart: 4 is before and 16
    // is after.
    DesktopMetronomeSettingsUndoAction step([&](const DesktopMetronomeSettings& s) {
        applied.push_back(s.division);
        EXPECT_LE(s.quarterAccent, 1.0f);
        return true;
    }, before, after);
    EXPECT_TRUE(step.perform());
    EXPECT_TRUE(applied.empty()) << "the change was made before the step was recorded";
    // Undo applies the old settings, and the second perform, which is the redo, applies the new
    // ones. That gives 4 and then 16, with no entry from the first perform.
    EXPECT_TRUE(step.undo());
    EXPECT_TRUE(step.perform());
    EXPECT_EQ(applied, (std::vector<int> { 4, 16 }));

    // Without a callback the first perform still succeeds, since it has nothing to apply. Undo and
    // redo both need the callback and report failure.
    DesktopMetronomeSettingsUndoAction empty({}, before, after);
    EXPECT_TRUE(empty.perform());
    EXPECT_FALSE(empty.undo());
    EXPECT_FALSE(empty.perform());

    // Equal settings (within 0.0001) record nothing; an empty name gets the default.
    auto nearlyEqual = before;
    // A difference of 0.00005 is half the tolerance, so it counts as no change.
    nearlyEqual.barAccent -= 0.00005f;
    impl().recordMetronomeSettingsChange(before, nearlyEqual, {});
    EXPECT_TRUE(Access::core(impl()).undoService.visibleUndoNames().empty());
    impl().recordMetronomeSettingsChange(before, after, {});
    EXPECT_EQ(Access::core(impl()).undoService.visibleUndoNames(),
              (std::vector<juce::String> { "Change METRONOME settings" }));
}

TEST_F(DesktopControllerWiringTest, HistoryOpensFreshWithTheNewestStepOnTop)
{
    auto& modal = Access::ui(impl()).undoHistoryModal;
    controller->openHistoryFromViewMenu();
    EXPECT_TRUE(modal.isVisible());
    // With no steps there is no row to go to, so the button has to start disabled.
    EXPECT_TRUE(modal.entries().empty());
    EXPECT_FALSE(modal.goToStepButton.isEnabled());
    EXPECT_EQ(modal.getBounds(), impl().getLocalBounds());

    auto before = Access::metronomeSettings(impl());
    // Applying and recording are separate calls, so each pass does both. The last line of the loop
    // moves the start along: the steps run 4 to 8 and 8 to 16. Without it the second step would go
    // back to 4 directly.
    for (int division : { 8, 16 })
    {
        auto after = before;
        after.division = static_cast<std::uint8_t>(division);
        impl().applyMetronomeSettings(after, true, false);
        impl().recordMetronomeSettingsChange(before, after, "Metronome " + juce::String(division));
        before = after;
    }
    EXPECT_EQ(modal.entries(), (std::vector<juce::String> { "Metronome 16", "Metronome 8" }))
        << "a shown modal follows the history";

    // A selection is made first so that the reopening has something to reset.
    modal.selectRow(1);
    ASSERT_TRUE(modal.goToStepButton.isEnabled());
    modal.setVisible(false);
    controller->openHistoryFromViewMenu();
    EXPECT_FALSE(modal.selectedRow().has_value());
    EXPECT_EQ(modal.scrollOffset(), 0);
    EXPECT_FALSE(modal.goToStepButton.isEnabled());

    // GO TO STEP on the older row undoes both steps.
    modal.selectRow(1);
    // Calls the handler directly. Row 1 is the older step, Metronome 8, and going to it undoes
    // that step as well: 16 goes back to 8 and then to 4, which leaves no entries.
    modal.goToStepButton.onClick();
    EXPECT_EQ(Access::metronomeSettings(impl()).division, 4);
    EXPECT_TRUE(modal.entries().empty());
}

TEST_F(DesktopControllerWiringTest, KeyboardPanelReadsTheGridTheUserSees)
{
    auto& keyboard = Access::ui(impl()).keyboardModal;
    using PadMode = ui::PadsWorkspaceComponent::PadMode;
    auto& host = Access::ui(impl()).lowerWorkspaceHost;
    // SLICES opens only on a sample pad with chop cues.
    auto& session = Access::core(impl()).session;
    // The source goes on the selected pad, because that is the pad the SLICES mode is checked
    // against.
    const auto first = session.getSelection().padTrackId;
    domain::AudioSampleSource sample;
    sample.asset.assetId = "chopped";
    sample.asset.packageRelativeAssetPath = "assets/chopped.wav";
    sample.metadata.sampleRate = 48000.0;
    sample.metadata.lengthInSamples = 48000;
    // One cue is enough to let the mode open.
    sample.chop.cueCount = 1;
    ASSERT_TRUE(session.setPadSource(first, domain::PadSource::audioSampleSource(sample)));
    // The two grids get different modes, so the keyboard's answer shows which grid it is reading.
    host.padsWorkspace().setPadMode(PadMode::slices);
    host.stepsWorkspace().embeddedPadsWorkspace().setPadMode(PadMode::chords);

    EXPECT_TRUE(keyboard.isSlicesModeActive());
    // Only the page changes here and no mode is set, so the new answer must come from asking the
    // grid of the page now shown.
    controller->openStepsFromViewMenu();
    EXPECT_TRUE(keyboard.isChordsModeActive()) << "STEPS has its own grid";
    EXPECT_FALSE(keyboard.isSlicesModeActive());

    impl().detachWorkspaceFromUi();
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    auto& detachedHost = Access::detachedWorkspaceWindow(impl())->content().topHost();
    // The grid is taken from the page the window's top pane shows. It is set to a third mode,
    // which neither of the main window's grids has, so a match cannot come from them.
    auto& detachedGrid = padGridOfShownPage(detachedHost);
    detachedGrid.setPadMode(PadMode::levels);
    EXPECT_TRUE(keyboard.isLevelsModeActive()) << "the detached window's grid";
    EXPECT_FALSE(keyboard.isChordsModeActive());
}

TEST(SettingsShortcutItemsTest, StoredTextsWinOverDefaultsAndTheTableIsInIdOrder)
{
    // An action's number is also its index in the table. An item put in the middle without its
    // enum value would give every later action its neighbour's entry.
    for (std::size_t i = 0; i < settingsShortcutItems.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(settingsShortcutItems[i].action), i);
    juce::PropertySet settings;
    settings.setValue("desktop.shortcut.undo", "CMND/CTRL+SHIFT+U");
    // A stored empty text is a value of its own and must not fall back to the default, or a
    // cleared shortcut would return at the next start.
    settings.setValue("desktop.shortcut.redo", "");
    EXPECT_EQ(loadSettingsShortcutText(&settings, SettingsShortcutAction::undo), "CMND/CTRL+SHIFT+U");
    EXPECT_EQ(loadSettingsShortcutText(&settings, SettingsShortcutAction::redo), "") << "a key cleared on purpose";
    // This key was not stored, so the default from the table is used.
    EXPECT_EQ(loadSettingsShortcutText(&settings, SettingsShortcutAction::toggleWorkspace), "=");
    // With no settings at all the defaults still apply, so the caller need not check for null.
    EXPECT_EQ(loadSettingsShortcutText(nullptr, SettingsShortcutAction::saveProject), "CMND/CTRL+S");
    // The cast lets a bare number in as an action; 28 must give an empty text and not some other
    // action's default.
    EXPECT_EQ(loadSettingsShortcutText(nullptr, static_cast<SettingsShortcutAction>(28)), "");
}

TEST_F(DesktopControllerWiringTest, MenuFacadeQueriesAndRefreshes)
{
    EXPECT_EQ(controller->shortcutTextForMenuAction(SettingsShortcutAction::undo), "CMND/CTRL+Z") << "the default";
    EXPECT_TRUE(controller->shortcutTextForMenuAction(static_cast<SettingsShortcutAction>(28)).isEmpty());
    // A negative number is refused as well as one that is too high, so both ends of the range are
    // checked.
    EXPECT_TRUE(controller->shortcutTextForMenuAction(static_cast<SettingsShortcutAction>(-1)).isEmpty());

    EXPECT_TRUE(controller->canPerformProjectMenuAction());
    // Sets the controller's own flag, so the query can be tested without running an export. It is
    // put back straight after, as the commands below expect no export.
    Access::renderExportRunning(impl()) = true;
    EXPECT_FALSE(controller->canPerformProjectMenuAction());
    Access::renderExportRunning(impl()) = false;

    int refreshes = 0;
    controller->onMenuStateChanged = [&refreshes] { ++refreshes; };
    controller->copyFromEditMenu();
    controller->pasteFromEditMenu();
    controller->duplicateFromEditMenu();
    controller->bounceToNewTrackFromEditMenu();
    controller->bounceInPlaceFromEditMenu();
    controller->reverseAudioClipFromEditMenu();
    // Six commands and six refreshes: one each, none skipped and none doubled.
    EXPECT_EQ(refreshes, 6) << "each command refreshes the menu, even with nothing to act on";

    // Steps the manager holds without a visible name cannot be undone from the menu.
    auto& undo = Access::core(impl()).undoService;
    undo.undoManager.beginNewTransaction();
    // The undo manager takes ownership of the action. It keeps the step because the first perform
    // succeeds even without a callback, which makes canUndo true although no name was recorded.
    undo.undoManager.perform(new DesktopMetronomeSettingsUndoAction({}, {}, {}));
    ASSERT_TRUE(undo.undoManager.canUndo());
    EXPECT_FALSE(controller->canUndoFromEditMenu());
    // The callback refers to a local counter and the controller lives longer than this function,
    // so it is cleared before the counter goes.
    controller->onMenuStateChanged = nullptr;
}

TEST_F(DesktopControllerWiringTest, ViewMenuDrivesTheModeBar)
{
    controller->toggleMetronomeFromViewMenu();
    EXPECT_TRUE(Access::ui(impl()).metronomeModal.isVisible());
    // The same entry closes what it opened, so the menu needs no separate close command.
    controller->toggleMetronomeFromViewMenu();
    EXPECT_FALSE(Access::ui(impl()).metronomeModal.isVisible());

    controller->openStepsFromViewMenu();
    EXPECT_EQ(Access::ui(impl()).lowerWorkspaceHost.getCurrentPage(), Page::STEPS);
    controller->openPadsFromViewMenu();
    EXPECT_EQ(Access::ui(impl()).lowerWorkspaceHost.getCurrentPage(), Page::PADS);

    controller->toggleWorkspaceFromViewMenu();
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl()));
    // Collapsing is the newest step in the history, so one undo shows the workspace again.
    controller->undoFromEditMenu();
    EXPECT_FALSE(Access::lowerWorkspaceCollapsed(impl()));
}

TEST_F(DesktopControllerWiringTest, SplitterDragsMoveTheSplitOnlyWhileTheWorkspaceShows)
{
    // A large window leaves the ratio limits in charge, as the panes' minimum heights in pixels do
    // not come into play.
    impl().setSize(1400, 1000);
    const auto start = Access::workspaceSplitRatio(impl());

    Access::lowerWorkspaceCollapsed(impl()) = true;
    impl().dragWorkspaceSplitter(10);
    EXPECT_EQ(Access::workspaceSplitRatio(impl()), start) << "collapsed: nothing changes";
    Access::lowerWorkspaceCollapsed(impl()) = false;

    // Far past the bottom, so the ratio stops at its upper limit of 0.64.
    impl().dragWorkspaceSplitter(100000);
    EXPECT_FLOAT_EQ(Access::workspaceSplitRatio(impl()), 0.64f);
    // The argument is a position and not a distance: starting from 0.64, a move of 5 pixels could
    // not bring the ratio below 0.5. A range is checked because the exact value depends on the
    // layout.
    impl().dragWorkspaceSplitter(-5);
    EXPECT_GE(Access::workspaceSplitRatio(impl()), 0.36f);
    EXPECT_LT(Access::workspaceSplitRatio(impl()), 0.5f);
}

TEST_F(DesktopControllerWiringTest, TheSplitterBarsDragStopsAtEitherPanesLimit)
{
    impl().setSize(1400, 1000);
    auto& splitter = Access::ui(impl()).workspaceSplitter;
    // The controller must have connected the bar; calling an empty function would throw.
    ASSERT_TRUE(static_cast<bool>(splitter.onDrag));
    // Works out the layout afresh from the current ratio with the layout's own function, so the
    // checks are in pixels and follow each drag.
    const auto timeline = [&] {
        return ui::calculateDesktopWorkspaceLayoutMetrics(impl().getLocalBounds(), Access::workspaceSplitRatio(impl()),
                                                          false);
    };
    const auto start = timeline();
    // The height the two panes share, without the bar between them. It stays the same while the
    // split moves.
    const int total = start.timelinePane.getHeight() + start.lowerPane.getHeight();

    splitter.onDrag(-5000);
    // The larger of two lower limits counts: 218 pixels or 36 percent. With a total of 800 the
    // share gives 288 and wins; the pixel limit takes over below a total of about 606.
    EXPECT_EQ(timeline().timelinePane.getHeight(), std::max(218, juce::roundToInt(total * 0.36f)));
    EXPECT_EQ(splitter.getY(), timeline().splitter.getY()) << "laid out again";
    splitter.onDrag(5000);
    // The mirror case: the lower pane keeps at least 278 pixels. With a total of 800 that allows
    // 522 and the share allows 512, so the share wins; below about 772 the pixel limit does.
    EXPECT_EQ(timeline().timelinePane.getHeight(), std::min(total - 278, juce::roundToInt(total * 0.64f)));
    // A reported top right below the header and 400 pixels down gives a 400 pixel timeline.
    splitter.onDrag(start.header.getBottom() + 400);
    // One pixel of slack, because the height is turned into a ratio and rounded back to whole
    // pixels.
    EXPECT_NEAR(timeline().timelinePane.getHeight(), 400, 1);

    Access::lowerWorkspaceCollapsed(impl()) = true;
    const auto ratio = Access::workspaceSplitRatio(impl());
    splitter.onDrag(-5000);
    EXPECT_EQ(Access::workspaceSplitRatio(impl()), ratio) << "collapsed: nothing changes";
    Access::lowerWorkspaceCollapsed(impl()) = false;
}

TEST_F(DesktopControllerWiringTest, OpeningAMidiClipKeepsADetachedWorkspaceOutAndIgnoresMissingClips)
{
    std::uint64_t trackId = 0;
    auto& session = Access::core(impl()).session;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(Access::core(impl()).sessionSequencer, trackId));
    // The clip is made directly in the engine's arrangement, and 0 is the id that stands for no
    // clip.
    const auto clipId = Access::core(impl()).engine->getSequencerArrangement().createMidiClip(trackId, 0, 960);
    ASSERT_NE(clipId, 0u);

    impl().detachWorkspaceFromUi();
    ASSERT_TRUE(Access::workspaceWindowState(impl()).detached);
    // The timeline's height with nothing below it, kept so that opening the clip can be seen to
    // shrink it and closing the clip to give it all back.
    const auto timelineAlone = Access::ui(impl()).timelineWorkspace.getHeight();
    // An id well away from the only clip, so the lookup must fail.
    impl().openMidiClipFromTimeline(clipId + 1000);
    EXPECT_EQ(Access::ui(impl()).midiClipEditor.getMidiClipId(), 0u) << "a missing clip does nothing";

    impl().openMidiClipFromTimeline(clipId);
    // Opening the clip must not attach the workspace: the flag, the window and the stored setting
    // are all checked, since each could change without the others.
    EXPECT_TRUE(Access::workspaceWindowState(impl()).detached);
    EXPECT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::detachedKey), "1");
    EXPECT_TRUE(Access::ui(impl()).midiClipEditor.isVisible());
    EXPECT_EQ(Access::ui(impl()).midiClipEditor.getMidiClipId(), clipId);
    EXPECT_GT(Access::ui(impl()).midiClipEditor.getHeight(), 0) << "the editor has the main window's lower area";
    EXPECT_LT(Access::ui(impl()).timelineWorkspace.getHeight(), timelineAlone);
    // The editor uses the area below the timeline alone; the embedded workspace host stays hidden
    // while its pages are in the other window.
    EXPECT_FALSE(Access::ui(impl()).lowerWorkspaceHost.isVisible());

    // Closing it gives the timeline the whole middle again; the workspace stays in its window.
    impl().closeMidiClipEditorInLowerWorkspace(false);
    EXPECT_FALSE(Access::ui(impl()).midiClipEditor.isVisible());
    EXPECT_EQ(Access::ui(impl()).timelineWorkspace.getHeight(), timelineAlone);
    EXPECT_TRUE(Access::workspaceWindowState(impl()).detached);
}

TEST_F(DesktopControllerWiringTest, AChosenPageClosesAnOpenClipGoesToTheDetachedTopPaneAndShowsACollapsedPane)
{
    std::uint64_t trackId = 0;
    ASSERT_TRUE(Access::core(impl()).session.createInstrumentTrackForSongTimeline(Access::core(impl()).sessionSequencer,
                                                                                  trackId));
    const auto clipId = Access::core(impl()).engine->getSequencerArrangement().createMidiClip(trackId, 0, 960);
    auto& undo = Access::core(impl()).undoService;

    // Embedded: the page takes the lower area back from the clip.
    impl().openMidiClipFromTimeline(clipId);
    ASSERT_TRUE(Access::ui(impl()).midiClipEditor.isVisible());
    Access::ui(impl()).modeBar.choosePage(Page::MIXER);
    EXPECT_FALSE(Access::ui(impl()).midiClipEditor.isVisible());
    // The editor must also let go of the clip: 0 here means it holds none, not merely that it is
    // hidden.
    EXPECT_EQ(Access::ui(impl()).midiClipEditor.getMidiClipId(), 0u);
    EXPECT_TRUE(Access::ui(impl()).lowerWorkspaceHost.isVisible());
    EXPECT_EQ(Access::ui(impl()).lowerWorkspaceHost.getCurrentPage(), Page::MIXER);

    // Collapsed: choosing a page shows the pane, and the next start shows it too.
    impl().toggleWorkspaceVisibilityFromUi();
    // Asserted so that the later 0 is known to be a change written by choosing the page and not a
    // value that was there before.
    ASSERT_EQ(storedSetting(DesktopWorkspaceWindowState::collapsedKey), "1");
    Access::ui(impl()).modeBar.choosePage(Page::PADS);
    EXPECT_FALSE(Access::lowerWorkspaceCollapsed(impl()));
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::collapsedKey), "0");

    // Detached: View > Piano and the page keys set the window's top pane, as a step of its own.
    impl().detachWorkspaceFromUi();
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    // Cleared after detaching, so the history below can hold only the step made by the page
    // choice.
    undo.clearHistory();
    Access::ui(impl()).modeBar.choosePage(Page::PIANO);
    EXPECT_EQ(Access::workspaceWindowState(impl()).leftPage, Page::PIANO);
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl())->content().topHost().getCurrentPage(), Page::PIANO);
    EXPECT_EQ(Access::workspaceWindowState(impl()).embeddedPage, Page::PADS)
        << "the main window's page is not the one chosen";
    // Exactly one step, named after the pane and the page, although the choice changes the window,
    // its state and the stored setting.
    EXPECT_EQ(undo.undoNamesNewestFirst(), std::vector<juce::String> { "Change TOP WORKSPACE to PIANO" });
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::leftPageKey), "piano");

    // Attached again, the choice is what the main window shows.
    impl().attachWorkspaceFromUi();
    // The page chosen in the detached window replaces PADS, which was the main window's page until
    // now.
    EXPECT_EQ(Access::activeLowerPage(impl()), Page::PIANO);
    EXPECT_EQ(Access::ui(impl()).lowerWorkspaceHost.getCurrentPage(), Page::PIANO);
}

TEST_F(DesktopControllerWiringTest, OpeningAMidiClipWhileCollapsedExpandsAndStoresTheWorkspaceFirst)
{
    std::uint64_t trackId = 0;
    ASSERT_TRUE(Access::core(impl()).session.createInstrumentTrackForSongTimeline(Access::core(impl()).sessionSequencer,
                                                                                  trackId));
    const auto clipId = Access::core(impl()).engine->getSequencerArrangement().createMidiClip(trackId, 0, 960);
    ASSERT_NE(clipId, 0u);
    impl().toggleWorkspaceVisibilityFromUi();
    ASSERT_TRUE(Access::lowerWorkspaceCollapsed(impl()));
    ASSERT_EQ(storedSetting(DesktopWorkspaceWindowState::collapsedKey), "1");

    // Asking for clip 0 must fail before anything is expanded, or a useless request would change
    // the user's layout.
    impl().openMidiClipFromTimeline(0);
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl())) << "clip 0 opens nothing";

    impl().openMidiClipFromTimeline(clipId);
    EXPECT_FALSE(Access::lowerWorkspaceCollapsed(impl()));
    // The collapsed state is held in the controller, in the window state and in the settings; all
    // three must agree, or the next start would show a different layout.
    EXPECT_FALSE(Access::workspaceWindowState(impl()).collapsed);
    EXPECT_EQ(storedSetting(DesktopWorkspaceWindowState::collapsedKey), "0");
    EXPECT_EQ(Access::ui(impl()).midiClipEditor.getMidiClipId(), clipId);
    EXPECT_TRUE(Access::ui(impl()).midiClipEditor.isVisible());
    // A visible editor could still have no height if the layout ran before the workspace was
    // expanded.
    EXPECT_GT(Access::ui(impl()).midiClipEditor.getHeight(), 0) << "the editor has the lower workspace's area";
}

class DesktopControllerArmedTrackTest : public nolk::test::DesktopControllerFixture
{
protected:
    // Declared before the controller, which is given a pointer to it, so the view outlives the
    // controller.
    ArmedTrackView view;
    // The lambda is called on the spot, because the services must be complete when the controller
    // is built.
    std::unique_ptr<DesktopPlayerComponent> controller = makeController({}, [this] {
        DesktopControllerServices services;
        services.view = &view;
        return services;
    }());
};

TEST_F(DesktopControllerArmedTrackTest, AnArmedInstrumentTrackMakesTheKeysPlayNotes)
{
    auto& impl = DesktopPlayerComponentTestAccess::controllerImpl(*controller);
    auto& session = Access::core(impl).session;
    std::uint64_t trackId = 0;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(Access::core(impl).sessionSequencer, trackId));
    domain::ExternalPluginInsertState plugin;
    plugin.name = "Keys";
    plugin.formatName = "VST3";
    plugin.identifier = "keys.vst3";
    // The track gets an instrument before it is armed, so the notes have something to play.
    ASSERT_TRUE(session.assignInstrumentPluginToInstrumentTrack(trackId, plugin));
    auto& keyboard = Access::ui(impl).keyboardModal;
    EXPECT_TRUE(keyboard.isChordsModeActive()) << "nothing armed: the grid decides";
    // Nothing tells the controller about this write, so the keyboard must ask the view again each
    // time its mode is queried.
    view.armedTrack = trackId;

    // The view still reports chords as the pad mode, so these answers show that the armed track
    // comes first and that just one mode is active.
    EXPECT_TRUE(keyboard.isNotesModeActive());
    EXPECT_FALSE(keyboard.isSlicesModeActive());
    EXPECT_FALSE(keyboard.isLevelsModeActive());
    EXPECT_FALSE(keyboard.isChordsModeActive()) << "whatever the grid shows";
}

TEST(DesktopTimelineEditMenuTest, ChoosingTheActiveToolDoesNothing)
{
    std::vector<std::string> calls;
    // Hooks that are not named stay empty. With no currentTool hook the menu goes by its own last
    // choice, which starts as select.
    DesktopTimelineEditMenu menu({ .syncToolButtons = [&] { calls.push_back("sync"); },
                                   .toolChanged = [&](int id) { calls.push_back("changed " + std::to_string(id)); } });
    menu.chooseTool(DesktopTimelineEditMenu::Tool::select);
    EXPECT_TRUE(calls.empty());
    menu.chooseTool(DesktopTimelineEditMenu::Tool::bend);
    menu.chooseTool(DesktopTimelineEditMenu::Tool::bend);
    // Two choices of bend give one pair of calls: the buttons are synced before the change is
    // announced, and 4 is bend's id.
    EXPECT_EQ(calls, (std::vector<std::string> { "sync", "changed 4" }));
    EXPECT_EQ(menu.activeTool(), DesktopTimelineEditMenu::Tool::bend);
}

// The toolbar changes the timeline's tool too: the menu compares with the tool shown, not with
// the last one it chose itself.
TEST(DesktopTimelineEditMenuTest, TheToolShownElsewhereIsTheActiveOne)
{
    int shown = 1; // CUT, chosen on the toolbar
    std::vector<int> changed;
    DesktopTimelineEditMenu menu({ .toolChanged =
                                       [&](int id) {
                                           // Storing the id plays the part of the timeline taking
                                           // over the tool, so the next query sees it.
                                           changed.push_back(id);
                                           shown = id;
                                       },
                                   .currentTool = [&] { return shown; } });
    EXPECT_EQ(menu.activeTool(), DesktopTimelineEditMenu::Tool::cut);
    menu.chooseTool(DesktopTimelineEditMenu::Tool::cut);
    EXPECT_TRUE(changed.empty());
    // Select is 0 and the tool shown is 1, so this is a real change and must be announced.
    menu.chooseTool(DesktopTimelineEditMenu::Tool::select);
    EXPECT_EQ(changed, std::vector<int> { 0 }) << "the menu's own last choice was SELECT all along";
}

// Each command runs its own hook of the track area, then the menu refreshes; a command without a
// hook still refreshes the menu.
TEST(DesktopTimelineEditMenuTest, EachCommandRunsItsOwnHook)
{
    using Command = DesktopTimelineEditMenu::Command;
    std::vector<std::string> calls;
    // The returned function keeps its own copy of the name, since the parameter is gone when the
    // lambda returns; the list is shared by reference.
    const auto record = [&](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    DesktopTimelineEditMenu menu({ .commands = { .copy = record("copy"),
                                                 .paste = record("paste"),
                                                 .duplicate = record("duplicate"),
                                                 .bounceToNewTrack = record("bounceToNewTrack"),
                                                 .bounceInPlace = record("bounceInPlace"),
                                                 .reverseAudioClip = record("reverseAudioClip") },
                                   .menuChanged = record("menu") });
    const std::pair<Command, std::string> cases[] = { { Command::copy, "copy" },
                                                      { Command::paste, "paste" },
                                                      { Command::duplicate, "duplicate" },
                                                      { Command::bounceToNewTrack, "bounceToNewTrack" },
                                                      { Command::bounceInPlace, "bounceInPlace" },
                                                      { Command::reverseAudioClip, "reverseAudioClip" } };
    for (const auto& [command, name] : cases)
    {
        calls.clear();
        menu.perform(command);
        // The whole list is compared, so a hook connected to the wrong command, or a refresh that
        // comes before the command, fails.
        EXPECT_EQ(calls, (std::vector<std::string> { name, "menu" })) << name;
    }

    int refreshed = 0;
    // No command hooks are set, so perform has to check for an empty one before calling it.
    DesktopTimelineEditMenu withoutCommands({ .menuChanged = [&] { ++refreshed; } });
    withoutCommands.perform(Command::paste);
    EXPECT_EQ(refreshed, 1);
}

TEST(DesktopAudioDeviceRecoveryStepsTest, RunsItsFiveStepsInOrder)
{
    std::vector<int> order;
    // The callbacks are given by position, so their order here is the order in which run must call
    // them.
    DesktopAudioDeviceRecoverySteps steps { [&] { order.push_back(1); }, [&] { order.push_back(2); },
                                            [&] { order.push_back(3); }, [&] { order.push_back(4); },
                                            [&] { order.push_back(5); } };
    steps.run();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4, 5 }));
}

} // namespace
