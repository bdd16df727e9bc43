// The real application with a fresh home on a private 1280 x 720 virtual X display and the
// package BEAT in its library (BeatSong.h), opened through File > Load Recent, with a stand-in
// xdg-open first on its PATH. File > Render opens the render dialog; clicks on its menus choose
// ALL, MASTER, WAV, 32 BIT FLOAT and 44100 HZ, the name is typed, DESTINATION opens the folder
// chooser, where the folder's path is typed and chosen, and RENDER writes the beat there, says
// where on a card and shows the folder. Then MP3 at 192 KB/S and the stems into the library's "Renders", and the
// PROJECT page's EXPORT writes the package where its chooser proposes.
#include "tests/desktop/ApplicationProblemCard.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/XdgOpenStandIn.h"
#include "tests/desktop/render/BeatSong.h"

#include "audio/engine/OutputSafetyStage.h"
#include "audio/samples/AudioFormatRegistry.h"
#include "desktop/settings/SettingsRenderModal.h"
#include "project/ProjectLibraryService.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/menu/DropdownMenuPlacement.h"

#include "tests/support/ImageComparison.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/WavFileCheck.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 panelColour = 0xFF10161Au;
constexpr int menuRowHeight = 40;
constexpr int menuMargin = 4;

// The render dialog's controls in window coordinates, as the dialog lays them out over the
// settings panel: MASTER keeps the lower rows right under RANGE and TYPE, STEMS pushes them to
// the panel's bottom 250 pixels below the stem list.
struct RenderDialogControls
{
    Box range, type, destination, name, fileType, sampleRate, bitRate, render;

    static RenderDialogControls of(Box panel, bool stems)
    {
        RenderDialogControls controls;
        const int panelWidth = std::max(32, panel.getWidth() - 68);
        const int c = panelWidth - 32;
        const int left = panel.getX() + 50;
        const int top = panel.getY() + 44 + 40 + 10;
        const int half = std::min(c, (panelWidth - 42) / 2);
        controls.type = { left + c - half, top, half, 60 };
        controls.range = { left, top, c - half - std::min(c - half, 10), 60 };
        const int remaining = std::max(32, panel.getHeight() - 56) - 32 - 50 - 60 - 12;
        const int lowerTop = stems ? top + 60 + 12 + remaining - std::min(250, remaining) : top + 60 + 12;
        controls.destination = { left, lowerTop, c, 60 };
        const int hv = std::min(c, (c - 10) / 2);
        const int g = std::min(c - hv, 10);
        controls.name = { left, lowerTop + 70 + 1, hv, 58 };
        controls.fileType = { left + hv + g, lowerTop + 70, c - hv - g, 60 };
        controls.sampleRate = { left, lowerTop + 140, c - hv - g, 60 };
        controls.bitRate = { left + c - hv, lowerTop + 140, hv, 60 };
        controls.render = { left + c - std::min(c, 118), lowerTop + 212, std::min(c, 118), 38 };
        return controls;
    }
};

// Keys that xdotool presses on a loaded machine can stay down past the server's repeat delay
// and type a letter many times: the test's own display repeats no key.
bool turnKeyRepeatOff(const std::string& displayName)
{
    auto* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    XAutoRepeatOff(display);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// Root mean square of each quarter second of the first channel.
std::vector<double> quarterSecondLevels(const juce::AudioBuffer<float>& audio, std::int64_t frames)
{
    std::vector<double> levels;
    constexpr int window = 11025;
    for (std::int64_t start = 0; start + window <= frames; start += window)
    {
        double sum = 0.0;
        for (int frame = 0; frame < window; ++frame)
        {
            const double value = audio.getSample(0, static_cast<int>(start) + frame);
            sum += value * value;
        }
        levels.push_back(std::sqrt(sum / window));
    }
    return levels;
}

juce::AudioBuffer<float> bufferOf(const std::vector<float>& mix)
{
    juce::AudioBuffer<float> buffer(1, static_cast<int>(mix.size()));
    for (std::size_t frame = 0; frame < mix.size(); ++frame)
        buffer.setSample(0, static_cast<int>(frame), mix[frame]);
    return buffer;
}

// The mix as playback sends it to the device: through the output safety stage, which a master
// written to a fixed-point or MP3 file passes too.
std::vector<float> asPlayed(const std::vector<float>& mix)
{
    auto buffer = bufferOf(mix);
    nolk::audio::OutputSafetyStage stage;
    stage.process(buffer, buffer.getNumSamples());
    return { buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples() };
}

// The lag of `audio` behind the mix (0 .. 2304 frames, an MP3 encoder's delay at most) that
// lines up the first second best.
int lagBehind(const juce::AudioBuffer<float>& audio, const std::vector<float>& mix)
{
    int best = 0;
    double bestScore = -1.0e30;
    for (int lag = 0; lag <= 2304; ++lag)
    {
        double score = 0.0;
        for (int frame = 0; frame < 44100 && frame + lag < audio.getNumSamples(); ++frame)
            score += static_cast<double>(audio.getSample(0, frame + lag)) * mix[static_cast<std::size_t>(frame)];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Each quarter second of `audio`, taken from `lag` frames on, within `tolerance` (relative,
// of the loudest) of the beat's own mix.
::testing::AssertionResult levelsMatch(const juce::AudioBuffer<float>& audio, const std::vector<float>& mix,
                                       double tolerance, int lag = 0)
{
    juce::AudioBuffer<float> aligned(1, static_cast<int>(beatFrames));
    aligned.clear();
    aligned.copyFrom(0, 0, audio, 0, lag,
                     static_cast<int>(std::min<std::int64_t>(beatFrames, audio.getNumSamples() - lag)));
    const auto heard = quarterSecondLevels(aligned, beatFrames);
    const auto expected = quarterSecondLevels(bufferOf(mix), beatFrames);
    double loudest = 0.0;
    for (const auto level : expected)
        loudest = std::max(loudest, level);
    if (loudest < 0.01)
        return ::testing::AssertionFailure() << "the mix is silent";
    for (std::size_t index = 0; index < expected.size(); ++index)
        if (std::abs(heard[index] - expected[index]) > tolerance * loudest)
            return ::testing::AssertionFailure() << "quarter second " << index << ": " << heard[index] << " against "
                                                 << expected[index];
    return ::testing::AssertionSuccess();
}

class RenderApplicationEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_NO_FATAL_FAILURE(writeXdgOpenStub(work.file("bin"), revealRecord));
        ASSERT_TRUE(app.library().createDirectory());
        ASSERT_NO_FATAL_FAILURE(writeBeatPackage(app.library(), work));
        ASSERT_TRUE(turnKeyRepeatOff(app.displayName()));
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        const auto content = app.content();
        const Box local(0, 0, content.getWidth(), content.getHeight());
        panel = nolk::ui::calculateDesktopAppLayoutMetrics(local).modalBounds + content.getPosition();
        const auto header = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false).header;
        gear = content.getPosition() + juce::Point<int>(header.getRight() - 20 - 20, header.getCentreY());
        const auto body = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false).timelineBody
                          + content.getPosition();

        const auto before = app.capture();
        ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
        // The pattern clips on the song timeline show that the package is in.
        ASSERT_TRUE(waitUntil([&] { return changedPixels(before, app.capture(), body) > 2000; }, 60s))
            << "the song timeline never showed the beat";
        app.screenshot("render-app-loaded.png");
    }

    bool dialogShown() const
    {
        return app.capture().getPixelAt(panel.getX() + 40, panel.getBottom() - 4).getARGB() == panelColour;
    }

    // The render dialog's own panel, 34 and 28 px inside the settings panel's place, shows alone:
    // the settings panel's bottom edge is not painted under it.
    bool renderDialogShownAlone() const
    {
        const auto shot = app.capture();
        return shot.getPixelAt(panel.getCentreX(), panel.getBottom() - 32).getARGB() == panelColour
               && shot.getPixelAt(panel.getX() + 40, panel.getBottom() - 4).getARGB() != panelColour;
    }

    // File > Render, the seventh of the menu's ten rows.
    void openRenderDialog()
    {
        const auto menus = app.menuBar();
        auto [menu, rows] = menus.openMenu(0, 10);
        ASSERT_EQ(rows.size(), 10u) << "the File menu";
        beforeDialog = settledCapture(panel);
        ASSERT_TRUE(menus.choose(menu, rows[6])) << "File > Render";
        ASSERT_TRUE(waitUntil([&] { return renderDialogShownAlone(); }, 60s)) << "the render dialog did not open alone";
    }

    // Where a menu of `rows` rows opens under the field, as the dialog asks the menu overlay.
    Box menuFor(Box anchor, int rows) const
    {
        nolk::ui::DropdownPlacementOptions options;
        options.verticalPlacement = 0;
        options.horizontalAlignment = 0;
        options.gap = 0;
        const int width = nolk::desktop::SettingsRenderModal::menuWidthFor(anchor.getWidth(), anchor.getHeight());
        options.fixedWidth = width;
        options.minWidth = width;
        options.maxWidth = width;
        const auto content = app.content();
        return nolk::ui::placeDropdownPanel(anchor - content.getPosition(), content.withZeroOrigin(), width,
                                            rows * menuRowHeight + 2 * menuMargin, options)
               + content.getPosition();
    }

    // A capture of the main window once the area has stayed the same for a fifth of a second.
    juce::Image settledCapture(Box area) const { return app.settledCapture(area, 200ms); }

    juce::Image settledCapture(Window window, Box area) const
    {
        return app.connection().settledCapture(window, area, 200ms);
    }

    // Clicks the field, waits for its menu, clicks row `row` and waits for the menu to go. A
    // click that goes unanswered under load is repeated while no menu shows; since an answer can
    // also come late, after the repeat, and close the menu the repeat opened, the menu is looked
    // for again in the settled picture the close is told from.
    void choose(Box field, int rows, int row, const juce::String& shotName)
    {
        const auto menu = menuFor(field, rows);
        const auto closed = app.capture();
        const auto showsMenu = [&](const juce::Image& shot) {
            return changedPixels(closed, shot, menu.reduced(2)) > menu.getWidth() * 4;
        };
        const juce::Point<int> target(menu.getCentreX(),
                                      menu.getY() + menuMargin + row * menuRowHeight + menuRowHeight / 2);
        juce::Image withMenu;
        bool shown = false;
        for (int attempt = 0; attempt < 6 && !shown; ++attempt)
        {
            if (!showsMenu(app.capture()))
            {
                ASSERT_TRUE(app.click(field.getCentre()));
                if (!waitUntil([&] { return showsMenu(app.capture()); }, 10s))
                    continue;
            }
            // Pointed at first, so that the row's hover highlight is in the picture the close is
            // told from.
            ASSERT_TRUE(app.moveTo(target));
            withMenu = settledCapture(menu);
            shown = showsMenu(withMenu);
        }
        ASSERT_TRUE(shown) << "no menu under " << shotName;
        saveTestArtifact(withMenu, shotName);
        // The row is clicked again only while the menu shows unchanged: a click after it has
        // gone would land on the field below.
        const auto gone = [&] { return changedPixels(withMenu, app.capture(), menu.reduced(2)) > menu.getWidth() * 4; };
        bool closedAgain = false;
        for (int attempt = 0; attempt < 6 && !closedAgain; ++attempt)
        {
            ASSERT_TRUE(app.click(target));
            closedAgain = waitUntil(gone, 10s);
        }
        ASSERT_TRUE(closedAgain) << "the menu under " << shotName << " stayed";
    }

    // Clicks the name field, waits for its focus outline and types the name over what it holds,
    // until the field shows it changed.
    void typeName(const RenderDialogControls& controls, const juce::String& name)
    {
        ASSERT_TRUE(app.input().focusWindow(app.mainWindow()));
        const auto unfocused = app.capture();
        ASSERT_TRUE(app.click(controls.name.getCentre()));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(unfocused, app.capture(), controls.name) > 10; }, 60s))
            << "the name field took no focus";
        const auto focused = settledCapture(controls.name);
        ASSERT_TRUE(app.input().key("ctrl+a"));
        ASSERT_TRUE(app.input().type(name.toStdString(), 30ms));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(focused, app.capture(), controls.name) > 100; }, 60s))
            << "the name field did not change";
    }

    // Clicks the file name field of one of the toolkit's own choosers (no desktop chooser is
    // installed here), which sits right above the button row, and waits for its focus outline.
    // The field's area inside the chooser.
    Box focusChooserNameField(Window chooser) const
    {
        const auto& x = app.connection();
        const auto bounds = x.windowBounds(chooser);
        const Box field(40, bounds.getHeight() - 74, bounds.getWidth() - 60, 24);
        const auto unfocused = x.capture(chooser);
        EXPECT_TRUE(app.input().focusWindow(chooser));
        EXPECT_TRUE(XServerInput(x, app.displayName(), chooser).click(field.getCentre()));
        EXPECT_TRUE(waitUntil([&] { return changedPixels(unfocused, x.capture(chooser), field) > 10; }, 60s))
            << "the chooser's file name field took no focus";
        return field;
    }

    // The folder's path typed into the chooser's file name field and Return go into the folder
    // (its path box at the top changes), then the chooser's button chooses it.
    void chooseDestination(const RenderDialogControls& controls, const juce::File& folder)
    {
        const auto& x = app.connection();
        Window chooser = 0;
        for (int attempt = 0; attempt < 6 && chooser == 0; ++attempt)
        {
            ASSERT_TRUE(app.click(controls.destination.getCentre()));
            chooser = x.waitForViewableWindow("Choose render destination", 10s);
        }
        ASSERT_NE(chooser, 0u) << "DESTINATION opened no chooser";
        const auto bounds = x.windowBounds(chooser);
        ASSERT_TRUE(waitUntil([&] { return x.capture(chooser).getWidth() > 0; }, 60s));
        saveTestArtifact(x.capture(chooser), "render-app-destination-chooser.png");
        const auto field = focusChooserNameField(chooser);
        const auto empty = x.capture(chooser);
        ASSERT_TRUE(app.input().type(folder.getFullPathName().toStdString(), 20ms));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(empty, x.capture(chooser), field) > 200; }, 60s))
            << "the path was not typed";
        const Box pathBox(20, 50, bounds.getWidth() - 100, 24);
        const auto typed = settledCapture(chooser, field);
        ASSERT_TRUE(app.input().key("Return"));
        ASSERT_TRUE(waitUntil([&] { return changedPixels(typed, x.capture(chooser), pathBox) > 50; }, 60s))
            << "Return did not go into the folder";
        saveTestArtifact(x.capture(chooser), "render-app-destination-typed.png");
        const juce::Point<int> chooseButton(bounds.getWidth() - 36, bounds.getHeight() - 23);
        const XServerInput inChooser(x, app.displayName(), chooser);
        ASSERT_TRUE(waitUntil(
            [&] {
                if (x.findViewableWindow("Choose render destination") != 0)
                    inChooser.click(chooseButton);
                return waitUntil([&] { return x.findViewableWindow("Choose render destination") == 0; }, 2s);
            },
            60s))
            << "the chooser stayed";
    }

    // RENDER, a screenshot as soon as the dialog changes (the RENDERING card, unless the render
    // is done by then), and the waits for the folder shown and the dialog gone.
    void renderAndWait(const RenderDialogControls& controls, const juce::String& shotName)
    {
        // Pointed at first: the button's hover highlight is no change the card is told from.
        ASSERT_TRUE(app.moveTo(controls.render.getCentre()));
        const auto before = settledCapture(panel);
        ASSERT_TRUE(app.click(controls.render.getCentre()));
        juce::Image running;
        waitUntil(
            [&] {
                running = app.capture();
                return changedPixels(before, running, panel.reduced(60)) > 1000;
            },
            60s);
        saveTestArtifact(running, shotName);
        ASSERT_TRUE(waitUntil([&] { return revealRecord.existsAsFile(); }, 120s)) << "xdg-open was not started";
        // The dialog closes and a card says where the file went (a file manager may show nothing).
        const ApplicationProblemCard card(app);
        ASSERT_TRUE(waitUntil([&] { return card.shows(); }, 60s)) << "no card said where the render went";
        app.screenshot(shotName.replace(".png", "-finished.png"));
        ASSERT_TRUE(card.dismiss()) << "OK did not close the card";
        // The finished render closes the dialog: the window shows what it showed before it.
        const auto area = panel.reduced(60);
        const auto gone = [&] {
            return changedPixels(beforeDialog, app.capture(), area) < area.getWidth() * area.getHeight() / 50;
        };
        ASSERT_TRUE(waitUntil(gone, 60s))
            << "the dialog stayed after RENDER";
    }

    juce::StringArray revealedArguments() const
    {
        juce::StringArray lines;
        lines.addLines(revealRecord.loadFileAsString());
        lines.removeEmptyStrings(false);
        return lines;
    }

    TemporaryFolder work;
    juce::File revealRecord = work.file("revealed.txt");
    ApplicationUnderTest app { optionsWithStandInsOnPath(work.file("bin")) };
    Box panel;
    juce::Point<int> gear;
    juce::Image beforeDialog;
};

TEST_F(RenderApplicationEndToEndTest, RenderDialogWritesTheBeatAsWavMp3AndStemsAndExportWritesThePackage)
{
    const auto renders = app.library().getChildFile("Renders");

    // WAV into a folder chosen in the chooser, its name with a space in it.
    const auto destination = app.home().getChildFile("Beat renders");
    ASSERT_TRUE(destination.createDirectory());
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());
    auto controls = RenderDialogControls::of(panel, false);
    app.screenshot("render-app-dialog.png");
    ASSERT_NO_FATAL_FAILURE(choose(controls.range, 2, 1, "render-app-range-menu.png"));        // ALL
    ASSERT_NO_FATAL_FAILURE(choose(controls.type, 2, 0, "render-app-type-menu.png"));          // MASTER
    ASSERT_NO_FATAL_FAILURE(choose(controls.fileType, 2, 0, "render-app-file-type-menu.png")); // WAV
    ASSERT_NO_FATAL_FAILURE(choose(controls.bitRate, 3, 2, "render-app-bit-depth-menu.png"));  // 32 BIT FLOAT
    ASSERT_NO_FATAL_FAILURE(choose(controls.sampleRate, 2, 0, "render-app-rate-menu.png"));    // 44100 HZ
    ASSERT_NO_FATAL_FAILURE(typeName(controls, "Beat"));
    ASSERT_NO_FATAL_FAILURE(chooseDestination(controls, destination));
    app.screenshot("render-app-dialog-filled.png");
    ASSERT_NO_FATAL_FAILURE(renderAndWait(controls, "render-app-rendering.png"));
    app.screenshot("render-app-after-render.png");

    EXPECT_EQ(revealedArguments().joinIntoString("|"), destination.getFullPathName());
    const auto wav = CheckedWav::read(destination.getChildFile("Beat.wav"));
    ASSERT_TRUE(wav.readable) << "no Beat.wav in " << destination.getFullPathName();
    EXPECT_TRUE(wav.floatingPoint);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.sampleRate, 44100.0);
    EXPECT_EQ(wav.numChannels, 2);
    ASSERT_GE(wav.numFrames, beatFrames);
    EXPECT_LE(wav.numFrames, beatFrames + 2 * 44100) << "one-shots that end on zero leave a short tail";
    EXPECT_GT(wav.peak, 0.1f);
    const auto mix = beatMix(work, wav.numFrames);
    EXPECT_TRUE(levelsMatch(wav.audio, mix, 0.02));
    // The float file holds the render's own samples: each one the mix's.
    float largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < static_cast<int>(wav.numFrames); ++frame)
            largest = std::max(largest, std::abs(wav.audio.getSample(channel, frame)
                                                 - mix[static_cast<std::size_t>(frame)]));
    EXPECT_LT(largest, 1.0e-4f);

    // MP3 at 192 KB/S into the library's Renders, the dialog's own destination.
    revealRecord.deleteFile();
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());
    ASSERT_NO_FATAL_FAILURE(choose(controls.range, 2, 1, "render-app-range-menu-2.png"));        // ALL
    ASSERT_NO_FATAL_FAILURE(choose(controls.fileType, 2, 1, "render-app-file-type-menu-2.png")); // MP3
    ASSERT_NO_FATAL_FAILURE(choose(controls.bitRate, 4, 1, "render-app-mp3-rate-menu.png"));     // 192 KB/S
    ASSERT_NO_FATAL_FAILURE(typeName(controls, "Beat"));
    ASSERT_NO_FATAL_FAILURE(renderAndWait(controls, "render-app-rendering-mp3.png"));
    EXPECT_EQ(revealedArguments().joinIntoString("|"), renders.getFullPathName());
    {
        const auto reader = nolk::audio::sharedAudioFormatRegistry().createReaderFor(renders.getChildFile("Beat.mp3"));
        ASSERT_NE(reader, nullptr) << "no readable Beat.mp3";
        EXPECT_EQ(reader->sampleRate, 44100.0);
        EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), static_cast<double>(wav.numFrames), 2304.0);
        juce::AudioBuffer<float> decoded(static_cast<int>(reader->numChannels),
                                         static_cast<int>(reader->lengthInSamples));
        ASSERT_TRUE(reader->read(&decoded, 0, decoded.getNumSamples(), 0, true, true));
        // Lined up past the encoder's delay, the quarter-second levels are the limited master's.
        const auto played = asPlayed(mix);
        EXPECT_TRUE(levelsMatch(decoded, played, 0.05, lagBehind(decoded, played)));
    }

    // STEMS: every pad selected, one WAV a pad in Renders/Beat.
    revealRecord.deleteFile();
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());
    ASSERT_NO_FATAL_FAILURE(choose(controls.range, 2, 1, "render-app-range-menu-3.png")); // ALL
    ASSERT_NO_FATAL_FAILURE(choose(controls.type, 2, 1, "render-app-type-menu-3.png"));   // STEMS
    controls = RenderDialogControls::of(panel, true);
    app.screenshot("render-app-stems.png");
    ASSERT_NO_FATAL_FAILURE(typeName(controls, "Beat"));
    ASSERT_NO_FATAL_FAILURE(renderAndWait(controls, "render-app-rendering-stems.png"));
    const auto stems = renders.getChildFile("Beat");
    EXPECT_EQ(revealedArguments().joinIntoString("|"), renders.getFullPathName());
    auto files = stems.findChildFiles(juce::File::findFiles, false, "*.wav");
    files.sort();
    ASSERT_EQ(files.size(), 4) << stems.getFullPathName();
    for (int index = 0; index < files.size(); ++index)
    {
        SCOPED_TRACE(files[index].getFileName());
        EXPECT_EQ(files[index].getFileName(), "Beat - A" + juce::String(index + 1) + ".wav");
        const auto stem = CheckedWav::read(files[index]);
        ASSERT_TRUE(stem.readable);
        EXPECT_EQ(stem.sampleRate, 44100.0);
        EXPECT_EQ(stem.bitsPerSample, 24);
        ASSERT_GE(stem.numFrames, beatFrames);
        EXPECT_TRUE(levelsMatch(stem.audio, beatMix(work, stem.numFrames, index + 1), 0.02));
    }

    // PROJECT > EXPORT: the chooser proposes Documents/Nolk Studio Exports/BEAT.nolkstudio;
    // Return in its file name field takes it.
    ASSERT_TRUE(app.click(gear));
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }, 60s)) << "the settings dialog did not open";
    const auto inner = panel.reduced(16);
    const Box exportButton(inner.getX(), inner.getY() + 94 + 42 + 3 * (36 + 8), inner.getWidth() / 4, 36);
    const auto& x = app.connection();
    Window chooser = 0;
    for (int attempt = 0; attempt < 6 && chooser == 0; ++attempt)
    {
        ASSERT_TRUE(app.click(exportButton.getCentre()));
        chooser = x.waitForViewableWindow("Export Nolk Studio project", 10s);
    }
    ASSERT_NE(chooser, 0u) << "EXPORT opened no chooser";
    ASSERT_TRUE(waitUntil([&] { return x.capture(chooser).getWidth() > 0; }, 60s));
    saveTestArtifact(x.capture(chooser), "render-app-export-chooser.png");
    const auto exported = app.home().getChildFile("Documents/Nolk Studio Exports/BEAT.nolkstudio");
    focusChooserNameField(chooser);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (x.findViewableWindow("Export Nolk Studio project") != 0)
                app.input().key("Return");
            return waitUntil([&] { return x.findViewableWindow("Export Nolk Studio project") == 0; }, 2s);
        },
        60s))
        << "the export chooser stayed";
    // The archive reads back as the project once it is written whole.
    const nolk::project::ProjectLibraryService service;
    nolk::project::ProjectOperationResult inspected;
    ASSERT_TRUE(waitUntil(
        [&] {
            inspected = service.inspectProject(exported);
            return inspected.ok;
        },
        60s))
        << "no package at " << exported.getFullPathName() << ": " << inspected.message;
    saveTestArtifact(settledCapture(app.content()), "render-app-exported.png");
    EXPECT_EQ(inspected.document.model().name(), "BEAT");
}

// File > Render over the open settings dialog: the render dialog alone, its DESTINATION the
// folder the files go into (the library's Renders folder); CANCEL leaves neither dialog open.
TEST_F(RenderApplicationEndToEndTest, FileRenderOverTheSettingsShowsOneDialogAndCancelLeavesNone)
{
    const auto nothingOpen = settledCapture(panel);
    ASSERT_TRUE(app.click(gear));
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }, 60s)) << "the settings dialog did not open";
    ASSERT_NO_FATAL_FAILURE(openRenderDialog());
    app.screenshot("render-app-over-settings.png");

    const auto controls = RenderDialogControls::of(panel, false);
    const auto cancel = controls.render.translated(-(controls.render.getWidth() + 10), 0);
    const auto area = panel.reduced(60);
    const auto closed = [&] {
        return changedPixels(nothingOpen, app.capture(), area) < area.getWidth() * area.getHeight() / 50;
    };
    ASSERT_TRUE(app.clickUntil(cancel.getCentre(), closed)) << "CANCEL left a dialog open";
    EXPECT_FALSE(dialogShown()) << "the settings dialog stayed behind";
    app.screenshot("render-app-over-settings-cancelled.png");
}

} // namespace

// Xlib's macros would otherwise rename these common words in whatever is compiled after this file.
#undef Above
#undef Always
#undef Below
#undef False
#undef KeyPress
#undef None
#undef Status
#undef Success
#undef True
