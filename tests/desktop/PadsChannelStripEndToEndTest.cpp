// The real application with a fresh home on a private 1280 x 720 virtual X display: the PADS
// page's group strip shows 0 dB with its cap where the fader law puts it, a cap drag is one
// named undo step, a typed level shows and is saved, and a right-click on the pan slider opens
// the four-row automation menu that Escape closes; a hosted insert on the pad strip opens its
// plug-in's editor, whose edits are undo steps. Positions come from the layout metrics the
// application itself uses and from the strip's own layout.
#include "ApplicationHistoryModal.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationSettingsFile.h"
#include "ReverbEditorWindowChecks.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/DesktopExternalPluginHostTestAccess.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"

#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/pluginhost/PluginEditorWindow.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "domain/ProjectModel.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemePalette.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
namespace strip = nolk::desktop::channelstrip;
using Role = nolk::ui::ThemeColourRole;

// The lower workspace host keeps the PADS page this far inside its bounds.
constexpr int padsPageHorizontalMargin = 14;
constexpr int padsPageVerticalMargin = 12;

// Pixels of text drawn over the dark panels.
int countBright(const juce::Image& shot, Box area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += brightness(shot.getPixelAt(x, y)) > 150 ? 1 : 0;
    return n;
}

// Scans the folder as the application's own plug-in host does, with the application as its
// scan worker, into the settings file under the home; what the scan found for Test Gain.
std::optional<nolk::domain::ExternalPluginInsertState> scanTestGainInto(const juce::File& home,
                                                                          const juce::File& pluginFolder)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto settingsFolder = applicationSettingsFile(home).getParentDirectory();
    if (!settingsFolder.createDirectory())
        return std::nullopt;
    juce::ApplicationProperties properties;
    properties.setStorageParameters(settingsOptionsIn(settingsFolder));
    nolk::ui::ThemeSettings theme;
    nolk::desktop::DesktopExternalPluginHost host(properties, theme);
    nolk::desktop::DesktopExternalPluginHostTestAccess::impl(host).scanWorkerExecutable
        = juce::File(NOLK_STUDIO_EXECUTABLE);
    if (!host.addCustomScanPath(pluginFolder))
        return std::nullopt;
    bool finished = false;
    host.scanKnownPluginsAsync([&](const nolk::desktop::ExternalPluginScanStatus& status) {
        finished = finished || !status.active;
    });
    // Only a guard against a hang.
    if (!dispatchMessagesUntil([&] { return finished; }, std::chrono::minutes(3)))
        return std::nullopt;
    const auto effects = host.availableEffectPlugins();
    if (effects.size() != 1)
        return std::nullopt;
    return effects[0].state;
}

// The gain a saved Test Gain state holds: the host keeps the plug-in's component and controller
// states in XML, and Test Gain's component state starts with its one parameter.
std::optional<float> savedGain(const nolk::domain::ExternalPluginInsertState& state)
{
    juce::MemoryBlock saved;
    if (!saved.fromBase64Encoding(juce::String(state.stateBase64)))
        return std::nullopt;
    const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    const auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || !componentState.fromBase64Encoding(component->getAllSubText())
        || componentState.getSize() < sizeof(float))
        return std::nullopt;
    juce::MemoryInputStream stream(componentState, false);
    return stream.readFloat();
}

// The middle of the plug-in's own slider thumb in its editor window: the columns painted in the
// thumb colour of the plug-in's generic editor, along the row of its one parameter.
std::optional<int> sliderThumbCentre(const juce::Image& window)
{
    constexpr int editorTop = nolk::desktop::PluginEditorWindow::headerHeight;
    const juce::Colour thumb(0xff42a2c8u);
    int first = -1;
    int last = -1;
    for (int xx = 0; xx < window.getWidth(); ++xx)
        for (int y = editorTop + 10; y < std::min(window.getHeight(), editorTop + 30); ++y)
            if (near(window.getPixelAt(xx, y), thumb, 12))
            {
                first = first < 0 ? xx : first;
                last = xx;
                break;
            }
    if (first < 0)
        return std::nullopt;
    return (first + last) / 2;
}

class PadsChannelStripEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(app->problem(), ""); }

    // A fresh application of its own for a test that plays through a JACK server: its home
    // replaces the first.
    void useJackServer(int periodFrames)
    {
        app = std::make_unique<ApplicationUnderTest>(
            ApplicationUnderTest::Options { .withJack = true, .jackPeriodFrames = periodFrames });
        ASSERT_EQ(app->problem(), "");
    }

    void start()
    {
        ASSERT_TRUE(app->start()) << "the main window or its header never showed";
        mainWindow = app->mainWindow();
        content = app->content();
        locateGroupStrip();
    }

    const XConnection& connection() const { return app->connection(); }
    const juce::File& home() const { return app->home(); }

    // The two strips: the halves of the PADS page's side column, 2 px inside it.
    void locateGroupStrip()
    {
        const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(
            { 0, 0, content.getWidth(), content.getHeight() }, 0.5f, false);
        const auto lower = metrics.lowerPane;
        const Box padsPage(padsPageHorizontalMargin, padsPageVerticalMargin,
                           std::max(0, lower.getWidth() - 2 * padsPageHorizontalMargin),
                           std::max(0, lower.getHeight() - 2 * padsPageVerticalMargin));
        const auto side = nolk::ui::calculateDesktopPadsWorkspaceLayoutMetrics(padsPage, true).sideColumn;
        const auto half = side.getWidth() / 2;
        const Box groupLocal(side.getX() + (side.getWidth() - half) - half, side.getY() + 2, half,
                             std::max(0, side.getHeight() - 4));
        groupStrip = groupLocal + lower.getPosition() + content.getPosition();
        padStrip = groupStrip.withX(groupStrip.getRight());
        compact = strip::isCompact(groupStrip.getWidth(), groupStrip.getHeight());
        regions = strip::computeRegions(groupStrip, true, compact);
        fader = strip::faderParts(regions.faderArea, compact);
    }

    // The cap's body rows in the column's left part (clear of the grip bar): their middle.
    std::optional<float> capCentreY(const juce::Image& shot) const
    {
        const auto body = role(Role::inactiveControlBackground).interpolatedWith(role(Role::primaryText), 0.3f);
        const auto cap = strip::faderCapBounds(fader.column, 0.0f, compact);
        const auto xAt = static_cast<int>(cap.getX()) + 2;
        int first = -1;
        int last = -1;
        for (int y = fader.column.getY(); y < fader.column.getBottom(); ++y)
            if (near(shot.getPixelAt(xAt, y), body, 6))
            {
                first = first < 0 ? y : first;
                last = y;
            }
        if (first < 0)
            return std::nullopt;
        return (static_cast<float>(first) + static_cast<float>(last)) / 2.0f;
    }

    // A saved project whose group A holds a REVERB at its reset values, listed by Load Recent.
    juce::File writeReverbProject()
    {
        const auto library = app->library();
        const auto package = library.getChildFile("REVERB SET.nolkstudio");
        auto model = nolk::domain::createDefaultDesktopProject();
        model.setName("REVERB SET");
        nolk::domain::InsertEffectState reverb;
        reverb.id = "group-a-reverb";
        reverb.type = nolk::domain::InsertEffectType::reverb;
        reverb.params = { 0.0f, 0.5f, 0.45f, 1.0f, 0.0f };
        EXPECT_TRUE(model.groups()[0].setInsertChain({ { reverb } }));
        EXPECT_TRUE(library.createDirectory());
        const auto staging = folder.file("staging");
        EXPECT_TRUE(staging.createDirectory());
        const nolk::project::ProjectLibraryService service;
        const auto written = service.savePackage(nolk::project::ProjectDocument(std::move(model)), package, staging, {});
        EXPECT_TRUE(written.ok) << written.message;
        return package;
    }

    // File > Load Recent: pointing at the row opens its list to the right; its one row is the
    // package. Waits until the group strip lists the loaded insert.
    void loadRecentProject()
    {
        ASSERT_TRUE(app->loadRecent()) << "Load Recent opened no list";
        const auto firstRow = insertRowOf(groupStrip);
        const auto shown = waitUntil([&] { return countBright(app->capture(), firstRow.reduced(3)) > 5; }, 60s);
        saveTestArtifact(app->capture(), "reverb-project-loaded.png");
        ASSERT_TRUE(shown) << "the loaded group shows no insert row";
    }

    Box insertListOf(const Box& stripBox) const
    {
        const auto stripRegions = strip::computeRegions(stripBox, true, compact);
        return strip::insertSectionParts(stripRegions.inserts, false, true, compact).list;
    }

    Box insertRowOf(const Box& stripBox) const { return strip::insertRowBounds(insertListOf(stripBox), 0, 0, compact); }

    std::unique_ptr<ApplicationUnderTest> app = std::make_unique<ApplicationUnderTest>(ApplicationUnderTest::Options {});
    TemporaryFolder folder;
    Window mainWindow = 0;
    Box content;
    Box groupStrip;
    Box padStrip;
    bool compact = false;
    strip::Regions regions;
    strip::FaderParts fader;
};

TEST_F(PadsChannelStripEndToEndTest, TheGroupFaderDragsTypesSavesAndOpensItsAutomationMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto shot = app->capture();
    saveTestArtifact(shot, "pads-strips-at-start.png");
    ASSERT_FALSE(fader.readout.isEmpty()) << groupStrip.toString();

    // "0dB" in the primary text colour; the cap 15.5 % down the track.
    EXPECT_GT(countNear(shot, fader.readout, role(Role::primaryText), 8), 10) << "the readout's text";
    const auto length = static_cast<float>(fader.column.getHeight() - 12);
    const auto expectedCentre = static_cast<float>(fader.column.getY() + 6) + 12.0f / 62.0f * 0.8f * length;
    const auto centre = capCentreY(shot);
    ASSERT_TRUE(centre.has_value()) << "no cap in the fader column";
    EXPECT_NEAR(*centre, expectedCentre, 1.0f);

    // A 40 px drag of the cap, in steps, with the button held throughout.
    const juce::Point<int> cap(fader.column.getCentreX(), static_cast<int>(std::lround(*centre)));
    ASSERT_TRUE(app->input().drag(cap, cap + juce::Point<int>(0, 40), 8, 0ms));
    ASSERT_TRUE(waitUntil([&] { return capCentreY(app->capture()).value_or(0.0f) > *centre + 30.0f; }, 30s))
        << "the cap did not follow the drag";

    // The whole drag is one undo step: Edit > Undo puts the cap back at 0 dB. (The HISTORY
    // dialog is still a placeholder that paints nothing; the step's name is checked in process.)
    const auto menus = app->menuBar();
    ASSERT_TRUE(menus.undoFromEditMenu()) << "Undo";
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto c = capCentreY(app->capture());
            return c.has_value() && std::abs(*c - *centre) <= 0.5f;
        },
        30s))
        << "one Undo did not restore 0 dB";

    // A double-click on the readout, "-6" and Return.
    shot = app->capture();
    const auto readoutBefore = shot.getClippedImage(fader.readout).createCopy();
    const auto& input = app->input();
    ASSERT_TRUE(input.doubleClick(fader.readout.getCentre()));
    ASSERT_TRUE(input.focusWindow(mainWindow));
    ASSERT_TRUE(input.xdotool({ "key", "--delay", "60", "minus", "6" }));
    ASSERT_TRUE(input.key("Return"));
    const auto expectedCap = static_cast<float>(fader.column.getY() + 6) + strip::faderFractionForDecibels(-6.0f) * length;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto c = capCentreY(app->capture());
            return c.has_value() && std::abs(*c - expectedCap) <= 1.5f;
        },
        30s))
        << "the cap did not move to -6 dB";
    shot = app->capture();
    saveTestArtifact(shot, "readout-after-typing.png");
    EXPECT_GT(countNear(shot, fader.readout, role(Role::primaryText), 8), 10);

    // A right-click on the pan slider: four rows; Escape closes the menu.
    const auto beforeMenu = app->capture();
    ASSERT_TRUE(input.click(regions.pan.getCentre(), 3));
    // The menu's right edge meets the pointer; it opens below it.
    const Box menuArea(regions.pan.getCentreX() - 146, regions.pan.getCentreY() + 8, 140, 160);
    std::vector<BrightRun> rows;
    waitUntil(
        [&] {
            const auto now = app->capture();
            rows = brightRuns(now, menuArea.getIntersection({ 0, 0, now.getWidth(), now.getHeight() }), true, 4, 2);
            return rows.size() == 4;
        },
        30s);
    saveTestArtifact(app->capture(), "pan-automation-menu.png");
    EXPECT_EQ(rows.size(), 4u);
    ASSERT_TRUE(input.focusWindow(mainWindow));
    ASSERT_TRUE(input.key("Escape"));
    const auto menuGone = [&] {
        const auto now = app->capture();
        for (int y = menuArea.getY(); y < menuArea.getBottom(); y += 4)
            for (int xx = menuArea.getX(); xx < menuArea.getRight(); xx += 4)
                if (now.getPixelAt(xx, y) != beforeMenu.getPixelAt(xx, y))
                    return false;
        return true;
    };
    EXPECT_TRUE(waitUntil(menuGone, 30s)) << "Escape left the menu open";
    saveTestArtifact(app->capture(), "pan-menu-after-escape.png");

    // File > Save, Return at "Save Project": group 1 is saved at -6 dB.
    const auto package = app->library().getChildFile("NEW PROJECT.nolkstudio");
    ASSERT_TRUE(app->saveFromFileMenu([&] { return package.getChildFile("project.json").existsAsFile(); }))
        << "Return saved no package";
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    ASSERT_FALSE(loaded.document.model().groups().empty());
    EXPECT_NEAR(loaded.document.model().groups()[0].mixState().levelDecibels, -6.0, 1.0e-6);
}

TEST_F(PadsChannelStripEndToEndTest, AGroupInsertDraggedOntoThePadStripIsCopiedWithANewId)
{
    const auto package = writeReverbProject();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(loadRecentProject());
    const auto padList = insertListOf(padStrip);
    const auto firstRow = insertRowOf(groupStrip);

    // Drag the row onto the pad strip's list, in steps, with the button held throughout.
    const juce::Point<int> from(firstRow.getX() + 12, firstRow.getCentreY());
    const juce::Point<int> to(padList.getX() + 12, padList.getY() + 6);
    ASSERT_TRUE(app->input().drag(from, to, 12, 0ms));
    const auto padRow = strip::insertRowBounds(padList, 0, 0, compact);
    ASSERT_TRUE(waitUntil(
        [&] { return countBright(app->capture(), padRow.reduced(3)) > 5; }, 30s))
        << "the pad strip shows no insert after the drop";
    saveTestArtifact(app->capture(), "reverb-dropped-on-pad.png");

    // File > Save keeps both: the group's reverb and the pad's copy with an id of its own. A
    // project with a package saves in place; should a prompt still ask, Return accepts it.
    const nolk::project::ProjectLibraryService service;
    const auto padChain = [&]() -> std::vector<nolk::domain::InsertEffectState> {
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok)
            return {};
        return loaded.document.model().groups()[0].padTracks()[0].insertChain().effects;
    };
    app->saveFromFileMenu([&] { return !padChain().empty(); });
    const auto chain = padChain();
    ASSERT_EQ(chain.size(), 1u) << "the save kept no pad insert";
    EXPECT_EQ(chain[0].type, nolk::domain::InsertEffectType::reverb);
    EXPECT_FALSE(chain[0].id.empty());
    EXPECT_NE(chain[0].id, "group-a-reverb");
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.document.model().groups()[0].insertChain().effects.size(), 1u) << "a copy, not a move";
}

// Test Gain as the first pad's insert, from a folder the application's host scanned: a click
// on its row opens the plug-in's own editor through the controller, a drag of its Gain slider
// becomes one undo step, and Ctrl+Z puts the gain back, in the editor and in the saved package.
TEST_F(PadsChannelStripEndToEndTest, ADragInTestGainsEditorIsOneUndoStepThatCtrlZTakesBack)
{
    ASSERT_NO_FATAL_FAILURE(useJackServer(256));
    const auto pluginFolder = folder.file("custom plugins");
    ASSERT_TRUE(pluginFolder.createDirectory());
    ASSERT_TRUE(juce::File(NOLK_TEST_GAIN_VST3).copyDirectoryTo(pluginFolder.getChildFile("Test Gain.vst3")));
    const auto gain = scanTestGainInto(home(), pluginFolder);
    ASSERT_TRUE(gain.has_value()) << "the scan found no Test Gain";

    // A saved project whose first pad holds Test Gain at its default gain, listed by Load Recent.
    const auto library = app->library();
    const auto package = library.getChildFile("GAIN SET.nolkstudio");
    {
        auto model = nolk::domain::createDefaultDesktopProject();
        model.setName("GAIN SET");
        nolk::domain::InsertEffectState insert;
        insert.id = "pad-test-gain";
        insert.kind = nolk::domain::InsertEffectKind::externalPlugin;
        insert.plugin = *gain;
        ASSERT_TRUE(model.groups()[0].padTracks()[0].setInsertChain({ { insert } }));
        ASSERT_TRUE(library.createDirectory());
        const auto staging = folder.file("staging");
        ASSERT_TRUE(staging.createDirectory());
        const nolk::project::ProjectLibraryService service;
        const auto written = service.savePackage(nolk::project::ProjectDocument(std::move(model)), package, staging, {});
        ASSERT_TRUE(written.ok) << written.message;
    }
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(app->menuBar().loadFirstRecentProject()) << "Load Recent opened no list";
    const auto padStripRegions = strip::computeRegions(padStrip, true, compact);
    const auto padList = strip::insertSectionParts(padStripRegions.inserts, false, true, compact).list;
    const auto insertRow = strip::insertRowBounds(padList, 0, 0, compact);
    ASSERT_TRUE(waitUntil([&] { return countBright(app->capture(), insertRow.reduced(3)) > 5; }, 60s))
        << "the pad strip shows no insert";

    // A click on the row opens the plug-in's editor window with its slider at the default gain.
    const auto openEditor = [&] {
        Window window = 0;
        waitUntil(
            [&] {
                app->click({ insertRow.getX() + 12, insertRow.getCentreY() });
                window = connection().waitForViewableWindow("Test Gain", 10s);
                return window != 0;
            },
            120s);
        return window;
    };
    auto editor = openEditor();
    ASSERT_NE(editor, 0u) << "no editor window";
    std::optional<int> thumb;
    ASSERT_TRUE(waitUntil([&] { return (thumb = sliderThumbCentre(connection().capture(editor))).has_value(); }, 60s))
        << "the editor shows no slider";
    saveTestArtifact(connection().captureScreen({ 0, 0, 1280, 720 }), "test-gain-editor-open.png");
    const auto defaultThumb = *thumb;

    // A 60 px drag of the thumb to the right, in steps, with the button held throughout.
    const XServerInput inEditor(connection(), app->displayName(), editor);
    const juce::Point<int> from(defaultThumb, nolk::desktop::PluginEditorWindow::headerHeight + 20);
    ASSERT_TRUE(inEditor.drag(from, from + juce::Point<int>(60, 0), 10, 0ms));
    ASSERT_TRUE(waitUntil([&] { return sliderThumbCentre(connection().capture(editor)).value_or(0) > defaultThumb + 40; }, 30s))
        << "the slider did not follow the drag";
    saveTestArtifact(connection().captureScreen({ 0, 0, 1280, 720 }), "test-gain-editor-dragged.png");

    // The editor's own close button; the window would cover the HISTORY modal.
    ASSERT_TRUE(inEditor.click({ 24, 22 }));
    ASSERT_TRUE(waitUntil([&] { return connection().findViewableWindow("Test Gain") == 0; }, 60s)) << "the editor stayed open";

    // HISTORY lists the one step; Ctrl+Z in the application takes it back.
    ApplicationHistoryModal history(connection(), app->displayName(), mainWindow, content, applicationHeaderBackground);
    ASSERT_TRUE(history.open([&](const auto& lines) { return history.listsOneStep(lines); }))
        << "the drag is not listed as one step";
    saveTestArtifact(history.shot, "test-gain-history-step.png");
    ASSERT_TRUE(history.close());
    ASSERT_TRUE(app->input().focusWindow(mainWindow));
    ASSERT_TRUE(app->input().key("ctrl+z"));
    ASSERT_TRUE(history.open([&](const auto& lines) { return history.listsNothing(lines); }))
        << "Ctrl+Z left the step in the history";
    ASSERT_TRUE(history.close());

    // Opened again, the editor shows the default gain.
    editor = openEditor();
    ASSERT_NE(editor, 0u) << "no editor window the second time";
    EXPECT_TRUE(waitUntil(
        [&] {
            thumb = sliderThumbCentre(connection().capture(editor));
            return thumb.has_value() && std::abs(*thumb - defaultThumb) <= 1;
        },
        30s))
        << "the slider did not return: " << thumb.value_or(-1) << " instead of " << defaultThumb;
    saveTestArtifact(connection().captureScreen({ 0, 0, 1280, 720 }), "test-gain-editor-after-undo.png");

    // File > Save writes the plug-in's live state: the gain is its default again.
    const auto projectFile = package.getChildFile("project.json");
    const auto beforeSave = projectFile.loadFileAsString();
    // A project with a package saves in place; should a prompt still ask, Return accepts it.
    const auto saved = [&] { return projectFile.loadFileAsString() != beforeSave; };
    app->saveFromFileMenu(saved);
    ASSERT_TRUE(saved()) << "the save wrote nothing";
    const nolk::project::ProjectLibraryService service;
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    const auto& effects = loaded.document.model().groups()[0].padTracks()[0].insertChain().effects;
    ASSERT_EQ(effects.size(), 1u);
    const auto savedGainValue = savedGain(effects[0].plugin);
    ASSERT_TRUE(savedGainValue.has_value()) << "no readable Test Gain state was saved";
    EXPECT_NEAR(*savedGainValue, 0.5f, 1.0e-6f);

    EXPECT_TRUE(app->stop().has_value());
}

// A click on the group's REVERB row opens its editor as a second 560 x 372 window: the dark
// header with the name centred, REVERB in the accent colour and the four knobs' readouts;
// BYPASS and PIN are listed in View > History, Escape unmaps the window and the saved project
// keeps the reverb bypassed.
TEST_F(PadsChannelStripEndToEndTest, AnInsertRowOpensItsEditorWhoseBypassIsSaved)
{
    const auto package = writeReverbProject();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(loadRecentProject());

    const auto row = insertRowOf(groupStrip);
    ASSERT_TRUE(app->click({ row.getX() + 12, row.getCentreY() }));
    auto editor = connection().waitForViewableWindow("GROUP", 30s);
    ASSERT_NE(editor, 0u) << "no editor window was mapped";
    ASSERT_NO_FATAL_FAILURE(reverbeditor::expectReverbEditorLooks(connection(), editor, "insert-editor-open.png"));
    ASSERT_NO_FATAL_FAILURE(reverbeditor::bypassPinAndEscape(connection(), app->displayName(), editor, "GROUP",
                                                             "insert-editor-bypassed-and-pinned.png"));

    // View > History lists the two steps.
    ApplicationHistoryModal history(connection(), app->displayName(), mainWindow, content, applicationHeaderBackground);
    EXPECT_TRUE(history.open([](const ApplicationHistoryModal::Lines& lines) { return lines.size() == 2; }))
        << "History does not list BYPASS and PIN";
    saveTestArtifact(history.shot, "insert-editor-history.png");
    ASSERT_TRUE(history.close());

    // File > Save: the group's reverb is saved bypassed.
    const nolk::project::ProjectLibraryService service;
    const auto bypassed = [&] {
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok || loaded.document.model().groups()[0].insertChain().effects.empty())
            return false;
        return loaded.document.model().groups()[0].insertChain().effects[0].bypassed;
    };
    EXPECT_TRUE(app->saveFromFileMenu(bypassed)) << "the saved reverb is not bypassed";
}

} // namespace
