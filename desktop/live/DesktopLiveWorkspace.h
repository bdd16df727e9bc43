#pragma once

// The LIVE page: five XY pads that play the engine's live-effect slots 0..4 by hand, a dry/wet
// knob, LATCH and RESET, and a chooser of each pad's effect. It keeps its own copy of the slots
// and sends every change to the engine at once; nothing of it is saved.
#include "audio/effects/live/LiveEffectType.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

namespace nolk::audio
{
class PadAuditionEngine;
}
namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class LiveEffectPublisher;

class DesktopLiveWorkspace final : public juce::Component, private ui::ThemeListener
{
public:
    class LivePad;
    class MixKnob;
    class CommandButton;
    class EffectSelectionModal;
    class ModalCloseButton;

    static constexpr int padCount = 5;

    struct SlotState
    {
        std::int32_t effectType = 0; // a LiveEffectType value
        float x = 0.5f;
        float y = 0.5f;
        bool on = false;
    };

    explicit DesktopLiveWorkspace(ui::ThemeSettings& theme);
    ~DesktopLiveWorkspace() override;

    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    // The hand-over of setAuditionEngine through any publisher (null: none).
    void setLiveEffectPublisher(std::unique_ptr<LiveEffectPublisher> publisher);

    void publishSlotToEngine(int slot);
    void publishAllSlotsToEngine();
    void setLatchActive(bool on);
    bool isLatchActive() const noexcept { return latch; }
    void resetSlots();
    void syncPadFromState(int slot);
    void setSlotEffectType(int slot, audio::live::LiveEffectType type);
    void openEffectModal(int slot);
    void attachEffectModalToApplication();

    const SlotState& slotState(int slot) const;
    float getDryWet() const noexcept { return dryWet; }
    LivePad& pad(int slot);
    MixKnob& mixKnob() noexcept { return *knob; }
    CommandButton& latchButton() noexcept { return *latchCommand; }
    CommandButton& resetButton() noexcept { return *resetCommand; }
    EffectSelectionModal& effectModal() noexcept { return *chooser; }
    juce::Rectangle<int> mixCaptionBounds() const noexcept { return mixCaption; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;
    void setSlotPosition(int slot, float x, float y);
    void setSlotOn(int slot, bool on);
    void setDryWetFromKnob(float value);

    ui::ThemeSettings& theme;
    audio::PadAuditionEngine* engine = nullptr;
    std::unique_ptr<LiveEffectPublisher> publisher;
    std::array<SlotState, padCount> slots {};
    std::array<std::unique_ptr<LivePad>, padCount> pads;
    std::unique_ptr<MixKnob> knob;
    std::unique_ptr<CommandButton> latchCommand;
    std::unique_ptr<CommandButton> resetCommand;
    std::unique_ptr<EffectSelectionModal> chooser;
    juce::Rectangle<int> mixCaption;
    bool latch = false;
    float dryWet = 1.0f;
};

} // namespace nolk::desktop
