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
} // namespace

int SettingsRenderModal::menuWidthFor(int anchorWidth, int anchorHeight) noexcept
{
    return std::max(120, anchorWidth - std::min(std::max(anchorWidth / 5, 38), anchorHeight));
}

void SettingsRenderModal::showMenu(SettingsDropdownButton& anchor, std::vector<ui::DropdownMenuItem> rows,
                                   std::function<void(int)> onChosen)
{
    if (menuOverlay == nullptr)
        return;
    const auto width = menuWidthFor(anchor.getWidth(), anchor.getHeight());
    if (!anchor.isMenuOpen())
        anchor.setMenuOpen(true);

    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = 0;
    placement.horizontalAlignment = 0;
    placement.fixedWidth = width;
    placement.minWidth = width;
    placement.maxWidth = width;
    placement.gap = 0;
    placement.cornerRadius = 0.0f;
    placement.density = ui::DropdownMenuDensity::regular;
    menuOverlay->showMenu(
        anchor, std::move(rows),
        [safe = juce::Component::SafePointer<SettingsRenderModal>(this), onChosen = std::move(onChosen)](int id) {
            if (safe.getComponent() != nullptr && onChosen)
                onChosen(id);
        },
        placement,
        [field = juce::Component::SafePointer<SettingsDropdownButton>(&anchor)] {
            if (auto* button = field.getComponent(); button != nullptr && button->isMenuOpen())
                button->setMenuOpen(false);
        });
}

void SettingsRenderModal::showRangeMenu()
{
    const auto all = request.range == ui::SettingsRenderRange::all;
    showMenu(rangeButton, { menuRow(1, "LOOP", !all), menuRow(2, "ALL", all) }, [this](int id) {
        request.range = id == 2 ? ui::SettingsRenderRange::all : ui::SettingsRenderRange::loop;
        refreshControls();
    });
}

void SettingsRenderModal::showTypeMenu()
{
    const auto stems = request.type == ui::SettingsRenderType::stems;
    showMenu(typeButton, { menuRow(1, "MASTER", !stems), menuRow(2, "STEMS", stems) }, [this](int id) {
        request.type = id == 2 ? ui::SettingsRenderType::stems : ui::SettingsRenderType::master;
        refreshControls();
    });
}

void SettingsRenderModal::showFileTypeMenu()
{
    const auto mp3 = request.fileType == ui::SettingsRenderFileType::mp3;
    showMenu(fileTypeButton, { menuRow(1, "WAV", !mp3), menuRow(2, "MP3", mp3) }, [this](int id) {
        request.fileType = id == 2 ? ui::SettingsRenderFileType::mp3 : ui::SettingsRenderFileType::wav;
        refreshControls();
    });
}

void SettingsRenderModal::showSampleRateMenu()
{
    const auto high = request.sampleRate == ui::SettingsRenderSampleRate::hz48000;
    showMenu(sampleRateButton, { menuRow(1, "44100 HZ", !high), menuRow(2, "48000 HZ", high) }, [this](int id) {
        request.sampleRate = id == 2 ? ui::SettingsRenderSampleRate::hz48000 : ui::SettingsRenderSampleRate::hz44100;
        refreshControls();
    });
}

void SettingsRenderModal::showBitDepthMenu()
{
    if (request.fileType == ui::SettingsRenderFileType::mp3)
    {
        using Rate = ui::SettingsRenderMp3BitRate;
        const auto current = request.mp3BitRate;
        showMenu(bitRateButton,
                 { menuRow(1, "128 KB/S", current == Rate::kbps128), menuRow(2, "192 KB/S", current == Rate::kbps192),
                   menuRow(3, "256 KB/S", current == Rate::kbps256), menuRow(4, "320 KB/S", current == Rate::kbps320) },
                 [this](int id) {
                     request.mp3BitRate = id >= 1 && id <= 3 ? static_cast<Rate>(id - 1) : Rate::kbps320;
                     refreshControls();
                 });
        return;
    }
    using Depth = ui::SettingsRenderBitDepth;
    const auto current = request.bitDepth;
    showMenu(bitRateButton,
             { menuRow(1, "16 BIT", current == Depth::bits16), menuRow(2, "24 BIT", current == Depth::bits24),
               menuRow(3, "32 BIT FLOAT", current == Depth::float32) },
             [this](int id) {
                 request.bitDepth = id == 1 ? Depth::bits16 : id == 3 ? Depth::float32 : Depth::bits24;
                 refreshControls();
             });
}

} // namespace nolk::desktop
