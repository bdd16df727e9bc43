// The real application with a fresh home on a private 1280 x 720 virtual X display: File >
// Save on the fresh project opens "Save Project" with the project's name, Return saves a
// package into the library, which Load Recent then lists and which loads back equal, and
// File > Exit quits with 0 without asking (the project is saved).
#include "ApplicationMenuDriver.h"
#include "DesktopTestProcesses.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TemporaryFolder.h"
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
        ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
        ASSERT_TRUE(x) << "cannot connect to the virtual display";
        ASSERT_TRUE(home.createDirectory());
        application = std::make_unique<ChildProcess>(std::vector<std::string> { NOLK_STUDIO_EXECUTABLE },
                                                     applicationEnvironment(home, display.name));
        mainWindow = x.waitForViewableWindow("Nolk Studio", 120s);
        ASSERT_NE(mainWindow, 0u) << "the main window was never mapped";
        // Mapping comes before the first paint: wait for the menu bar on its background.
        waitUntil([&] { return x.capture(mainWindow).getPixelAt(1000, 10).getARGB() == background; }, 60s);
    }

    bool xdotool(std::vector<std::string> arguments) const { return runXdotool(display.name, arguments) == 0; }

    // Opens File and returns the menu's window and its text rows.
    std::pair<Window, std::vector<BrightRun>> openFileMenu() const
    {
        const ApplicationMenuDriver menus(x, display.name, mainWindow);
        EXPECT_EQ(menus.menuWordCount(), 4u);
        return menus.openMenu(0, 10);
    }

    bool choose(Window menu, const BrightRun& row) const
    {
        return ApplicationMenuDriver(x, display.name, mainWindow).choose(menu, row);
    }

    VirtualDisplay display { "1280x720x24" };
    XConnection x { display.name };
    TemporaryFolder folder;
    juce::File home = folder.file("home");
    std::unique_ptr<ChildProcess> application;
    Window mainWindow = 0;
};

TEST_F(ProjectSaveEndToEndTest, SaveFromTheFileMenuNamesSavesListsAndQuitsUnasked)
{
    const auto library = home.getChildFile("Documents/Nolk Studio Projects");
    const auto package = library.getChildFile("NEW PROJECT.nolkstudio");

    auto [menu, rows] = openFileMenu();
    ASSERT_EQ(rows.size(), 10u);
    ASSERT_TRUE(choose(menu, rows[4])) << "Save";

    // The name prompt's card covers the middle of the window; its field holds the name.
    juce::Image prompt;
    ASSERT_TRUE(waitUntil(
        [&] {
            prompt = x.capture(mainWindow);
            return prompt.getPixelAt(100, 100).getARGB() != background;
        },
        60s))
        << "no overlay dimmed the window";
    saveTestArtifact(prompt, "save-project-prompt.png");
    EXPECT_FALSE(package.exists()) << "nothing is saved before the name is accepted";

    // No window manager runs here to hand the keyboard back to the window once the menu has
    // gone; do what it would do. The application takes the focus change a moment later, so
    // Return is pressed again for as long as nothing was saved.
    ASSERT_TRUE(xdotool({ "windowfocus", "--sync", std::to_string(mainWindow) }));
    const auto saved = [&] { return package.getChildFile("project.json").existsAsFile(); };
    for (int attempt = 0; attempt < 30 && !saved(); ++attempt)
    {
        ASSERT_TRUE(xdotool({ "key", "Return" }));
        waitUntil(saved, 2s);
    }
    saveTestArtifact(x.capture(mainWindow), "after-return.png");
    ASSERT_TRUE(saved()) << "Return saved no package";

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
    saveTestArtifact(x.capture(menu), "file-menu-after-save.png");
    EXPECT_GT(rows[2].peak, 240) << "Load Recent is enabled";

    ASSERT_TRUE(choose(menu, rows[9])) << "Exit";
    const auto exitCode = application->waitForExit(60s);
    ASSERT_TRUE(exitCode.has_value()) << "Exit asked a question or did not quit";
    EXPECT_EQ(*exitCode, 0);
}
} // namespace
