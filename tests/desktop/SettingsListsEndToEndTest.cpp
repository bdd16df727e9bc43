// The real application with a fresh home on a private 1280 x 720 virtual X display: the
// settings dialog's SHORTCUTS, UI and MIDI lists driven with real pointer and key events. A
// shortcut recorded in the editor is stored and works after a restart; the LIGHT palette and an
// accent dragged in the colour editor are stored and kept; a loaded project's MIDI mapping has
// its row, whose CHANGE starts a learn.
#include "tests/support/ApplicationMenuDriver.h"
#include "ApplicationSettingsFile.h"
#include "ApplicationUnderTest.h"
#include "ScreenshotColourProbes.h"
#include "SettingsDialogOnScreen.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/TestProcesses.h"

#include "desktop/settings/SettingsModal.h"
#include "domain/ProjectModel.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;

constexpr juce::uint32 darkPanel = 0xFF10161Au;

juce::Colour presetColour(ThemePalettePreset preset, ThemeColourRole r)
{
    return ThemePalette::preset(preset).colour(r);
}

class SettingsListsEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(app.problem(), "");
    }

    // Where the dialog's parts lie for the content area found at the first start.
    void measure() { dialog = SettingsDialogOnScreen(app.content()); }

    juce::Colour panelPixel() const
    {
        return app.capture().getPixelAt(dialog.panel.getX() + 40, dialog.panel.getBottom() - 4);
    }

    bool openDialogOn(int tabIndex, juce::Colour panelColour = juce::Colour(darkPanel))
    {
        return dialog.openOn(app, tabIndex, panelColour.getARGB());
    }

    juce::String stored(const char* key) const { return storedApplicationSetting(app.home(), key); }

    ApplicationUnderTest app { {} };
    SettingsDialogOnScreen dialog { {} };
};

TEST_F(SettingsListsEndToEndTest, AShortcutRecordedInTheEditorIsStoredAndSavesAfterARestart)
{
    ASSERT_TRUE(app.start());
    measure();
    const auto menus = app.menuBar();
    auto [fileMenu, fileRows] = menus.openMenu(0, 10);
    ASSERT_NE(fileMenu, 0u);
    const auto menuBefore = app.connection().capture(fileMenu);
    ASSERT_TRUE(app.input().key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return app.connection().findViewableWindow("menu") == 0; }, 60s));

    ASSERT_TRUE(openDialogOn(6)) << "no SHORTCUTS page";
    // SAVE PROJECT's key button: the first row's right column, 18 px from the list's right edge.
    const Box list(dialog.pageArea.getX(), dialog.pageArea.getY() + 70, dialog.pageArea.getWidth(), dialog.pageArea.getHeight() - 70);
    const int keyWidth = nolk::desktop::settingsShortcutKeyColumnWidth(dialog.pageArea.getWidth());
    const juce::Point<int> saveKey(list.getRight() - 12 - 18 - keyWidth / 2, list.getY() + 17);
    const Box editorCard(dialog.panel.getCentreX() - 260, dialog.panel.getCentreY() - 119, 520, 238);
    ASSERT_TRUE(app.click(saveKey));
    ASSERT_TRUE(waitUntil([&] { return panelPixel() != juce::Colour(darkPanel); }, 60s)) << "no editor over the panel";
    auto shot = app.screenshot("settings-shortcut-editor.png");
    EXPECT_EQ(shot.getPixelAt(editorCard.getX() + 6, editorCard.getY() + 6).getARGB(), darkPanel) << "the card";
    EXPECT_GT(countNear(shot, { editorCard.getX() + 20, editorCard.getY() + 16, 436, 40 },
                        role(ThemeColourRole::primaryText), 40),
              150)
        << "EDIT SHORTCUT - SAVE PROJECT";
    const Box keyField(editorCard.getX() + 20, editorCard.getY() + 106, 480, 56);
    const int accentBefore = countNear(shot, keyField, role(ThemeColourRole::accent), 40);

    ASSERT_TRUE(app.input().key("ctrl+shift+k"));
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), keyField, role(ThemeColourRole::accent), 40) != accentBefore; },
                          60s))
        << "the recorded text never showed";
    app.screenshot("settings-shortcut-recorded.png");
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(waitUntil([&] { return stored("desktop.shortcut.saveProject") == "CMND/CTRL+SHIFT+K"; }, 60s))
        << stored("desktop.shortcut.saveProject");
    ASSERT_TRUE(waitUntil([&] { return panelPixel() == juce::Colour(darkPanel); }, 60s)) << "the editor stayed";
    app.screenshot("settings-shortcut-row.png");

    ASSERT_EQ(app.stop(), 0);
    ASSERT_TRUE(app.start());
    auto [menuAfter, rowsAfter] = menus.openMenu(0, 10);
    ASSERT_NE(menuAfter, 0u);
    const auto menuShot = app.connection().capture(menuAfter);
    saveTestArtifact(menuBefore, "settings-shortcut-file-menu-before.png");
    saveTestArtifact(menuShot, "settings-shortcut-file-menu-after.png");
    EXPECT_FALSE(sameImage(menuBefore, menuShot)) << "File > Save shows the new key";
    ASSERT_TRUE(app.input().key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return app.connection().findViewableWindow("menu") == 0; }, 60s));

    // The new key opens the first save's name card; Return saves the project.
    const auto package = app.library().getChildFile("NEW PROJECT.nolkstudio");
    const auto before = app.capture();
    const juce::Point<int> probe(dialog.panel.getX() + 40, dialog.panel.getBottom() - 4);
    ASSERT_TRUE(app.input().key("ctrl+shift+k"));
    ASSERT_TRUE(waitUntil([&] { return app.capture().getPixelAt(probe.x, probe.y) != before.getPixelAt(probe.x, probe.y); },
                          60s))
        << "Ctrl+Shift+K opened no card";
    app.screenshot("settings-shortcut-save-card.png");
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(waitUntil([&] { return package.getChildFile("project.json").existsAsFile(); }, 60s))
        << "no package in " << app.library().getFullPathName();
}

// X11 hands Ctrl+8 over as the DEL character: the default OPEN BROWSER still opens the BROWSER
// page, and the editor records the key as "CMND/CTRL+8".
TEST_F(SettingsListsEndToEndTest, CtrlEightOpensTheBrowserAndIsRecordedByItsKey)
{
    ASSERT_TRUE(app.start());
    measure();
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(app.content().withZeroOrigin(), 0.5f, false);
    const auto browserButton = Box(metrics.pageButtons[7].getX(), metrics.modeBar.getY(),
                                   metrics.pageButtons[7].getWidth(), metrics.modeBar.getHeight())
                               + app.content().getPosition();
    const auto accentLine = role(ThemeColourRole::accent);
    ASSERT_EQ(countNear(app.capture(), browserButton, accentLine, 2), 0) << "BROWSER is not the first page";
    ASSERT_TRUE(app.pressInMainWindow("ctrl+8"));
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), browserButton, accentLine, 2) > 10; }, 60s))
        << "Ctrl+8 did not open the BROWSER page";
    app.screenshot("shortcut-ctrl-8-browser.png");

    ASSERT_TRUE(openDialogOn(6)) << "no SHORTCUTS page";
    const Box list(dialog.pageArea.getX(), dialog.pageArea.getY() + 70, dialog.pageArea.getWidth(), dialog.pageArea.getHeight() - 70);
    const int keyWidth = nolk::desktop::settingsShortcutKeyColumnWidth(dialog.pageArea.getWidth());
    ASSERT_TRUE(app.click({ list.getRight() - 12 - 18 - keyWidth / 2, list.getY() + 17 }));
    ASSERT_TRUE(waitUntil([&] { return panelPixel() != juce::Colour(darkPanel); }, 60s)) << "no editor over the panel";
    ASSERT_TRUE(app.input().key("ctrl+8"));
    ASSERT_TRUE(app.input().key("Return"));
    ASSERT_TRUE(waitUntil([&] { return stored("desktop.shortcut.saveProject") == "CMND/CTRL+8"; }, 60s))
        << stored("desktop.shortcut.saveProject");
}

TEST_F(SettingsListsEndToEndTest, LightAndADraggedAccentAreStoredAndKeptAfterARestart)
{
    ASSERT_TRUE(app.start());
    measure();
    ASSERT_TRUE(openDialogOn(4)) << "no UI page";
    const Box viewport(dialog.pageArea.getX(), dialog.pageArea.getY(), dialog.pageArea.getWidth(), dialog.pageArea.getHeight() - 52);
    const int buttonWidth = (viewport.getWidth() - 12 - 28 - 24) / 4;
    const juce::Point<int> light(viewport.getX() + 14 + buttonWidth + 8 + buttonWidth / 2, viewport.getY() + 290 + 17);
    ASSERT_TRUE(app.click(light));
    const auto lightPanel = presetColour(ThemePalettePreset::light, ThemeColourRole::modalBackground);
    ASSERT_TRUE(waitUntil([&] { return panelPixel() == lightPanel; }, 60s)) << "the panel did not turn LIGHT";
    auto shot = app.screenshot("settings-ui-light.png");
    EXPECT_EQ(lightPanel.getARGB(), 0xFFF8FBFAu);
    EXPECT_EQ(shot.getPixelAt(dialog.panel.getCentreX(), dialog.panel.getY()).getARGB(), 0xFFB6C4C6u) << "its outline";
    // The window's menu bar, above the dialog's dimming, follows the theme like every surface.
    EXPECT_EQ(shot.getPixelAt(1000, 10).getARGB(), lightPanel.getARGB()) << "the menu bar stayed dark";
    ASSERT_TRUE(waitUntil([&] { return stored("theme.colour.appBackground") == "FFEFF5F4"; }, 60s));
    // LIGHT's button is the selected one: its underline in the selected text colour.
    const auto selectedText = presetColour(ThemePalettePreset::light, ThemeColourRole::groupSelectorSelectedText);
    const Box lightUnderline(light.x - buttonWidth / 2 + 4, viewport.getY() + 290 + 31, buttonWidth - 8, 3);
    const Box darkUnderline(lightUnderline.translated(-(buttonWidth + 8), 0));
    EXPECT_GT(countNear(shot, lightUnderline, selectedText, 30), buttonWidth) << "LIGHT marked";
    EXPECT_LT(countNear(shot, darkUnderline, selectedText, 30), buttonWidth) << "DARK no longer marked";

    // The Accent row: scroll until its strip shows, found by the strips of the rows around it.
    const auto& roles = nolk::desktop::settingsColourRowRoles();
    const auto accentIndex = static_cast<int>(std::find(roles.begin(), roles.end(), ThemeColourRole::accent) - roles.begin());
    ASSERT_LT(accentIndex, static_cast<int>(roles.size()));
    const auto palette = ThemePalette::preset(ThemePalettePreset::light);
    const int stripX = viewport.getX() + 14 + 12 + 2;
    std::optional<int> accentRowY;
    for (int attempt = 0; attempt < 60 && !accentRowY; ++attempt)
    {
        // Runs of one colour at least 30 px high in the strip column: one per visible row.
        const auto image = app.capture();
        std::vector<std::pair<int, juce::Colour>> strips;
        for (int y = viewport.getY(); y < viewport.getBottom();)
        {
            const auto c = image.getPixelAt(stripX, y);
            int end = y;
            while (end < viewport.getBottom() && image.getPixelAt(stripX, end) == c)
                ++end;
            if (end - y >= 30 && end - y <= 34)
                strips.emplace_back(y, c);
            y = std::max(end, y + 1);
        }
        // Rows lie on a 54 px pitch: the strips in view are the roles from some first one on,
        // each at its row; the first index for which every strip shows its role's colour wins.
        if (strips.size() >= 3)
            for (int first = 0; first < static_cast<int>(roles.size()); ++first)
            {
                bool matches = true;
                for (const auto& [y, colour] : strips)
                {
                    const int index = first + juce::roundToInt((y - strips.front().first) / 54.0);
                    matches = matches && index < static_cast<int>(roles.size())
                              && palette.colour(roles[static_cast<std::size_t>(index)]) == colour;
                }
                if (!matches)
                    continue;
                const int y = strips.front().first + 54 * (accentIndex - first);
                if (accentIndex >= first && y + 40 < viewport.getBottom())
                    accentRowY = y;
                break;
            }
        if (!accentRowY)
        {
            // A wheel step down, looked at again once the list has scrolled.
            ASSERT_TRUE(app.moveTo(viewport.getCentre()));
            ASSERT_TRUE(app.input().clickHere(5));
            app.settledCapture(viewport);
        }
    }
    ASSERT_TRUE(accentRowY.has_value()) << "the Accent row never showed";
    // Choosing LIGHT stored its colours; the editor must change none of them until a drag.
    const auto accentBeforeOpening = stored("theme.colour.accent");
    ASSERT_TRUE(app.click({ viewport.getCentreX(), *accentRowY + 16 }));
    const Box editorPanel(dialog.panel.getCentreX() - 260, dialog.panel.getCentreY() - 280, 520, 560);
    const auto dimmed = [&] { return panelPixel() != lightPanel; };
    ASSERT_TRUE(waitUntil(dimmed, 60s)) << "no colour editor";
    shot = app.screenshot("settings-colour-editor-accent.png");
    EXPECT_GT(countNear(shot, { editorPanel.getX() + 16, editorPanel.getY(), 300, 42 },
                        presetColour(ThemePalettePreset::light, ThemeColourRole::primaryText), 40),
              40)
        << "the title Accent";
    EXPECT_EQ(stored("theme.colour.accent"), accentBeforeOpening) << "opening stores nothing";

    // A drag in the colour space: the accent changes and is stored while the button is down.
    const Box selectorArea(editorPanel.getX() + 14, editorPanel.getY() + 58, 492, 496);
    const juce::Point<int> from(selectorArea.getX() + 60, selectorArea.getY() + 120);
    ASSERT_TRUE(app.input().pressAt(from));
    ASSERT_TRUE(app.input().glide(from, from + juce::Point<int>(72, 60), 6));
    ASSERT_TRUE(waitUntil([&] { return stored("theme.colour.accent") != accentBeforeOpening; }, 60s))
        << "no accent stored while dragging";
    app.screenshot("settings-colour-editor-dragging.png");
    ASSERT_TRUE(app.input().release());
    const auto accent = stored("theme.colour.accent");
    EXPECT_NE(accent, ThemePalette::colourToPersistentString(palette.colour(ThemeColourRole::accent)));

    // DONE: top right of the editor's panel.
    ASSERT_TRUE(app.click({ editorPanel.getRight() - 14 - 46, editorPanel.getY() + 14 + 20 }));
    ASSERT_TRUE(waitUntil([&] { return panelPixel() == lightPanel; }, 60s)) << "DONE left the editor open";
    app.screenshot("settings-colour-editor-done.png");

    ASSERT_EQ(app.stop(), 0);
    ASSERT_TRUE(app.restartUnderACard());
    // The header paints LIGHT's header colour where DARK's was found.
    // (Any role DARK paints in that colour may be the header's.)
    const auto darkHeader = juce::Colour(applicationHeaderBackground);
    std::vector<juce::Colour> lightHeaders;
    for (int r = 0; r < nolk::ui::themeColourRoleCount; ++r)
        if (presetColour(ThemePalettePreset::dark, static_cast<ThemeColourRole>(r)) == darkHeader)
            lightHeaders.push_back(presetColour(ThemePalettePreset::light, static_cast<ThemeColourRole>(r)));
    ASSERT_FALSE(lightHeaders.empty());
    const juce::Point<int> headerTop(app.content().getCentreX(), app.content().getY());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto pixel = app.capture().getPixelAt(headerTop.x, headerTop.y);
            return std::find(lightHeaders.begin(), lightHeaders.end(), pixel) != lightHeaders.end();
        },
        60s))
        << "the window is not LIGHT after the restart";
    app.screenshot("settings-light-after-restart.png");
    EXPECT_EQ(stored("theme.colour.accent"), accent);
}

TEST_F(SettingsListsEndToEndTest, ALoadedMappingHasItsRowAndChangeStartsALearn)
{
    auto model = nolk::domain::createDefaultDesktopProject();
    nolk::domain::MidiMapping mapping;
    mapping.source = { nolk::domain::MidiControlSourceKind::controller, 1, 74 };
    mapping.parameter.targetKind = nolk::domain::MidiMappedTargetKind::sendA;
    mapping.parameter.parameterId = "mix.levelDecibels";
    mapping.parameter.targetLabel = "Send A";
    mapping.parameter.parameterLabel = "Level";
    ASSERT_TRUE(model.setMidiMappings({ mapping }));
    ASSERT_TRUE(app.seedPackage(std::move(model), "MAPPED SET", {}).isDirectory());
    ASSERT_TRUE(app.start());
    measure();
    ASSERT_TRUE(app.loadRecent(0));

    const Box footer(app.content().getX(), app.content().getBottom() - 40, app.content().getWidth(), 40);
    const auto footerBefore = app.capture().getClippedImage(footer).createCopy();
    ASSERT_TRUE(openDialogOn(3)) << "no MIDI page";
    // The list lies below the preset row and the status line.
    const int listTop = dialog.pageArea.getY() + 32 + 8 + 60 + 10 + 60 + 16 + 24 + 18 + 24 + 6;
    const Box firstRow(dialog.pageArea.getX(), listTop, dialog.pageArea.getWidth(), 60);
    const auto primary = role(ThemeColourRole::primaryText);
    ASSERT_TRUE(waitUntil([&] { return countNear(app.capture(), firstRow.withWidth(400), primary, 40) > 100; }, 60s))
        << "no row for the loaded mapping";
    app.screenshot("settings-midi-mapping-row.png");

    // CHANGE: the upper of the two buttons at the row's right end.
    ASSERT_TRUE(app.click({ firstRow.getRight() - 12 - 10 - 46, firstRow.getY() + 7 + 11 }));
    ASSERT_TRUE(app.input().key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !sameImage(app.capture().getClippedImage(footer).createCopy(), footerBefore); }, 60s))
        << "the MIDI footer did not show the learn";
    app.screenshot("settings-midi-learn-footer.png");
}

} // namespace
