// The real application with a fresh home on a private 1280 x 720 virtual X display: File >
// Save on the fresh project opens "Save Project" with the project's name, Return saves a
// package into the library, which Load Recent then lists and which loads back equal, and
// File > Exit quits with 0 without asking (the project is saved).
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationUnderTest.h"
#include "tests/support/XDisplayInspection.h"

#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

constexpr juce::uint32 background = 0xFF10161Au;

class ProjectSaveEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    }

    // Opens File and returns the menu's window and its text rows.
    std::pair<Window, std::vector<BrightRun>> openFileMenu() const
    {
        EXPECT_EQ(app.menuBar().menuWordCount(), 4u);
        return app.menuBar().openMenu(0, 10);
    }

    ApplicationUnderTest app { {} };
};

TEST_F(ProjectSaveEndToEndTest, SaveFromTheFileMenuNamesSavesListsAndQuitsUnasked)
{
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");

    auto [menu, rows] = openFileMenu();
    ASSERT_EQ(rows.size(), 10u);
    ASSERT_TRUE(app.menuBar().choose(menu, rows[4])) << "Save";

    // The name prompt's card covers the middle of the window; its field holds the name.
    juce::Image prompt;
    ASSERT_TRUE(waitUntil(
        [&] {
            prompt = app.capture();
            return prompt.getPixelAt(100, 100).getARGB() != background;
        },
        60s))
        << "no overlay dimmed the window";
    saveTestArtifact(prompt, "save-project-prompt.png");
    EXPECT_FALSE(package.exists()) << "nothing is saved before the name is accepted";

    const bool saved = app.pressReturnUntil([&] { return package.getChildFile("project.json").existsAsFile(); });
    saveTestArtifact(app.capture(), "after-return.png");
    ASSERT_TRUE(saved) << "Return saved no package";

    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    const auto fresh = nolk::domain::createDefaultDesktopProject();
    const auto& project = loaded.document.model();
    EXPECT_EQ(project.name(), "NEW PROJECT");
    EXPECT_EQ(project.tempo(), fresh.tempo());
    ASSERT_EQ(project.groups().size(), fresh.groups().size());
    for (size_t group = 0; group < fresh.groups().size(); ++group)
        EXPECT_EQ(project.groups()[group].padTracks().size(), fresh.groups()[group].padTracks().size());

    // Load Recent (the third line) now lists the package, so it is no longer greyed out.
    std::tie(menu, rows) = openFileMenu();
    ASSERT_EQ(rows.size(), 10u);
    saveTestArtifact(app.connection().capture(menu), "file-menu-after-save.png");
    EXPECT_GT(rows[2].peak, 240) << "Load Recent is enabled";

    ASSERT_TRUE(app.menuBar().choose(menu, rows[9])) << "Exit";
    const auto exitCode = app.waitForExit(60s);
    ASSERT_TRUE(exitCode.has_value()) << "Exit asked a question or did not quit";
    EXPECT_EQ(*exitCode, 0);
}
} // namespace
