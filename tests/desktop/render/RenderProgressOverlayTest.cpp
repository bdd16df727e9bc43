// The render progress card with its clock in the test's hand: counts, status, percentage,
// elapsed and estimated times, the card's geometry and the settings dialog around it.
#include "desktop/settings/RenderProgressOverlay.h"
#include "tests/desktop/settings/SettingsModalFixture.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::RenderProgressOverlay;

// The overlay lives in a real window but runs on a clock the tests set by hand. Members are
// destroyed in reverse order, so the theme and the window, declared before the overlay, outlive
// it.
class RenderProgressOverlayTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // With this clock in place before a test calls open, elapsed time moves when a test
        // changes nowMs and not while the test runs, so exact texts such as "Elapsed 00:30" can be
        // compared.
        overlay.millisecondClock = [this] { return nowMs; };
        // addChildComponent leaves the overlay hidden, unlike addAndMakeVisible, so a visible
        // overlay after open proves that open showed it.
        window.addChildComponent(overlay);
        overlay.setBounds(window.getLocalBounds());
    }

    ui::ThemeSettings theme;
    test::TestWindow window { { 0, 0, 1000, 600 } };
    RenderProgressOverlay overlay { theme };
    // A start other than zero catches a card that shows the raw clock: 5000 ms would read 00:05
    // where a fresh opening must read 00:00.
    double nowMs = 5000.0;
};

TEST_F(RenderProgressOverlayTest, OpeningCountsAtLeastOneFileAndNamesTheWork)
{
    // Zero files and an empty text are the edge case: the total is raised to 1, which keeps the
    // percentage defined, and the status falls back to a default.
    overlay.open(0, "");
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isTicking());
    EXPECT_EQ(overlay.totalFiles, 1);
    EXPECT_EQ(overlay.percentText(), "0%");
    EXPECT_EQ(overlay.statusText, "Preparing render");
    EXPECT_EQ(overlay.timeStatusText(), "Elapsed 00:00");

    // Finishes the count and moves the clock by 4 s, so a second opening that kept either would
    // show one file done or 00:04.
    overlay.setProgress(1, 1, "Rendered master");
    nowMs += 4000.0;
    overlay.open(3, "Preparing render");
    EXPECT_EQ(overlay.completedFiles, 0) << "a new opening restarts the counts and the clock";
    EXPECT_EQ(overlay.timeStatusText(), "Elapsed 00:00");

    overlay.finish();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isTicking());
}

TEST_F(RenderProgressOverlayTest, ProgressReportsGiveThePercentageAndTheEstimate)
{
    overlay.open(4, "Preparing render");
    struct Report
    {
        int completed, total;
        const char* text;
        double seconds;
        const char* percent;
        const char* time;
        const char* status;
    };
    // The rows run in order on one overlay, so an empty text must keep the status of the row
    // before. The estimate is elapsed time times files left over files done: 30 s with 1 of 4 done
    // gives 30 * 3 / 1 = 90 s, and 61 s with 1 of 3 gives 122 s. It is absent when nothing or
    // everything is done. Counts are held within the total, so 5 of 4 reads 100% and -2 reads 0%,
    // and a total of 0 counts as one file.
    for (const auto& r : std::vector<Report> {
             { 1, 4, "Rendering Kick", 30.0, "25%", "Elapsed 00:30   ETA 01:30", "Rendering Kick" },
             { 0, 4, "", 30.0, "0%", "Elapsed 00:30", "Rendering Kick" },
             { 4, 4, "Rendered Bass", 30.0, "100%", "Elapsed 00:30", "Rendered Bass" },
             { 5, 4, "", 30.0, "100%", "Elapsed 00:30", "Rendered Bass" },
             { -2, 4, "", 30.0, "0%", "Elapsed 00:30", "Rendered Bass" },
             { 1, 3, "", 61.0, "33%", "Elapsed 01:01   ETA 02:02", "Rendered Bass" },
             { 2, 0, "", 10.0, "100%", "Elapsed 00:10", "Rendered Bass" },
         })
    {
        SCOPED_TRACE(juce::String(r.completed) + " of " + juce::String(r.total));
        // Set from the opening time and not added to the last row, so a row's seconds are its
        // whole elapsed time and the clock may run backwards between rows.
        nowMs = 5000.0 + r.seconds * 1000.0;
        overlay.setProgress(r.completed, r.total, r.text);
        EXPECT_EQ(overlay.percentText(), r.percent);
        EXPECT_EQ(overlay.timeStatusText(), r.time);
        EXPECT_EQ(overlay.statusText, r.status);
        EXPECT_GE(overlay.totalFiles, 1);
    }
}

TEST_F(RenderProgressOverlayTest, DurationsAreMinutesAndSecondsWithoutACap)
{
    // Seconds round to the nearest whole before they are split, so 59.5 carries over to 01:00 and
    // never shows as 00:60. Negative times read as zero, and minutes run past 59 because there is
    // no hours field.
    const std::vector<std::pair<double, const char*>> cases { { -3.0, "00:00" },   { 0.4, "00:00" },
                                                              { 59.5, "01:00" },   { 61.0, "01:01" },
                                                              { 3600.0, "60:00" }, { 6000.0, "100:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RenderProgressOverlay::formatDuration(seconds), text) << seconds;
}

TEST_F(RenderProgressOverlayTest, TheCardIsCentredAndNarrowsWithTheOverlay)
{
    // A full card is 430 by 188: (1000 - 430) / 2 = 285 and (600 - 188) / 2 = 206. In an overlay
    // 300 wide it shrinks to 264, which leaves 18 on either side, and the text column sits 22
    // inside the card's edges, 264 - 44 = 220.
    EXPECT_EQ(RenderProgressOverlay::cardBounds({ 0, 0, 1000, 600 }), juce::Rectangle<int>(285, 206, 430, 188));
    EXPECT_EQ(RenderProgressOverlay::cardBounds({ 0, 0, 300, 400 }).getWidth(), 264);
    EXPECT_EQ(RenderProgressOverlay::textColumn({ 0, 0, 300, 400 }).getWidth(), 220);
    EXPECT_EQ(RenderProgressOverlay::textColumn({ 0, 0, 1000, 600 }).getX(), 285 + 22);
}

TEST_F(RenderProgressOverlayTest, TheBarFillsWithTheFilesDone)
{
    overlay.open(4, "Rendering Kick");
    const auto card = RenderProgressOverlay::cardBounds(overlay.getLocalBounds());
    const auto column = RenderProgressOverlay::textColumn(overlay.getLocalBounds());
    // Takes a new snapshot at every call and tests one pixel of the bar, 90 below the card's top,
    // at a fraction of the column's width less 2 at either end. The expected colour is the accent
    // at 86% over the bar's background; a summed channel difference under 24 allows for small
    // blending differences.
    const auto accentAt = [&](float fractionAlong) {
        const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds());
        const auto x = column.getX() + 2 + static_cast<int>(static_cast<float>(column.getWidth() - 4) * fractionAlong);
        const auto pixel = image.getPixelAt(x, card.getY() + 90);
        const auto fill = theme.colour(ui::ThemeColourRole::inactiveControlBackground)
                              .overlaidWith(theme.colour(ui::ThemeColourRole::accent).withAlpha(0.86f));
        return std::abs(pixel.getRed() - fill.getRed()) + std::abs(pixel.getGreen() - fill.getGreen())
                   + std::abs(pixel.getBlue() - fill.getBlue())
               < 24;
    };
    // Half done puts the bar's end at 0.5, so the samples at 0.4 and 0.6 lie clearly on either
    // side of it.
    overlay.setProgress(2, 4, "");
    EXPECT_TRUE(accentAt(0.4f));
    EXPECT_FALSE(accentAt(0.6f));
    overlay.setProgress(4, 4, "");
    EXPECT_TRUE(accentAt(0.95f));
}

class RenderProgressInSettingsTest : public test::SettingsModalFixture
{
};

TEST_F(RenderProgressInSettingsTest, ShowingProgressCoversThePanelAndHoldsTheDialog)
{
    open();
    modal->openRenderModal();
    modal->showRenderProgress(2, "Preparing render");
    auto& progress = modal->renderProgress;
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.getBounds(), modal->panelBounds());
    EXPECT_EQ(progress.totalFiles, 2);
    EXPECT_FALSE(modal->newButton.isEnabled()) << "project actions wait for the render";
    // The key is reported as handled although nothing closes, so Escape cannot dismiss the dialog
    // during a render.
    EXPECT_TRUE(modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(modal->isVisible());

    // Closing from code is not held back as Escape is, and it must also hide the card and stop its
    // ticking without a call to finish.
    modal->close();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.isTicking());
}

} // namespace
