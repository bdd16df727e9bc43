// The render dialog's five menus, all through the window's one menu overlay.
#include "desktop/settings/SettingsRenderModal.h"

#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{
namespace
{
ui::DropdownMenuItem menuRow(int id, const char* text, bool ticked)
{
    ui::DropdownMenuItem row;
    row.id = id;
    row.text = text;
    row.enabled = true;
    row.ticked = ticked;
    return row;
}

// The item ids of the dialog's menus, in their rows' order.
namespace renderMenuItem
{
// The ids start again at 1 in each menu, so an id means something only to the callback of the menu
// it came from.
constexpr int loop = 1, all = 2;
constexpr int master = 1, stems = 2;
constexpr int wav = 1, mp3 = 2;
constexpr int hz44100 = 1, hz48000 = 2;
constexpr int bits16 = 1, bits24 = 2, float32 = 3;
constexpr int kbps128 = 1, kbps192 = 2, kbps256 = 3, kbps320 = 4;
} // namespace renderMenuItem
} // namespace

// The chevron box is a fifth of the width, at least 38, but no wider than the field is high. A
// field of 240 by 60 gives 240 - 48 = 192; one of 500 by 60 gives 500 - 60 = 440; one of 100 by 60
// leaves 62 and is raised to 120.
int SettingsRenderModal::menuWidthFor(int anchorWidth, int anchorHeight) noexcept
{
    return std::max(120, anchorWidth - std::min(std::max(anchorWidth / 5, 38), anchorHeight));
}

// The common path of the menus: marks the field as open, shows the rows at the field's width, and
// hands the overlay one function for the chosen id and one that puts the field back to closed.
void SettingsRenderModal::showMenu(SettingsDropdownButton& anchor, std::vector<ui::DropdownMenuItem> rows,
                                   std::function<void(int)> onChosen)
{
    // Leaves before the field is marked open, as nothing would be there to mark it closed again.
    if (menuOverlay == nullptr)
        return;
    const auto width = menuWidthFor(anchor.getWidth(), anchor.getHeight());
    if (!anchor.isMenuOpen())
        anchor.setMenuOpen(true);

    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::leftEdgesAligned;
    // The same value three times fixes the width, so long or short row texts do not change it.
    placement.fixedWidth = width;
    placement.minWidth = width;
    placement.maxWidth = width;
    placement.gap = 0;
    placement.cornerRadius = 0.0f;
    placement.density = ui::DropdownMenuDensity::regular;
    menuOverlay->showMenu(
        anchor, std::move(rows),
        [safe = juce::Component::SafePointer<SettingsRenderModal>(this), onChosen = std::move(onChosen)](int id) {
            // The callbacks passed in capture a bare `this`. This check is what keeps them from
            // running after the dialog is destroyed, so they should reach the overlay only through
            // here.
            if (safe.getComponent() != nullptr && onChosen)
                onChosen(id);
        },
        placement,
        [field = juce::Component::SafePointer<SettingsDropdownButton>(&anchor)] {
            // The button is a member of the dialog and may be gone by the time the overlay
            // reports; the open check avoids setting a state it already has.
            if (auto* button = field.getComponent(); button != nullptr && button->isMenuOpen())
                button->setMenuOpen(false);
        });
}

// The tick is taken from the request at the moment of opening, so the rows are built anew each
// time. The choice is written to the request and refreshControls() shows it.
void SettingsRenderModal::showRangeMenu()
{
    const auto all = request.range == ui::SettingsRenderRange::all;
    showMenu(rangeButton, { menuRow(renderMenuItem::loop, "LOOP", !all), menuRow(renderMenuItem::all, "ALL", all) },
             [this](int id) {
                 request.range =
                     id == renderMenuItem::all ? ui::SettingsRenderRange::all : ui::SettingsRenderRange::loop;
                 refreshControls();
             });
}

void SettingsRenderModal::showTypeMenu()
{
    const auto stems = request.type == ui::SettingsRenderType::stems;
    showMenu(typeButton,
             { menuRow(renderMenuItem::master, "MASTER", !stems), menuRow(renderMenuItem::stems, "STEMS", stems) },
             [this](int id) {
                 // Choosing STEMS needs no new rows: open() has built them already, and the
                 // refresh only lays them out and shows them. The selection flags therefore
                 // survive a change to MASTER and back.
                 request.type =
                     id == renderMenuItem::stems ? ui::SettingsRenderType::stems : ui::SettingsRenderType::master;
                 refreshControls();
             });
}

void SettingsRenderModal::showFileTypeMenu()
{
    const auto mp3 = request.fileType == ui::SettingsRenderFileType::mp3;
    showMenu(fileTypeButton, { menuRow(renderMenuItem::wav, "WAV", !mp3), menuRow(renderMenuItem::mp3, "MP3", mp3) },
             [this](int id) {
                 // Only the format changes. With 16 BIT set, going to MP3 and back to WAV shows 16
                 // BIT again, because the bit depth and the MP3 bit rate are stored apart.
                 request.fileType =
                     id == renderMenuItem::mp3 ? ui::SettingsRenderFileType::mp3 : ui::SettingsRenderFileType::wav;
                 refreshControls();
             });
}

void SettingsRenderModal::showSampleRateMenu()
{
    const auto high = request.sampleRate == ui::SettingsRenderSampleRate::hz48000;
    showMenu(
        sampleRateButton,
        { menuRow(renderMenuItem::hz44100, "44100 HZ", !high), menuRow(renderMenuItem::hz48000, "48000 HZ", high) },
        [this](int id) {
            // Any id but the 48000 one means 44100, the same fallback as in the field's text.
            request.sampleRate = id == renderMenuItem::hz48000 ? ui::SettingsRenderSampleRate::hz48000
                                                               : ui::SettingsRenderSampleRate::hz44100;
            refreshControls();
        });
}

// Serves the one button that stands for two settings: the file type at the moment of opening
// decides whether it offers bit rates or bit depths, as it decides the label in refreshControls().
void SettingsRenderModal::showBitDepthMenu()
{
    if (request.fileType == ui::SettingsRenderFileType::mp3)
    {
        using Rate = ui::SettingsRenderMp3BitRate;
        const auto current = request.mp3BitRate;
        showMenu(bitRateButton,
                 { menuRow(renderMenuItem::kbps128, "128 KB/S", current == Rate::kbps128),
                   menuRow(renderMenuItem::kbps192, "192 KB/S", current == Rate::kbps192),
                   menuRow(renderMenuItem::kbps256, "256 KB/S", current == Rate::kbps256),
                   menuRow(renderMenuItem::kbps320, "320 KB/S", current == Rate::kbps320) },
                 [this](int id) {
                     // The last branch takes 320 for its own id and for any unknown one.
                     request.mp3BitRate = id == renderMenuItem::kbps128   ? Rate::kbps128
                                          : id == renderMenuItem::kbps192 ? Rate::kbps192
                                          : id == renderMenuItem::kbps256 ? Rate::kbps256
                                                                          : Rate::kbps320;
                     refreshControls();
                 });
        // Without this return the bit depth menu would be opened over the one just shown.
        return;
    }
    using Depth = ui::SettingsRenderBitDepth;
    const auto current = request.bitDepth;
    showMenu(bitRateButton,
             { menuRow(renderMenuItem::bits16, "16 BIT", current == Depth::bits16),
               menuRow(renderMenuItem::bits24, "24 BIT", current == Depth::bits24),
               menuRow(renderMenuItem::float32, "32 BIT FLOAT", current == Depth::float32) },
             [this](int id) {
                 // 24 bit is the remaining case, as in bitDepthText().
                 request.bitDepth = id == renderMenuItem::bits16    ? Depth::bits16
                                    : id == renderMenuItem::float32 ? Depth::float32
                                                                    : Depth::bits24;
                 refreshControls();
             });
}

} // namespace nolk::desktop
