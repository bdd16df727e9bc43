#pragma once

#include "ui/padeditor/PadDetailsComponent.h"
#include "ui/padeditor/ResampleConfirmButton.h"

namespace nolk::ui
{

// "RESAMPLE PAD 07?" over the whole window: CANCEL, Escape or a press beside the box say no;
// RESAMPLE answers with the pad the question was opened for.
class PadDetailsComponent::ResampleConfirmOverlay final : public juce::Component, private ThemeListener
{
public:
    explicit ResampleConfirmOverlay(ThemeSettings& theme);
    ~ResampleConfirmOverlay() override;

    std::function<void()> onCancel;
    std::function<void(domain::PadTrackId)> onConfirm;

    void open(domain::PadTrackId padTrackId, juce::String padLabel, juce::Component& parent);
    // Hidden and taken out of its parent.
    void close();

    const domain::PadTrackId& getPadTrackId() const noexcept { return padTrackId; }
    juce::String titleText() const { return "RESAMPLE PAD " + padLabel + "?"; }
    juce::Rectangle<int> boxBounds() const;
    ResampleConfirmButton& getCancelButton() noexcept { return cancelButton; }
    ResampleConfirmButton& getResampleButton() noexcept { return resampleButton; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }

    ThemeSettings& theme;
    domain::PadTrackId padTrackId;
    juce::String padLabel;
    ResampleConfirmButton cancelButton;
    ResampleConfirmButton resampleButton;
};

} // namespace nolk::ui
