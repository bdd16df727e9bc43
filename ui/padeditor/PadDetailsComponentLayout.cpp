// Where the pad editor's children go: header buttons, action column, waveform or instrument
// panel, and the stepper row.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/padeditor/PadDetailsLayout.h"

#include <algorithm>

namespace nolk::ui
{

// Cuts pieces off one rectangle, so the order matters: action column, header, stepper row, and
// what is left goes to the waveform or instrument panel. Empty bounds take a child out of the
// layout, and paintHeader skips header buttons that have them.
void PadDetailsComponent::resized()
{
    const auto* pad = session.selectedPadTrack();
    const auto hasSample = pad != nullptr && pad->audioSampleSource() != nullptr;
    const auto isInstrument = pad != nullptr
                              && (pad->state() == domain::PadSourceKind::instrumentPlugin
                                  || pad->state() == domain::PadSourceKind::midiInstrument);
    const auto f = framed ? 1 : 0;

    auto area = getLocalBounds().reduced(12 * f, 8 * f);
    // Must agree with paint() and paintHeader(), which work out the header's place on their own.
    const auto headerHeight = compact && stretchEditorActive && hasSample ? 0 : 28 + 8 * f;

    if (expanded && (hasSample || isInstrument))
    {
        // Taken off before the header, so the column runs the full height and the header buttons
        // end to its left.
        const auto width = padeditor::actionColumnWidth(area.getWidth());
        layoutActionButtons(area.removeFromRight(width).reduced(0, 2));
        area.removeFromRight(std::min(8, area.getWidth()));
    }
    else
    {
        layoutActionButtons({});
    }

    auto header = area.removeFromTop(headerHeight);
    if (headerHeight == 0)
    {
        sampleOptionsButton->setBounds({});
        browseButton->setBounds({});
        padTypeButton->setBounds({});
    }
    else
    {
        // Holds the header by reference, so each call shortens it. Buttons are placed from the
        // right: the first one taken is the outermost.
        const auto take = [&header](int width) { return header.removeFromRight(width).reduced(0, 2); };
        if (isInstrument)
        {
            if (! expanded)
            {
                sampleOptionsButton->setBounds(take(38));
                header.removeFromRight(std::min(8, header.getWidth()));
            }
            else
            {
                sampleOptionsButton->setBounds({});
            }
            padTypeButton->setBounds(compact ? juce::Rectangle<int>() : take(92));
            browseButton->setBounds({});
        }
        else if (hasSample)
        {
            sampleOptionsButton->setBounds(expanded ? juce::Rectangle<int>() : take(38));
            browseButton->setBounds({});
            padTypeButton->setBounds({});
        }
        else
        {
            browseButton->setBounds(take(82));
            header.removeFromRight(std::min(8, header.getWidth()));
            padTypeButton->setBounds(compact ? juce::Rectangle<int>() : take(92));
            sampleOptionsButton->setBounds({});
        }
    }

    area.removeFromTop(4 + 2 * f);
    const auto rowHeight = compact && stretchEditorActive && hasSample ? 34 : (framed ? 42 : 48);
    const auto row = area.removeFromBottom(rowHeight);

    // liveRecordingBounds relies on the waveform being empty here to put its overlay on the
    // instrument panel.
    if (isInstrument)
    {
        instrumentPanel->setBounds(area);
        waveform.setBounds({});
    }
    else
    {
        waveform.setBounds(area);
        instrumentPanel->setBounds({});
    }

    // Steppers without a column get empty bounds: outside the expanded view four are asked for,
    // which leaves 4 to 6 without a place.
    const auto columns = padeditor::stepperColumns(row, expanded ? 7 : 4);
    for (int column = 0; column < 7; ++column)
        stepper(column).setBounds(column < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(column)]
                                                                            : juce::Rectangle<int>());

    // Cancel and confirm share the row with the steppers. A width of 208 gives two buttons of 100
    // with 8 between them; a very narrow row gives cancel no width instead of a negative one.
    auto buttons = row;
    const auto w = row.getWidth();
    cancelButton->setBounds(buttons.removeFromLeft(std::max(0, std::min(w, (w - 8) / 2))));
    buttons.removeFromLeft(std::min(8, buttons.getWidth()));
    confirmButton->setBounds(buttons);
}

void PadDetailsComponent::layoutActionButtons(juce::Rectangle<int> column)
{
    // The first sample button stands for its whole list, so visibility has to be set before the
    // layout runs.
    const auto useSample = ! sampleActionButtons.empty() && sampleActionButtons.front()->isVisible();
    auto& chosen = useSample ? sampleActionButtons : instrumentActionButtons;
    std::vector<Button*> visible;
    // Only visible buttons get a place in the stack, so a hidden one leaves no gap.
    for (auto& button : chosen)
        if (button->isVisible())
            visible.push_back(button.get());

    // Clears both lists, not just the chosen one, so no button keeps bounds from an earlier
    // layout.
    if (column.isEmpty() || visible.empty())
    {
        for (auto* list : { &sampleActionButtons, &instrumentActionButtons })
            for (auto& button : *list)
                button->setBounds({});
        return;
    }
    const auto stack = padeditor::actionButtonStack(column, static_cast<int>(visible.size()));
    for (std::size_t i = 0; i < visible.size(); ++i)
        visible[i]->setBounds(stack[i]);
}

} // namespace nolk::ui
