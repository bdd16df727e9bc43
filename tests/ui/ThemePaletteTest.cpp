// The 103 colour roles, the four presets and the two text forms of a colour.
#include "ui/theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using nolk::ui::ThemeColourRole;
using nolk::ui::ThemePalette;
using nolk::ui::ThemePalettePreset;

// Compares the palette code with a fixed table of ids, labels and colours, then tests its edges:
// role and preset values outside their lists, loosely written preset ids, equality and colour
// texts. A role's number is its row in the table and its index in a palette, so inserting or
// moving a role shifts the rows after it and the table must follow the same order. Unknown values
// fall back to a fixed answer, and a parser that rejects its text leaves the caller's variable
// alone. The last test joins writer and parser by sending colours through both.
struct RoleRow
{
    // Compared character by character, so a change of case fails too. ThemeSettings builds its
    // property keys from these ids, as in theme.colour.accent, so renaming one would orphan
    // colours already saved.
    const char* id;
    // The readable form of the role, checked apart from the id because neither is derived from the
    // other here.
    const char* label;
    // The four colours are written as 0xAARRGGBB, with alpha in the top byte. This column is also
    // what modernDefaults() returns, so a change here moves the starting point of the palette and
    // of ThemeSettings.
    juce::uint32 dark;
    juce::uint32 light;
    juce::uint32 dark2;
    juce::uint32 light2;
};

// Every role in its fixed order, with its colour in each preset.
constexpr std::array<RoleRow, 103> roleRows { {
    { "appBackground", "App Background", 0xFF10161Au, 0xFFEFF5F4u, 0xFF0D1020u, 0xFFF5F7FBu },
    { "headerBackground", "Header Background", 0xFF080D10u, 0xFFF8FBFAu, 0xFF080A14u, 0xFFFFFFFFu },
    { "headerBorder", "Header Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "headerTitleText", "Header Title Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "headerSecondaryText", "Header Secondary Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "footerBackground", "Footer Background", 0xFF10161Au, 0xFFF8FBFAu, 0xFF080A14u, 0xFFFFFFFFu },
    { "footerBorder", "Footer Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "navigationItemBackground", "Navigation Item Background", 0xFF10161Au, 0xFFEFF5F4u, 0xFF0D1020u, 0xFFF5F7FBu },
    { "navigationSelectedBackground", "Navigation Selected Background", 0xFF10292Du, 0xFFD7EFEBu, 0xFF332411u, 0xFFE1E8FFu },
    { "navigationSelectedBorder", "Navigation Selected Border", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "navigationInactiveText", "Navigation Inactive Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "navigationInactiveIcon", "Navigation Inactive Icon", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "navigationSelectedText", "Navigation Selected Text", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "navigationSelectedIcon", "Navigation Selected Icon", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "panelBackground", "Panel Background", 0xFF182126u, 0xFFE4ECEBu, 0xFF171B2Eu, 0xFFECEFF4u },
    { "panelBorder", "Panel Border", 0xFF324047u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "elevatedPanelBackground", "Elevated Panel Background", 0xFF202B31u, 0xFFF4F8F7u, 0xFF20263Du, 0xFFFFFFFFu },
    { "border", "Border", 0xFF324047u, 0xFFC4D0D2u, 0xFF34405Du, 0xFFD2D7E2u },
    { "primaryText", "Primary Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "secondaryText", "Secondary Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "accent", "Accent", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "accentText", "Accent Text", 0xFF10161Au, 0xFFFFFFFFu, 0xFF15100Au, 0xFFFFFFFFu },
    { "inactiveControlBackground", "Inactive Control Background", 0xFF202B31u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "inactiveControlBorder", "Inactive Control Border", 0xFF43535Bu, 0xFF8DA9ACu, 0xFF465372u, 0xFFB1BAC9u },
    { "inactiveControlText", "Inactive Control Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "selectedControlBackground", "Selected Control Background", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "selectedControlText", "Selected Control Text", 0xFF10161Au, 0xFFFFFFFFu, 0xFF15100Au, 0xFFFFFFFFu },
    { "iconPrimary", "Icon Primary", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "iconSecondary", "Icon Secondary", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "meterActive", "Meter Active", 0xFF2BE3A8u, 0xFF1EC7B8u, 0xFF7CFFB2u, 0xFF2CB67Du },
    { "meterInactive", "Meter Inactive", 0xFF526268u, 0xFFA9B8BAu, 0xFF465372u, 0xFFB7BFCCu },
    { "padBackground", "Pad Background", 0xFF222D33u, 0xFFEAF5F3u, 0xFF1B2035u, 0xFFF1F4FAu },
    { "padBorder", "Pad Border", 0xFF324047u, 0xFFB8C6C8u, 0xFF465372u, 0xFFC8CDD8u },
    { "padText", "Pad Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "padIndexText", "Pad Index Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "padEmptyText", "Pad Empty Text", 0xFF6F8087u, 0xFF748287u, 0xFF747C9Bu, 0xFF7C8799u },
    { "padSelectedBackground", "Pad Selected Background", 0xFF22D3C5u, 0xFFD7EFEBu, 0xFF332411u, 0xFFE1E8FFu },
    { "padSelectedBorder", "Pad Selected Border", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "padSelectedText", "Pad Selected Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "padSelectedIndexText", "Pad Selected Index Text", 0xFF10161Au, 0xFF526367u, 0xFFFFD08Au, 0xFF596579u },
    { "groupSelectorBackground", "Group Selector Background", 0xFF182126u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "groupSelectorSelectedBackground", "Group Selector Selected Background", 0xFF10292Du, 0xFFD7EFEBu, 0xFF332411u, 0xFFE1E8FFu },
    { "groupSelectorText", "Group Selector Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "groupSelectorSelectedText", "Group Selector Selected Text", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "settingsButtonBackground", "Settings Button Background", 0xFF202B31u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "settingsButtonBorder", "Settings Button Border", 0xFF43535Bu, 0xFF8DA9ACu, 0xFF465372u, 0xFFB1BAC9u },
    { "settingsButtonIcon", "Settings Button Icon", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "transportBackground", "Transport Background", 0xFF10161Au, 0xFFF8FBFAu, 0xFF080A14u, 0xFFFFFFFFu },
    { "transportBorder", "Transport Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "transportButtonBackground", "Transport Button Background", 0xFF182126u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "transportButtonBorder", "Transport Button Border", 0xFF324047u, 0xFF8DA9ACu, 0xFF465372u, 0xFFB1BAC9u },
    { "transportButtonText", "Transport Button Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "transportStopActiveBackground", "Transport Stop Active Background", 0xFF202B31u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "transportStopActiveText", "Transport Stop Active Text", 0xFFEAF6F6u, 0xFFFFFFFFu, 0xFF15100Au, 0xFFFFFFFFu },
    { "transportPlayActiveBackground", "Transport Play Active Background", 0xFF10292Du, 0xFFE3F4F1u, 0xFF2A2119u, 0xFFE5EAFFu },
    { "transportPlayActiveText", "Transport Play Active Text", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "transportRecordArmedBackground", "Transport Record Armed Background", 0xFF281C22u, 0xFFFFEEF0u, 0xFF331621u, 0xFFFFE8EEu },
    { "transportRecordArmedText", "Transport Record Armed Text", 0xFFFF6F7Au, 0xFFC9384Au, 0xFFFF5A71u, 0xFFD7355Eu },
    { "transportRecordActiveBackground", "Transport Record Active Background", 0xFF3A1720u, 0xFFFFDDE2u, 0xFF461623u, 0xFFFFD9E3u },
    { "transportRecordActiveText", "Transport Record Active Text", 0xFFFF4E5Du, 0xFFC9384Au, 0xFFFF5A71u, 0xFFD7355Eu },
    { "playbackTargetBackground", "Playback Target Background", 0xFF182126u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "playbackTargetBorder", "Playback Target Border", 0xFF22D3C5u, 0xFF8DA9ACu, 0xFF465372u, 0xFFB1BAC9u },
    { "playbackTargetText", "Playback Target Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "playbackTargetChevron", "Playback Target Chevron", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "playbackTargetMenuBackground", "Playback Target Menu Background", 0xFF10161Au, 0xFFF8FBFAu, 0xFF111629u, 0xFFFFFFFFu },
    { "playbackTargetMenuBorder", "Playback Target Menu Border", 0xFF324047u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "playbackTargetMenuText", "Playback Target Menu Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "playbackTargetMenuSelectedBackground", "Playback Target Menu Selected Background", 0xFF10292Du, 0xFFD7EFEBu, 0xFF332411u, 0xFFE1E8FFu },
    { "playbackTargetMenuSelectedText", "Playback Target Menu Selected Text", 0xFF22D3C5u, 0xFF162226u, 0xFFFFD08Au, 0xFF1D2533u },
    { "playbackTargetMenuSectionText", "Playback Target Menu Section Text", 0xFF9FB3B8u, 0xFF6F7E83u, 0xFFA6ACC8u, 0xFF6C7789u },
    { "workspaceSplitter", "Workspace Splitter", 0xFF243138u, 0xFFC4D0D2u, 0xFF2A344Fu, 0xFFD2D7E2u },
    { "workspaceSplitterHover", "Workspace Splitter Hover", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "timelineBackground", "Timeline Background", 0xFF0B1216u, 0xFFEAF1F0u, 0xFF0B0E1Bu, 0xFFF0F3F9u },
    { "timelineBorder", "Timeline Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "timelineToolbarBackground", "Timeline Toolbar Background", 0xFF10181Du, 0xFFF4F8F7u, 0xFF131729u, 0xFFFFFFFFu },
    { "timelineToolbarBorder", "Timeline Toolbar Border", 0xFF243138u, 0xFFC4D0D2u, 0xFF34405Du, 0xFFD2D7E2u },
    { "timelineRulerBackground", "Timeline Ruler Background", 0xFF0D151Au, 0xFFE1EAE9u, 0xFF111527u, 0xFFE8ECF4u },
    { "timelineRulerText", "Timeline Ruler Text", 0xFFAFC3C8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "timelineGridMajor", "Timeline Grid Major", 0xFF243138u, 0xFFB9C8C9u, 0xFF2A344Fu, 0xFFC8CDD8u },
    { "timelineGridMinor", "Timeline Grid Minor", 0xFF172329u, 0xFFDDE7E7u, 0xFF1B2338u, 0xFFE1E6EFu },
    { "timelineTrackListBackground", "Timeline Track List Background", 0xFF0E171Cu, 0xFFE8F0EFu, 0xFF101426u, 0xFFECEFF4u },
    { "timelineTrackListBorder", "Timeline Track List Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "timelineGroupText", "Timeline Group Text", 0xFF22D3C5u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "timelineTrackText", "Timeline Track Text", 0xFFD8E7E9u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "workspaceModeBarBackground", "Workspace Mode Bar Background", 0xFF10161Au, 0xFFF8FBFAu, 0xFF080A14u, 0xFFFFFFFFu },
    { "workspaceModeBarBorder", "Workspace Mode Bar Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "desktopTransportFooterBackground", "Desktop Transport Footer Background", 0xFF0A1013u, 0xFFF8FBFAu, 0xFF080A14u, 0xFFFFFFFFu },
    { "desktopTransportFooterBorder", "Desktop Transport Footer Border", 0xFF243138u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "desktopLowerWorkspaceBackground", "Desktop Lower Workspace Background", 0xFF0E1519u, 0xFFEAF1F0u, 0xFF0F1324u, 0xFFF0F3F9u },
    { "desktopWorkspaceSectionHeading", "Desktop Workspace Section Heading", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "desktopWorkspacePrimaryText", "Desktop Workspace Primary Text", 0xFFEAF6F6u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "desktopWorkspaceSecondaryText", "Desktop Workspace Secondary Text", 0xFF9FB3B8u, 0xFF526367u, 0xFFA6ACC8u, 0xFF596579u },
    { "desktopPadEmptyText", "Desktop Pad Empty Text", 0xFF6F8087u, 0xFF748287u, 0xFF747C9Bu, 0xFF7C8799u },
    { "desktopPadSourceText", "Desktop Pad Source Text", 0xFFAFC3C8u, 0xFF008F84u, 0xFFFFD08Au, 0xFF315DFFu },
    { "desktopPadSelectedAccent", "Desktop Pad Selected Accent", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "modalBackground", "Modal Background", 0xFF10161Au, 0xFFF8FBFAu, 0xFF111629u, 0xFFFFFFFFu },
    { "modalBorder", "Modal Border", 0xFF324047u, 0xFFB6C4C6u, 0xFF34405Du, 0xFFC8CDD8u },
    { "modifierButtonBackground", "Modifier Button Background", 0xFF202B31u, 0xFFCFE8E4u, 0xFF20263Du, 0xFFE0E6F1u },
    { "modifierButtonBorder", "Modifier Button Border", 0xFF43535Bu, 0xFF8DA9ACu, 0xFF465372u, 0xFFB1BAC9u },
    { "modifierButtonText", "Modifier Button Text", 0xFF9FB3B8u, 0xFF162226u, 0xFFF2F3FFu, 0xFF1D2533u },
    { "modifierButtonActiveBackground", "Modifier Button Active Background", 0xFF10292Du, 0xFFE3F4F1u, 0xFF332411u, 0xFFE1E8FFu },
    { "modifierButtonActiveBorder", "Modifier Button Active Border", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFB84Du, 0xFF315DFFu },
    { "modifierButtonActiveText", "Modifier Button Active Text", 0xFF22D3C5u, 0xFF008F84u, 0xFFFFD08Au, 0xFF315DFFu },
} };

// Turns a row number into a role without a range check, which lets the tests pass numbers such as
// 103 and -1 on purpose.
ThemeColourRole role(int number)
{
    return static_cast<ThemeColourRole>(number);
}

TEST(ThemePaletteTest, EveryRoleHasItsIdLabelAndColourInEachPreset)
{
    // The assertion ends the test at once if the count differs, because the loop below and the
    // table both rely on exactly 103 roles. Adding a role means changing this number, the loop
    // bound and the array size together with the new row.
    ASSERT_EQ(nolk::ui::themeColourRoleCount, 103);
    // Each preset is built once before the loop and then read for each role.
    const auto dark = ThemePalette::preset(ThemePalettePreset::dark);
    const auto light = ThemePalette::preset(ThemePalettePreset::light);
    const auto dark2 = ThemePalette::preset(ThemePalettePreset::dark2);
    const auto light2 = ThemePalette::preset(ThemePalettePreset::light2);
    for (int number = 0; number < 103; ++number)
    {
        const auto& row = roleRows[static_cast<size_t>(number)];
        // Adds the role's id to a failure message; without it a mismatch would show only two
        // colour numbers and not the row they belong to.
        SCOPED_TRACE(row.id);
        // Compares the characters of the two C strings; a plain equality check would compare their
        // addresses.
        EXPECT_STREQ(nolk::ui::themeColourRoleId(role(number)), row.id);
        EXPECT_STREQ(nolk::ui::themeColourRoleLabel(role(number)), row.label);
        // Ties the enum to the table: row 17, for instance, is the border role, and its index must
        // be 17 as well.
        EXPECT_EQ(ThemePalette::indexOf(role(number)), number);
        EXPECT_EQ(dark.colour(role(number)).getARGB(), row.dark);
        EXPECT_EQ(light.colour(role(number)).getARGB(), row.light);
        EXPECT_EQ(dark2.colour(role(number)).getARGB(), row.dark2);
        EXPECT_EQ(light2.colour(role(number)).getARGB(), row.light2);
    }
}

TEST(ThemePaletteTest, RolesOutsideTheListFallBackAndAreNeverStored)
{
    // 102 is the last valid number and 103 the first invalid one, so these two lines fix the upper
    // boundary.
    EXPECT_STREQ(nolk::ui::themeColourRoleId(role(102)), "modifierButtonActiveText");
    EXPECT_STREQ(nolk::ui::themeColourRoleId(role(103)), "primaryText");
    EXPECT_STREQ(nolk::ui::themeColourRoleLabel(role(103)), "Primary Text");
    // A negative number gets the same fallback as one past the end, so the bounds check has to
    // cover both sides.
    EXPECT_STREQ(nolk::ui::themeColourRoleId(role(-1)), "primaryText");
    EXPECT_STREQ(nolk::ui::themeColourRoleLabel(role(17)), "Border");
    // The role count serves as the index for a role that isn't in the list. Callers must compare
    // it with themeColourRoleCount before using it on an array, as 103 is one past the last
    // element.
    EXPECT_EQ(ThemePalette::indexOf(role(103)), 103);
    // -1 also gives 103, so a single comparison against the count catches roles below and above
    // the list.
    EXPECT_EQ(ThemePalette::indexOf(role(-1)), 103);

    auto palette = ThemePalette::modernDefaults();
    // Both writes must be dropped. Clamping instead would put red into the last or first role, and
    // the comparison of whole palettes below would show it.
    palette.setColour(role(103), juce::Colours::red);
    palette.setColour(role(-5), juce::Colours::red);
    EXPECT_EQ(palette, ThemePalette::modernDefaults());
    // Reading an unknown role gives transparent black, unlike its id and label, which fall back to
    // those of primaryText.
    EXPECT_EQ(palette.colour(role(103)).getARGB(), 0u);
}

TEST(ThemePaletteTest, PresetsByValueIdAndLabel)
{
    EXPECT_STREQ(nolk::ui::themePalettePresetId(ThemePalettePreset::light2), "light2");
    EXPECT_STREQ(nolk::ui::themePalettePresetLabel(ThemePalettePreset::dark2), "DARK 2");
    // 7 matches no preset. Id, label and palette all fall back to DARK, so the three stay
    // consistent with each other for a bad value.
    EXPECT_STREQ(nolk::ui::themePalettePresetId(static_cast<ThemePalettePreset>(7)), "dark");
    EXPECT_STREQ(nolk::ui::themePalettePresetLabel(static_cast<ThemePalettePreset>(7)), "DARK");
    EXPECT_EQ(ThemePalette::preset(static_cast<ThemePalettePreset>(7)), ThemePalette::modernDefaults());
    EXPECT_EQ(ThemePalette::preset(ThemePalettePreset::dark), ThemePalette::modernDefaults());
    // Guards against a preset function that returns the defaults for whatever it is asked.
    EXPECT_NE(ThemePalette::preset(ThemePalettePreset::light2), ThemePalette::modernDefaults());

    // DARK gives roles that share a colour field elsewhere their own colours.
    const auto dark = ThemePalette::modernDefaults();
    // In the table the header is 0xFF080D10 and the footer 0xFF10161A in DARK, while LIGHT uses
    // 0xFFF8FBFA for both. LIGHT 2 and DARK 2 also share one colour between the two, so deriving
    // both roles from one field would work there but not for DARK.
    EXPECT_NE(dark.colour(ThemeColourRole::headerBackground), dark.colour(ThemeColourRole::footerBackground));
}

TEST(ThemePaletteTest, PresetIdsParseLooselyAndFailuresLeaveTheValue)
{
    const struct
    {
        // Case, blanks at the ends and a space, underscore or hyphen before the digit make no
        // difference. The rest must match a whole id: "darkmode" and "darker" begin with a valid
        // id and are still refused, as is the empty text.
        const char* text;
        bool accepted;
        // For a refused text this is the value the variable held before the call.
        ThemePalettePreset expected;
    } cases[] = {
        { "LIGHT 2", true, ThemePalettePreset::light2 },  { "light_2", true, ThemePalettePreset::light2 },
        { "Light-2", true, ThemePalettePreset::light2 },  { "  light2 ", true, ThemePalettePreset::light2 },
        { " dark ", true, ThemePalettePreset::dark },     { "Dark 2", true, ThemePalettePreset::dark2 },
        { "light", true, ThemePalettePreset::light },     { "light 3", false, ThemePalettePreset::dark2 },
        { "darkmode", false, ThemePalettePreset::dark2 }, { "darker", false, ThemePalettePreset::dark2 },
        { "", false, ThemePalettePreset::dark2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at dark2, not at the fallback dark, so a parser that wrote its fallback on
        // failure would be noticed. The accepted "Dark 2" leaves the same value, and there the
        // returned bool makes the difference.
        auto preset = ThemePalettePreset::dark2;
        EXPECT_EQ(nolk::ui::themePalettePresetFromId(c.text, preset), c.accepted);
        EXPECT_EQ(preset, c.expected);
    }
}

TEST(ThemePaletteTest, PalettesDifferingOnlyInOneAlphaAreNotEqual)
{
    // A default-constructed palette isn't the DARK one: its accent is transparent black until a
    // colour is set.
    const ThemePalette empty;
    EXPECT_EQ(empty.colour(ThemeColourRole::accent).getARGB(), 0u);
    // True even for this palette, so the result says nothing about whether colours have been
    // assigned.
    EXPECT_TRUE(empty.hasAllRoles());

    auto changed = ThemePalette::modernDefaults();
    const auto border = changed.colour(ThemeColourRole::modalBorder);
    // Alpha goes from 0xFF to 0xFE, the smallest possible step, and red, green and blue stay as
    // they were. A comparison that skipped alpha would call the two palettes equal.
    changed.setColour(ThemeColourRole::modalBorder, border.withAlpha((juce::uint8) 0xFE));
    EXPECT_FALSE(changed.equals(ThemePalette::modernDefaults()));
    // The reset must bring back the alpha along with the colour, or the palettes would still
    // differ.
    changed.resetToModernDefaults();
    EXPECT_TRUE(changed.equals(ThemePalette::modernDefaults()));
}

TEST(ThemePaletteTest, PersistentColourTexts)
{
    const struct
    {
        // Six digits are read as RRGGBB and get alpha FF; eight are AARRGGBB. One leading # and
        // blanks at the ends are allowed, and digits may be in either case. Five or nine digits, a
        // blank in the middle and a second # are refused. "0x22d3c5" has eight characters, so
        // counting them isn't enough: the x has to be refused as a digit.
        const char* text;
        bool accepted;
        // Used for accepted texts only; the 0 in the refused rows is never compared.
        juce::uint32 argb;
    } cases[] = {
        { "#22d3c5", true, 0xFF22D3C5u },   { "FF22D3C5", true, 0xFF22D3C5u }, { "  FF22D3C5 ", true, 0xFF22D3C5u },
        { "8022D3C5", true, 0x8022D3C5u },  { "00000000", true, 0x00000000u }, { "#0f0a0B0c", true, 0x0F0A0B0Cu },
        { "22d3c", false, 0 },              { "FF22D3C5A", false, 0 },         { "#22d3cg", false, 0 },
        { "", false, 0 },                   { "#", false, 0 },                 { "22 d3c5", false, 0 },
        { "##22d3c5", false, 0 },           { "0x22d3c5", false, 0 },
    };
    // Equal to no result in the table and different from 0, so a failed parse that cleared or
    // half-filled the colour would show up.
    const juce::Colour untouched(0x12345678u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A fresh copy for each row keeps one accepted text from hiding a wrong write in the next.
        auto colour = untouched;
        EXPECT_EQ(ThemePalette::parsePersistentColour(c.text, colour), c.accepted);
        EXPECT_EQ(colour.getARGB(), c.accepted ? c.argb : untouched.getARGB());
    }

    // The stored form is eight upper-case digits without #, alpha first.
    EXPECT_EQ(ThemePalette::colourToPersistentString(juce::Colour(0xFF22D3C5u)), "FF22D3C5");
    EXPECT_EQ(ThemePalette::colourToPersistentString(juce::Colour(0x00000000u)), "00000000");
    // Leading zeros must be written: 0x0F0A0B0C without them would have seven digits, a length
    // that can't be read back as a colour.
    EXPECT_EQ(ThemePalette::colourToPersistentString(juce::Colour(0x0F0A0B0Cu)), "0F0A0B0C");
    EXPECT_EQ(ThemePalette::colourToDisplayHex(juce::Colour(0xFF010203u)), "#010203");
    // The display form has no alpha, so 0x8022D3C5 shows as #22D3C5. Parsing that again gives an
    // opaque colour, which is why this form can't be used for saving.
    EXPECT_EQ(ThemePalette::colourToDisplayHex(juce::Colour(0x8022D3C5u)), "#22D3C5");
}

TEST(ThemePaletteTest, EveryColourSurvivesItsPersistentText)
{
    // Every alpha, and a spread of colour values around each byte's edges.
    const juce::uint32 channels[] = { 0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0xF0, 0xFE, 0xFF };
    // The counter is 32 bits wide because it must reach 256 to end the loop; an 8-bit one would
    // wrap to 0 and run on.
    for (juce::uint32 alpha = 0; alpha < 256; ++alpha)
        for (const auto value : channels)
        {
            // Each channel gets a different value, so swapped bytes are noticed. Alpha 0x80 with
            // value 0x0F gives red 0x0F, green 0xFF - 0x0F = 0xF0 and blue 0x0F ^ 0x5A = 0x55,
            // together 0x800FF055. No channel value exceeds 0xFF, so the subtraction can't wrap.
            const juce::Colour colour((alpha << 24) | (value << 16) | ((0xFF - value) << 8) | (value ^ 0x5A));
            juce::Colour readBack;
            // Asserting stops at the first bad colour; there are 256 * 9 = 2304 of them, and one
            // fault could otherwise print thousands of messages.
            ASSERT_TRUE(ThemePalette::parsePersistentColour(ThemePalette::colourToPersistentString(colour), readBack));
            ASSERT_EQ(readBack.getARGB(), colour.getARGB());
        }
}

} // namespace
