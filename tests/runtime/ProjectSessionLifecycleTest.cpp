/*
 * Runs ProjectSession through new, save, save-as, load, export and undo restore with a fake
 * sequencer engine, then checks the listener calls, the session's own state and the files on disk.
 * The fixture roots an isolated environment in a temporary folder, so a default library service
 * writes its packages there. An operation that gets the engine stores the engine's text in the
 * project or hands the project's text to the engine, and this is why tests set engine.state first
 * and compare it afterwards. Listeners are declared after the sessions they watch and are removed
 * before they go out of scope.
 */
#include "FakeSequencerEngine.h"
#include "RecordingSessionListener.h"
#include "project/JsonProjectSerializer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace nolk::runtime
{
namespace
{

using test::FakeSequencerEngine;
using test::RecordingSessionListener;
using Log = std::vector<std::string>;

using nolk::test::IsolatedEnvironment;

// Valid JSON that the fake engine accepts. Tests compare the project's stored text with it to see
// that a save really took the engine's state.
const std::string engineState = "{\"patterns\": [1, 2, 3]}";

// Members are built in the order they are declared: the folder first, then the environment that
// needs it. They are destroyed in reverse, so the environment is gone before its folder is.
class ProjectSessionLifecycleTest : public ::testing::Test
{
protected:
    // Set before the test body runs, so a save that passes the engine has known text to store.
    ProjectSessionLifecycleTest() { engine.state = engineState; }

    // The library service gets no options here, so it uses its default directory, which the
    // environment member places below the temporary root. Tests that need other options build
    // their session by hand.
    std::unique_ptr<ProjectSession> makeSession(domain::ProjectModel model = domain::createDefaultDesktopProject())
    {
        return std::make_unique<ProjectSession>(std::move(model), project::ProjectLibraryService {});
    }

    // Where the default library directory lies inside the temporary root. The tests compare
    // package locations with it, so it has to match the folder the service picks by itself.
    juce::File library() const { return root.file("home/Documents/Nolk Studio Projects"); }

    // Compares models through their saved form: two models count as equal when they would be
    // written as the same text, so a difference the serializer does not write goes unnoticed.
    static std::string serialized(const domain::ProjectModel& model)
    {
        return project::JsonProjectSerializer {}.serialize(project::ProjectDocument { model });
    }

    // Reads project.json straight from the package instead of loading it through a session, so a
    // test sees what was written and not what a loader made of it. A missing property gives a void
    // var.
    static juce::var savedSequencerState(const juce::File& package)
    {
        return juce::JSON::parse(package.getChildFile("project.json").loadFileAsString()).getProperty("SequencerState", {});
    }

    nolk::test::TemporaryFolder root;
    // Must stay below root, which its constructor takes.
    IsolatedEnvironment environment { root };
    FakeSequencerEngine engine;
};

// Runs a table of operations and compares the exact sequence of listener calls, so an extra,
// missing or reordered call fails the row.
TEST_F(ProjectSessionLifecycleTest, ListenerCallsOfEachOperation)
{
    // The calls made when the whole project is swapped, in their order. New, load and restore
    // share this sequence.
    const Log replaced { "model", "selection", "sequencer", "playbackTarget", "mixer" };
    // Puts an "operation" call before and after the inner calls, as an operation is announced when
    // it begins and again when it ends. For example, with({ "model" }) gives operation, model,
    // operation, and with({}) gives the two operation calls alone.
    auto with = [](Log inner) {
        inner.insert(inner.begin(), "operation");
        inner.push_back("operation");
        return inner;
    };

    struct Case
    {
        const char* name;
        // Runs before the listener is added, so the calls it causes do not show up in the log.
        std::function<void(ProjectSession&, FakeSequencerEngine&)> setUp;
        std::function<void(ProjectSession&, FakeSequencerEngine&)> operation;
        Log expected;
        // The ok flag expected in the session's last operation result, which is not always the
        // outcome of the call made by the row.
        bool ok;
    };

    // A load reports the sequencer and the playback target a second time after the swap. With the
    // surrounding pair, the load row expects nine calls: operation, the five of a replaced
    // project, sequencer, playbackTarget, operation.
    Log loadLog = replaced;
    loadLog.insert(loadLog.end(), { "sequencer", "playbackTarget" });

    // The refused row begins an operation in its set-up and leaves it open, so the save-as is
    // turned away without a single listener call. Restore is not announced as an operation: it has
    // no surrounding pair, and its row expects ok to be false although the restore itself returns
    // true.
    const Case cases[] = {
        { "new", {}, [](ProjectSession& s, FakeSequencerEngine& e) { s.createNewProject(&e); }, with(replaced), true },
        { "save", [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProjectAs("Saved", &e); },
          [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProject(&e); }, with({}), true },
        { "save-as", {}, [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProjectAs("Other", &e); },
          with({ "model" }), true },
        { "load", [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProjectAs("Loaded", &e); },
          [](ProjectSession& s, FakeSequencerEngine& e) { s.loadProjectFromLocation(s.getCurrentProjectLocation(), &e); },
          with(loadLog), true },
        { "load failure", {},
          [this](ProjectSession& s, FakeSequencerEngine& e) { s.loadProjectFromLocation(root.file("nothing here"), &e); },
          with({}), false },
        { "export", [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProjectAs("Exported", &e); },
          [this](ProjectSession& s, FakeSequencerEngine&) { s.exportCurrentProject(root.file("out.nolkarchive")); },
          with({}), true },
        { "refused", [](ProjectSession& s, FakeSequencerEngine&) { s.beginProjectOperation("load"); },
          [](ProjectSession& s, FakeSequencerEngine& e) { s.saveCurrentProjectAs("Refused", &e); }, {}, false },
        { "restore",
          {},
          [](ProjectSession& s, FakeSequencerEngine& e) {
              // Checked here because the lambda returns nothing and the table's ok column cannot
              // stand for this result.
              EXPECT_TRUE(s.restoreProjectUndoSnapshot(domain::createDefaultDesktopProject(), engineState, e));
          },
          replaced, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The session is new for each row, but the engine belongs to the fixture and carries its
        // state from one row to the next.
        const auto session = makeSession();
        // Rows without a set-up hold an empty std::function, and calling one would throw
        // std::bad_function_call.
        if (c.setUp)
            c.setUp(*session, engine);

        Log log;
        RecordingSessionListener listener { log };
        session->addListener(listener);
        // Taken after the set-up, so the difference below counts the row's own operation and not,
        // say, the save that prepared it.
        const auto replacementsBefore = session->getWholeProjectReplacementCount();
        c.operation(*session, engine);

        EXPECT_EQ(log, c.expected);
        // Listeners tell a replaced project (its selection reset) from a model edit in place.
        const bool replacedProject = std::find(log.begin(), log.end(), "selection") != log.end();
        // The counter must move by one exactly when the log holds "selection": for new, load and
        // restore it does, while a save-as, which reports "model" alone, leaves it as it was.
        EXPECT_EQ(session->getWholeProjectReplacementCount() - replacementsBefore, replacedProject ? 1u : 0u);
        EXPECT_EQ(session->getLastProjectOperationResult().ok, c.ok) << session->getLastProjectOperationResult().message;
        // The listener is destroyed before the session at the end of the loop body, so it has to
        // be taken off the session first.
        session->removeListener(listener);
    }
}

// Starts a save from inside a listener call of a running load. The save must come back refused at
// once, and the load must still finish and leave its own result as the last one.
TEST_F(ProjectSessionLifecycleTest, SaveDuringALoadIsRefusedAndTheLoadResultWins)
{
    const auto session = makeSession();
    ASSERT_TRUE(session->saveCurrentProjectAs("Nested", &engine).ok);
    const auto package = session->getCurrentProjectLocation();

    Log log;
    RecordingSessionListener listener { log };
    std::optional<project::ProjectOperationResult> nested;
    // The callback fires at both ends of the load, and the in-progress check picks the beginning.
    // nested is assigned after the inner save returns, so this relies on a refused save making no
    // listener calls. Otherwise the callback would enter itself again.
    listener.onOperationChanged = [&](ProjectSession& s) {
        if (! nested && s.isProjectOperationInProgress())
            nested = s.saveCurrentProject(&engine);
    };
    session->addListener(listener);

    const auto loaded = session->loadProjectFromLocation(package, &engine);

    // Without this check the test could pass the load part while the callback had never tried a
    // save.
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(nested->ok);
    EXPECT_EQ(nested->code, "operation-in-progress");
    EXPECT_EQ(nested->operation, "save");
    EXPECT_EQ(nested->message, "A project operation is already in progress.");
    EXPECT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(session->getLastProjectOperationResult().operation, "load");
    EXPECT_TRUE(session->getLastProjectOperationResult().ok);
    EXPECT_FALSE(session->isProjectOperationInProgress());
    session->removeListener(listener);
}

// Begins with a session that has a location, a changed playback target and a staging folder in
// use, so that each value checked afterwards had something to be reset from.
TEST_F(ProjectSessionLifecycleTest, NewProjectStartsClean)
{
    const auto session = makeSession();
    ASSERT_TRUE(session->saveCurrentProjectAs("Before", &engine).ok);
    session->setActivePlaybackTarget(domain::PlaybackTarget::song());
    // Read after the target change, so the one step expected below belongs to the new project: the
    // swap counts as a single change of the model.
    const auto generation = session->getModelGeneration();
    const auto stagingBefore = session->getStagingRoot();

    const auto result = session->createNewProject(domain::createDefaultDesktopProject(), &engine);

    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.operation, "new");
    EXPECT_EQ(result.code, "");
    EXPECT_EQ(result.message, "New project created.");
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getModelGeneration(), generation + 1);
    EXPECT_FALSE(session->hasCurrentProjectLocation());
    EXPECT_EQ(session->getCurrentProjectLocation(), juce::File {});
    EXPECT_NE(session->getStagingRoot(), stagingBefore);
    EXPECT_EQ(session->sendAReturnMixState().levelDecibels, -3.0);
    EXPECT_EQ(session->sendBReturnMixState().levelDecibels, -3.0);
    EXPECT_EQ(session->getActivePlaybackTarget(), domain::PlaybackTarget::defaultTarget());
    EXPECT_EQ(engine.clearCalls, 1);
    // The new project stores the text the engine holds after being cleared, not the text it had
    // before.
    EXPECT_EQ(session->getProject().sequencerStateJson(), engine.state);
    ASSERT_NE(session->selectedPadTrack(), nullptr);

    session->createNewProject();
    EXPECT_EQ(session->getProject().sequencerStateJson(), "");
}

// Covers both ways a plain save can find no package: the project was never saved, or its folder
// has disappeared since.
TEST_F(ProjectSessionLifecycleTest, SaveWithoutAnExistingPackageSavesUnderTheProjectName)
{
    const auto session = makeSession();
    ASSERT_FALSE(session->hasCurrentProjectLocation());
    session->setActivePlaybackTarget(domain::PlaybackTarget::song());

    const auto first = session->saveCurrentProject(&engine);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.operation, "save");
    // The package is named after the project, and the default desktop project is called NEW
    // PROJECT.
    EXPECT_EQ(session->getCurrentProjectLocation(), library().getChildFile("NEW PROJECT.nolkstudio"));
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(session->getProject().sequencerStateJson(), engineState);

    // A package deleted behind the session's back is saved anew, not written into thin air.
    ASSERT_TRUE(session->getCurrentProjectLocation().deleteRecursively());
    // The session may still remember the old location here, so the save has to look at the disk
    // and not just at whether a location is set.
    const auto second = session->saveCurrentProject(&engine);
    ASSERT_TRUE(second.ok) << second.message;
    EXPECT_TRUE(session->hasCurrentProjectLocation());
}

// The expected name comes from the library's own sanitiser. What is checked is that the project
// name and the package folder both use the cleaned form, not which characters are replaced.
TEST_F(ProjectSessionLifecycleTest, SaveAsCleansTheName)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);

    const auto result = session->saveCurrentProjectAs("  Beat/One: Take*2 ", &engine);

    ASSERT_TRUE(result.ok) << result.message;
    const auto cleaned = project::ProjectLibraryService::sanitisePackageName("  Beat/One: Take*2 ").toStdString();
    EXPECT_EQ(session->getProject().name(), cleaned);
    EXPECT_EQ(session->getCurrentProjectLocation().getFileName().toStdString(), cleaned + ".nolkstudio");
    // A save-as renames the project, hence the "model" call that a plain save does not make.
    EXPECT_EQ(log, (Log { "operation", "model", "operation" }));
    session->removeListener(listener);
}

// A disk on which no file can be written.
struct UnwritableFileSystem : project::PackageFileSystem
{
    // The other file operations are inherited, so a package can still be loaded through this file
    // system and just the writing fails.
    bool writeFile(const juce::File&, const std::string&) const override { return false; }
};

// Needs two sessions: the first writes a package normally, and the second opens it through a file
// system that refuses to write. A failed save must leave the second session as it was, with the
// change still unsaved.
TEST_F(ProjectSessionLifecycleTest, FailedSaveKeepsDirtyAndLocation)
{
    const auto saver = makeSession();
    ASSERT_TRUE(saver->saveCurrentProjectAs("Kept", &engine).ok);
    const auto package = saver->getCurrentProjectLocation();

    project::ProjectLibraryOptions options;
    options.fileSystem = std::make_shared<UnwritableFileSystem>();
    ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    ASSERT_TRUE(session.loadProjectFromLocation(package, &engine).ok);
    // A change made after the load, so there is unsaved work whose dirty flag the failed save must
    // not clear.
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    const auto generation = session.getModelGeneration();

    const auto result = session.saveCurrentProject(&engine);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, "manifest-write-failed");
    EXPECT_EQ(result.message, "Could not write the project manifest.");
    EXPECT_EQ(result.operation, "save");
    EXPECT_TRUE(session.isDirty());
    EXPECT_EQ(session.getCurrentProjectLocation(), package);
    EXPECT_EQ(session.getModelGeneration(), generation);
    EXPECT_TRUE(session.getActivePlaybackTarget().isSong());
}

// An export works from a saved package, so a project without one is refused. The refusal is both
// returned and kept as the last result, and no archive file is left behind.
TEST_F(ProjectSessionLifecycleTest, ExportBeforeTheFirstSaveIsRefused)
{
    const auto session = makeSession();
    const auto result = session->exportCurrentProject(root.file("out.nolkarchive"));

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.operation, "export");
    EXPECT_EQ(result.code, "not-package-directory");
    EXPECT_EQ(session->getLastProjectOperationResult().code, "not-package-directory");
    EXPECT_FALSE(root.file("out.nolkarchive").exists());
}

// The engine's verdict on the sequencer text decides the restore. If it refuses, neither the model
// nor the engine may have changed, and no listener hears of it.
TEST_F(ProjectSessionLifecycleTest, RestoreWithRefusedSequencerTextChangesNothing)
{
    const auto session = makeSession();
    Log log;
    RecordingSessionListener listener { log };
    session->addListener(listener);
    const auto before = serialized(session->getProject());

    auto snapshot = domain::createDefaultDesktopProject();
    snapshot.setName("Snapshot");
    EXPECT_FALSE(session->restoreProjectUndoSnapshot(snapshot, "{\"unreadable\": 1}", engine));

    EXPECT_EQ(session->getModelGeneration(), 0u);
    EXPECT_FALSE(session->isDirty());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(serialized(session->getProject()), before);
    EXPECT_EQ(engine.state, engineState);

    // The same snapshot with readable text goes through, which shows that the text alone caused
    // the refusal above.
    EXPECT_TRUE(session->restoreProjectUndoSnapshot(snapshot, "{\"other\": 2}", engine));
    EXPECT_EQ(session->getProject().name(), "Snapshot");
    EXPECT_EQ(session->getProject().sequencerStateJson(), "{\"other\": 2}");
    EXPECT_TRUE(session->isDirty());
    // The refused attempt used up no generation, so the accepted one is the first.
    EXPECT_EQ(session->getModelGeneration(), 1u);
    EXPECT_EQ(session->getRegionSnapGeneration(), 1u);
    session->removeListener(listener);
}

TEST_F(ProjectSessionLifecycleTest, FirstSaveAndLoadRoundTrip)
{
    const auto saver = makeSession();
    const auto saved = saver->saveCurrentProject();
    ASSERT_TRUE(saved.ok) << saved.message;
    const auto package = library().getChildFile("NEW PROJECT.nolkstudio");
    EXPECT_TRUE(package.isDirectory());
    EXPECT_EQ(saver->getCurrentProjectLocation(), package);

    // Starts from the mobile project, so the equality below comes from the loaded package and not
    // from two sessions sharing the same default.
    ProjectSession loader { domain::createDefaultMobileProject() };
    const auto loaded = loader.loadProjectFromLocation(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loader.getCurrentProjectLocation(), package);
    EXPECT_FALSE(loader.isDirty());
    EXPECT_EQ(serialized(loader.getProject()), serialized(saver->getProject()));
}

// Follows sequencer text the engine cannot take through load, save and edit. The project keeps the
// text while the engine runs cleared, so saving does not destroy data that could not be read.
TEST_F(ProjectSessionLifecycleTest, UnreadableSequencerTextIsKeptAndSavedBack)
{
    // The fake engine refuses text with this key. Parsing it first lets the comparisons below use
    // one formatting for both sides.
    const auto original = juce::JSON::parse("{\"unreadable\": true, \"patterns\": [4, 5]}");
    auto model = domain::createDefaultDesktopProject();
    model.setSequencerStateJson(juce::JSON::toString(original).toStdString());
    const auto writer = makeSession(std::move(model));
    ASSERT_TRUE(writer->saveCurrentProjectAs("Kept Text").ok);
    const auto package = writer->getCurrentProjectLocation();
    // Read after the save, as this is the form the loaded project has to match.
    const auto storedText = writer->getProject().sequencerStateJson();

    const auto session = makeSession();
    const auto loaded = session->loadProjectFromLocation(package, &engine);

    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_NE(std::find(loaded.warnings.begin(), loaded.warnings.end(),
                        "Sequencer state could not be loaded; it is kept unchanged in the project file."),
              loaded.warnings.end());
    EXPECT_EQ(engine.clearCalls, 1);
    EXPECT_EQ(engine.state, "{\"cleared\":true}");
    EXPECT_EQ(session->getProject().sequencerStateJson(), storedText);

    // The engine is passed in and holds its cleared state, yet the save must write the kept text
    // rather than that state.
    ASSERT_TRUE(session->saveCurrentProject(&engine).ok);
    EXPECT_TRUE(juce::JSON::toString(savedSequencerState(package)) == juce::JSON::toString(original));

    // Once a sequencer edit stores the engine's own state, saves write that instead.
    session->markSequencerStateDirty(engine, false);
    ASSERT_TRUE(session->saveCurrentProject(&engine).ok);
    // Both sides go through parse and toString, so spacing in the engine's text makes no
    // difference.
    EXPECT_EQ(juce::JSON::toString(savedSequencerState(package)), juce::JSON::toString(juce::JSON::parse(engine.state)));
}

} // namespace
} // namespace nolk::runtime
