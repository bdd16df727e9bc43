// The real controller on a private display: the lower workspace collapsed, detached into its
// own window and attached back as undo steps that keep the settings file; the main layout;
// the keys no child took; audio dragged out as leased files; the choice providers and the pad
// context modal.
#include "../DesktopControllerFixture.h"
#include "../DesktopPlayerComponentTestAccess.h"
#include "../workspace/DesktopLowerWorkspaceHostTestAccess.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/window/DesktopWindowBounds.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace nolk::desktop;

// Every test prepares its settings first and then calls start(), because the window state is read
// from the settings when the controller is made. The helpers below reach into the running
// controller through the test access class, so a test can drive the same entry points as the
// interface and then look at state, stored settings and undo names side by side.
class DesktopControllerWorkspaceWindowTest : public nolk::test::InProcessGuiTest
{
protected:
    // Makes the controller with two replaced services. The clock reads the fixture's now on each
    // call, so a test moves time forward by adding to now and never has to wait. A setting written
    // after this call is not what the controller started from.
    void start()
    {
        DesktopControllerServices services;
        services.millisecondClock = [this] { return now; };
        // Keeps the files made for drags inside the test's own temporary folder. The controller
        // adds a subfolder of its own below this one.
        services.dragExportsParentFolder = parts->folder.file("private");
        controller = parts->makeController({}, std::move(services));
    }
    // Destroys the controller while the settings and folders in parts still exist. A test that has
    // already reset it is fine, since resetting an empty pointer does nothing.
    void TearDown() override { controller.reset(); }

    juce::PropertiesFile& settings() { return *parts->settings.getUserSettings(); }
    using Access = DesktopPlayerComponentTestAccess;
    // decltype(auto) passes on exactly the type the accessor returns, so a reference stays a
    // reference to the live object; plain auto would turn it into a copy.
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopControllerUi& ui() { return Access::ui(impl()); }
    DesktopWorkspaceWindowState& state() { return Access::workspaceWindowState(impl()); }
    std::vector<juce::String> undoNames() { return Access::core(impl()).undoService.undoNamesNewestFirst(); }
    // Goes through readBack() and not settings(), since the tests that use it are about what
    // reached the settings file.
    juce::String stored(const char* key) { return parts->readBack()->getValue(key); }
    // Calls the controller's own handler directly, so no child component is offered the key first.
    // The result tells whether the controller took the key.
    bool press(const juce::KeyPress& key) { return impl().keyPressed(key); }

    // Declared before the controller, as now is, so both outlive it: members are destroyed in
    // reverse order, and the controller's clock reads now.
    std::unique_ptr<nolk::test::DesktopControllerParts> parts = std::make_unique<nolk::test::DesktopControllerParts>();
    double now = 1000.0;
    std::unique_ptr<DesktopPlayerComponent> controller;
};

using WindowState = DesktopWorkspaceWindowState;

// Two ways to a bad split: a stored 0.9 is brought down to the upper limit of 0.75, and a value
// that is not a number falls back to 0.5. The second needs a rule of its own, because NaN compares
// false with both limits and would pass through a plain clamp.
TEST_F(DesktopControllerWorkspaceWindowTest, TheStoredSplitIsHeldToItsRange)
{
    settings().setValue(WindowState::splitRatioKey, 0.9);
    start();
    EXPECT_FLOAT_EQ(state().splitRatio, 0.75f);

    // A copy, so the bad ratio gets into the live state only by way of applyWorkspaceWindowState,
    // which is the step that must correct it.
    auto notANumber = state();
    notANumber.splitRatio = std::numeric_limits<float>::quiet_NaN();
    impl().applyWorkspaceWindowState(notANumber, false);
    EXPECT_FLOAT_EQ(state().splitRatio, 0.5f);
}

TEST_F(DesktopControllerWorkspaceWindowTest, TogglingEmbeddedCollapsesAndUndoWritesTheSettings)
{
    start();
    // Works out the expected panes from the controller's bounds at the moment of the call. The
    // last argument asks for the collapsed layout, and 0.5 is the split in use when none is
    // stored.
    const auto metrics = [this] {
        return nolk::ui::calculateDesktopWorkspaceLayoutMetrics(impl().getLocalBounds(), 0.5f, true);
    };
    auto& toggle = ui().modeBar.lowerWorkspaceToggle();
    EXPECT_EQ(toggle.getTooltip(), "Hide lower workspace");

    // The flag, the visible components, the layout, the tooltip and the stored value must all
    // change in this one call; a toggle that missed one would leave the interface contradicting
    // itself.
    impl().toggleWorkspaceVisibilityFromUi();
    EXPECT_TRUE(state().collapsed);
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl()));
    EXPECT_FALSE(ui().lowerWorkspaceHost.isVisible());
    EXPECT_FALSE(ui().workspaceSplitter.isVisible());
    EXPECT_EQ(ui().timelineWorkspace.getBounds(), metrics().timelinePane) << "the timeline fills the middle";
    EXPECT_EQ(ui().timelineWorkspace.getBottom(), ui().modeBar.getY());
    EXPECT_TRUE(ui().lowerWorkspaceHost.panelBounds().isEmpty());
    EXPECT_EQ(toggle.getTooltip(), "Show lower workspace");
    EXPECT_EQ(stored(WindowState::collapsedKey), "1");

    impl().toggleWorkspaceVisibilityFromUi();
    EXPECT_FALSE(state().collapsed);
    EXPECT_TRUE(ui().lowerWorkspaceHost.isVisible());
    EXPECT_TRUE(ui().workspaceSplitter.isVisible());
    EXPECT_EQ(toggle.getTooltip(), "Hide lower workspace");
    EXPECT_EQ(undoNames(), (std::vector<juce::String> { "Toggle workspace visibility", "Toggle workspace visibility" }));

    // The stored flag went 0, 1, 0 over the start and the two toggles. The first undo therefore
    // gives 1, the second 0, and the redo 1 again, each checked in the settings as well as in
    // memory.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_TRUE(state().collapsed);
    EXPECT_EQ(stored(WindowState::collapsedKey), "1") << "undo writes the settings file";
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_FALSE(state().collapsed);
    EXPECT_EQ(stored(WindowState::collapsedKey), "0") << "the starting state";
    ASSERT_TRUE(impl().redoFromUi());
    EXPECT_EQ(stored(WindowState::collapsedKey), "1") << "and redo writes it again";
}

// Follows one detached window through hiding, showing, moving, attaching and detaching. Collapsed
// and detached are separate flags: hiding closes the window but does not bring the panel back into
// the main window.
TEST_F(DesktopControllerWorkspaceWindowTest, DetachedTheToggleClosesAndReopensTheWindowAndAttachKeepsItsPlace)
{
    // Both values have to be there before start(), which then opens the window straight away. The
    // bounds are stored as x, y, width and height, so this one is 1000 by 640 at 100, 120.
    settings().setValue(WindowState::detachedKey, true);
    settings().setValue(WindowState::detachedBoundsKey, "100,120,1000,640");
    start();
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl())->getBounds(), juce::Rectangle<int>(100, 120, 1000, 640));
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl()));
    EXPECT_FALSE(ui().lowerWorkspaceHost.isVisible());

    impl().toggleWorkspaceVisibilityFromUi();
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_TRUE(state().collapsed);
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl())) << "the main window's lower area stays hidden";
    EXPECT_FALSE(ui().lowerWorkspaceHost.isVisible());
    // Set while no detached window exists, so the window opened next cannot have received it as an
    // update and must be given the current tick when it is made.
    ui().setAutomationPlaybackTick(960);
    impl().toggleWorkspaceVisibilityFromUi();
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_TRUE(Access::lowerWorkspaceCollapsed(impl()));
    EXPECT_FALSE(ui().lowerWorkspaceHost.isVisible());
    // This reference belongs to the window that is open now. Attaching closes that window, so the
    // reference must not be used after that point.
    auto& content = Access::detachedWorkspaceWindow(impl())->content();
    EXPECT_EQ(content.topHost().mixerWorkspace().getAutomationPlaybackTick(), std::optional<std::int64_t>(960))
        << "a new window shows the automation tick the main window shows";

    // Moving the window is kept, but is no step.
    const auto steps = undoNames();
    // Moves the window directly, as a user dragging it would, and not through a controller
    // command. The new bounds must be stored by the window's own notification.
    Access::detachedWorkspaceWindow(impl())->setBounds(200, 150, 1100, 700);
    EXPECT_EQ(stored(WindowState::detachedBoundsKey), "200,150,1100,700");
    EXPECT_EQ(undoNames(), steps);

    // Gives the first pane a known page before attaching. The main window has room for one page
    // where the detached window has panes, so attaching has to choose one, and this shows which.
    impl().setWorkspacePanePageFromUi(DesktopWorkspacePane::top, Page::LIVE);
    impl().attachWorkspaceFromUi();
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_FALSE(state().detached);
    EXPECT_EQ(state().embeddedPage, Page::LIVE) << "the first pane's page";
    EXPECT_EQ(Access::activeLowerPage(impl()), Page::LIVE);
    EXPECT_TRUE(ui().lowerWorkspaceHost.isVisible());
    EXPECT_EQ(undoNames().front(), "Attach workspace window");
    EXPECT_EQ(stored(WindowState::detachedKey), "0");
    EXPECT_EQ(stored(WindowState::detachedBoundsKey), "200,150,1100,700");

    // Opens at 200, 150 with 1100 by 700, the place the window was moved to, and not at the 100,
    // 120 it started from: the bounds survive the time spent attached.
    impl().detachWorkspaceFromUi();
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl())->getBounds(), juce::Rectangle<int>(200, 150, 1100, 700));
    EXPECT_EQ(undoNames().front(), "Detach workspace window");
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(Access::detachedWorkspaceWindow(impl()), nullptr);

    impl().attachWorkspaceFromUi();
    EXPECT_EQ(undoNames().front(), "Attach workspace window") << "attaching what is attached records nothing";
}

// Compares the placed components with the shared layout calculation, then tries a narrow window,
// and last a call that must leave the layout alone.
TEST_F(DesktopControllerWorkspaceWindowTest, TheMainLayout)
{
    start();
    impl().setSize(1280, 720);
    auto& host = ui().lowerWorkspaceHost;
    // The panel is inset by 24 at the left and right and by 18 at the top and bottom, which takes
    // 48 from the width and 36 from the height.
    EXPECT_EQ(host.panelBounds(), juce::Rectangle<int>(24, 18, host.getWidth() - 48, host.getHeight() - 36));
    const auto expected = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(impl().getLocalBounds(), 0.5f, false);
    EXPECT_EQ(ui().timelineWorkspace.getBounds(), expected.timelinePane);
    EXPECT_EQ(host.getBounds(), expected.lowerPane);
    EXPECT_EQ(ui().workspaceSplitter.getBounds(), expected.splitter);
    EXPECT_EQ(ui().padContextModal.getBounds(), impl().getLocalBounds());

    // A bar too narrow for the four utility buttons shows none of them and no MIDI monitor.
    impl().setMidiMonitorShown(true);
    impl().setSize(560, 720);
    for (auto icon : { DesktopWorkspaceModeBar::FooterUtilityIcon::keyboard, DesktopWorkspaceModeBar::FooterUtilityIcon::metronome, DesktopWorkspaceModeBar::FooterUtilityIcon::history,
                       DesktopWorkspaceModeBar::FooterUtilityIcon::midi })
        EXPECT_TRUE(ui().modeBar.utilityButton(icon).getBounds().isEmpty());
    // The monitor was switched on just above, so it is the lack of width that hides it and not its
    // own setting.
    EXPECT_FALSE(ui().midiFooterMonitor.isVisible());

    // Closing the MIDI clip editor when none is open does not even lay the window out again.
    impl().setSize(1280, 720);
    const auto before = ui().timelineWorkspace.getBounds();
    // Sets a trap: the ratio is changed behind the controller's back without a layout, so the
    // timeline keeps its old bounds until something lays the window out. If closing the editor did
    // so, the next check would see the timeline move.
    Access::workspaceSplitRatio(impl()) = 0.36f;
    impl().closeMidiClipEditorInLowerWorkspace(true);
    EXPECT_EQ(ui().timelineWorkspace.getBounds(), before);
    impl().resized();
    EXPECT_NE(ui().timelineWorkspace.getBounds(), before) << "a layout would have moved it";
}

// The fake clock runs 1000, 1300, 1800, 2300 and 2800 ms over the five Tabs. The one at 1300 is
// ignored as a bounce, and the others each switch the keyboard panel.
TEST_F(DesktopControllerWorkspaceWindowTest, KeysNoChildTook)
{
    start();
    const juce::KeyPress tab(juce::KeyPress::tabKey);
    // There is no earlier Tab to measure from, so the bounce rule must not swallow the very first
    // press.
    EXPECT_TRUE(press(tab)) << "the first Tab after start";
    EXPECT_TRUE(ui().keyboardModal.isVisible());
    EXPECT_TRUE(ui().modeBar.keyboardState());
    now += 300.0;
    press(tab);
    EXPECT_TRUE(ui().keyboardModal.isVisible()) << "300 ms later: a bounce";
    // Now at 1800 ms, 800 after the press that counted and 500 after the ignored one.
    now += 500.0;
    press(tab);
    EXPECT_FALSE(ui().keyboardModal.isVisible());
    EXPECT_FALSE(ui().modeBar.keyboardState());

    // A shortcut on "Y" is the panel's note key while it shows.
    Access::shortcutTexts(impl())[static_cast<std::size_t>(SettingsShortcutAction::toggleWorkspace)] = "Y";
    now += 500.0;
    press(tab);
    ASSERT_TRUE(ui().keyboardModal.isVisible());
    // Both cases of the letter must be taken by the panel. The press returns true either way, so
    // the unchanged collapsed flag is what shows that the shortcut did not run.
    for (const auto& key : { juce::KeyPress('y'), juce::KeyPress('Y') })
        EXPECT_TRUE(press(key));
    EXPECT_FALSE(state().collapsed);
    now += 500.0;
    press(tab);
    ASSERT_FALSE(ui().keyboardModal.isVisible());
    // The same key as before with only the panel's visibility changed, which proves that the
    // panel's claim on the letter ends when it is hidden.
    EXPECT_TRUE(press(juce::KeyPress('y')));
    EXPECT_TRUE(state().collapsed) << "the panel hidden, the key reaches the shortcut";

    ASSERT_EQ(Access::core(impl()).session.getTransportSnapshot(), 0);
    EXPECT_TRUE(press(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(Access::core(impl()).session.getTransportSnapshot(), 1) << "Space plays";
    // A key with no use must come back as false, since that is how JUCE knows to offer it to the
    // next component.
    EXPECT_FALSE(press(juce::KeyPress('x')));
}

// Builds the kind of object a drag source attaches: a type, and one id under the property name
// that belongs to that type. The unique_ptr owns the object until release() hands it to the var,
// which keeps it alive by counting references.
juce::var dragDescription(const juce::String& type, const char* idName, juce::var id)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty("type", type);
    object->setProperty(idName, id);
    return juce::var(object.release());
}

// Follows leases from the drag to their end. The first file is made at 1000 ms and the second at
// 61000 ms, so the clean-up at 301000 ms finds them 300000 and 240000 ms old and removes only the
// first.
TEST_F(DesktopControllerWorkspaceWindowTest, AudioDraggedOutBecomesLeasedFiles)
{
    start();
    const auto wav = parts->folder.file("tone.wav");
    ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(wav, 44100.0, 2, 22050));
    auto& core = Access::core(impl());
    // The name given here differs from the source file's tone.wav in its case, so the TONE.wav
    // expected below shows that the export is named after the clip.
    const auto imported = core.session.importAudioFileToSongTimeline(wav, 0, core.sessionSequencer, 0, 0, "TONE");
    ASSERT_TRUE(imported.ok) << imported.message;

    juce::Label source;
    juce::StringArray files;
    // Starts as true so that the false expected below must have been written by a call.
    bool canMove = true;
    const juce::DragAndDropTarget::SourceDetails pattern(
        dragDescription("nolkstudio.sequencer.pattern", "patternId", 1), &source, {});
    EXPECT_FALSE(impl().externalDragFiles(pattern.description, files, canMove));
    EXPECT_TRUE(files.isEmpty());

    // The id is cast because juce::var has a constructor for a signed 64-bit integer but none for
    // an unsigned one.
    const juce::DragAndDropTarget::SourceDetails clip(
        dragDescription("nolkstudio.timeline.audio-clip", "audioClipId",
                        static_cast<juce::int64>(imported.audioClipId)),
        &source, {});
    // The framework is always told no: its yes deletes the drag image inside the image's own
    // handler, which reads it afterwards. The files leave through the controller's own drag.
    EXPECT_FALSE(impl().shouldDropFilesWhenDraggedExternally(clip, files, canMove));
    EXPECT_TRUE(files.isEmpty());
    ASSERT_TRUE(impl().externalDragFiles(clip.description, files, canMove));
    // False tells the receiving program to copy the file and not to move it, as the file stays
    // under the controller's lease.
    EXPECT_FALSE(canMove);
    ASSERT_EQ(files.size(), 1);
    const juce::File first(files[0]);
    EXPECT_EQ(first.getParentDirectory(), parts->folder.file("private").getChildFile("Nolk Studio Drag Exports"));
    EXPECT_EQ(first.getFileName(), "TONE.wav");

    now += 60000.0;
    // Emptied so that the first entry afterwards is the file of the second drag.
    files.clear();
    ASSERT_TRUE(impl().externalDragFiles(clip.description, files, canMove));
    const juce::File second(files[0]);

    // The timer's clean-up, every 5000 ms.
    now = 1000.0 + 295000.0;
    // Called directly, so the clean-up runs at the fake time without waiting for a real timer.
    Access::periodicTasks(impl()).timerCallback();
    EXPECT_TRUE(first.existsAsFile());
    now = 1000.0 + 300000.0;
    Access::periodicTasks(impl()).timerCallback();
    EXPECT_FALSE(first.exists()) << "300000 ms old";
    EXPECT_TRUE(second.existsAsFile()) << "240000 ms old";

    // The second file is still within its five minutes, so only the end of the controller can
    // account for its removal.
    controller.reset();
    EXPECT_FALSE(second.exists()) << "every file goes with the controller";
}

TEST_F(DesktopControllerWorkspaceWindowTest, ProvidersAndThePadContextModal)
{
    start();
    // With no asset store to ask, the resolver must answer with an empty File, which callers can
    // tell from a found one.
    Access::assetStore(impl()).reset();
    nolk::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    EXPECT_EQ(impl().makeChoiceProviders().audioAssetResolver()(sample), juce::File());

    auto& host = ui().lowerWorkspaceHost;
    host.setPage(Page::PADS);
    // Without an engine there is nothing to meter. Both timers must stop and all levels fall to
    // zero, or the meters would stay frozen at their last peaks.
    host.setAuditionEngine(nullptr);
    EXPECT_FALSE(DesktopLowerWorkspaceHostTestAccess::meterTimerRunning(host));
    EXPECT_FALSE(host.mixerWorkspace().meterTimerRunning());
    for (const auto& level : host.meterLevels())
        EXPECT_EQ(level, nolk::audio::MixerStereoPeak {});
    EXPECT_EQ(host.mixerWorkspace().meterValues().master, nolk::audio::MixerStereoPeak {});

    // Pad 7 of a group renamed Drums, empty and then holding something of each kind.
    auto& session = Access::core(impl()).session;
    // Takes the group id from a pad known to exist and pairs it with slot 7, so the pad is
    // addressed by its parts and not by a written-out name.
    const nolk::domain::PadTrackId pad7(session.findGroupForPad(nolk::domain::PadTrackId("pad-track-1-1"))->id(), 7);
    auto* group = session.findMutableGroup(session.findGroupIdForPad(pad7));
    ASSERT_NE(group, nullptr);
    using Source = nolk::domain::PadSource;
    Source instrument;
    instrument.kind = nolk::domain::PadSourceKind::instrumentPlugin;
    for (const auto& source : { Source::empty(), Source::audioSampleSource(sample), instrument,
                                Source::midiInstrumentSource({}) })
    {
        // The pad list is copied, changed and put into a newly built group that is assigned over
        // the old one. Assigning in place keeps the group pointer good for the next round.
        auto pads = group->padTracks();
        for (auto& pad : pads)
            if (pad.id() == pad7)
                pad = nolk::domain::PadTrackModel(pad7, pad.slotIndex(), pad.name(), source, {});
        *group = nolk::domain::GroupModel(group->id(), group->groupIndex(), "Drums", pads, group->mixState(),
                                          group->insertChain(), group->trackColour());
        impl().openPadContextModal({ pad7 });
        auto& modal = ui().padContextModal;
        EXPECT_TRUE(modal.isVisible());
        EXPECT_EQ(modal.getPadNumberText(), "07");
        EXPECT_EQ(modal.getGroupText(), "Drums");
        // Any kind but empty counts as loaded, even the instrument source above, which has nothing
        // set except its kind.
        EXPECT_EQ(modal.getStateText(), source.kind == nolk::domain::PadSourceKind::empty ? "EMPTY" : "LOADED");
        // Closed in each round so that the next visible check proves a new opening, and so that
        // the unknown pad below starts from a hidden modal.
        modal.close();
    }
    impl().openPadContextModal({ nolk::domain::PadTrackId("pad-track-9-1") });
    EXPECT_FALSE(ui().padContextModal.isVisible()) << "no such pad";
}

} // namespace
