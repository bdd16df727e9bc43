/*
 * Pins the geometry and the texts of a mixer strip as exact numbers, so that a changed constant
 * shows up as a failed case. The regions computed for a strip are fed on to the button layout,
 * while the fader, text and insert list checks call the layout functions directly with fixed
 * sizes. The tests share no state and can run in any order, since each passes its input as plain
 * rectangles, decibels or row counts.
 */
#include "desktop/mixer/DesktopChannelStripLayout.h"

#include <gtest/gtest.h>

namespace
{

namespace strip = nolk::desktop::channelstrip;

TEST(DesktopChannelStripLayoutTest, NarrowOrShortStripsAreCompact)
{
    struct Case
    {
        int width;
        int height;
        bool compact;
    };
    // The limits themselves still count as full size: 68 x 300 is not compact, while one pixel
    // less in either direction is.
    for (const auto& c : { Case { 60, 400, true }, Case { 70, 299, true }, Case { 68, 300, false },
                           Case { 67, 300, true }, Case { 120, 600, false } })
        EXPECT_EQ(strip::isCompact(c.width, c.height), c.compact) << c.width << " x " << c.height;
}

TEST(DesktopChannelStripLayoutTest, RegionsStackFromInsertsToNameWithoutSendsForOutputs)
{
    // Down the 400 px strip the gaps are 6 px after the inserts, 2 between the sends, 3 before the
    // pan, 6 before the fader, 4 before the buttons and 6 before the name, which ends 6 px above
    // the bottom.
    const auto pad = strip::computeRegions({ 0, 0, 70, 400 }, true, false);
    EXPECT_EQ(pad.nameBox, juce::Rectangle<int>(5, 367, 60, 27));
    EXPECT_EQ(pad.inserts, juce::Rectangle<int>(5, 6, 60, 107));
    EXPECT_EQ(pad.sendA, juce::Rectangle<int>(5, 119, 60, 22));
    EXPECT_EQ(pad.sendB, juce::Rectangle<int>(5, 143, 60, 22));
    EXPECT_EQ(pad.pan, juce::Rectangle<int>(5, 168, 60, 40));
    EXPECT_EQ(pad.faderArea, juce::Rectangle<int>(5, 214, 60, 122));
    EXPECT_EQ(pad.buttonRow, juce::Rectangle<int>(5, 340, 60, 21));

    // Send and master strips: no sends block, no half gap; the pan follows the inserts directly.
    const auto master = strip::computeRegions({ 0, 0, 70, 400 }, false, false);
    EXPECT_TRUE(master.sendA.isEmpty());
    EXPECT_TRUE(master.sendB.isEmpty());
    EXPECT_EQ(master.pan.getY(), master.inserts.getBottom() + 6);
    EXPECT_EQ(master.nameBox, pad.nameBox);

    const auto buttons = strip::channelButtons(master.buttonRow, false, false);
    EXPECT_FALSE(buttons.mute.isEmpty());
    EXPECT_TRUE(buttons.solo.isEmpty());
    // Mute keeps half a row less the 3 px gap, 57 / 2 = 28 px in whole pixels, although the solo
    // box is empty.
    EXPECT_EQ(buttons.mute.getWidth(), (60 - 3) / 2);
}

TEST(DesktopChannelStripLayoutTest, FaderLawAndItsInverse)
{
    struct Case
    {
        float decibels;
        float fraction;
    };
    // The law is two straight lines: 62 dB from 12 to -50 fill the first 0.8 of the travel, and
    // the 46 dB down to -96 the last 0.2. So -73 dB, 23 dB into the second part, lands on 0.9.
    for (const auto& c : { Case { 12.0f, 0.0f }, Case { 0.0f, 12.0f / 62.0f * 0.8f }, Case { -50.0f, 0.8f },
                           Case { -96.0f, 1.0f }, Case { -73.0f, 0.9f }, Case { 40.0f, 0.0f }, Case { -200.0f, 1.0f } })
    {
        EXPECT_NEAR(strip::faderFractionForDecibels(c.decibels), c.fraction, 1.0e-5f) << c.decibels;
        // Levels beyond the ends are clamped to fraction 0 or 1, so the way back gives 12 or -96
        // and not the input.
        if (c.decibels <= 12.0f && c.decibels >= -96.0f)
        {
            EXPECT_NEAR(strip::decibelsForFaderFraction(c.fraction), c.decibels, 1.0e-3f) << c.decibels;
        }
    }
    EXPECT_NEAR(strip::faderFractionForDecibels(0.0f), 0.155f, 0.001f);

    // The cap centre on a 104 px column: track from 6 px below its top, 92 px long.
    const juce::Rectangle<int> column(26, 232, 39, 104);
    for (const auto& c : { Case { 12.0f, 0.0f }, Case { -50.0f, 0.8f }, Case { -96.0f, 1.0f } })
    {
        const auto cap = strip::faderCapBounds(column, c.decibels, false);
        const auto expected = 238.0f + c.fraction * 92.0f;
        // The cap is clipped to the column less a pixel, so only its free edge is exact at the ends.
        EXPECT_NEAR(c.fraction >= 1.0f ? cap.getY() + 6.5f : c.fraction <= 0.0f ? cap.getBottom() - 6.5f
                                                                                  : cap.getCentreY(),
                    expected, 0.01f)
            << c.decibels;
    }
}

TEST(DesktopChannelStripLayoutTest, ReadoutAndPanTexts)
{
    struct ReadoutCase
    {
        float decibels;
        const char* text;
    };
    // A level that rounds to zero loses both its sign and its decimal, so -0.04 reads 0dB and not
    // -0.0dB.
    for (const auto& c : { ReadoutCase { -0.04f, "0dB" }, ReadoutCase { -0.06f, "-0.1dB" }, ReadoutCase { -3.0f, "-3.0dB" },
                           ReadoutCase { 6.5f, "6.5dB" }, ReadoutCase { -96.0f, "-96.0dB" } })
        EXPECT_EQ(strip::readoutText(c.decibels), c.text) << c.decibels;

    struct PanCase
    {
        float pan;
        const char* text;
    };
    // A small zone around the middle reads C, even at -0.019; outside it the text is the
    // percentage, so -0.05 gives L5.
    for (const auto& c : { PanCase { 0.015f, "C" }, PanCase { -0.019f, "C" }, PanCase { 0.35f, "R35" },
                           PanCase { -1.0f, "L100" }, PanCase { 1.0f, "R100" }, PanCase { -0.05f, "L5" } })
        EXPECT_EQ(strip::panLabel(c.pan), c.text) << c.pan;
}

TEST(DesktopChannelStripLayoutTest, InsertListMetricsScrollAndHitAreas)
{
    EXPECT_EQ(strip::insertMetrics(false).rowHeight, 18);
    EXPECT_EQ(strip::insertMetrics(false).pitch, 21);
    EXPECT_EQ(strip::insertMetrics(true).rowHeight, 15);
    EXPECT_EQ(strip::insertMetrics(true).pitch, 17);
    EXPECT_EQ(strip::insertContentHeight(0, false), 0);
    // The last row has no gap below it: 10 * 21 - 3 = 207, and 10 * 17 - 2 = 168 when compact.
    EXPECT_EQ(strip::insertContentHeight(10, false), 207);
    EXPECT_EQ(strip::insertContentHeight(10, true), 168);

    // Ten rows in a 100 px list: 96 visible, thumb round(96 * 96 / 207) = 45.
    const juce::Rectangle<int> list(0, 0, 60, 100);
    const auto top = strip::insertThumbBounds(list, 10, 0, false);
    EXPECT_EQ(top, juce::Rectangle<int>(54, 2, 2, 45));
    // The furthest scroll is the content less the visible part, 207 - 96 = 111.
    EXPECT_EQ(strip::maximumInsertScroll(10, 100, false), 111);
    EXPECT_EQ(strip::insertThumbBounds(list, 10, 111, false).getBottom(), 98);
    // Four rows need 4 * 21 - 3 = 81 px, which fit into 96, so there is no thumb.
    EXPECT_TRUE(strip::insertThumbBounds(list, 4, 0, false).isEmpty());
    EXPECT_EQ(strip::insertMetrics(false).wheelStep, 42);

    // Rows: pitch 21 from 2 px below the top; the gap between rows hits nothing.
    EXPECT_EQ(strip::insertRowAt(list, 4, 0, { 20, 3 }, false), 0);
    EXPECT_EQ(strip::insertRowAt(list, 4, 0, { 20, 21 }, false), -1);
    EXPECT_EQ(strip::insertRowAt(list, 4, 0, { 20, 24 }, false), 1);
    EXPECT_EQ(strip::insertRowAt(list, 4, 21, { 20, 3 }, false), 1);
    EXPECT_EQ(strip::insertRowAt(list, 4, 0, { 20, 90 }, false), -1);

    // Drop positions count the rows whose middle lies at or above the pointer.
    struct DropCase
    {
        int y;
        int index;
    };
    // Unscrolled, the row middles lie at 11, 32, 53 and 74, so 30 still drops after the first row
    // and 32 after the second.
    for (const auto& c : { DropCase { 3, 0 }, DropCase { 11, 1 }, DropCase { 30, 1 }, DropCase { 32, 2 },
                           DropCase { 99, 4 } })
        EXPECT_EQ(strip::insertDropIndexAt(list, 4, 0, { 20, c.y }, false), c.index) << c.y;
    EXPECT_EQ(strip::insertDropIndexAt(list, 0, 0, { 20, 50 }, false), 0);
    // Below the 100 px list there is no drop position at all, unlike in an empty list, which takes
    // a drop at 0.
    EXPECT_EQ(strip::insertDropIndexAt(list, 4, 0, { 20, 140 }, false), -1);
}

} // namespace
