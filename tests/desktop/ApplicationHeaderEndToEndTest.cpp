// The real application's header on a private 1280 x 720 virtual X display: its colours and
// brand, TEMPO edited by hovering and clicking its "Next" arrow, the step undone and redone
// from the Edit menu, the tempo saved into the package, and stored header colours.
#include "ApplicationHistoryModal.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "tests/desktop/patterns/StepsPageGeometry.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/XDisplayInspection.h"

#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

constexpr juce::uint32 headerBackground = 0xFF080D10u;
constexpr juce::uint32 headerBorder = 0xFF243138u;
constexpr juce::uint32 brandColour = 0xFFEAF6F6u;
constexpr juce::uint32 accent = 0xFF22D3C5u;

class ApplicationHeaderEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(app.problem(), ""); }

    // Waits for the main window and its header in that colour.
    void start(juce::uint32 header = headerBackground)
    {
        ASSERT_TRUE(app.startUntilMapped()) << "the main window was never mapped";
        waitUntil([&] { return headerRows(app.capture(), header).getLength() > 40; }, 60s);
    }

    // The header's rows in the window: from the first row of its background at x = 640 down to
    // its bottom line.
    juce::Range<int> headerRows(const juce::Image& shot, juce::uint32 fill) const
    {
        int top = 0;
        while (top < shot.getHeight() && shot.getPixelAt(640, top).getARGB() != fill)
            ++top;
        int bottom = top;
        while (bottom < shot.getHeight() && shot.getPixelAt(640, bottom).getARGB() == fill)
            ++bottom;
        return { top, bottom + 1 };
    }

    static int count(const juce::Image& shot, juce::Rectangle<int> area, juce::uint32 colour)
    {
        return countPixels(shot, area, colour);
    }

    static bool samePixels(const juce::Image& a, const juce::Image& b) { return sameImage(a, b); }

    // TEMPO: the right-aligned stepper 372 pixels from the right edge, and its display.
    juce::Rectangle<int> tempoStepperArea(const juce::Image& shot) const
    {
        const auto rows = headerRows(shot, headerBackground);
        const int headerTop = rows.getStart();
        const int headerBottom = rows.getEnd() - 1;
        return { shot.getWidth() - 372, headerTop + (headerBottom + 1 - headerTop - 36) / 2, 104, 36 };
    }

    // Hovers TEMPO until its arrows show, clicks the middle of the right arrow's pixels
    // ("Next") and moves away.
    bool clickTempoNext() const
    {
        auto shot = app.capture();
        const auto stepper = tempoStepperArea(shot);
        const auto leftHalf = stepper.withWidth(30);
        const auto rightHalf = stepper.withTrimmedLeft(74);
        if (!app.moveTo(stepper.withTrimmedLeft(2).getCentre()))
            return false;
        if (!waitUntil(
                [&] {
                    shot = app.capture();
                    return count(shot, leftHalf, accent) > 10 && count(shot, rightHalf, accent) > 10;
                },
                60s))
            return false;
        saveTestArtifact(shot.getClippedImage(stepper.expanded(40, 8)), "header-tempo-hovered.png");
        juce::Point<int> sum;
        int pixels = 0;
        for (int y = rightHalf.getY(); y < rightHalf.getBottom(); ++y)
            for (int xx = rightHalf.getX(); xx < rightHalf.getRight(); ++xx)
                if (shot.getPixelAt(xx, y).getARGB() == accent)
                {
                    sum += { xx, y };
                    ++pixels;
                }
        return pixels > 0 && app.click(sum / pixels) && app.moveTo({ 640, stepper.getY() - 4 });
    }

    juce::Image tempoDisplayImage() const
    {
        const auto shot = app.capture();
        return shot.getClippedImage(tempoStepperArea(shot).withTrimmedLeft(2)).createCopy();
    }

    bool tempoDisplayBecomes(const juce::Image& expected) const
    {
        return waitUntil([&] { return samePixels(tempoDisplayImage(), expected); }, 60s);
    }

    bool tempoDisplayLeaves(const juce::Image& old) const
    {
        return waitUntil([&] { return !samePixels(tempoDisplayImage(), old); }, 60s);
    }

    ApplicationUnderTest app { {} };
    const XConnection& x = app.connection();
    const juce::File& home = app.home();
};

TEST_F(ApplicationHeaderEndToEndTest, TempoIsEditedFromTheHeaderUndoneRedoneAndSaved)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto shot = app.capture();
    saveTestArtifact(shot, "header-at-start.png");
    const auto rows = headerRows(shot, headerBackground);
    ASSERT_GT(rows.getLength(), 40) << "no header background at x = 640";
    const int headerTop = rows.getStart();
    const int headerBottom = rows.getEnd() - 1;
    EXPECT_EQ(shot.getPixelAt(640, headerBottom).getARGB(), headerBorder) << "its bottom row";
    EXPECT_EQ(shot.getPixelAt(640, headerTop + 1).getARGB(), headerBackground);
    EXPECT_GT(count(shot, { 110, headerTop, 200, headerBottom - headerTop }, brandColour), 20)
        << "NOLK STUDIO in its colour";

    // TEMPO: the right-aligned display of the stepper.
    const auto tempoDisplay = tempoStepperArea(shot).withTrimmedLeft(2);
    EXPECT_GT(count(shot, tempoDisplay, accent), 5) << "the value in the accent colour";
    const auto showing120 = shot.getClippedImage(tempoDisplay).createCopy();

    // Hovering turns it into a stepper with two arrows in the accent colour; a click on the
    // right one ("Next"), then away from it, the display shows the new value.
    ASSERT_TRUE(clickTempoNext()) << "no arrows while hovering";
    ASSERT_TRUE(tempoDisplayLeaves(showing120)) << "the display still shows 120";
    // The gesture ends 350 ms after the click; the value it shows is settled by then.
    const auto showing121 = app.capture().getClippedImage(tempoDisplay).createCopy();
    saveTestArtifact(showing121, "header-tempo-121.png");

    const ApplicationMenuDriver menus(x, app.displayName(), app.mainWindow());
    // The Edit menu once its row (Undo 0, Redo 1) is enabled: the step is recorded when the
    // stepper's gesture ends, a moment after the click.
    const auto editMenuWithEnabledRow = [&](size_t row) {
        std::pair<Window, std::vector<BrightRun>> opened;
        waitUntil(
            [&] {
                opened = menus.openMenu(1, 14);
                if (opened.second.size() == 14 && opened.second[row].peak > 240)
                    return true;
                app.input().key("Escape");
                waitUntil([&] { return x.findViewableWindow("menu") == 0; }, 60s);
                return false;
            },
            60s);
        return opened;
    };
    const auto shows = [&](const juce::Image& expected) {
        return waitUntil(
            [&] { return samePixels(app.capture().getClippedImage(tempoDisplay).createCopy(), expected); },
            60s);
    };

    auto [menu, items] = editMenuWithEnabledRow(0);
    ASSERT_EQ(items.size(), 14u);
    saveTestArtifact(x.capture(menu), "header-edit-menu.png");
    ASSERT_TRUE(menus.choose(menu, items[0])) << "Undo";
    EXPECT_TRUE(shows(showing120)) << "undo shows 120 again";
    std::tie(menu, items) = editMenuWithEnabledRow(1);
    ASSERT_EQ(items.size(), 14u);
    ASSERT_TRUE(menus.choose(menu, items[1])) << "Redo";
    EXPECT_TRUE(shows(showing121)) << "redo shows 121 again";

    // File > Save, Return at the name prompt: the package holds the new tempo.
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app.saveFromFileMenu([&] { return package.getChildFile("project.json").existsAsFile(); }))
        << "Return saved no package";
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_DOUBLE_EQ(loaded.document.model().tempo(), 121.0);

    EXPECT_EQ(app.stop(), 0);
}

TEST_F(ApplicationHeaderEndToEndTest, TheMcpButtonOpensTheDialogAndTheTokenIsNeverLogged)
{
    ASSERT_TRUE(seedApplicationSetting(home, "mcpServerEnabled", "1"));
    ASSERT_NO_FATAL_FAILURE(start());
    const auto folder = home.getChildFile(".config/Nolk Studio");
    const auto discovery = folder.getChildFile("mcp-server.json");
    ASSERT_TRUE(waitUntil([&] { return discovery.existsAsFile(); }, 60s)) << "the server did not start";
    const auto token = juce::JSON::parse(discovery)["token"].toString();
    ASSERT_GE(token.length(), 16);

    const auto before = app.capture();
    const auto rows = headerRows(before, headerBackground);
    ASSERT_TRUE(app.click({ before.getWidth() - 86, (rows.getStart() + rows.getEnd()) / 2 })) << "the MCP button";
    juce::Image dialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            dialog = app.capture();
            return dialog.getPixelAt(20, 400) != before.getPixelAt(20, 400);
        },
        60s))
        << "nothing covered the window";
    saveTestArtifact(dialog, "header-mcp-dialog.png");

    EXPECT_EQ(app.stop(), 0);
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*.log"))
        EXPECT_FALSE(file.loadFileAsString().contains(token)) << file.getFullPathName();
}

TEST_F(ApplicationHeaderEndToEndTest, StoredHeaderColoursApplyOnlyForTheirPaletteVersion)
{
    const struct
    {
        int version;
        juce::uint32 expected;
    } cases[] = { { 1, 0xFFF8FBFAu }, { 2, headerBackground } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        ASSERT_TRUE(seedApplicationSetting(home, "theme.paletteVersion", c.version));
        ASSERT_TRUE(seedApplicationSetting(home, "theme.colour.headerBackground", "FFF8FBFA"));
        ASSERT_NO_FATAL_FAILURE(start(c.expected));
        juce::Image shot;
        EXPECT_TRUE(waitUntil(
            [&] {
                shot = app.capture();
                return headerRows(shot, c.expected).getLength() > 40;
            },
            60s));
        saveTestArtifact(shot.getClippedImage({ 0, 0, shot.getWidth(), 90 }),
                         "header-palette-version-" + juce::String(c.version) + ".png");
        EXPECT_EQ(app.stop(), 0);
    }
}

// The HISTORY modal from View > History: empty at first, then the TEMPO step, which GO TO STEP
// takes back; Ctrl+Z undoes exactly one step.
TEST_F(ApplicationHeaderEndToEndTest, HistoryListsTheTempoStepAndCtrlZUndoesOneStep)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const auto showing120 = tempoDisplayImage();
    auto shot = app.capture();
    const auto headerTop = headerRows(shot, headerBackground).getStart();
    // The modal covers the controller, which starts at the header.
    ApplicationHistoryModal history(x, app.displayName(), app.mainWindow(),
                                    { 0, headerTop, shot.getWidth(), shot.getHeight() - headerTop }, headerBackground);
    const auto listArea = history.listArea;
    const auto textLines = [&](const juce::Image& image) { return history.textLines(image); };
    const auto openHistory = [&](const std::function<bool(const ApplicationHistoryModal::Lines&)>& shows) {
        const bool opened = history.open(shows);
        shot = history.shot;
        return opened;
    };
    const auto closeHistory = [&] { return history.close(); };

    // Empty: one line of text in the middle of the list ("NO HISTORY").
    ASSERT_TRUE(openHistory([&](const auto& lines) { return history.listsNothing(lines); })) << "no NO HISTORY line";
    saveTestArtifact(shot, "history-empty.png");
    ASSERT_TRUE(closeHistory());

    // One TEMPO step: its name on the first row.
    ASSERT_TRUE(clickTempoNext());
    ASSERT_TRUE(tempoDisplayLeaves(showing120));
    const auto firstRowOnly = [&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); };
    ASSERT_TRUE(openHistory(firstRowOnly)) << "the step is not listed";
    saveTestArtifact(shot, "history-tempo-step.png");
    const auto showing121 = [&] {
        closeHistory();
        return tempoDisplayImage();
    }();

    // GO TO STEP on it brings 120 back.
    ASSERT_TRUE(openHistory(firstRowOnly));
    ASSERT_TRUE(app.click({ listArea.getX() + 40, listArea.getY() + 10 }));
    ASSERT_TRUE(app.click(history.goToStepButton.getCentre()));
    ASSERT_TRUE(waitUntil([&] { return textLines(app.capture()).size() == 1
                                        && std::abs(textLines(app.capture())[0].centre()
                                                    - listArea.getCentreY()) < 10; },
                          60s))
        << "the list is not empty again";
    ASSERT_TRUE(closeHistory());
    EXPECT_TRUE(tempoDisplayBecomes(showing120)) << "GO TO STEP did not bring back 120";

    // Two steps, then Ctrl+Z once: the first step stays.
    ASSERT_TRUE(clickTempoNext());
    ASSERT_TRUE(tempoDisplayBecomes(showing121));
    ASSERT_TRUE(openHistory(firstRowOnly));
    ASSERT_TRUE(closeHistory());
    ASSERT_TRUE(clickTempoNext());
    ASSERT_TRUE(tempoDisplayLeaves(showing121));
    ASSERT_TRUE(openHistory([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 2; }))
        << "the second step is not listed";
    ASSERT_TRUE(closeHistory());
    ASSERT_TRUE(app.pressInMainWindow("ctrl+z"));
    EXPECT_TRUE(tempoDisplayBecomes(showing121));
    ASSERT_TRUE(openHistory(firstRowOnly)) << "Ctrl+Z undid more than one step";
    saveTestArtifact(shot, "history-after-ctrl-z.png");
    ASSERT_TRUE(closeHistory());

    // The project has unsaved changes, so a polite quit would ask about them.
    EXPECT_TRUE(app.kill());
}

// View > Steps and View > Pads switch the lower pane, View > Toggle Workspace hides it and
// Edit > Undo shows it again.
TEST_F(ApplicationHeaderEndToEndTest, ViewMenuSwitchesPagesAndHidesTheWorkspaceUndoably)
{
    constexpr juce::uint32 padsPane = 0xFF0E1519u;
    ASSERT_NO_FATAL_FAILURE(start());
    const ApplicationMenuDriver menus(x, app.displayName(), app.mainWindow());
    auto shot = app.capture();
    const juce::Point<int> inLowerPane(640, shot.getHeight() - 90);
    const auto paneShows = [&](juce::uint32 colour) {
        return waitUntil(
            [&] {
                shot = app.capture();
                return shot.getPixelAt(inLowerPane.x, inLowerPane.y).getARGB() == colour;
            },
            60s);
    };
    const auto chooseView = [&](size_t row) {
        auto [viewMenu, rows] = menus.openMenu(2, 12);
        return rows.size() == 12 && menus.choose(viewMenu, rows[row]);
    };
    ASSERT_TRUE(paneShows(padsPane)) << "the PADS page is not shown at start";

    ASSERT_TRUE(chooseView(1)) << "Steps";
    // The STEPS page paints the same background as PADS; its PAGE button shows where its layout
    // puts it.
    const auto content = StepsPageGeometry::contentOf(shot);
    ASSERT_TRUE(content.has_value());
    const auto pageButton = StepsPageGeometry::inContent(*content).pageButtonPoint();
    EXPECT_TRUE(waitUntil(
        [&] {
            shot = app.capture();
            return shot.getPixelAt(pageButton.x, pageButton.y).getARGB() == 0xFF182126u;
        },
        60s));
    saveTestArtifact(shot, "view-steps.png");
    ASSERT_TRUE(chooseView(0)) << "Pads";
    EXPECT_TRUE(paneShows(padsPane));

    ASSERT_TRUE(chooseView(7)) << "Toggle Workspace";
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = app.capture();
            return shot.getPixelAt(inLowerPane.x, inLowerPane.y).getARGB() != padsPane;
        },
        60s))
        << "the lower workspace still shows";
    saveTestArtifact(shot, "view-workspace-hidden.png");
    auto [editMenu, editRows] = menus.openMenu(1, 14);
    ASSERT_EQ(editRows.size(), 14u);
    ASSERT_TRUE(menus.choose(editMenu, editRows[0])) << "Undo";
    EXPECT_TRUE(paneShows(padsPane)) << "undo did not show the workspace again";

    EXPECT_EQ(app.stop(), 0);
}

} // namespace
