/*
 * Shows the available tags as chips that wrap into rows and toggle a tag on the current audio
 * file. The panel holds only the file and the buttons; which tags exist, which ones the file has
 * and whether it may take another is asked of the page at each use. rebuildChips has to run when
 * the list of labels changes, while a change of file needs only a repaint. preferredHeight and
 * resized follow the same wrapping rule and have to be changed together.
 */
#include "desktop/browser/AudioTagDropdownPanel.h"

#include "desktop/browser/DesktopBrowserWorkspace.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

using Role = ui::ThemeColourRole;

AudioTagDropdownPanel::ChipButton::ChipButton(AudioTagDropdownPanel& owner, const juce::String& tag)
    : juce::Button(tag), panel(owner)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void AudioTagDropdownPanel::ChipButton::clicked()
{
    panel.page.toggleAudioTag(panel.audioFile, getButtonText());
    // One toggle can change whether the file accepts another tag, which alters the look of the
    // other chips too, so all are repainted.
    for (const auto& chip : panel.chipButtons)
        chip->repaint();
    panel.repaint();
}

void AudioTagDropdownPanel::ChipButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto& theme = panel.theme;
    const auto has = panel.page.audioFileHasTag(panel.audioFile, getButtonText());
    const auto can = panel.page.canAddAudioTag(panel.audioFile);
    // Three strengths show the state: 0.92 for a tag the file has, 0.64 for one it could take, and
    // 0.26 below for one it cannot. Hover and press tint only the first two.
    auto colour = theme.colour(Role::selectedControlBackground).withAlpha(has ? 0.92f : 0.64f);
    if (has || can)
    {
        if (highlighted)
            colour = colour.interpolatedWith(theme.colour(Role::accent), 0.12f);
        if (down)
            colour = colour.interpolatedWith(theme.colour(Role::accent), 0.22f);
    }
    else
    {
        colour = colour.withAlpha(0.26f);
    }
    const auto r = getLocalBounds().toFloat().reduced(0.5f);
    if (has)
    {
        g.setColour(colour.withAlpha(0.18f));
        g.fillRoundedRectangle(r, 5.0f);
    }
    g.setColour(colour);
    g.drawRoundedRectangle(r, 5.0f, 1.0f);
    drawCentredSpacedText(g, getButtonText(), { 8, 0, juce::jmax(getWidth() - 16, 0), getHeight() },
                          monoFont(10.0f, 1), 1.0f);
}

AudioTagDropdownPanel::AudioTagDropdownPanel(ui::ThemeSettings& themeToUse, DesktopBrowserWorkspace& pageToUse)
    : theme(themeToUse), page(pageToUse)
{
    theme.addListener(*this);
}

AudioTagDropdownPanel::~AudioTagDropdownPanel()
{
    theme.removeListener(*this);
}

int AudioTagDropdownPanel::chipWidth(int labelLength)
{
    if (labelLength < 4)
        return 62;
    // The formula covers 4 to 9 characters: 4 give 62 px, the same as the minimum, and 9 give 102.
    // Ten would need 80 px of text and get the fixed 108.
    if (labelLength * 8 <= 72)
        return labelLength * 8 + 30;
    return 108;
}

int AudioTagDropdownPanel::preferredHeight(int width) const
{
    const auto labels = page.availableTagLabels();
    // 40 is the height of one row (32 + 8), so a panel without tags keeps that size.
    if (labels.empty())
        return 40;
    const auto inner = juce::jmax(width - 16, 0);
    int rows = 0;
    int remaining = -1; // no row yet: the first chip always opens one
    for (const auto& label : labels)
    {
        const auto chip = chipWidth(label.length());
        if (remaining < chip)
        {
            ++rows;
            remaining = inner;
        }
        // Takes off the chip and its 8 px gap without going below zero. At width 300 the inner
        // width is 284; four 62 px chips use 280, the 4 px left cannot hold a fifth, and a second
        // row starts.
        remaining -= juce::jmin(remaining, chip + 8);
    }
    // Each row is 24 px high with an 8 px gap between rows and 8 px margins above and below: two
    // rows need 8 + 24 + 8 + 24 + 8 = 72 = 2 * 32 + 8.
    return rows * 32 + 8;
}

void AudioTagDropdownPanel::rebuildChips()
{
    chipButtons.clear();
    for (const auto& label : page.availableTagLabels())
    {
        auto chip = std::make_unique<ChipButton>(*this, label);
        addAndMakeVisible(*chip);
        chipButtons.push_back(std::move(chip));
    }
    // Called directly because new chips have no bounds yet and the panel's own size may not
    // change.
    resized();
    repaint();
}

void AudioTagDropdownPanel::resized()
{
    const auto inner = getLocalBounds().reduced(8);
    int x = inner.getX();
    int y = inner.getY();
    int rowHeight = juce::jmin(inner.getHeight(), 24);
    int remaining = inner.getWidth();
    for (std::size_t index = 0; index < chipButtons.size(); ++index)
    {
        auto& chip = *chipButtons[index];
        const auto wanted = chipWidth(chip.getButtonText().length());
        // The first chip never wraps, even in a panel narrower than the chip; its width is cut to
        // fit below.
        if (index > 0 && remaining < wanted)
        {
            const auto below = y + rowHeight;
            // Gap and row height are both limited to the space left, so in a panel that is too low
            // the last rows shrink to zero height instead of running past the margin.
            y = below + juce::jmin(juce::jmax(inner.getBottom() - below, 0), 8);
            rowHeight = juce::jmin(juce::jmax(inner.getBottom() - y, 0), 24);
            x = inner.getX();
            remaining = inner.getWidth();
        }
        const auto width = juce::jmin(remaining, wanted);
        chip.setBounds(x, y, width, rowHeight);
        const auto gap = juce::jmin(remaining - width, 8);
        x += width + gap;
        remaining -= width + gap;
    }
}

void AudioTagDropdownPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The shadow is the panel's own shape moved 2 px down. It is drawn first so that the
    // background covers all but its lower edge.
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(bounds.translated(0.0f, 2.0f), 6.0f);
    const auto r = bounds.reduced(0.5f);
    g.setColour(theme.colour(Role::modalBackground));
    g.fillRoundedRectangle(r, 6.0f);
    g.setColour(theme.colour(Role::modalBorder));
    g.drawRoundedRectangle(r, 6.0f, 1.0f);
}

} // namespace nolk::desktop
