#pragma once

#include "ui/padeditor/PadDetailsComponent.h"
#include "ui/padeditor/ResampleConfirmButton.h"

namespace nolk::ui
{

// "RENAME PAD" over the whole window: a name field, CANCEL and RENAME. Return accepts, Escape
// or a press beside the card cancels. Only the pad it was opened for gets the name.
class PadDetailsComponent::RenameOverlay final : public juce::Component, private ThemeListener
{
public:
    explicit RenameOverlay(ThemeSettings& theme);
    ~RenameOverlay() override;

    std::function<void()> onCancel;
    std::function<void(domain::PadTrackId, juce::String)> onAccept;

    void open(domain::PadTrackId padTrackId, juce::String currentName, juce::Component& host);
    // Hands the trimmed text to onAccept.
    void accept();
    void close();
    void applyTheme();

    const domain::PadTrackId& getPadTrackId() const noexcept { return padTrackId; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    ResampleConfirmButton& getCancelButton() noexcept { return cancelButton; }
    ResampleConfirmButton& getRenameButton() noexcept { return renameButton; }
    juce::Rectangle<int> cardBounds() const;

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override
    {
        applyTheme();
        repaint();
    }

    ThemeSettings& theme;
    domain::PadTrackId padTrackId;
    juce::TextEditor nameEditor;
    ResampleConfirmButton cancelButton;
    ResampleConfirmButton renameButton;
};

} // namespace nolk::ui
