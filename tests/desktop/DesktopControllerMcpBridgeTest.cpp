// The controller's MCP bridge hooks on the real controller: browser tools reach the main
// window's BROWSER page, and an agent's project load becomes the one step of a fresh history
// whose undo brings back the unsaved project that was open before.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// Drives the controller through the hook target it makes for the bridge and checks the outcome in
// the controller's own parts: the browser page, the session, the engine and the undo service.
// SetUp takes the hooks from the controller, which is built earlier as a member. The load test
// needs a saved package first, so a second session with its own engine writes one, and the tempo
// then tells which project is in place: 140 in the saved one, 133 in the unsaved one.
class DesktopControllerMcpBridgeTest : public nolk::test::DesktopControllerFixture
{
protected:
    using Access = DesktopPlayerComponentTestAccess;
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    void SetUp() override { hooks = impl().makeMcpHookTarget(); }

    std::unique_ptr<DesktopPlayerComponent> controller = makeController({});
    // Declared after the controller, so it is destroyed before the controller it was made from.
    std::unique_ptr<DesktopMcpHookTarget> hooks;
};

TEST_F(DesktopControllerMcpBridgeTest, BrowserToolsReachTheMainWindowsBrowserPage)
{
    // The object is reference-counted: the var built from it holds it and frees it with the last
    // reference, so nothing is deleted here.
    auto* args = new juce::DynamicObject();
    // The spaces around the word are deliberate: the page must report the text exactly as sent,
    // untrimmed.
    args->setProperty("query", " kick ");
    const auto result = hooks->handleMcpBrowserTool("search", juce::var(args));
    ASSERT_TRUE(static_cast<bool>(result["ok"])) << juce::JSON::toString(result, true);
    EXPECT_EQ(Access::ui(impl()).lowerWorkspaceHost.browserWorkspace().browserMcpStateResult()["search"].toString(),
              " kick ");
    EXPECT_EQ(hooks->handleMcpBrowserTool("list", {})["error"].toString(), "Unknown browser MCP tool: list");
}

TEST_F(DesktopControllerMcpBridgeTest, ALoadIsOneUndoStepBackToTheUnsavedProject)
{
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = folder.file("library");
    options.operationsDirectory = folder.file("operations");
    // This session only produces the package; the controller's session never shares state with it
    // except through the saved files.
    nolk::runtime::ProjectSession writer { nolk::domain::createDefaultDesktopProject(),
                                           nolk::project::ProjectLibraryService { options } };
    auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::runtime::EngineSessionSequencer writerSequencer { *engine };
    ASSERT_TRUE(writer.setSequencerTempoBpm(writerSequencer, 140.0));
    ASSERT_TRUE(writer.saveCurrentProjectAs("Beta", &writerSequencer).ok);
    const auto beta = writer.getCurrentProjectLocation();

    auto& session = Access::core(impl()).session;
    // An edit without a save makes the open project dirty, which is what the refusal below depends
    // on.
    ASSERT_TRUE(session.setSequencerTempoBpm(Access::core(impl()).sessionSequencer, 133.0));
    EXPECT_EQ(hooks->loadProjectFromMcp(beta, false)["error"].toString(),
              "Current project has unsaved changes. Pass allowDiscardUnsaved=true to load anyway.");

    const auto loaded = hooks->loadProjectFromMcp(beta, true);
    ASSERT_TRUE(static_cast<bool>(loaded["ok"])) << juce::JSON::toString(loaded, true);
    EXPECT_EQ(session.getCurrentProjectLocation(), beta);
    EXPECT_EQ(Access::core(impl()).engine->getSequencerTempoBpm(), 140.0);
    // The list is compared whole, so the tempo edit made before the load must not be left as a
    // step of its own.
    EXPECT_EQ(Access::core(impl()).undoService.undoNamesNewestFirst(),
              std::vector<juce::String> { "Load project " + beta.getFileName() + " from MCP" });

    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(session.getCurrentProjectLocation(), juce::File()) << "unsaved again: a save asks for a name";
    EXPECT_EQ(Access::core(impl()).engine->getSequencerTempoBpm(), 133.0);
    EXPECT_TRUE(session.isDirty());
}

} // namespace
