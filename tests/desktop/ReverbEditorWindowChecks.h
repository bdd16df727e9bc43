#pragma once

// Checks of a REVERB insert's editor window in the real application, wherever its row was
// clicked: how it looks, BYPASS and PIN switching on, Escape unmapping it. The window is found
// by its title (the insert's target, such as "GROUP" or "MASTER").
#include "tests/support/ScreenshotBrightRuns.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"
#include "tests/support/XServerInput.h"

#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace nolk::test::reverbeditor
{

using Role = nolk::ui::ThemeColourRole;

inline juce::Colour role(Role r)
{
    return nolk::ui::ThemePalette::modernDefaults().colour(r);
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline int countNear(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection({ 0, 0, shot.getWidth(), shot.getHeight() });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near(shot.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// A 560 x 372 window with the dark 44 px header, "Reverb" centred in the title area, REVERB in
// the accent colour at (18, 56) and the readouts 0%, 50%, 45%, 100% above the four knobs.
inline void expectReverbEditorLooks(const XConnection& x, Window editor, const juce::String& artifactName)
{
    using namespace std::chrono_literals;
    const auto bounds = x.windowBounds(editor);
    EXPECT_EQ(bounds.getWidth(), 560);
    EXPECT_EQ(bounds.getHeight(), 372);

    const auto header = role(Role::desktopTransportFooterBackground);
    const auto headerBorder = role(Role::desktopTransportFooterBorder);
    juce::Image shot;
    ASSERT_TRUE(waitUntil(
        [&] {
            shot = x.capture(editor);
            return near(shot.getPixelAt(4, 20), header, 2) && near(shot.getPixelAt(4, 43), headerBorder, 2);
        },
        30s))
        << "the header was never painted";
    saveTestArtifact(shot, artifactName);
    for (const int y : { 0, 10, 30, 42 })
        EXPECT_TRUE(near(shot.getPixelAt(300, y), header, 2) || near(shot.getPixelAt(200, y), header, 2)) << y;
    EXPECT_TRUE(near(shot.getPixelAt(4, 44), role(Role::appBackground), 2)) << "the header ends at 44";

    // "Reverb" centred in the title area (x 54, 300 wide).
    const juce::Rectangle<int> title(54, 0, 300, 44);
    int left = title.getRight();
    int right = title.getX();
    for (int y = title.getY(); y < title.getBottom(); ++y)
        for (int xx = title.getX(); xx < title.getRight(); ++xx)
            if (brightness(shot.getPixelAt(xx, y)) > 150)
            {
                left = std::min(left, xx);
                right = std::max(right, xx);
            }
    ASSERT_LT(left, right) << "no title";
    EXPECT_NEAR((left + right) / 2.0, title.getCentreX(), 3.0);

    // "REVERB" in accent from (18, 56).
    EXPECT_GT(countNear(shot, { 18, 56, 120, 18 }, role(Role::accent), 12), 20);
    EXPECT_EQ(countNear(shot, { 140, 56, 400, 18 }, role(Role::accent), 12), 0) << "one short word";

    // The readouts above the four knobs: 0%, 50%, 45%, 100% (text widths grow with the digits).
    std::vector<int> widths;
    for (const int knobX : { 27, 160, 293, 426 })
    {
        int first = -1;
        int last = -1;
        for (int xx = knobX; xx < knobX + 104; ++xx)
            for (int y = 161; y < 172; ++y)
                if (near(shot.getPixelAt(xx, y), role(Role::primaryText), 40))
                {
                    first = first < 0 ? xx : first;
                    last = xx;
                }
        widths.push_back(first < 0 ? 0 : last - first + 1);
    }
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_GT(widths[0], 0) << "no readout";
    EXPECT_LT(widths[0], widths[1]) << "0% is shorter than 50%";
    EXPECT_NEAR(widths[1], widths[2], 2) << "50% and 45%";
    EXPECT_GT(widths[3], widths[1]) << "100% is the longest";
}

// BYPASS, then PIN: each switch's knob moves right into the accent colour. Keeping a window on
// top gives it a new X window, so the editor is looked up again by its title; then Escape
// unmaps it (a click below the header gives the editor the keys).
inline void bypassPinAndEscape(const XConnection& x, const std::string& displayName, Window editor,
                               const std::string& windowTitle, const juce::String& artifactName)
{
    using namespace std::chrono_literals;
    // In the editor's window, whichever X window it is at the time.
    const XServerInput inEditor(displayName, [&] { return x.windowBounds(editor).getPosition(); }, waitUntil);
    const juce::Point<int> bypassKnob(364 + 64 + 16 + 6, 7 + 7 + 8);
    const juce::Point<int> pinKnob(474 + 36 + 16 + 6, 7 + 7 + 8);
    ASSERT_TRUE(inEditor.click({ 364 + 30, 22 }));
    EXPECT_TRUE(waitUntil(
        [&] { return near(x.capture(editor).getPixelAt(bypassKnob.x, bypassKnob.y), role(Role::accent), 12); }, 30s))
        << "BYPASS did not switch on";
    ASSERT_TRUE(inEditor.click({ 474 + 20, 22 }));
    EXPECT_TRUE(waitUntil(
        [&] {
            editor = x.findViewableWindow(windowTitle);
            if (editor == 0)
                return false;
            const auto now = x.capture(editor);
            return now.getWidth() > pinKnob.x && near(now.getPixelAt(pinKnob.x, pinKnob.y), role(Role::accent), 12);
        },
        30s))
        << "PIN did not switch on";
    ASSERT_NE(editor, 0u);
    saveTestArtifact(x.capture(editor), artifactName);

    ASSERT_TRUE(inEditor.click({ 300, 64 }));
    ASSERT_TRUE(inEditor.focusWindow(editor));
    ASSERT_TRUE(inEditor.key("Escape"));
    EXPECT_TRUE(waitUntil([&] { return x.findViewableWindow(windowTitle) == 0; }, 30s))
        << "Escape left the editor mapped";
}

} // namespace nolk::test::reverbeditor
