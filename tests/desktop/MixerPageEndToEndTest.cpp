// The real application with a fresh home, a JACK server of its own and a private 1280 x 720
// virtual X display, on the MIXER page of a project loaded with File > Load Recent: the group
// and track strips and the output section where the layout puts them, a group expanded by a
// click on its name, a track fader drag and a master insert bypass as undo steps, meters that
// light while the song plays and go dark after STOP, and both edits in the saved project.
#include "ApplicationHistoryModal.h"
#include "ReverbEditorWindowChecks.h"
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/mixer/DesktopChannelStripLayout.h"
#include "desktop/mixer/DesktopMixerLayout.h"
#include "desktop/settings/DesktopUndoHistoryModal.h"
#include "domain/PlaybackTarget.h"
#include "domain/ProjectModel.h"
#include "project/ProjectDocument.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
namespace strip = nolk::desktop::channelstrip;
namespace mixer = nolk::desktop::mixerlayout;
using Role = nolk::ui::ThemeColourRole;
using Clock = std::chrono::steady_clock;

constexpr const char* projectName = "MIXER SET";

int countBrightWithinShot(const juce::Image& shot, Box area)
{
    int n = 0;
    area = area.getIntersection({ 0, 0, shot.getWidth(), shot.getHeight() });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += brightness(shot.getPixelAt(x, y)) > 150 ? 1 : 0;
    return n;
}

// The columns that hold text in a readout, as a pattern: two readouts showing the same text
// give the same pattern.
std::vector<int> textColumns(const juce::Image& shot, Box area)
{
    std::vector<int> columns;
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        int lit = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            lit += near(shot.getPixelAt(x, y), role(Role::primaryText), 40) ? 1 : 0;
        if (lit > 0)
            columns.push_back(x - area.getX());
    }
    return columns;
}

// A saved project in the library: a sample on group A pad 1, a track VOCALS playing a 2 s clip
// at half amplitude from tick 0, a REVERB on the master, the song as playback target. With
// `kickWithReverb` the sample sits on pad 3 instead, named Kick, with a REVERB of its own.
void writeMixerProject(const juce::File& library, const TemporaryFolder& folder, bool kickWithReverb)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    nolk::project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = folder.file("operations");
    auto engine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::runtime::EngineSessionSequencer sequencer { *engine };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.setName(projectName);
    nolk::runtime::ProjectSession writer { std::move(model), nolk::project::ProjectLibraryService { options } };

    GeneratedAudio hit;
    hit.numFrames = 4410;
    hit.sample = GeneratedAudioFiles::constant(0.5f);
    const auto hitFile = folder.file("hit.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(hitFile, hit));
    const nolk::domain::PadTrackId hitPad { nolk::domain::GroupId { 1 },
                                            static_cast<std::uint16_t>(kickWithReverb ? 3 : 1) };
    const auto replaced = writer.replacePadSampleFromDroppedFile(hitPad, hitFile, nullptr,
                                                                 kickWithReverb ? "Kick" : "Hit", true);
    ASSERT_TRUE(replaced.ok) << replaced.message;
    if (kickWithReverb)
    {
        ASSERT_TRUE(writer.renamePadTrack(hitPad, "Kick"));
        ASSERT_TRUE(writer.addInsertEffect(nolk::runtime::MixerInsertTarget::pad(hitPad),
                                           nolk::domain::InsertEffectType::reverb));
    }

    // A tone, not a constant: the output stage blocks DC, so a constant would leave the master
    // meter dark while the clip plays.
    GeneratedAudio vocals;
    vocals.numFrames = 2 * 44100;
    vocals.sample = GeneratedAudioFiles::sine(220.0, 44100.0, 0.5f);
    const auto vocalsFile = folder.file("vocals.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(vocalsFile, vocals));
    const auto imported = writer.importAudioFileToSongTimeline(vocalsFile, 0, sequencer, 0, 0, "VOCALS");
    ASSERT_TRUE(imported.ok) << imported.message;
    if (writer.findAudioTrack(imported.audioTrackId)->name() != "VOCALS")
    {
        ASSERT_TRUE(writer.renameAudioTrack(imported.audioTrackId, "VOCALS"));
    }

    ASSERT_TRUE(writer.addInsertEffect(nolk::runtime::MixerInsertTarget::master(), nolk::domain::InsertEffectType::reverb));
    writer.setActivePlaybackTarget(nolk::domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs(projectName, &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
}

class MixerPageEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(library.createDirectory());
        ASSERT_NO_FATAL_FAILURE(writeMixerProject(library, folder, kickWithReverb));
        ASSERT_TRUE(package.isDirectory()) << package.getFullPathName();
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        mainWindow = app.mainWindow();
        content = app.content();
        locatePage();
    }

    // The MIXER page covers the lower pane; its strips start 6 px inside it.
    void locatePage()
    {
        metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, content.getWidth(), content.getHeight() },
                                                                    0.5f, false);
        page = metrics.lowerPane + content.getPosition();
        modeBar = metrics.modeBar + content.getPosition();
    }

    // The strips' row for this many dynamic strips.
    mixer::StripRow row(int strips) const { return mixer::stripRow(page, strips); }

    Box dynamicStrip(int index, int strips) const
    {
        const auto r = row(strips);
        return { r.viewportBounds.getX() + mixer::stripWidth * index, r.viewportBounds.getY(), mixer::stripWidth,
                 r.stripHeight };
    }

    Box outputStrip(int index, int strips) const
    {
        return mixer::outputStripBounds(row(strips).outputBounds)[static_cast<std::size_t>(index)];
    }

    static strip::FaderParts faderOf(Box stripBox, bool hasSends)
    {
        const bool compact = strip::isCompact(stripBox.getWidth(), stripBox.getHeight());
        return strip::faderParts(strip::computeRegions(stripBox, hasSends, compact).faderArea, compact);
    }

    static Box nameBoxOf(Box stripBox)
    {
        const bool compact = strip::isCompact(stripBox.getWidth(), stripBox.getHeight());
        return strip::computeRegions(stripBox, true, compact).nameBox;
    }

    // File > Load Recent, then MIXER in the mode bar until the group and VOCALS strips show:
    // loading replaces the project asynchronously.
    void openMixerPage()
    {
        ASSERT_TRUE(app.menuBar().loadFirstRecentProject()) << "Load Recent opened no list";
        const Box mixerButton(modeBar.getX() + metrics.pageButtons[5].getX(), modeBar.getY(),
                              metrics.pageButtons[5].getWidth(), modeBar.getHeight());
        const auto readoutShown = [&](Box stripBox) {
            return countNear(x.capture(mainWindow), faderOf(stripBox, true).readout, role(Role::primaryText), 40) > 10;
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                app.click(mixerButton.getCentre());
                return readoutShown(dynamicStrip(0, 2)) && readoutShown(dynamicStrip(1, 2));
            },
            90s))
            << "the MIXER page shows no group and track strips";
    }

    // View > History, until its list shows this many steps; the modal is closed again.
    bool historyLists(size_t expected, juce::Image& shot)
    {
        ApplicationHistoryModal history(x, app.displayName(), mainWindow, content, applicationHeaderBackground);
        const bool shown = history.open([&](const ApplicationHistoryModal::Lines& lines) { return lines.size() == expected; });
        shot = history.shot;
        history.close();
        return shown;
    }

    // File > Save, confirming with Return until the saved package shows what is expected.
    void saveUntil(const std::function<bool()>& saved) { ASSERT_TRUE(app.saveFromFileMenu(saved)); }

    // The REVERB row of the MASTER strip, for this many dynamic strips.
    Box masterReverbRow(int strips) const
    {
        const auto masterBox = outputStrip(2, strips);
        const bool compact = strip::isCompact(masterBox.getWidth(), masterBox.getHeight());
        const auto list = strip::insertSectionParts(strip::computeRegions(masterBox, false, compact).inserts, false,
                                                    true, compact)
                              .list;
        return strip::insertRowBounds(list, 0, 0, compact);
    }

    // Pixels of the meter's lit colour in a strip's meter.
    int litMeterPixels(const juce::Image& shot, Box stripBox, bool hasSends) const
    {
        return countNear(shot, faderOf(stripBox, hasSends).meter, role(Role::meterActive), 40);
    }

    bool kickWithReverb = false;
    ApplicationUnderTest app { { .withJack = true } };
    const XConnection& x = app.connection();
    TemporaryFolder folder;
    juce::File library = app.library();
    juce::File package = library.getChildFile(juce::String(projectName) + ".nolkstudio");
    Window mainWindow = 0;
    Box content;
    Box page;
    Box modeBar;
    nolk::ui::DesktopWorkspaceLayoutMetrics metrics;
};

TEST_F(MixerPageEndToEndTest, StripsEditsAndSave)
{
    ASSERT_NO_FATAL_FAILURE(openMixerPage());
    const auto groupBox = dynamicStrip(0, 2);
    const auto vocalsBox = dynamicStrip(1, 2);
    auto shot = x.capture(mainWindow);
    saveTestArtifact(shot, "mixer-page.png");

    // Group A at the inner left, 88 px wide, then VOCALS; nothing after them.
    EXPECT_EQ(groupBox.getX(), page.getX() + 6);
    EXPECT_GT(countBrightWithinShot(shot, nameBoxOf(groupBox)), 5) << "the group's name";
    EXPECT_GT(countBrightWithinShot(shot, nameBoxOf(vocalsBox)), 5) << "the track's name";
    EXPECT_EQ(countBrightWithinShot(shot, nameBoxOf(dynamicStrip(2, 2))), 0) << "a third strip";

    // The output panel at the right, as wide as the layout says, reading -3.0dB, -3.0dB, 0dB.
    const auto r = row(2);
    EXPECT_EQ(r.outputBounds.getRight(), page.getRight() - 6);
    EXPECT_EQ(r.outputWidth, mixer::outputWidth(page.getWidth() - 12));
    const auto panel = role(Role::panelBackground)
                           .interpolatedWith(role(Role::timelineBackground), 0.24f)
                           .interpolatedWith(role(Role::elevatedPanelBackground), 0.18f);
    EXPECT_TRUE(near(shot.getPixelAt(r.outputBounds.getX() + 4, r.outputBounds.getCentreY()), panel, 12))
        << "the output panel's left edge";
    const auto sendA = textColumns(shot, faderOf(outputStrip(0, 2), false).readout);
    const auto sendB = textColumns(shot, faderOf(outputStrip(1, 2), false).readout);
    const auto master = textColumns(shot, faderOf(outputStrip(2, 2), false).readout);
    EXPECT_FALSE(sendA.empty());
    EXPECT_EQ(sendA, sendB) << "both sends read the same level";
    EXPECT_LT(master.size(), sendA.size()) << "0dB is shorter than -3.0dB";

    // A click on the group's name box inserts its pad strip before VOCALS.
    ASSERT_TRUE(app.click(nameBoxOf(groupBox).getCentre()));
    ASSERT_TRUE(waitUntil([&] { return countBrightWithinShot(x.capture(mainWindow), nameBoxOf(dynamicStrip(2, 3))) > 5; }, 30s))
        << "no third strip after expanding the group";
    saveTestArtifact(x.capture(mainWindow), "mixer-group-expanded.png");
    const auto vocals = dynamicStrip(2, 3);

    // A 30 px drag of the VOCALS fader cap, in steps, with the button held throughout; Shift makes
    // it the fine drag (0.1 dB a pixel), which leaves the clip loud enough to light the meters.
    const auto fader = faderOf(vocals, true);
    const auto cap = strip::faderCapBounds(fader.column, 0.0f, strip::isCompact(vocals.getWidth(), vocals.getHeight()));
    const juce::Point<int> grab(fader.column.getCentreX(), static_cast<int>(cap.getCentreY()));
    const auto readoutBefore = textColumns(x.capture(mainWindow), fader.readout);
    const auto& input = app.input();
    ASSERT_TRUE(input.moveTo(grab));
    ASSERT_TRUE(input.focusWindow(mainWindow));
    ASSERT_TRUE(input.keyDown("shift"));
    ASSERT_TRUE(input.drag(grab, grab + juce::Point<int>(0, 30), 6, 0ms));
    ASSERT_TRUE(input.keyUp("shift"));
    ASSERT_TRUE(waitUntil([&] { return textColumns(x.capture(mainWindow), fader.readout) != readoutBefore; }, 30s))
        << "the VOCALS readout did not change";

    // View > History lists one step.
    const auto historyLines = [&](size_t expected) { return historyLists(expected, shot); };
    EXPECT_TRUE(historyLines(1)) << "the drag is not one step";
    saveTestArtifact(shot, "mixer-history-after-drag.png");

    // BYPASS from the REVERB row's context menu: the row reads OFF, and a second step is listed.
    const auto reverbRow = masterReverbRow(3);
    const auto rowBefore = x.capture(mainWindow).getClippedImage(reverbRow).createCopy();
    const Box menuArea(reverbRow.getCentreX() - 146, reverbRow.getCentreY() + 8, 140, 120);
    // Before the menu shows, the strips' own texts under it can make three runs as well: the
    // menu's are evenly spaced, and the area no longer looks as it did.
    const auto areaBefore = x.capture(mainWindow).getClippedImage(menuArea).createCopy();
    std::vector<BrightRun> menuRows;
    const auto menuShows = [&] {
        const auto now = x.capture(mainWindow);
        menuRows = brightRuns(now, menuArea, true, 4, 2);
        return menuRows.size() == 3 && !sameImage(now.getClippedImage(menuArea), areaBefore)
               && std::abs((menuRows[2].centre() - menuRows[1].centre()) - (menuRows[1].centre() - menuRows[0].centre()))
                      <= 2;
    };
    // A right click the loaded application never showed a menu for is given again; once anything
    // shows in the area, it is what the test looks at.
    bool menuOpened = false;
    for (int attempt = 0; attempt < 3 && !menuOpened; ++attempt)
    {
        ASSERT_TRUE(app.click(reverbRow.getCentre(), 3));
        menuOpened = waitUntil(menuShows, 20s);
        if (!menuOpened && !sameImage(x.capture(mainWindow).getClippedImage(menuArea), areaBefore))
            break;
    }
    if (!menuOpened)
        saveTestArtifact(x.capture(mainWindow), "mixer-insert-menu-missing.png");
    ASSERT_TRUE(menuOpened) << "the insert's menu did not open";
    saveTestArtifact(x.capture(mainWindow), "mixer-insert-menu.png");
    // The runs' positions are the window's rows.
    ASSERT_TRUE(app.click({ menuArea.getCentreX(), menuRows[0].centre() }));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto now = x.capture(mainWindow).getClippedImage(reverbRow);
            for (int yy = 0; yy < now.getHeight(); ++yy)
                for (int xx = 0; xx < now.getWidth(); ++xx)
                    if (now.getPixelAt(xx, yy) != rowBefore.getPixelAt(xx, yy))
                        return true;
            return false;
        },
        30s))
        << "the REVERB row did not change";
    shot = x.capture(mainWindow);
    saveTestArtifact(shot, "mixer-reverb-bypassed.png");
    EXPECT_TRUE(historyLines(2)) << "the bypass is not a second step";

    // File > Save: the track's new level and the bypassed master reverb are in project.json.
    const nolk::project::ProjectLibraryService service;
    ASSERT_NO_FATAL_FAILURE(saveUntil([&] {
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok || loaded.document.model().audioTracks().empty()
            || loaded.document.model().masterInsertChain().effects.empty())
            return false;
        return loaded.document.model().audioTracks()[0].mixState().levelDecibels < -0.5
               && loaded.document.model().masterInsertChain().effects[0].bypassed;
    }));
    const auto loaded = service.loadPackage(package);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    ASSERT_EQ(loaded.document.model().audioTracks().size(), 1u);
    EXPECT_NEAR(loaded.document.model().audioTracks()[0].mixState().levelDecibels, -3.0, 0.25);
    ASSERT_EQ(loaded.document.model().masterInsertChain().effects.size(), 1u);
    EXPECT_TRUE(loaded.document.model().masterInsertChain().effects[0].bypassed);
}

TEST_F(MixerPageEndToEndTest, MetersLightWhileTheSongPlaysAndFallAfterStop)
{
    ASSERT_NO_FATAL_FAILURE(openMixerPage());
    const auto vocals = dynamicStrip(1, 2);
    const auto masterBox = outputStrip(2, 2);
    juce::Image shot;
    // Space plays the song: the VOCALS and MASTER meters light, and go dark after STOP.
    ASSERT_TRUE(app.input().focusWindow(mainWindow));
    ASSERT_EQ(litMeterPixels(x.capture(mainWindow), vocals, true), 0);
    const auto started = Clock::now();
    ASSERT_TRUE(app.input().key("space"));
    const bool lit = waitUntil(
        [&] {
            const auto now = x.capture(mainWindow);
            return litMeterPixels(now, vocals, true) > 5 && litMeterPixels(now, masterBox, false) > 5;
        },
        30s);
    const auto litAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    shot = x.capture(mainWindow);
    saveTestArtifact(shot, "mixer-meters-playing.png");
    ASSERT_TRUE(lit) << "the meters never lit";
    // How fast they rise and fall is the meters' tick rule, proven on a clock of the test's own
    // (DesktopMixerWorkspaceMetersTest); here a loaded machine adds seconds of capture and
    // message-thread delay (9.3 s seen on two busy cores), so the times are only reported.
    std::cout << "[ mixer ] meters lit " << litAfter.count() << " ms after Space\n";

    ASSERT_TRUE(app.input().key("space"));
    const auto stopped = Clock::now();
    const bool dark = waitUntil(
        [&] {
            const auto now = x.capture(mainWindow);
            return litMeterPixels(now, vocals, true) == 0 && litMeterPixels(now, masterBox, false) == 0;
        },
        30s);
    const auto darkAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped);
    saveTestArtifact(x.capture(mainWindow), "mixer-meters-stopped.png");
    ASSERT_TRUE(dark) << "the meters stayed lit";
    std::cout << "[ mixer ] meters dark " << darkAfter.count() << " ms after STOP\n";
}

// A click on the MASTER strip's REVERB row opens its editor window "MASTER": it looks as it
// should, BYPASS and PIN are two steps in View > History, Escape unmaps the pinned window and
// the saved project keeps the master reverb bypassed.
TEST_F(MixerPageEndToEndTest, TheMasterReverbRowOpensItsEditorWhoseBypassIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(openMixerPage());
    const auto row = masterReverbRow(2);
    ASSERT_TRUE(app.click({ row.getX() + 12, row.getCentreY() }));
    const auto editor = x.waitForViewableWindow("MASTER", 30s);
    ASSERT_NE(editor, 0u) << "no editor window was mapped";
    ASSERT_NO_FATAL_FAILURE(reverbeditor::expectReverbEditorLooks(x, editor, "mixer-master-reverb-editor.png"));
    ASSERT_NO_FATAL_FAILURE(reverbeditor::bypassPinAndEscape(x, app.displayName(), editor, "MASTER",
                                                             "mixer-master-reverb-editor-pinned.png"));

    juce::Image shot;
    EXPECT_TRUE(historyLists(2, shot)) << "History does not list BYPASS and PIN";
    saveTestArtifact(shot, "mixer-master-reverb-history.png");

    const nolk::project::ProjectLibraryService service;
    const auto bypassed = [&] {
        const auto loaded = service.loadPackage(package);
        return loaded.ok && !loaded.document.model().masterInsertChain().effects.empty()
               && loaded.document.model().masterInsertChain().effects[0].bypassed;
    };
    ASSERT_NO_FATAL_FAILURE(saveUntil(bypassed));
    EXPECT_TRUE(bypassed()) << "the saved master reverb is not bypassed";
}


// Group A's pad 3, Kick, with a sample and a REVERB: EDIT AUTOMATION from the pad strip's fader
// menu makes a step and turns the SONG timeline to automation view; the REVERB row's editor
// takes a 60 px drag on MIX as one step reading 50%, and EDIT AUTOMATION on that knob; the save
// holds the new MIX and both lanes.
class MixerAutomationEndToEndTest : public MixerPageEndToEndTest
{
protected:
    MixerAutomationEndToEndTest() { kickWithReverb = true; }

    // The smallest rectangle holding every pixel of `near` that differs between two captures.
    static Box changedArea(const juce::Image& before, const juce::Image& after, Box near)
    {
        near = near.getIntersection({ 0, 0, std::min(before.getWidth(), after.getWidth()),
                                      std::min(before.getHeight(), after.getHeight()) });
        int left = after.getWidth(), top = after.getHeight(), right = -1, bottom = -1;
        for (int yy = near.getY(); yy < near.getBottom(); ++yy)
            for (int xx = near.getX(); xx < near.getRight(); ++xx)
                if (before.getPixelAt(xx, yy) != after.getPixelAt(xx, yy))
                {
                    left = std::min(left, xx);
                    right = std::max(right, xx);
                    top = std::min(top, yy);
                    bottom = std::max(bottom, yy);
                }
        return right < 0 ? Box() : Box(left, top, right - left + 1, bottom - top + 1);
    }

    XServerInput inputIn(Window window) const { return { x, app.displayName(), window }; }

    // A right-click at a point of the window opens a menu; a click on its first entry. The menu is
    // looked for only inside `within` when it is given (the main window's SONG timeline above the
    // page repaints on its own, and a change there is no menu).
    void chooseFirstMenuEntry(Window window, juce::Point<int> at, const juce::String& artifact, Box within = {})
    {
        const auto input = inputIn(window);
        // Meters and the playhead change elsewhere; the menu opens next to the click.
        auto around = Box(at.x - 240, at.y - 240, 480, 480);
        if (!within.isEmpty())
            around = around.getIntersection(within);
        ASSERT_TRUE(input.moveTo(at));
        // Once the hover has painted, so that only the menu changes the area.
        const auto before = x.settledCapture(window, around, 100ms);
        ASSERT_TRUE(input.clickHere(3));
        Box menu;
        std::vector<BrightRun> entries;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto now = x.capture(window);
                menu = changedArea(before, now, around);
                if (menu.getWidth() < 60 || menu.getHeight() < 40)
                    return false;
                entries = brightRuns(now, menu.reduced(4), true, 4, 2);
                return entries.size() >= 3;
            },
            30s))
            << "no menu opened in " << menu.toString() << ", " << entries.size() << " entries; see "
            << saveTestArtifact(x.capture(window), artifact).getFullPathName();
        saveTestArtifact(x.capture(window), artifact);
        ASSERT_TRUE(input.click({ menu.getCentreX(), entries.front().centre() }));
    }

    // The REVERB row of a strip with sends.
    static Box padReverbRow(Box stripBox)
    {
        const bool compact = strip::isCompact(stripBox.getWidth(), stripBox.getHeight());
        const auto list = strip::insertSectionParts(strip::computeRegions(stripBox, true, compact).inserts, false, true,
                                                    compact)
                              .list;
        return strip::insertRowBounds(list, 0, 0, compact);
    }

    // The width of the text in the readout above the knob in column `column` of the editor.
    int readoutWidth(Window editor, int column) const
    {
        const auto shot = x.capture(editor);
        const int knobX = 27 + 133 * column;
        int first = -1, last = -1;
        for (int xx = knobX; xx < knobX + 104; ++xx)
            for (int yy = 161; yy < 172; ++yy)
                if (near(shot.getPixelAt(xx, yy), role(Role::primaryText), 40))
                {
                    first = first < 0 ? xx : first;
                    last = xx;
                }
        return first < 0 ? 0 : last - first + 1;
    }
};

TEST_F(MixerAutomationEndToEndTest, PadVolumeLaneReverbMixDragAndLaneAreSaved)
{
    ASSERT_NO_FATAL_FAILURE(openMixerPage());
    ASSERT_TRUE(app.click(nameBoxOf(dynamicStrip(0, 2)).getCentre()));
    ASSERT_TRUE(waitUntil([&] { return countBrightWithinShot(x.capture(mainWindow), nameBoxOf(dynamicStrip(2, 3))) > 5; }, 30s))
        << "no pad strip after expanding group A";
    const auto kick = dynamicStrip(1, 3);

    // EDIT AUTOMATION from the fader's menu: one step, and the timeline in automation view.
    const auto fader = faderOf(kick, true);
    // The ruler's "A" is drawn in the accent colour while the timeline shows automation.
    const Box rulerButtons(content.getX(), content.getY() + 80, 160, 40);
    const auto accentInRuler = [&] { return countNear(x.capture(mainWindow), rulerButtons, role(Role::accent), 30); };
    const int accentBefore = accentInRuler();
    ASSERT_NO_FATAL_FAILURE(chooseFirstMenuEntry(mainWindow, fader.column.getCentre(), "mixer-fader-menu.png", page));
    EXPECT_TRUE(waitUntil([&] { return accentInRuler() > accentBefore + 10; }, 30s))
        << "the SONG timeline did not turn to automation view";
    juce::Image shot;
    EXPECT_TRUE(historyLists(1, shot)) << "EDIT AUTOMATION is not one step";
    saveTestArtifact(shot, "mixer-volume-lane-history.png");
    saveTestArtifact(x.capture(mainWindow), "mixer-volume-lane-timeline.png");

    // The REVERB row opens the pad's editor; a 60 px drag up on MIX reads 50%, as SIZE does.
    const auto reverbRow = padReverbRow(kick);
    ASSERT_TRUE(app.click({ reverbRow.getX() + 12, reverbRow.getCentreY() }));
    const auto editor = x.waitForViewableWindow("PAD", 30s);
    ASSERT_NE(editor, 0u) << "no editor window was mapped";
    ASSERT_TRUE(waitUntil([&] { return readoutWidth(editor, 1) > 0; }, 30s)) << "the editor was never painted";
    const int sizeWidth = readoutWidth(editor, 1);
    ASSERT_LT(readoutWidth(editor, 0), sizeWidth) << "MIX starts at 0%";
    const juce::Point<int> mixKnob(79, 220);
    const auto inEditor = inputIn(editor);
    ASSERT_TRUE(inEditor.drag(mixKnob, mixKnob - juce::Point<int>(0, 60), 6, 0ms));
    EXPECT_TRUE(waitUntil([&] { return std::abs(readoutWidth(editor, 0) - sizeWidth) <= 1; }, 30s))
        << "MIX does not read 50%";
    saveTestArtifact(x.capture(editor), "mixer-reverb-mix-dragged.png");

    // EDIT AUTOMATION from the MIX knob's menu.
    ASSERT_NO_FATAL_FAILURE(chooseFirstMenuEntry(editor, mixKnob, "mixer-reverb-knob-menu.png"));
    saveTestArtifact(x.capture(mainWindow), "mixer-reverb-lane-timeline.png");
    ASSERT_TRUE(inEditor.click({ 300, 64 }));
    ASSERT_TRUE(inEditor.focusWindow(editor));
    ASSERT_TRUE(inEditor.key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return x.findViewableWindow("PAD") == 0; }, 30s)) << "the editor stayed mapped";
    EXPECT_TRUE(historyLists(3, shot)) << "the lane, the drag and the knob's lane are not three steps";
    saveTestArtifact(shot, "mixer-three-steps-history.png");

    // File > Save: MIX at 0.5 and both lanes from position 0 to 384.
    const nolk::domain::PadTrackId kickId { nolk::domain::GroupId { 1 }, 3 };
    const nolk::project::ProjectLibraryService service;
    const auto savedPad = [&]() -> std::optional<nolk::domain::PadTrackModel> {
        const auto loaded = service.loadPackage(package);
        if (!loaded.ok)
            return std::nullopt;
        const auto& pads = loaded.document.model().groups()[0].padTracks();
        return pads[2];
    };
    const auto complete = [&] {
        const auto pad = savedPad();
        return pad && !pad->insertChain().effects.empty() && pad->automationState().lanes.size() == 2;
    };
    ASSERT_NO_FATAL_FAILURE(saveUntil(complete));
    const auto pad = savedPad();
    ASSERT_TRUE(pad.has_value());
    ASSERT_EQ(pad->id(), kickId);
    ASSERT_EQ(pad->insertChain().effects.size(), 1u);
    const auto& reverb = pad->insertChain().effects[0];
    EXPECT_NEAR(reverb.params[0], 0.5f, 0.01f);
    const std::string lanes[] = { "mix.levelDecibels", "insert:" + reverb.id + ":param:0" };
    for (const auto& id : lanes)
    {
        const auto* lane = pad->automationState().laneForParameter(id);
        ASSERT_NE(lane, nullptr) << id;
        ASSERT_EQ(lane->points.size(), 2u) << id;
        EXPECT_DOUBLE_EQ(lane->points[0].beat, 0.0) << id;
        EXPECT_DOUBLE_EQ(lane->points[1].beat, 384.0) << id;
    }
}

} // namespace
