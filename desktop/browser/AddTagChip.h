#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The "+" chip after the tags: a click turns it into a small text field; Return or a click
// elsewhere hands the trimmed text to onCommit, Escape cancels.
class AddTagChip final : public juce::Component, private juce::TextEditor::Listener, private ui::ThemeListener
{
public:
    static constexpr int maximumLength = 24;

    explicit AddTagChip(ui::ThemeSettings& theme);
    ~AddTagChip() override;

    std::function<void(juce::String)> onCommit;
    std::function<void()> onEditingChanged;

    bool isEditing() const noexcept { return editing; }
    void beginEdit();
    void finishEdit(bool commit);
    juce::TextEditor& editor() noexcept { return textEditor; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    void themeChanged() override;
    void refreshEditorColours();
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    ui::ThemeSettings& theme;
    juce::TextEditor textEditor;
    bool editing = false;
};

} // namespace nolk::desktop
