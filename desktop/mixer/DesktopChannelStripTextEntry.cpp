// Typed dB values and renaming in a channel strip's two text editors.
#include "desktop/mixer/DesktopChannelStripComponent.h"

#include "ui/drawing/MonoFont.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace strip = channelstrip;

// Accepts digits with an optional leading minus and one decimal point or comma, so "-6,5" becomes
// -6.5. A plus sign, a unit or an exponent is refused. Values out of range are clamped rather than
// refused, and out is left untouched when the result is false.
bool DesktopChannelStripComponent::parseVolumeEditorText(const juce::String& input, float& out)
{
    const auto text = input.trim().replace(",", ".");
    if (text.isEmpty() || text == "-" || text == "." || text == "-.")
        return false;
    int dots = 0;
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c == '.')
            ++dots;
        else if (!(juce::CharacterFunctions::isDigit(c) || (i == 0 && c == '-')))
            return false;
    }
    // The loop lets each dot through, so text such as "1.2.3" is turned away here.
    if (dots > 1)
        return false;
    const auto value = text.getDoubleValue();
    if (!std::isfinite(value))
        return false;
    out = static_cast<float>(std::clamp(value, static_cast<double>(minimumVolumeDecibels),
                                        static_cast<double>(maximumVolumeDecibels)));
    return true;
}

void DesktopChannelStripComponent::beginVolumeTextEdit()
{
    if (stored.readout.isEmpty())
        return;
    // An open rename is dropped, not committed, because a commit calls the owner, which may
    // destroy this strip.
    if (nameEditActive)
        finishNameTextEdit(false);
    dragMode = DragMode::none;
    volumeEditActive = true;
    const auto compact = isCompact();
    volumeEditor.setBounds(stored.readout.reduced(compact ? 1 : 2, 0).withTrimmedTop(1).withHeight(stored.readout.getHeight() - 2));
    volumeEditor.setFont(monoFont(compact ? 8.4f : 10.0f, juce::Font::bold));
    volumeEditor.setText(strip::volumeEditText(volume), false);
    volumeEditor.setVisible(true);
    volumeEditor.toFront(true);
    volumeEditor.grabKeyboardFocus();
    volumeEditor.selectAll();
    repaint();
}

void DesktopChannelStripComponent::finishVolumeTextEdit(bool commit)
{
    if (!volumeEditActive)
        return;
    const auto text = volumeEditor.getText();
    // The flag is cleared before the editor is hidden. Hiding can take the focus away and call
    // back into this method, and the check at the top then stops a second commit.
    volumeEditActive = false;
    volumeEditor.setVisible(false);
    float value = 0.0f;
    if (commit && parseVolumeEditorText(text, value))
    {
        // Compared before setVolumeDecibels replaces the old volume. An unchanged value opens no
        // gesture, though the callback still runs.
        const auto changed = std::abs(value - volume) > valueTolerance;
        if (changed)
            beginGestureIfNeeded(EditKind::volume);
        setVolumeDecibels(value);
        if (onVolumeChanged)
            onVolumeChanged(volume);
        if (changed)
            endGestureIfOpen();
    }
    else
    {
        volumeEditor.setText(strip::volumeEditText(volume), false);
    }
    repaint();
}

void DesktopChannelStripComponent::beginNameTextEdit()
{
    // Without a listener for the new name there is nothing to commit to, so no editor opens.
    if (stored.layout.nameBox.isEmpty() || !onNameCommitted)
        return;
    if (volumeEditActive)
        finishVolumeTextEdit(true);
    dragMode = DragMode::none;
    nameEditActive = true;
    const auto box = stored.layout.nameBox;
    nameEditor.setBounds(box.getX() + 3, box.getY() + 2, box.getWidth() - 6, box.getHeight() - 4);
    nameEditor.setFont(monoFont(isCompact() ? 8.2f : 9.8f, juce::Font::bold));
    nameEditor.setText(name, false);
    nameEditor.setVisible(true);
    nameEditor.toFront(true);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    repaint();
}

void DesktopChannelStripComponent::finishNameTextEdit(bool commit)
{
    if (!nameEditActive)
        return;
    const auto text = nameEditor.getText().trim();
    nameEditActive = false;
    nameEditor.setVisible(false);
    // An empty or unchanged name counts as a cancel: the editor gets the old name back and the
    // owner isn't told.
    if (!commit || text.isEmpty() || text == name)
    {
        nameEditor.setText(name, false);
        return;
    }
    if (onNameCommitted)
    {
        // The owner may rebuild its strips, destroying this one, inside the call.
        juce::WeakReference<DesktopChannelStripComponent> alive(this);
        onNameCommitted(text);
        if (alive == nullptr)
            return;
    }
    repaint();
}

void DesktopChannelStripComponent::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &volumeEditor)
        finishVolumeTextEdit(true);
    else
        finishNameTextEdit(true);
}

// Clicking elsewhere commits the text just as Return does.
void DesktopChannelStripComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    textEditorReturnKeyPressed(editor);
}

// Restores the old value. The focus loss that follows finds the edit already closed, so it can't
// commit the discarded text.
void DesktopChannelStripComponent::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &volumeEditor)
        finishVolumeTextEdit(false);
    else
        finishNameTextEdit(false);
}

} // namespace nolk::desktop
