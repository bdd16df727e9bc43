// An agent's project load against a real session, undo history and project gesture: what it
// refuses and leaves alone, the one step it records, and that undoing it brings the earlier
// project back together with its package, so that the next save cannot overwrite the loaded one.
#include "desktop/controller/mcp/DesktopMcpBrowserRouting.h"
#include "desktop/controller/mcp/DesktopMcpProjectLoad.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace nolk::test
{
namespace
{

using desktop::DesktopMcpProjectLoad;

// Every file of a folder tree with its bytes.
std::map<juce::String, juce::MemoryBlock> contentsOf(const juce::File& folder)
{
    // Keyed by path relative to the folder. Comparing two such maps reveals files that were added,
    // removed or renamed as well as changed bytes.
    std::map<juce::String, juce::MemoryBlock> contents;
    // Searches subfolders too but returns files only, so an empty directory makes no difference to
    // a comparison.
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        entry.getFile().loadFileAsData(bytes);
        contents[entry.getFile().getRelativePathFrom(folder)] = bytes;
    }
    return contents;
}

// Wires the loader to a real session, engine, undo history and project gesture, and replaces only
// the controller's callbacks. The members depend on those declared above them, so their order must
// be kept.
class DesktopMcpProjectLoadTest : public ::testing::Test
{
protected:
    // The controller's handling of a finished operation: a loaded project starts a new history.
    DesktopMcpProjectLoad loader(std::function<project::ProjectOperationResult(const juce::File&)> load = {})
    {
        // An empty `load` leaves the real loading in place; a test passes its own function to
        // force a result. The callbacks capture this fixture, so a loader must not outlive it.
        return DesktopMcpProjectLoad({ session, sequencer, undo, gesture, std::move(load),
                                       [this](const project::ProjectOperationResult& result) {
                                           finished.push_back(result.ok);
                                           if (result.ok)
                                           {
                                               // Dropping the gesture and clearing the history
                                               // wipes whatever was recorded up to this point. The
                                               // step for the load itself can survive only if it is
                                               // recorded after this callback.
                                               gesture.dropProjectSnapshotUndoGesture();
                                               undo.clearHistory();
                                           }
                                       },
                                       [this] { ++baselineRefreshes; } });
    }

    // Writes a package through a session and engine of its own, sharing only the library folders.
    // The fixture's session keeps its project, location and unsaved state.
    juce::File savedPackage(const juce::String& name, double tempo)
    {
        runtime::ProjectSession writer { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        runtime::EngineSessionSequencer writerSequencer { *engine };
        writer.setSequencerTempoBpm(writerSequencer, tempo);
        const auto saved = writer.saveCurrentProjectAs(name, &writerSequencer);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(saved.ok) << saved.message;
        return writer.getCurrentProjectLocation();
    }

    // Checks that a refusal holds exactly two properties, a false `ok` and the `error` text, then
    // returns the text for comparison.
    static juce::String errorOf(const juce::var& result)
    {
        EXPECT_FALSE(static_cast<bool>(result["ok"])) << juce::JSON::toString(result, true);
        EXPECT_EQ(result.getDynamicObject()->getProperties().size(), 2);
        return result["error"].toString();
    }

    // Undo steps are recorded on the message thread only.
    juce::ScopedJuceInitialiser_GUI messageThread;
    // Must stay above `options`, whose initialiser takes its directories from this folder.
    TemporaryFolder folder;
    // Set before the session below is made from them: it must never save into the user's library.
    project::ProjectLibraryOptions options = [this] {
        project::ProjectLibraryOptions temporary;
        temporary.libraryDirectory = folder.file("library");
        temporary.operationsDirectory = folder.file("operations");
        return temporary;
    }();
    std::unique_ptr<audio::PadAuditionEngine> engine =
        std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    desktop::DesktopUndoRedoService undo;
    desktop::DesktopProjectUndoGesture gesture { { session, sequencer, undo, {}, {} } };
    // One entry for each finished load, successful or not, so an empty list shows that no load was
    // even attempted.
    std::vector<bool> finished;
    int baselineRefreshes = 0;
};

TEST_F(DesktopMcpProjectLoadTest, RefusalsLeaveTheProjectTheHistoryAndAnOpenGestureAlone)
{
    const auto package = savedPackage("Beta", 140.0);
    // Makes the session dirty, and 133 also differs from Beta's 140, so the engine's tempo later
    // tells whether Beta was loaded.
    ASSERT_TRUE(session.setSequencerTempoBpm(sequencer, 133.0));
    auto load = loader();
    // Discarding is allowed in this call and the next, so the unsaved edit cannot be the reason
    // for the refusal.
    EXPECT_EQ(errorOf(load.loadProjectFromMcp({}, true)), "Project path is empty.");
    EXPECT_EQ(errorOf(load.loadProjectFromMcp(folder.file("missing"), true)), "Project path does not exist.");
    ASSERT_TRUE(session.isDirty());
    EXPECT_EQ(errorOf(load.loadProjectFromMcp(package, false)),
              "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway.");

    gesture.beginProjectSnapshotUndoGesture("Agent edit");
    // The package exists and discarding is allowed, which leaves the open gesture as the only
    // reason to refuse.
    EXPECT_EQ(errorOf(load.loadProjectFromMcp(package, true)),
              "Project load is unavailable while another undo gesture is active.");
    EXPECT_TRUE(gesture.isProjectGestureOpen());
    // Finishing with an empty name keeps the one given at the beginning. Had the refused load
    // touched the gesture, "Agent edit" would not show up in the history.
    gesture.finishProjectSnapshotUndoGesture({});
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Agent edit" }) << "the gesture kept its name";
    EXPECT_TRUE(finished.empty()) << "nothing was loaded";
    EXPECT_EQ(engine->getSequencerTempoBpm(), 133.0);

    // A failed load without a message of its own: no step, the history kept, the gesture closed.
    auto failing = loader([](const juce::File&) { return project::ProjectOperationResult {}; });
    // A default result is not ok and has no message, so the loader must supply its own text. The
    // finished callback still runs, with false, and so keeps the history.
    EXPECT_EQ(errorOf(failing.loadProjectFromMcp(package, true)), "Project load failed.");
    EXPECT_EQ(finished, std::vector<bool> { false });
    EXPECT_EQ(undo.visibleUndoNames(), std::vector<juce::String> { "Agent edit" });
    EXPECT_FALSE(gesture.isProjectGestureOpen());
}

TEST_F(DesktopMcpProjectLoadTest, UndoingALoadBringsBackTheEarlierProjectWhereItIsSaved)
{
    const auto beta = savedPackage("Beta", 140.0);
    // Taken before anything is loaded, to compare with the package after the undo and the save.
    const auto betaBytes = contentsOf(beta);
    // Three tempos tell the states apart: 120 is saved in Alpha, 133 is the unsaved edit on top of
    // it, and 140 belongs to Beta.
    ASSERT_TRUE(session.setSequencerTempoBpm(sequencer, 120.0));
    ASSERT_TRUE(session.saveCurrentProjectAs("Alpha", &sequencer).ok);
    const auto alpha = session.getCurrentProjectLocation();
    ASSERT_TRUE(session.setSequencerTempoBpm(sequencer, 133.0)) << "an unsaved edit";
    ASSERT_TRUE(session.isDirty());

    // The loader is a temporary that is gone after this statement, so the undo and redo below must
    // work without it.
    const auto loaded = loader().loadProjectFromMcp(beta, true);
    ASSERT_TRUE(static_cast<bool>(loaded["ok"])) << juce::JSON::toString(loaded, true);
    std::vector<juce::String> keys;
    for (const auto& property : loaded.getDynamicObject()->getProperties())
        keys.push_back(property.name.toString());
    EXPECT_EQ(keys, (std::vector<juce::String> { "ok", "message", "sourcePath", "projectLocation", "projectName",
                                                 "modelGeneration" }));
    EXPECT_EQ(loaded["sourcePath"].toString(), beta.getFullPathName());
    EXPECT_EQ(loaded["projectLocation"].toString(), beta.getFullPathName());
    EXPECT_EQ(loaded["projectName"].toString(), "Beta");
    EXPECT_EQ(static_cast<int>(loaded["modelGeneration"]), static_cast<int>(session.getModelGeneration()));
    EXPECT_EQ(engine->getSequencerTempoBpm(), 140.0);
    // Exactly one step remains: the edits made before the load are not listed, and the load is
    // named after the package.
    EXPECT_EQ(undo.visibleUndoNames(),
              std::vector<juce::String> { "Load project " + beta.getFileName() + " from MCP" });
    EXPECT_FALSE(gesture.isProjectGestureOpen());
    EXPECT_EQ(baselineRefreshes, 1);

    // Must restore the location along with the model and the unsaved state. With the model alone,
    // the session would hold Alpha's content but still point at Beta.
    ASSERT_TRUE(undo.undoManager.undo());
    EXPECT_EQ(session.getCurrentProjectDisplayName(), "Alpha");
    EXPECT_EQ(session.getCurrentProjectLocation(), alpha);
    EXPECT_EQ(engine->getSequencerTempoBpm(), 133.0) << "the unsaved edit is back";
    EXPECT_TRUE(session.isDirty());

    // Saves to wherever the session now points, so a location left at Beta would overwrite that
    // package here.
    ASSERT_TRUE(session.saveCurrentProject(&sequencer).ok);
    EXPECT_EQ(session.getCurrentProjectLocation(), alpha);
    EXPECT_EQ(contentsOf(beta), betaBytes) << "the loaded project's package is untouched";
    // A separate session and engine read Alpha back from disk, so the 133 found there comes from
    // the file, not from memory.
    runtime::ProjectSession reader { domain::createDefaultDesktopProject(), project::ProjectLibraryService { options } };
    auto readerEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer readerSequencer { *readerEngine };
    ASSERT_TRUE(reader.loadProjectFromLocation(alpha, &readerSequencer).ok);
    EXPECT_EQ(readerEngine->getSequencerTempoBpm(), 133.0) << "the save went to the earlier project's package";

    // The save in between must not cost the redo step, which moves the session to Beta's location
    // and name again.
    ASSERT_TRUE(undo.undoManager.redo());
    EXPECT_EQ(session.getCurrentProjectLocation(), beta);
    EXPECT_EQ(session.getCurrentProjectDisplayName(), "Beta");
}

TEST(DesktopMcpBrowserRoutingTest, TheShownBrowserAnswers)
{
    using desktop::McpBrowserHost;
    using desktop::Page;
    // The pair holds the left and the right page of the detached workspace; no value means it is
    // not detached. The left pane wins if both show the browser, and the main window answers if
    // neither does.
    const struct
    {
        std::optional<std::pair<Page, Page>> detached;
        McpBrowserHost expected;
    } cases[] = {
        { std::nullopt, McpBrowserHost::mainWindow },
        { std::make_pair(Page::BROWSER, Page::BROWSER), McpBrowserHost::detachedLeftPane },
        { std::make_pair(Page::MIXER, Page::BROWSER), McpBrowserHost::detachedRightPane },
        { std::make_pair(Page::BROWSER, Page::STEPS), McpBrowserHost::detachedLeftPane },
        { std::make_pair(Page::MIXER, Page::STEPS), McpBrowserHost::mainWindow },
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop::chooseMcpBrowserHost(c.detached), c.expected);
}

} // namespace
} // namespace nolk::test
