#include "ui/theme/ThemePalette.h"

namespace nolk::ui
{
namespace
{
// The DARK colour of every role, in role order.
constexpr std::array<juce::uint32, themeColourRoleCount> modernDefaultColours {
    0xFF10161Au, // appBackground
    0xFF080D10u, // headerBackground
    0xFF243138u, // headerBorder
    0xFFEAF6F6u, // headerTitleText
    0xFF9FB3B8u, // headerSecondaryText
    0xFF10161Au, // footerBackground
    0xFF243138u, // footerBorder
    0xFF10161Au, // navigationItemBackground
    0xFF10292Du, // navigationSelectedBackground
    0xFF22D3C5u, // navigationSelectedBorder
    0xFF9FB3B8u, // navigationInactiveText
    0xFF9FB3B8u, // navigationInactiveIcon
    0xFF22D3C5u, // navigationSelectedText
    0xFF22D3C5u, // navigationSelectedIcon
    0xFF182126u, // panelBackground
    0xFF324047u, // panelBorder
    0xFF202B31u, // elevatedPanelBackground
    0xFF324047u, // border
    0xFFEAF6F6u, // primaryText
    0xFF9FB3B8u, // secondaryText
    0xFF22D3C5u, // accent
    0xFF10161Au, // accentText
    0xFF202B31u, // inactiveControlBackground
    0xFF43535Bu, // inactiveControlBorder
    0xFF9FB3B8u, // inactiveControlText
    0xFF22D3C5u, // selectedControlBackground
    0xFF10161Au, // selectedControlText
    0xFFEAF6F6u, // iconPrimary
    0xFF9FB3B8u, // iconSecondary
    0xFF2BE3A8u, // meterActive
    0xFF526268u, // meterInactive
    0xFF222D33u, // padBackground
    0xFF324047u, // padBorder
    0xFFEAF6F6u, // padText
    0xFF9FB3B8u, // padIndexText
    0xFF6F8087u, // padEmptyText
    0xFF22D3C5u, // padSelectedBackground
    0xFF22D3C5u, // padSelectedBorder
    0xFFEAF6F6u, // padSelectedText
    0xFF10161Au, // padSelectedIndexText
    0xFF182126u, // groupSelectorBackground
    0xFF10292Du, // groupSelectorSelectedBackground
    0xFF9FB3B8u, // groupSelectorText
    0xFF22D3C5u, // groupSelectorSelectedText
    0xFF202B31u, // settingsButtonBackground
    0xFF43535Bu, // settingsButtonBorder
    0xFFEAF6F6u, // settingsButtonIcon
    0xFF10161Au, // transportBackground
    0xFF243138u, // transportBorder
    0xFF182126u, // transportButtonBackground
    0xFF324047u, // transportButtonBorder
    0xFFEAF6F6u, // transportButtonText
    0xFF202B31u, // transportStopActiveBackground
    0xFFEAF6F6u, // transportStopActiveText
    0xFF10292Du, // transportPlayActiveBackground
    0xFF22D3C5u, // transportPlayActiveText
    0xFF281C22u, // transportRecordArmedBackground
    0xFFFF6F7Au, // transportRecordArmedText
    0xFF3A1720u, // transportRecordActiveBackground
    0xFFFF4E5Du, // transportRecordActiveText
    0xFF182126u, // playbackTargetBackground
    0xFF22D3C5u, // playbackTargetBorder
    0xFFEAF6F6u, // playbackTargetText
    0xFF22D3C5u, // playbackTargetChevron
    0xFF10161Au, // playbackTargetMenuBackground
    0xFF324047u, // playbackTargetMenuBorder
    0xFFEAF6F6u, // playbackTargetMenuText
    0xFF10292Du, // playbackTargetMenuSelectedBackground
    0xFF22D3C5u, // playbackTargetMenuSelectedText
    0xFF9FB3B8u, // playbackTargetMenuSectionText
    0xFF243138u, // workspaceSplitter
    0xFF22D3C5u, // workspaceSplitterHover
    0xFF0B1216u, // timelineBackground
    0xFF243138u, // timelineBorder
    0xFF10181Du, // timelineToolbarBackground
    0xFF243138u, // timelineToolbarBorder
    0xFF0D151Au, // timelineRulerBackground
    0xFFAFC3C8u, // timelineRulerText
    0xFF243138u, // timelineGridMajor
    0xFF172329u, // timelineGridMinor
    0xFF0E171Cu, // timelineTrackListBackground
    0xFF243138u, // timelineTrackListBorder
    0xFF22D3C5u, // timelineGroupText
    0xFFD8E7E9u, // timelineTrackText
    0xFF10161Au, // workspaceModeBarBackground
    0xFF243138u, // workspaceModeBarBorder
    0xFF0A1013u, // desktopTransportFooterBackground
    0xFF243138u, // desktopTransportFooterBorder
    0xFF0E1519u, // desktopLowerWorkspaceBackground
    0xFF22D3C5u, // desktopWorkspaceSectionHeading
    0xFFEAF6F6u, // desktopWorkspacePrimaryText
    0xFF9FB3B8u, // desktopWorkspaceSecondaryText
    0xFF6F8087u, // desktopPadEmptyText
    0xFFAFC3C8u, // desktopPadSourceText
    0xFF22D3C5u, // desktopPadSelectedAccent
    0xFF10161Au, // modalBackground
    0xFF324047u, // modalBorder
    0xFF202B31u, // modifierButtonBackground
    0xFF43535Bu, // modifierButtonBorder
    0xFF9FB3B8u, // modifierButtonText
    0xFF10292Du, // modifierButtonActiveBackground
    0xFF22D3C5u, // modifierButtonActiveBorder
    0xFF22D3C5u, // modifierButtonActiveText
};

// The colours a preset other than DARK is made of. Several roles share one
// field, so those roles are equal in these presets.
enum class SpecField : int
{
    appBackground,
    barBackground,
    barBorder,
    panelBackground,
    panelBorder,
    elevatedPanelBackground,
    border,
    primaryText,
    secondaryText,
    accent,
    selectedBackground,
    accentText,
    controlBackground,
    controlBorder,
    controlText,
    selectedControlBackground,
    selectedControlText,
    meterActive,
    meterInactive,
    padBackground,
    padBorder,
    padEmptyText,
    padSelectedBackground,
    padSelectedBorder,
    padSelectedText,
    padSelectedIndexText,
    transportStopActiveBackground,
    transportStopActiveText,
    transportPlayActiveBackground,
    transportPlayActiveText,
    transportRecordArmedBackground,
    transportRecordArmedText,
    transportRecordActiveBackground,
    transportRecordActiveText,
    playbackTargetMenuBackground,
    playbackTargetMenuBorder,
    playbackTargetMenuText,
    playbackTargetMenuSelectedBackground,
    playbackTargetMenuSelectedText,
    playbackTargetMenuSectionText,
    workspaceSplitter,
    workspaceSplitterHover,
    timelineBackground,
    timelineBorder,
    timelineToolbarBackground,
    timelineToolbarBorder,
    timelineRulerBackground,
    timelineRulerText,
    timelineGridMajor,
    timelineGridMinor,
    timelineTrackListBackground,
    timelineTrackListBorder,
    desktopTransportFooterBackground,
    desktopTransportFooterBorder,
    desktopLowerWorkspaceBackground,
    desktopPadSourceText,
    desktopPadSelectedAccent,
    modalBackground,
    modalBorder,
    modifierButtonActiveBackground,
    modifierButtonActiveBorder,
    modifierButtonActiveText,
};

constexpr size_t specFieldCount = 62;
using PaletteSpec = std::array<juce::uint32, specFieldCount>;

// The field each role takes its colour from, in role order.
constexpr std::array<SpecField, themeColourRoleCount> roleSpecFields {
    SpecField::appBackground, // appBackground
    SpecField::barBackground, // headerBackground
    SpecField::barBorder, // headerBorder
    SpecField::primaryText, // headerTitleText
    SpecField::secondaryText, // headerSecondaryText
    SpecField::barBackground, // footerBackground
    SpecField::barBorder, // footerBorder
    SpecField::appBackground, // navigationItemBackground
    SpecField::selectedBackground, // navigationSelectedBackground
    SpecField::accent, // navigationSelectedBorder
    SpecField::secondaryText, // navigationInactiveText
    SpecField::secondaryText, // navigationInactiveIcon
    SpecField::accent, // navigationSelectedText
    SpecField::accent, // navigationSelectedIcon
    SpecField::panelBackground, // panelBackground
    SpecField::panelBorder, // panelBorder
    SpecField::elevatedPanelBackground, // elevatedPanelBackground
    SpecField::border, // border
    SpecField::primaryText, // primaryText
    SpecField::secondaryText, // secondaryText
    SpecField::accent, // accent
    SpecField::accentText, // accentText
    SpecField::controlBackground, // inactiveControlBackground
    SpecField::controlBorder, // inactiveControlBorder
    SpecField::secondaryText, // inactiveControlText
    SpecField::selectedControlBackground, // selectedControlBackground
    SpecField::selectedControlText, // selectedControlText
    SpecField::primaryText, // iconPrimary
    SpecField::secondaryText, // iconSecondary
    SpecField::meterActive, // meterActive
    SpecField::meterInactive, // meterInactive
    SpecField::padBackground, // padBackground
    SpecField::padBorder, // padBorder
    SpecField::primaryText, // padText
    SpecField::secondaryText, // padIndexText
    SpecField::padEmptyText, // padEmptyText
    SpecField::padSelectedBackground, // padSelectedBackground
    SpecField::padSelectedBorder, // padSelectedBorder
    SpecField::padSelectedText, // padSelectedText
    SpecField::padSelectedIndexText, // padSelectedIndexText
    SpecField::controlBackground, // groupSelectorBackground
    SpecField::selectedBackground, // groupSelectorSelectedBackground
    SpecField::secondaryText, // groupSelectorText
    SpecField::accent, // groupSelectorSelectedText
    SpecField::controlBackground, // settingsButtonBackground
    SpecField::controlBorder, // settingsButtonBorder
    SpecField::primaryText, // settingsButtonIcon
    SpecField::barBackground, // transportBackground
    SpecField::barBorder, // transportBorder
    SpecField::controlBackground, // transportButtonBackground
    SpecField::controlBorder, // transportButtonBorder
    SpecField::controlText, // transportButtonText
    SpecField::transportStopActiveBackground, // transportStopActiveBackground
    SpecField::transportStopActiveText, // transportStopActiveText
    SpecField::transportPlayActiveBackground, // transportPlayActiveBackground
    SpecField::transportPlayActiveText, // transportPlayActiveText
    SpecField::transportRecordArmedBackground, // transportRecordArmedBackground
    SpecField::transportRecordArmedText, // transportRecordArmedText
    SpecField::transportRecordActiveBackground, // transportRecordActiveBackground
    SpecField::transportRecordActiveText, // transportRecordActiveText
    SpecField::controlBackground, // playbackTargetBackground
    SpecField::controlBorder, // playbackTargetBorder
    SpecField::controlText, // playbackTargetText
    SpecField::accent, // playbackTargetChevron
    SpecField::playbackTargetMenuBackground, // playbackTargetMenuBackground
    SpecField::playbackTargetMenuBorder, // playbackTargetMenuBorder
    SpecField::playbackTargetMenuText, // playbackTargetMenuText
    SpecField::playbackTargetMenuSelectedBackground, // playbackTargetMenuSelectedBackground
    SpecField::playbackTargetMenuSelectedText, // playbackTargetMenuSelectedText
    SpecField::playbackTargetMenuSectionText, // playbackTargetMenuSectionText
    SpecField::workspaceSplitter, // workspaceSplitter
    SpecField::workspaceSplitterHover, // workspaceSplitterHover
    SpecField::timelineBackground, // timelineBackground
    SpecField::timelineBorder, // timelineBorder
    SpecField::timelineToolbarBackground, // timelineToolbarBackground
    SpecField::timelineToolbarBorder, // timelineToolbarBorder
    SpecField::timelineRulerBackground, // timelineRulerBackground
    SpecField::timelineRulerText, // timelineRulerText
    SpecField::timelineGridMajor, // timelineGridMajor
    SpecField::timelineGridMinor, // timelineGridMinor
    SpecField::timelineTrackListBackground, // timelineTrackListBackground
    SpecField::timelineTrackListBorder, // timelineTrackListBorder
    SpecField::secondaryText, // timelineGroupText
    SpecField::primaryText, // timelineTrackText
    SpecField::barBackground, // workspaceModeBarBackground
    SpecField::barBorder, // workspaceModeBarBorder
    SpecField::desktopTransportFooterBackground, // desktopTransportFooterBackground
    SpecField::desktopTransportFooterBorder, // desktopTransportFooterBorder
    SpecField::desktopLowerWorkspaceBackground, // desktopLowerWorkspaceBackground
    SpecField::accent, // desktopWorkspaceSectionHeading
    SpecField::primaryText, // desktopWorkspacePrimaryText
    SpecField::secondaryText, // desktopWorkspaceSecondaryText
    SpecField::padEmptyText, // desktopPadEmptyText
    SpecField::desktopPadSourceText, // desktopPadSourceText
    SpecField::desktopPadSelectedAccent, // desktopPadSelectedAccent
    SpecField::modalBackground, // modalBackground
    SpecField::modalBorder, // modalBorder
    SpecField::controlBackground, // modifierButtonBackground
    SpecField::controlBorder, // modifierButtonBorder
    SpecField::controlText, // modifierButtonText
    SpecField::modifierButtonActiveBackground, // modifierButtonActiveBackground
    SpecField::modifierButtonActiveBorder, // modifierButtonActiveBorder
    SpecField::modifierButtonActiveText, // modifierButtonActiveText
};

constexpr PaletteSpec lightSpec {
    0xFFEFF5F4u, // appBackground
    0xFFF8FBFAu, // barBackground
    0xFFB6C4C6u, // barBorder
    0xFFE4ECEBu, // panelBackground
    0xFFB6C4C6u, // panelBorder
    0xFFF4F8F7u, // elevatedPanelBackground
    0xFFC4D0D2u, // border
    0xFF162226u, // primaryText
    0xFF526367u, // secondaryText
    0xFF008F84u, // accent
    0xFFD7EFEBu, // selectedBackground
    0xFFFFFFFFu, // accentText
    0xFFCFE8E4u, // controlBackground
    0xFF8DA9ACu, // controlBorder
    0xFF162226u, // controlText
    0xFF008F84u, // selectedControlBackground
    0xFFFFFFFFu, // selectedControlText
    0xFF1EC7B8u, // meterActive
    0xFFA9B8BAu, // meterInactive
    0xFFEAF5F3u, // padBackground
    0xFFB8C6C8u, // padBorder
    0xFF748287u, // padEmptyText
    0xFFD7EFEBu, // padSelectedBackground
    0xFF008F84u, // padSelectedBorder
    0xFF162226u, // padSelectedText
    0xFF526367u, // padSelectedIndexText
    0xFF162226u, // transportStopActiveBackground
    0xFFFFFFFFu, // transportStopActiveText
    0xFFE3F4F1u, // transportPlayActiveBackground
    0xFF008F84u, // transportPlayActiveText
    0xFFFFEEF0u, // transportRecordArmedBackground
    0xFFC9384Au, // transportRecordArmedText
    0xFFFFDDE2u, // transportRecordActiveBackground
    0xFFC9384Au, // transportRecordActiveText
    0xFFF8FBFAu, // playbackTargetMenuBackground
    0xFFB6C4C6u, // playbackTargetMenuBorder
    0xFF162226u, // playbackTargetMenuText
    0xFFD7EFEBu, // playbackTargetMenuSelectedBackground
    0xFF162226u, // playbackTargetMenuSelectedText
    0xFF6F7E83u, // playbackTargetMenuSectionText
    0xFFC4D0D2u, // workspaceSplitter
    0xFF008F84u, // workspaceSplitterHover
    0xFFEAF1F0u, // timelineBackground
    0xFFB6C4C6u, // timelineBorder
    0xFFF4F8F7u, // timelineToolbarBackground
    0xFFC4D0D2u, // timelineToolbarBorder
    0xFFE1EAE9u, // timelineRulerBackground
    0xFF526367u, // timelineRulerText
    0xFFB9C8C9u, // timelineGridMajor
    0xFFDDE7E7u, // timelineGridMinor
    0xFFE8F0EFu, // timelineTrackListBackground
    0xFFB6C4C6u, // timelineTrackListBorder
    0xFFF8FBFAu, // desktopTransportFooterBackground
    0xFFB6C4C6u, // desktopTransportFooterBorder
    0xFFEAF1F0u, // desktopLowerWorkspaceBackground
    0xFF008F84u, // desktopPadSourceText
    0xFF008F84u, // desktopPadSelectedAccent
    0xFFF8FBFAu, // modalBackground
    0xFFB6C4C6u, // modalBorder
    0xFFE3F4F1u, // modifierButtonActiveBackground
    0xFF008F84u, // modifierButtonActiveBorder
    0xFF008F84u, // modifierButtonActiveText
};

constexpr PaletteSpec dark2Spec {
    0xFF0D1020u, // appBackground
    0xFF080A14u, // barBackground
    0xFF34405Du, // barBorder
    0xFF171B2Eu, // panelBackground
    0xFF34405Du, // panelBorder
    0xFF20263Du, // elevatedPanelBackground
    0xFF34405Du, // border
    0xFFF2F3FFu, // primaryText
    0xFFA6ACC8u, // secondaryText
    0xFFFFB84Du, // accent
    0xFF332411u, // selectedBackground
    0xFF15100Au, // accentText
    0xFF20263Du, // controlBackground
    0xFF465372u, // controlBorder
    0xFFF2F3FFu, // controlText
    0xFFFFB84Du, // selectedControlBackground
    0xFF15100Au, // selectedControlText
    0xFF7CFFB2u, // meterActive
    0xFF465372u, // meterInactive
    0xFF1B2035u, // padBackground
    0xFF465372u, // padBorder
    0xFF747C9Bu, // padEmptyText
    0xFF332411u, // padSelectedBackground
    0xFFFFB84Du, // padSelectedBorder
    0xFFF2F3FFu, // padSelectedText
    0xFFFFD08Au, // padSelectedIndexText
    0xFFF2F3FFu, // transportStopActiveBackground
    0xFF15100Au, // transportStopActiveText
    0xFF2A2119u, // transportPlayActiveBackground
    0xFFFFB84Du, // transportPlayActiveText
    0xFF331621u, // transportRecordArmedBackground
    0xFFFF5A71u, // transportRecordArmedText
    0xFF461623u, // transportRecordActiveBackground
    0xFFFF5A71u, // transportRecordActiveText
    0xFF111629u, // playbackTargetMenuBackground
    0xFF34405Du, // playbackTargetMenuBorder
    0xFFF2F3FFu, // playbackTargetMenuText
    0xFF332411u, // playbackTargetMenuSelectedBackground
    0xFFFFD08Au, // playbackTargetMenuSelectedText
    0xFFA6ACC8u, // playbackTargetMenuSectionText
    0xFF2A344Fu, // workspaceSplitter
    0xFFFFB84Du, // workspaceSplitterHover
    0xFF0B0E1Bu, // timelineBackground
    0xFF34405Du, // timelineBorder
    0xFF131729u, // timelineToolbarBackground
    0xFF34405Du, // timelineToolbarBorder
    0xFF111527u, // timelineRulerBackground
    0xFFA6ACC8u, // timelineRulerText
    0xFF2A344Fu, // timelineGridMajor
    0xFF1B2338u, // timelineGridMinor
    0xFF101426u, // timelineTrackListBackground
    0xFF34405Du, // timelineTrackListBorder
    0xFF080A14u, // desktopTransportFooterBackground
    0xFF34405Du, // desktopTransportFooterBorder
    0xFF0F1324u, // desktopLowerWorkspaceBackground
    0xFFFFD08Au, // desktopPadSourceText
    0xFFFFB84Du, // desktopPadSelectedAccent
    0xFF111629u, // modalBackground
    0xFF34405Du, // modalBorder
    0xFF332411u, // modifierButtonActiveBackground
    0xFFFFB84Du, // modifierButtonActiveBorder
    0xFFFFD08Au, // modifierButtonActiveText
};

constexpr PaletteSpec light2Spec {
    0xFFF5F7FBu, // appBackground
    0xFFFFFFFFu, // barBackground
    0xFFC8CDD8u, // barBorder
    0xFFECEFF4u, // panelBackground
    0xFFC8CDD8u, // panelBorder
    0xFFFFFFFFu, // elevatedPanelBackground
    0xFFD2D7E2u, // border
    0xFF1D2533u, // primaryText
    0xFF596579u, // secondaryText
    0xFF315DFFu, // accent
    0xFFE1E8FFu, // selectedBackground
    0xFFFFFFFFu, // accentText
    0xFFE0E6F1u, // controlBackground
    0xFFB1BAC9u, // controlBorder
    0xFF1D2533u, // controlText
    0xFF315DFFu, // selectedControlBackground
    0xFFFFFFFFu, // selectedControlText
    0xFF2CB67Du, // meterActive
    0xFFB7BFCCu, // meterInactive
    0xFFF1F4FAu, // padBackground
    0xFFC8CDD8u, // padBorder
    0xFF7C8799u, // padEmptyText
    0xFFE1E8FFu, // padSelectedBackground
    0xFF315DFFu, // padSelectedBorder
    0xFF1D2533u, // padSelectedText
    0xFF596579u, // padSelectedIndexText
    0xFF1D2533u, // transportStopActiveBackground
    0xFFFFFFFFu, // transportStopActiveText
    0xFFE5EAFFu, // transportPlayActiveBackground
    0xFF315DFFu, // transportPlayActiveText
    0xFFFFE8EEu, // transportRecordArmedBackground
    0xFFD7355Eu, // transportRecordArmedText
    0xFFFFD9E3u, // transportRecordActiveBackground
    0xFFD7355Eu, // transportRecordActiveText
    0xFFFFFFFFu, // playbackTargetMenuBackground
    0xFFC8CDD8u, // playbackTargetMenuBorder
    0xFF1D2533u, // playbackTargetMenuText
    0xFFE1E8FFu, // playbackTargetMenuSelectedBackground
    0xFF1D2533u, // playbackTargetMenuSelectedText
    0xFF6C7789u, // playbackTargetMenuSectionText
    0xFFD2D7E2u, // workspaceSplitter
    0xFF315DFFu, // workspaceSplitterHover
    0xFFF0F3F9u, // timelineBackground
    0xFFC8CDD8u, // timelineBorder
    0xFFFFFFFFu, // timelineToolbarBackground
    0xFFD2D7E2u, // timelineToolbarBorder
    0xFFE8ECF4u, // timelineRulerBackground
    0xFF596579u, // timelineRulerText
    0xFFC8CDD8u, // timelineGridMajor
    0xFFE1E6EFu, // timelineGridMinor
    0xFFECEFF4u, // timelineTrackListBackground
    0xFFC8CDD8u, // timelineTrackListBorder
    0xFFFFFFFFu, // desktopTransportFooterBackground
    0xFFC8CDD8u, // desktopTransportFooterBorder
    0xFFF0F3F9u, // desktopLowerWorkspaceBackground
    0xFF315DFFu, // desktopPadSourceText
    0xFF315DFFu, // desktopPadSelectedAccent
    0xFFFFFFFFu, // modalBackground
    0xFFC8CDD8u, // modalBorder
    0xFFE1E8FFu, // modifierButtonActiveBackground
    0xFF315DFFu, // modifierButtonActiveBorder
    0xFF315DFFu, // modifierButtonActiveText
};

ThemePalette paletteFromSpec(const PaletteSpec& spec)
{
    ThemePalette palette;
    for (int role = 0; role < themeColourRoleCount; ++role)
    {
        const auto field = static_cast<size_t>(roleSpecFields[static_cast<size_t>(role)]);
        palette.setColour(static_cast<ThemeColourRole>(role), juce::Colour(spec[field]));
    }
    return palette;
}
} // namespace

ThemePalette ThemePalette::modernDefaults()
{
    ThemePalette palette;
    for (int role = 0; role < themeColourRoleCount; ++role)
    {
        const auto colour = juce::Colour(modernDefaultColours[static_cast<size_t>(role)]);
        palette.setColour(static_cast<ThemeColourRole>(role), colour);
    }
    return palette;
}

ThemePalette ThemePalette::preset(ThemePalettePreset preset)
{
    switch (preset)
    {
        case ThemePalettePreset::light: return paletteFromSpec(lightSpec);
        case ThemePalettePreset::dark2: return paletteFromSpec(dark2Spec);
        case ThemePalettePreset::light2: return paletteFromSpec(light2Spec);
        case ThemePalettePreset::dark: break;
    }
    return modernDefaults();
}

} // namespace nolk::ui
