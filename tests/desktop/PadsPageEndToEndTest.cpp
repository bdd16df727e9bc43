// The real application with a JACK server of the test's own on a private 1280 x 720 display:
// a package seeded into the project library (samples on pads A1 and C12) is opened with File >
// Load Recent; the PADS page shows the group tabs, the sixteen numbered cells and the mode row;
// clicks move the tab bar, an empty pad stays silent and a loaded one plays into a probe client.
#include "ApplicationAccentColour.h"
#include "ApplicationUnderTest.h"
#include "tests/desktop/ApplicationJackProbe.h"
#include "tests/support/JackProbeClient.h"
#include "tests/desktop/ScreenshotColourProbes.h"
#include "tests/support/ImageComparison.h"
#include "tests/desktop/PadModeRowGeometry.h"

#include "domain/ProjectModel.h"
#include "ui/pads/PadGridLayout.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using Role = nolk::ui::ThemeColourRole;


// Pixels in the area that are neither of the two fills: the text drawn over them.
int textPixels(const juce::Image& shot, Box area, juce::Colour fill, juce::Colour otherFill)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = shot.getPixelAt(x, y);
            n += !near(pixel, fill, 12) && !near(pixel, otherFill, 12) ? 1 : 0;
        }
    return n;
}

// Whether every pixel of the row range at the bottom of the box is the accent.
bool barRows(const juce::Image& shot, Box box, int rows)
{
    for (int y = box.getBottom() - rows; y < box.getBottom(); ++y)
        for (int x = box.getX() + 1; x < box.getRight() - 1; ++x)
            if (shot.getPixelAt(x, y).getARGB() != applicationAccentColour)
                return false;
    return true;
}

TEST(PadsPageEndToEndTest, TabsGridAndModeRowShowAndALoadedPadPlaysWhereAnEmptyOneStaysSilent)
{
    ApplicationUnderTest app({ "1280x720x24", true });
    ASSERT_EQ(app.problem(), "");

    const ApplicationUnderTest::SeededWav kick { "kick", { 48000.0, 2, 48000, 16,
                                                           GeneratedAudioFiles::sine(110.0, 48000.0, 0.8f) } };
    const ApplicationUnderTest::SeededWav tone { "tone", { 48000.0, 2, 48000, 16,
                                                           GeneratedAudioFiles::sine(440.0, 48000.0, 0.8f) } };
    auto model = nolk::domain::createDefaultDesktopProject();
    model.groups()[0].padTracks()[0].setAudioSampleSource(ApplicationUnderTest::sampleFor(kick));
    model.groups()[2].padTracks()[11].setAudioSampleSource(ApplicationUnderTest::sampleFor(tone));
    ASSERT_TRUE(app.seedPackage(std::move(model), "PADS SET", { kick, tone }).isDirectory());

    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    const auto layout = app.padsPageLayout();
    const auto cells = app.padGridCells();
    const auto tabs = groupTabBoxes(layout.padTopBar);
    const auto modes = modeButtonBoxes(layout.padBottomBar);

    const auto cellA1Before = app.capture().getClippedImage(cells[0]).createCopy();
    ASSERT_TRUE(app.loadRecent(0)) << "File > Load Recent did not open the package";
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(cells[0]), cellA1Before); }, 60s))
        << "pad A1 never showed its sample";
    // Once the last repaints after the load are done.
    auto shot = app.settledCapture(layout.bounds);
    saveTestArtifact(shot, "pads-page-loaded.png");

    // Tabs A..H, each with its letter; a 3 px accent bar under A only.
    const auto tabFill = role(Role::groupSelectorBackground);
    const auto hoveredTab = tabFill.interpolatedWith(role(Role::groupSelectorSelectedText), 0.08f);
    for (std::size_t i = 0; i < tabs.size(); ++i)
        EXPECT_GT(textPixels(shot, tabs[i].withTrimmedBottom(3), tabFill, hoveredTab), 4)
            << "tab " << i;
    EXPECT_TRUE(barRows(shot, tabs[0], 3));
    EXPECT_FALSE(barRows(shot, tabs[0], 4));
    EXPECT_FALSE(barRows(shot, tabs[1], 1));

    // Sixteen cells, each with its number at the top left; cell 1 (A1, selected) filled.
    for (std::size_t i = 0; i < cells.size(); ++i)
    {
        const auto numberBox = Box(cells[i].getX() + 8, cells[i].getY() + 8, 24, 14);
        const auto fill = shot.getPixelAt(cells[i].getX() + 4, cells[i].getBottom() - 6);
        EXPECT_GT(textPixels(shot, numberBox, fill, fill), 4) << "cell " << i;
    }
    EXPECT_EQ(shot.getPixelAt(cells[0].getX() + 4, cells[0].getBottom() - 6).getARGB(), applicationAccentColour);
    EXPECT_TRUE(near(shot.getPixelAt(cells[1].getX() + 4, cells[1].getBottom() - 6), role(Role::padBackground), 3));

    // The mode row: five labelled buttons, PADS marked.
    for (std::size_t i = 0; i < modes.size(); ++i)
        EXPECT_GT(textPixels(shot, modes[i].withTrimmedBottom(3), tabFill, tabFill), 4) << "mode " << i;
    EXPECT_TRUE(barRows(shot, modes[0], 3));
    EXPECT_FALSE(barRows(shot, modes[1], 1));

    // Tab C takes the bar.
    ASSERT_TRUE(app.click(tabs[2].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return barRows(app.capture(), tabs[2], 3); }, 30s)) << "tab C was not selected";
    shot = app.screenshot("pads-page-group-c.png");
    EXPECT_FALSE(barRows(shot, tabs[0], 1));

    // A probe client hears the application's outputs.
    auto* jack = app.jack();
    ScopedEnvironmentVariable server("JACK_DEFAULT_SERVER", jack->name());
    JackProbeClient probe;
    ASSERT_TRUE(probe.isOpen()) << probe.problem();
    ASSERT_TRUE(connectApplicationToProbe(*jack, probe));
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > 20; }, 30s)) << "the probe hears no blocks";

    // C1 holds nothing: selected, but the output stays silent.
    probe.resetPeak();
    ASSERT_TRUE(app.click(cells[0].getCentre()));
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(cells[0].getX() + 4, cells[0].getBottom() - 6).getARGB() == applicationAccentColour; }, 30s));
    const auto blocksAfterClick = probe.blocksHeard();
    ASSERT_TRUE(waitUntil([&] { return probe.blocksHeard() > blocksAfterClick + 200; }, 30s));
    EXPECT_LT(probe.peak(), 0.01f) << "an empty pad made sound";

    // C12 plays: selected, and the probe hears it. How soon is a figure of the machine (well under
    // half a second on a quiet one): it is printed, not checked.
    probe.resetPeak();
    ASSERT_TRUE(app.click(cells[11].getCentre()));
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitUntil([&] { return probe.peak() > 0.01f; }, 30s)) << "pad C12 never sounded";
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked);
    std::cout << "[ pad click ] heard " << latency.count() << " ms after the click\n";
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(cells[11].getX() + 4, cells[11].getBottom() - 6).getARGB() == applicationAccentColour; }, 30s))
        << "C12 was not selected";
    app.screenshot("pads-page-c12-played.png");

    EXPECT_EQ(app.stop(), std::optional<int> { 0 });
}

} // namespace
