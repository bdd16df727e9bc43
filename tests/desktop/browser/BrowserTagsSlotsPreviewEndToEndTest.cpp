// The real application with a fresh home holding ~/Samples/Drums (Kick_Snare_loop.wav,
// HH_Hat_01.wav and Pad.wav), a JACK server of its own and a private 1280 x 720 virtual X
// display: BROWSER, Samples, a right click on the Drums row and ANALYZE TAGS store the inferred
// tags and list "Analyze browser tags" in View > History; Drums dragged onto the first EMPTY
// slot becomes that slot; the slot lists the folder with the tag chips on its rows; Pad.wav
// clicked shows its preview and sounds at the JACK probe until STOP; Edit > Undo and Redo empty
// and refill the slot in the settings file; a restart with the same home shows slot and chips.
#include "tests/desktop/ApplicationHistoryModal.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/ApplicationMenuDriver.h"
#include "tests/desktop/ApplicationSettingsFile.h"
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/desktop/browser/BrowserPageOnScreen.h"
#include "tests/desktop/browser/BrowserPointerGestures.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/JackProbeClient.h"
#include "tests/support/TemporaryFolder.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

const juce::Colour waveformColour(0xFF22D3C5u);
const juce::Colour waveformBackground(0xFF202B31u);

class BrowserTagsSlotsPreviewEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
        ASSERT_TRUE(drums.createDirectory());
        ASSERT_TRUE(app.library().createDirectory());
        const auto sine = [](double hz, float level) { return GeneratedAudioFiles::sine(hz, 44100.0, level); };
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Kick_Snare_loop.wav"),
                                                  { 44100.0, 1, 22050, 16, sine(60.0, 0.5f) }));
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("HH_Hat_01.wav"),
                                                  { 44100.0, 1, 22050, 16, sine(6000.0, 0.5f) }));
        // Long enough to still sound when STOP is clicked.
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(drums.getChildFile("Pad.wav"),
                                                  { 44100.0, 1, 44100 * 20, 16, sine(220.0, 0.5f) }));
        startApplication();
    }

    void startApplication()
    {
        ASSERT_TRUE(app.start()) << "the main window or its header never showed";
        const BrowserPageOnScreen page(app.content());
        browserButton = page.browserButton;
        layout = page.layout;
    }

    Box row(int index) const { return browserListRow(layout, index); }
    bool listShows(int count) const { return browserListShows(app.capture(), layout, count); }
    // Pixels of tag chips at the right end of a row.
    int chipPixels(const juce::Image& shot, int index) const
    {
        const Box area { row(index).getRight() - 134, row(index).getY() + 6, 126, row(index).getHeight() - 12 };
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near(shot.getPixelAt(x, y), browserRowBackground, 10) ? 0 : 1;
        return n;
    }

    // The preview panel's parts as its layout places them.
    Box waveform() const
    {
        const auto panel = layout.previewPanel;
        const auto rest = std::max(panel.getHeight() - 4, 0) - std::min(std::max(panel.getHeight() - 4, 0), 58);
        const auto height = std::min(rest, rest < 113 ? 62 : rest - 50);
        return { panel.getX() + 2, panel.getY() + std::min(std::max(panel.getHeight() - 4, 0), 58) + 2,
                 panel.getWidth() - 4, height };
    }
    juce::Point<int> stopButtonCentre() const
    {
        const auto wave = waveform();
        const auto rest = layout.previewPanel.getBottom() - 2 - wave.getBottom();
        const auto top = wave.getBottom() + std::min(rest, 8);
        return { layout.previewPanel.getX() + 2 + 58 + 8 + 29, top + 7 + 12 };
    }

    // Off the list after each click, so that no row is lit by the pointer.
    bool clickUntil(juce::Point<int> at, const std::function<bool()>& done) const
    {
        return clickUntilShown(app, at, layout.tagsLabel.getCentre(), done);
    }

    juce::String storedSetting(const juce::String& key) const
    {
        return openApplicationSettings(app.home())->getValue(key);
    }

    bool dragAndDrop(juce::Point<int> from, juce::Point<int> to, const std::function<bool()>& hovering) const
    {
        return dragAndDropWhenHovering(app, from, to, juce::Point<int> { 0, 3 }, hovering);
    }

    TemporaryFolder folder;
    ApplicationUnderTest app { { "1280x720x24", true } };
    juce::File drums = app.home().getChildFile("Samples/Drums");
    Box browserButton;
    nolk::desktop::BrowserPageLayout layout;
};

TEST_F(BrowserTagsSlotsPreviewEndToEndTest, TagsASlotAndThePreviewAreStoredUndoneAndKeptOverARestart)
{
    // BROWSER, then Samples (home: "..", Documents, Samples), which lists "..", Drums.
    ASSERT_TRUE(clickUntil(browserButton.getCentre(), [&] { return listShows(3); })) << "the BROWSER page never showed";
    ASSERT_TRUE(clickUntil(row(2).getCentre(), [&] { return listShows(2); })) << "Samples did not open";

    // A right click on Drums opens its menu; ANALYZE TAGS is its one row.
    const auto loopLine = drums.getChildFile("Kick_Snare_loop.wav").getFullPathName() + "\tKICK,SNARE";
    const juce::Point<int> analyseRow { row(1).getRight() - 60, row(1).getBottom() + 6 + 4 + 20 };
    const auto tagsStored = [&] { return storedSetting("desktopBrowser.audioTags").contains(loopLine); };
    const auto analysed = waitUntil(
        [&] {
            if (tagsStored())
                return true;
            if (!app.clickAndWaitForChange(row(1).getCentre(), { analyseRow.x - 40, analyseRow.y - 16, 80, 32 }, 3))
                return false;
            app.screenshot("browser-folder-menu.png");
            app.click(analyseRow);
            return waitUntil(tagsStored, 10s);
        },
        90s);
    ASSERT_TRUE(analysed) << "no tags stored: " << storedSetting("desktopBrowser.audioTags");
    EXPECT_TRUE(storedSetting("desktopBrowser.audioTags")
                    .contains(drums.getChildFile("HH_Hat_01.wav").getFullPathName() + "\tHIHAT"));
    EXPECT_FALSE(storedSetting("desktopBrowser.audioTags").contains("Pad.wav"));

    {
        ApplicationHistoryModal history(app.connection(), app.displayName(), app.mainWindow(), app.content(),
                                        applicationHeaderBackground);
        const auto opened
            = history.open([&](const ApplicationHistoryModal::Lines& lines) { return history.listsOneStep(lines); });
        saveTestArtifact(history.shot, "browser-history-analyze.png");
        ASSERT_TRUE(opened) << "View > History does not list the analysis as its one step";
        ASSERT_TRUE(history.close());
    }

    // Drums onto the first EMPTY slot (button 3 of the category bar).
    const auto slot = layout.categoryButtons[2];
    const auto slotBefore = app.capture().getClippedImage(slot).createCopy();
    ASSERT_TRUE(dragAndDrop(row(1).getCentre(), slot.getCentre(),
                            [&] { return !sameImage(app.capture().getClippedImage(slot), slotBefore); }))
        << "the slot never showed the hovering folder";
    ASSERT_TRUE(waitUntil([&] { return storedSetting("desktopBrowser.folderSlot.2") == drums.getFullPathName(); }, 30s))
        << "the slot was not stored";
    app.screenshot("browser-slot-assigned.png");

    // The slot lists Drums: "..", HH_Hat_01, Kick_Snare_loop, Pad, with chips on the first two.
    ASSERT_TRUE(clickUntil(slot.getCentre(), [&] { return listShows(4); })) << "the slot did not open Drums";
    auto shot = app.screenshot("browser-slot-listing-chips.png");
    EXPECT_GT(chipPixels(shot, 1), 80) << "the HIHAT chip";
    EXPECT_GT(chipPixels(shot, 2), chipPixels(shot, 1)) << "the KICK and SNARE chips";
    EXPECT_LT(chipPixels(shot, 3), 10) << "Pad.wav has no tags";

    // Pad.wav plays at once: the probe hears it, the preview shows its waveform and controls.
    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > 20; }, 30s)) << "the probe hears no blocks";
    probe.resetPeak();
    ASSERT_TRUE(app.click(row(3).getCentre()));
    const auto clicked = std::chrono::steady_clock::now();
    const auto heard = waitUntil([&] { return probe.peak() > 0.01f; }, 500ms);
    const auto latency
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    EXPECT_TRUE(heard) << "peak " << probe.peak() << " after " << latency.count() << " ms";
    ASSERT_TRUE(waitUntil([&] { return probe.peak() > 0.01f; }, 30s)) << "Pad.wav never sounded";
    const auto wave = waveform();
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), wave, waveformColour, 28) > wave.getWidth(); }, 30s))
        << "no waveform drawn";
    shot = app.screenshot("browser-preview-pad.png");
    // A full-scale wave leaves a few rows of its background above and below it.
    EXPECT_GT(countNear(shot, wave.reduced(2, 0), waveformBackground, 6), 2 * wave.getWidth());
    EXPECT_GT(countNear(shot, { layout.previewPanel.getX(), layout.previewPanel.getY(), layout.previewPanel.getWidth(), 58 },
                        role(nolk::ui::ThemeColourRole::desktopWorkspacePrimaryText), 60),
              20)
        << "the file name";

    // STOP silences it.
    ASSERT_TRUE(app.click(stopButtonCentre()));
    const auto silent = waitUntil(
        [&] {
            probe.resetPeak();
            const auto blocks = probe.blocksHeard();
            if (!waitUntil([&] { return probe.blocksHeard() > blocks + 100; }, 30s))
                return false;
            return probe.peak() < 0.01f;
        },
        30s);
    EXPECT_TRUE(silent) << "still sounding after STOP: " << probe.peak();

    // Edit > Undo empties the slot, Redo fills it again.
    ApplicationMenuDriver menus(app.connection(), app.displayName(), app.mainWindow());
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u);
        ASSERT_TRUE(menus.choose(editMenu, editRows[0])) << "Undo";
    }
    ASSERT_TRUE(waitUntil([&] { return storedSetting("desktopBrowser.folderSlot.2") == ""; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return sameImage(app.capture().getClippedImage(slot), slotBefore); }, 30s))
        << "the slot does not show EMPTY again";
    app.screenshot("browser-slot-undone.png");
    {
        auto [editMenu, editRows] = menus.openMenu(1, 14);
        ASSERT_EQ(editRows.size(), 14u);
        ASSERT_TRUE(menus.choose(editMenu, editRows[1])) << "Redo";
    }
    ASSERT_TRUE(waitUntil([&] { return storedSetting("desktopBrowser.folderSlot.2") == drums.getFullPathName(); }, 30s));
    // The setting is stored before the slot is repainted.
    EXPECT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(slot), slotBefore); }, 30s))
        << "the slot shows EMPTY after Redo";

    // A restart with the same home shows the slot and, through it, the chips.
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
    startApplication();
    ASSERT_TRUE(clickUntil(browserButton.getCentre(), [&] { return listShows(3); }));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(slot), slotBefore); }, 30s))
        << "the slot is EMPTY after the restart";
    ASSERT_TRUE(clickUntil(slot.getCentre(), [&] { return listShows(4); }));
    shot = app.screenshot("browser-restart-slot-chips.png");
    EXPECT_GT(chipPixels(shot, 2), 80) << "the chips after the restart";
    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
