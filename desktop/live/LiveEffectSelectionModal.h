#pragma once

// The LIVE page's effect chooser: it dims the window content it is attached to and lists the
// 17 live effects in a centred panel; a row sets the pad's effect, the close button or a press
// outside the panel closes it without change.
#include "desktop/live/DesktopLiveWorkspace.h"
#include "desktop/live/LiveModalCloseButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace nolk::desktop
{

class DesktopLiveWorkspace::EffectSelectionModal final : public juce::Component
{
public:
    class RowsComponent final : public juce::Component
    {
    };

    class EffectRow final : public juce::Button
    {
    public:
        EffectRow(ui::ThemeSettings& theme, const audio::live::LiveEffectDescriptor& descriptor, bool selected);

        const audio::live::LiveEffectDescriptor& descriptor() const noexcept { return effect; }
        bool isSelected() const noexcept { return selected; }

        void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    private:
        ui::ThemeSettings& theme;
        audio::live::LiveEffectDescriptor effect;
        bool selected = false;
    };

    static constexpr int rowPitch = 50;

    std::function<void(int slot, audio::live::LiveEffectType type)> onEffectChosen;

    explicit EffectSelectionModal(ui::ThemeSettings& theme);
    ~EffectSelectionModal() override;

    // Which pad the chooser edits, and the effect it marks as selected.
    void setSlot(int slot, audio::live::LiveEffectType current);
    int slotIndex() const noexcept { return slot; }
    void rebuildRows();
    // Hidden and taken off its parent.
    void close();

    juce::String title() const;
    juce::Rectangle<int> panelBounds() const noexcept { return panel; }
    juce::Viewport& viewport() noexcept { return list; }
    ModalCloseButton& closeButton() noexcept { return closer; }
    const std::vector<std::unique_ptr<EffectRow>>& effectRows() const noexcept { return rows; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    ui::ThemeSettings& theme;
    juce::Viewport list;
    RowsComponent rowsComponent;
    ModalCloseButton closer;
    std::vector<std::unique_ptr<EffectRow>> rows;
    juce::Rectangle<int> panel;
    int slot = 0;
    audio::live::LiveEffectType currentType = audio::live::LiveEffectType::NoEffect;
};

} // namespace nolk::desktop
