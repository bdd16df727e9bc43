// The project lifecycle through the real controller, with HOME on a temporary library: the
// unsaved-changes questions, the name prompt, saves and loads through real packages on disk,
// the undo history after each result, failures shown and chained actions stopped, and the
// overlays' layout.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "audio/engine/IdleExternalPluginHost.h"
#include "desktop/controller/DesktopProjectLifecycle.h"
#include "desktop/settings/DesktopOverlayCardLayout.h"
#include "project/ProjectLibraryPaths.h"

#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/IsolatedEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::DesktopPlayerComponentTestAccess;
using runtime::test::padId;

// The tests call the lifecycle and press the overlays' buttons directly, and read the results
// straight afterwards. Quitting and choosing a file are replaced by functions of the fixture, so
// no application ends and no dialog opens.
class DesktopProjectLifecycleTest : public test::DesktopControllerFixture
{
protected:
    // A host whose every instance reports the same live state.
    struct LiveStateHost final : audio::IdleExternalPluginHost
    {
        // The answer ignores the effect id. Its state text differs from what pluginState("synth")
        // stores, so a capture shows up as a changed stored state.
        std::optional<domain::ExternalPluginInsertState> captureStateForEffectId(const std::string&) override
        {
            auto state = runtime::test::pluginState("synth");
            state.stateBase64 = "changed in the editor";
            return state;
        }
    };

    DesktopProjectLifecycleTest()
    {
        desktop::DesktopControllerServices services;
        services.makePluginHost = [] { return std::make_unique<LiveStateHost>(); };
        // A quit request is merely counted, so a test can tell none from one or several.
        services.quitApplication = [this] { ++quits; };
        services.chooseProjectToLoad = [this](std::function<void(juce::File)> onChosen) {
            ++chooserOpenings;
            // The answer arrives before the chooser function returns, so no message loop has to
            // run. Left at its default, chooserAnswer is an empty file, which stands for a
            // cancelled chooser.
            onChosen(chooserAnswer);
        };
        controller = makeController({}, std::move(services));
        // The overlays need a real area to lie on; one test compares the problem overlay's bounds
        // with those of the controller's inner component.
        controller->setSize(1280, 720);
    }

    // The controller goes first, while the counters and the chooser answer that its services reach
    // through the captured pointer still exist.
    ~DesktopProjectLifecycleTest() override { controller.reset(); }

    using Access = DesktopPlayerComponentTestAccess;
    auto& impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    runtime::ProjectSession& session() { return DesktopPlayerComponentTestAccess::core(*controller).session; }
    desktop::DesktopUndoRedoService& undo() { return DesktopPlayerComponentTestAccess::core(*controller).undoService; }
    desktop::DesktopProjectLifecycle& lifecycle() { return *Access::projectLifecycle(impl()); }
    desktop::DesktopProjectDecisionOverlay& decision() { return Access::projectDecisionOverlay(impl()); }
    desktop::DesktopProjectNameOverlay& namePrompt() { return Access::projectNameOverlay(impl()); }
    desktop::DesktopExternalPluginProblemOverlay& problem() { return Access::pluginProblemOverlay(impl()); }
    // The path is looked up on each call, so it is the library in the isolated environment once
    // that has been set up.
    juce::File library() const { return project::ProjectLibraryPaths::projectLibraryDirectory(); }

    // A pad rename with an undo step of its own: the project is dirty and Undo enabled.
    void edit(const juce::String& padName = "Kick")
    {
        // The action does nothing in either direction, because the rename below has already been
        // made through the session. It is there to put a step into the history, so undoing it
        // would not bring the old name back.
        struct Rename final : juce::UndoableAction
        {
            bool perform() override { return true; }
            bool undo() override { return true; }
        };
        ASSERT_TRUE(session().renamePadTrack(padId(1, 1), padName));
        ASSERT_TRUE(session().isDirty());
        // The step is recorded as already performed and as a new one, so it does not merge with a
        // step before it.
        ASSERT_TRUE(undo().recordAlreadyPerformed(std::make_unique<Rename>(), "Rename pad",
                                                  DesktopUndoRedoService::asNewStep));
    }

    juce::String padName() { return juce::String(session().findPadTrack(padId(1, 1))->name()); }

    // Saves under a name through the prompt; the package it made.
    juce::File saveAs(const juce::String& name, std::function<void()> onSaved = {})
    {
        // The callback is moved into the lifecycle, which runs it after an ok save. Everything
        // happens within accept, so the location returned below is already the new package. If the
        // save fails, the session's location is returned as it then is.
        lifecycle().beginSaveProjectAs(std::move(onSaved));
        EXPECT_TRUE(namePrompt().isVisible());
        namePrompt().nameEditor.setText(name);
        namePrompt().accept();
        return session().getCurrentProjectLocation();
    }

    // The folder and the environment are declared before the controller, so the temporary paths
    // are in place before the controller is made in the constructor body.
    test::TemporaryFolder root;
    test::IsolatedEnvironment environment { root };
    int quits = 0;
    int chooserOpenings = 0;
    juce::File chooserAnswer;
    std::unique_ptr<desktop::DesktopPlayerComponent> controller;
};

TEST_F(DesktopProjectLifecycleTest, DirtyProjectsAskFirstAndCleanOnesActAtOnce)
{
    // The "load location" flow needs a real package to load, and the clean half of the loop really
    // loads it.
    const auto package = saveAs("Loaded");
    ASSERT_TRUE(package.isDirectory());

    // Each row names a way to leave the current project, with the texts its question must show.
    // The title is shared by both kinds of load.
    struct Flow
    {
        const char* name;
        std::function<void(desktop::DesktopProjectLifecycle&)> begin;
        const char* title;
        const char* discard;
        const char* save;
    };
    const std::vector<Flow> flows {
        { "new", [](auto& l) { l.beginNewProject(); }, "New project?", "DISCARD", "SAVE & NEW" },
        { "load", [](auto& l) { l.beginLoadProject(); }, "Load project?", "DISCARD", "SAVE & LOAD" },
        { "load location", [package](auto& l) { l.beginLoadProjectFromLocation(package, {}); }, "Load project?",
          "DISCARD", "SAVE & LOAD" },
        { "quit", [](auto& l) { l.requestApplicationQuit(); }, "Leave Nolk Studio?", "LEAVE WITHOUT SAVING",
          "SAVE AND LEAVE" },
    };
    for (const auto& flow : flows)
    {
        SCOPED_TRACE(flow.name);
        // Each round needs a fresh unsaved change, because the round before ended with a clean
        // project.
        edit();
        flow.begin(lifecycle());
        ASSERT_TRUE(decision().isVisible());
        EXPECT_EQ(decision().heading(), flow.title);
        EXPECT_EQ(decision().message(), "The current project has unsaved changes.");
        EXPECT_EQ(decision().discardButton.getButtonText(), flow.discard);
        EXPECT_EQ(decision().saveButton.getButtonText(), flow.save);
        EXPECT_EQ(decision().cancelButton.getButtonText(), "CANCEL");
        // Cancelling has to keep the unsaved change as well as close the question.
        decision().cancel();
        EXPECT_TRUE(session().isDirty()) << "CANCEL changes nothing";

        // The project is made clean by replacing it through the session directly, which avoids the
        // very questions under test.
        ASSERT_TRUE(session()
                        .createNewProject(domain::createDefaultDesktopProject(),
                                          &DesktopPlayerComponentTestAccess::core(*controller).sessionSequencer)
                        .ok);
        ASSERT_FALSE(session().isDirty());
        const int quitsBefore = quits, openingsBefore = chooserOpenings;
        // The replacement count is read after the session's own new project, so that replacement
        // is not mistaken for the flow's.
        const auto generation = session().getWholeProjectReplacementCount();
        flow.begin(lifecycle());
        EXPECT_FALSE(decision().isVisible()) << "a clean project is not asked about";
        // The flows act in different ways: quitting raises quits, loading opens the chooser, and a
        // new project or a load from a location replaces the whole project. Any one of these shows
        // that the flow went ahead without a question.
        const bool acted = quits > quitsBefore || chooserOpenings > openingsBefore
                           || session().getWholeProjectReplacementCount() != generation;
        EXPECT_TRUE(acted);
    }
}

TEST_F(DesktopProjectLifecycleTest, SaveAndLeaveQuitsOnlyAfterAnOkSave)
{
    // One unsaved edit serves three attempts in a row: the first is cancelled at the name prompt,
    // the second fails on disk and the third succeeds.
    edit();
    lifecycle().requestApplicationQuit();
    decision().chooseSave();
    ASSERT_TRUE(namePrompt().isVisible()) << "a never-saved project needs a name first";
    EXPECT_EQ(namePrompt().heading(), "Save Project");
    namePrompt().cancel();
    EXPECT_EQ(quits, 0) << "a cancelled prompt keeps the application running";
    EXPECT_TRUE(session().isDirty());

    // A library that is a plain file cannot take a package: the save fails and is shown.
    ASSERT_TRUE(library().getParentDirectory().createDirectory());
    // The parent folder is made first, since no save has succeeded yet that could have created it.
    // A file in the library's place then keeps a package from being written.
    ASSERT_TRUE(library().replaceWithText("not a folder"));
    const auto stepsBefore = undo().visibleUndoNames();
    lifecycle().requestApplicationQuit();
    decision().chooseSave();
    // The prompt is accepted with the name it offers.
    namePrompt().accept();
    EXPECT_EQ(quits, 0) << "a failed save does not quit";
    EXPECT_TRUE(problem().isVisible());
    // The message text comes from the failed operation, so the test asks only that there is one.
    EXPECT_FALSE(problem().message.isEmpty());
    EXPECT_EQ(problem().shownKicker(), "NOLK STUDIO");
    EXPECT_EQ(undo().visibleUndoNames(), stepsBefore) << "a failure leaves the history alone";
    EXPECT_TRUE(session().isDirty());

    // With the file gone the library folder can be created, so the same steps now lead to an ok
    // save.
    ASSERT_TRUE(library().deleteFile());
    problem().dismiss();
    lifecycle().requestApplicationQuit();
    decision().chooseSave();
    namePrompt().accept();
    // Exactly one quit also shows that the two earlier requests were dropped and not kept until a
    // save succeeded.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(problem().isVisible());
    EXPECT_FALSE(session().isDirty());
}

TEST_F(DesktopProjectLifecycleTest, OkOperationsEmptyTheHistoryAndRunTheirCallbackOnce)
{
    int saved = 0, loaded = 0;
    edit();
    // Undo has to be enabled beforehand, or the disabled state after the save would prove nothing.
    ASSERT_TRUE(controller->canUndoFromEditMenu());
    const auto package = saveAs("Beat", [&] { ++saved; });
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(controller->canUndoFromEditMenu()) << "an ok save empties the history";
    EXPECT_TRUE(undo().visibleUndoNames().empty());

    // The new edit gives the second save something to write and puts a step back into the history
    // that this save must empty.
    edit("Snare");
    lifecycle().beginSaveProject([&] { ++saved; });
    EXPECT_FALSE(namePrompt().isVisible()) << "a project with a package saves in place";
    EXPECT_EQ(saved, 2);
    EXPECT_FALSE(controller->canUndoFromEditMenu());

    // "Hat" is never saved. After the discard the pad must be called "Snare", the name in the
    // package, which tells a real reload from a question that merely closed.
    edit("Hat");
    lifecycle().beginLoadProjectFromLocation(package, [&] { ++loaded; });
    decision().chooseDiscard();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(padName(), "Snare") << "the package loads back as it was saved";
    EXPECT_FALSE(controller->canUndoFromEditMenu());

    // Failures: a location that is no project, a save into an unusable library.
    lifecycle().beginLoadProjectFromLocation(root.file("nothing here"), [&] { ++loaded; });
    // The project is clean after the load, so this attempt meets no question and goes straight to
    // the failure. Its callback must not run, and the count stays at 1.
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(problem().isVisible());
    problem().dismiss();
    // Two things are broken in turn: the session's package is gone, so saving in place is
    // impossible and the prompt opens, and the library is a plain file, so the save under the
    // accepted name fails too.
    ASSERT_TRUE(package.deleteRecursively());
    ASSERT_TRUE(library().deleteRecursively());
    ASSERT_TRUE(library().replaceWithText("not a folder"));
    // The ok load emptied the history, so a new step is needed to show that the failed save keeps
    // it.
    edit("Clap");
    lifecycle().beginSaveProject([&] { ++saved; });
    ASSERT_TRUE(namePrompt().isVisible()) << "a save whose package is gone asks for a name";
    EXPECT_EQ(namePrompt().heading(), "Save Project");
    namePrompt().accept();
    // The count is still that of the two ok saves.
    EXPECT_EQ(saved, 2);
    EXPECT_TRUE(problem().isVisible());
    EXPECT_TRUE(controller->canUndoFromEditMenu()) << "a failed save keeps the history";
}

TEST_F(DesktopProjectLifecycleTest, NamesOfSavedPackages)
{
    // Blank names must not be used as they stand: an empty child name would mean the library
    // folder itself, whose parent is not the library. Both spellings therefore have to end up as
    // packages inside it, the first as "NEW PROJECT.nolkstudio".
    for (const auto* blank : { "", "   " })
    {
        SCOPED_TRACE(std::string("'") + blank + "'");
        EXPECT_EQ(saveAs(blank).getParentDirectory(), library());
    }
    EXPECT_TRUE(library().getChildFile("NEW PROJECT.nolkstudio").isDirectory());

    // A taken name gets a new package; the old one is untouched.
    const auto first = saveAs("Beat");
    // The text is read before the second save, so an overwrite would show up in the comparison.
    const auto firstProject = first.getChildFile("project.json").loadFileAsString();
    // The rename makes the second save differ from the first; with equal contents an overwrite
    // could go unnoticed.
    edit("Changed");
    const auto second = saveAs("Beat");
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.isDirectory());
    EXPECT_EQ(first.getChildFile("project.json").loadFileAsString(), firstProject);

    // Save as starts from the current name, all of it selected.
    lifecycle().beginSaveProjectAs({});
    // The expected name is asked of the session, since the second "Beat" package had to get a
    // location of its own.
    const auto current = juce::String(session().getCurrentProjectDisplayName());
    EXPECT_EQ(namePrompt().heading(), "Save Project As");
    EXPECT_EQ(namePrompt().saveButton.getButtonText(), "Save");
    EXPECT_EQ(namePrompt().nameEditor.getText(), current);
    // With the whole text selected, typing replaces the old name at once.
    EXPECT_EQ(namePrompt().nameEditor.getHighlightedRegion(), juce::Range<int>(0, current.length()));
    namePrompt().cancel();
}

TEST_F(DesktopProjectLifecycleTest, SavesCaptureLivePluginStatesEvenWhenThePromptIsCancelled)
{
    // The stored state starts out different from the one the host reports, so the two can be told
    // apart.
    ASSERT_TRUE(session().assignInstrumentPluginToPad(padId(1, 1), runtime::test::pluginState("synth")));
    const auto package = saveAs("Synths");
    // The pad is looked up afresh on each call, so no pointer is kept across a save or an edit.
    const auto stored = [&] { return session().findPadTrack(padId(1, 1))->instrumentPluginSource()->stateBase64; };
    EXPECT_EQ(stored(), "changed in the editor");
    // The text in the file shows that the capture comes before the package is written, and does
    // not just update the model afterwards.
    EXPECT_TRUE(package.getChildFile("project.json").loadFileAsString().contains("changed in the editor"));

    // The old state is put back and saved through the session itself, which goes past the
    // lifecycle and its capture. The project is then clean with the old state, so the change seen
    // below comes from opening the prompt.
    ASSERT_TRUE(session().setPadInstrumentPluginState(padId(1, 1), runtime::test::pluginState("synth")));
    ASSERT_TRUE(session().saveCurrentProject().ok);
    lifecycle().beginSaveProjectAs({});
    // The states are captured before the prompt is answered, and cancelling does not take them
    // back.
    namePrompt().cancel();
    EXPECT_EQ(stored(), "changed in the editor");
    EXPECT_TRUE(session().isDirty()) << "the capture is an ordinary edit";
}

TEST_F(DesktopProjectLifecycleTest, CancelledChoicesAndEmptyLocationsChangeNothing)
{
    edit();
    lifecycle().beginLoadProject();
    // Choosing DISCARD only leads on to the chooser. The unsaved changes are given up when another
    // project takes their place, so a cancelled chooser still leaves them.
    decision().chooseDiscard();
    EXPECT_EQ(chooserOpenings, 1);
    EXPECT_TRUE(session().isDirty()) << "a cancelled chooser loads nothing";
    EXPECT_EQ(padName(), "Kick");

    // The project is still dirty here, yet no question appears: an empty location is turned away
    // before anything is asked, and without an error message.
    lifecycle().beginLoadProjectFromLocation({}, [] { FAIL() << "nothing was loaded"; });
    EXPECT_FALSE(decision().isVisible());
    EXPECT_FALSE(problem().isVisible());
}

TEST_F(DesktopProjectLifecycleTest, FailuresAreAlwaysShownAndASecondOperationIsRefused)
{
    // The result is left without a message, so the overlay has to supply a general text. The
    // operation's name, "save", selects the title.
    project::ProjectOperationResult failed;
    failed.operation = "save";
    impl().finishProjectResult(failed);
    ASSERT_TRUE(problem().isVisible());
    EXPECT_EQ(problem().message, "The operation could not be completed.");
    EXPECT_EQ(problem().shownTitle(), "Could not save the project");
    // The overlay covers the whole inner component.
    EXPECT_EQ(problem().getBounds(), impl().getLocalBounds());
    problem().dismiss();

    // A listener that starts another operation while a load runs.
    const auto package = saveAs("Busy");
    // The session tells its listeners about a running operation from within it, which gives this
    // one the chance to start a second operation at the worst moment.
    struct Intruder : runtime::ProjectSession::Listener
    {
        desktop::DesktopProjectLifecycle* lifecycle = nullptr;
        bool tried = false;
        void projectOperationChanged(runtime::ProjectSession& session) override
        {
            // The flag is set before the attempt is made, so a notification caused by the attempt
            // itself cannot start another one. The exchange runs only while an operation is in
            // progress, so other notifications do not use up the one try.
            if (session.isProjectOperationInProgress() && !std::exchange(tried, true))
                lifecycle->beginNewProject();
        }
    } intruder;
    intruder.lifecycle = &lifecycle();
    session().addListener(intruder);
    lifecycle().beginLoadProjectFromLocation(package, {});
    // The listener is a local object and has to be detached before it goes out of scope.
    session().removeListener(intruder);
    // Without this check the test could pass on to the overlay although the load never notified
    // during its run.
    ASSERT_TRUE(intruder.tried);
    // The refusal stays visible even though the load around it goes on to its end.
    EXPECT_TRUE(problem().isVisible());
    EXPECT_EQ(problem().message, "A project operation is already in progress.");
}

// A load that warns (audio missing from the package) is said once, each text once with how
// often it came; an ok load without warnings and a save with them say nothing.
TEST_F(DesktopProjectLifecycleTest, TheWarningsOfALoadAreSaidOnce)
{
    // The result is made by hand and handed to the same function that finishes real operations, so
    // no damaged package is needed.
    project::ProjectOperationResult loaded;
    loaded.ok = true;
    loaded.operation = "load";
    const std::string missing = "Referenced audio sample asset is missing from the project package.";
    // The repeated text stands on both sides of another one. It must still be counted as one entry
    // with 2 times, at the place where it first came, so equal texts need not be neighbours.
    loaded.warnings = { missing, "Another warning.", missing };
    impl().finishProjectResult(loaded);
    ASSERT_TRUE(problem().isVisible());
    EXPECT_EQ(problem().shownTitle(), "Project loaded with problems");
    EXPECT_EQ(problem().message, juce::String(missing) + " (2 times)\nAnother warning.");
    problem().dismiss();

    loaded.warnings.clear();
    impl().finishProjectResult(loaded);
    EXPECT_FALSE(problem().isVisible());
    // The same warning that was shown for a load is kept quiet for a save, so the operation's name
    // decides and not the warning alone.
    loaded.operation = "save";
    loaded.warnings = { missing };
    impl().finishProjectResult(loaded);
    EXPECT_FALSE(problem().isVisible());
}

TEST_F(DesktopProjectLifecycleTest, AnOkLoadClosesTheSettingsDialogNewAndSaveLeaveItOpen)
{
    auto& settingsModal = *Access::ui(impl()).settingsModal;
    const auto package = saveAs("Listed");
    // The dialog has not been opened, yet its list already holds the new package.
    ASSERT_EQ(settingsModal.projectItems.size(), 1u) << "the list follows each operation";
    EXPECT_EQ(settingsModal.projectItems[0].name, "Listed");
    EXPECT_FALSE(settingsModal.projectListContent.showsEmptyText);

    // The last field says whether the step is expected to close the settings dialog.
    struct Step
    {
        const char* name;
        std::function<void()> run;
        bool closes;
    };
    const std::vector<Step> steps {
        { "save", [&] { lifecycle().beginSaveProject({}); }, false },
        { "new", [&] { lifecycle().beginNewProject(); }, false },
        { "load", [&] { lifecycle().beginLoadProjectFromLocation(package, {}); }, true },
    };
    // The project is clean before each step and already has a package when it is saved, so neither
    // a question nor the name prompt gets in the way.
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The dialog is shown again for each step, so no step depends on how the one before left
        // it.
        settingsModal.setVisible(true);
        step.run();
        EXPECT_EQ(settingsModal.isVisible(), !step.closes);
    }
}

TEST(DesktopProjectOverlayLayoutTest, CardsAndButtonsFollowTheOverlaySize)
{
    using R = juce::Rectangle<int>;
    // 1280 x 720: w is the limit; narrow: w is the width, and later buttons get what is left.
    const auto wide = desktop::decisionOverlayLayout({ 0, 0, 1280, 720 });
    // A card of 520 x 220 is centred: (1280 - 520) / 2 = 380 and (720 - 220) / 2 = 250.
    EXPECT_EQ(wide.card.card, R(380, 250, 520, 220));
    // The card's content starts 28 in, at 408, and is 520 - 56 = 464 wide. Three buttons of 132
    // and two gaps of 12 make 420, so the row starts 22 further in, at 430.
    EXPECT_EQ(wide.cancel, R(408 + (464 - 420) / 2, 406, 132, 40));
    EXPECT_EQ(wide.discard.getX() - wide.cancel.getRight(), 12);
    EXPECT_EQ(wide.save, R(wide.discard.getRight() + 12, 406, 132, 40));

    const auto narrowDecision = desktop::decisionOverlayLayout({ 0, 0, 300, 400 });
    // The card keeps 18 free on both sides: 300 - 36 = 264. Its height stays 220, so it starts at
    // (400 - 220) / 2 = 90.
    EXPECT_EQ(narrowDecision.card.card, R(18, 90, 264, 220));
    // The content is 264 - 56 = 208 wide. Less the two gaps of 12 that leaves 184 for three
    // buttons, 61 each in whole pixels.
    EXPECT_EQ(narrowDecision.cancel.getWidth(), (208 - 24) / 3);

    const auto name = desktop::nameOverlayLayout({ 0, 0, 1280, 720 });
    EXPECT_EQ(name.card.card, R(410, 257, 460, 206));
    EXPECT_EQ(name.field, R(438, 343, 404, 38));
    // These buttons are laid out from the right: accept ends at the field's right edge, 842, and
    // starts at 718; cancel follows 10 to its left, at 604.
    EXPECT_EQ(name.accept, R(438 + 404 - 124, 401, 124, 40));
    EXPECT_EQ(name.cancel, R(name.accept.getX() - 10 - 104, 401, 104, 40));

    const auto tinyName = desktop::nameOverlayLayout({ 0, 0, 200, 300 });
    // The card is 200 - 36 = 164 wide and its content 108, less than the usual 124. Accept takes
    // all of it, and the width left for cancel, which would be negative after the gap, is held at
    // 0.
    EXPECT_EQ(tinyName.accept.getWidth(), 108);
    EXPECT_EQ(tinyName.cancel.getWidth(), 0) << "never less than nothing";

    const auto problem = desktop::problemOverlayLayout({ 0, 0, 1280, 720 });
    EXPECT_EQ(problem.card.card, R(380, 242, 520, 236));
    // The single button ends at the content's right edge, 872, and so starts at 760.
    EXPECT_EQ(problem.ok, R(408 + 464 - 112, 416, 112, 38));
}

TEST(DesktopProjectLoadChooserTest, JuceOwnChooserTakesFilesAndFolders)
{
    // The default values are what is tested, so they have to suit the load chooser without further
    // setting.
    const desktop::ProjectLoadChooserSettings settings;
    EXPECT_FALSE(settings.useNativeDialog) << "native Linux dialogs pick files or folders, never both";
    // Each flag is checked by itself, so a failure names the one that is missing.
    for (const auto flag : { juce::FileBrowserComponent::openMode, juce::FileBrowserComponent::canSelectFiles,
                             juce::FileBrowserComponent::canSelectDirectories })
        EXPECT_NE(settings.flags & flag, 0) << flag;
    EXPECT_EQ(settings.patterns, "*.nolkstudio;*.pallo;*.koala;*.ostra");
}
} // namespace
