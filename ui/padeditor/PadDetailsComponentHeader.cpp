// The pad editor's header painting, transient status, live recording display and BPM entry.
#include "ui/padeditor/PadDetailsComponent.h"

#include "domain/PadTrackModel.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/MonoFontShorthands.h"
#include "ui/drawing/SpacedText.h"
#include "ui/padeditor/PadDetailsHeaderText.h"
#include "ui/padeditor/PadDetailsTextWidth.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{
namespace
{
using Role = ThemeColourRole;

// Moves the rectangle by half a pixel and makes it one pixel smaller, so a one-pixel outline
// centred on its edge fills whole pixels: a width of 100 runs from 0.5 to 99.5.
juce::Rectangle<float> panelBounds(juce::Rectangle<int> local)
{
    return local.toFloat().translated(0.5f, 0.5f).withSize(static_cast<float>(local.getWidth()) - 1.0f,
                                                           static_cast<float>(local.getHeight()) - 1.0f);
}
} // namespace

void PadDetailsComponent::paint(juce::Graphics& g)
{
    if (framed)
    {
        const auto panel = panelBounds(getLocalBounds());
        g.setColour(theme.colour(Role::panelBackground));
        g.fillRoundedRectangle(panel, 7.0f);
        g.setColour(theme.colour(Role::panelBorder));
        g.drawRoundedRectangle(panel, 7.0f, 1.0f);
    }
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return;
    // The same condition gives the header no height in resized(). Both areas are emptied so the
    // mouse handlers cannot hit text that is no longer painted.
    if (compact && stretchEditorActive && pad->audioSampleSource() != nullptr)
    {
        sourceLabelArea = {};
        bpmValueArea = {};
        return;
    }
    paintHeader(g, *pad);
}

// Besides painting, this records sourceLabelArea and bpmValueArea, which the mouse handlers and
// the BPM entry use. They are therefore as current as the last paint.
void PadDetailsComponent::paintHeader(juce::Graphics& g, const domain::PadTrackModel& pad)
{
    // Serves as a factor that switches the frame's margins on or off: the header is at most 36
    // high with a frame and 28 without, matching resized().
    const auto f = framed ? 1 : 0;
    const auto x = 12 * f;
    const auto y0 = 8 * f;
    const auto w = std::max(0, getWidth() - 24 * f);
    const auto h = std::min(std::max(0, getHeight() - 16 * f), 28 + 8 * f);
    // Keeps 88 pixels at the right free of text: a width of 300 leaves 212, and anything under 88
    // leaves none.
    const auto textWidth = w < 88 ? 0 : w - 88;

    const auto* sample = pad.audioSampleSource();
    const auto isPlugin = pad.state() == domain::PadSourceKind::instrumentPlugin;
    const auto isMidi = pad.state() == domain::PadSourceKind::midiInstrument;
    const auto isEmpty = sample == nullptr && ! isPlugin && ! isMidi;
    const auto missing = sample != nullptr && waveform.model().state() == audio::WaveformPreviewState::missing;

    // The first line takes up to 18 pixels and the second what remains: 18 and 18 with a frame, 18
    // and 10 without.
    const auto line1 = std::min(h, 18);
    // The title ends before the header's buttons, which would hide its end.
    auto titleRight = x + textWidth;
    // Only buttons that have bounds and start within the title's line count. One whose left edge
    // is at 200 ends the title at 192.
    for (const auto* button : { sampleOptionsButton.get(), browseButton.get(), padTypeButton.get() })
        if (!button->getBounds().isEmpty() && button->getY() < y0 + line1)
            titleRight = std::min(titleRight, button->getX() - 8);
    g.setColour(theme.colour(Role::padSelectedText));
    drawFittedLine(g, padeditor::padTitle(pad.padIndex(), juce::String(pad.name()), framed && isEmpty),
                   { x, y0, std::max(0, titleRight - x), line1 }, boldMono(getWidth() < 360 ? 12.0f : 13.5f), 1.0f,
                   juce::Justification::centredLeft);

    const auto y = y0 + line1;
    const auto line2 = std::min(h - line1, 18);
    const auto font = boldMono(10.0f);
    const auto labelWidth = std::min(textWidth, 54);
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, "SOURCE", { x, y, labelWidth, line2 }, font, 1.0f);

    // An empty pad also reads "Audio Sample" and is told apart only by the duller colour chosen
    // below.
    const juce::String kind = isPlugin ? "VST Instrument"
                              : isMidi ? "Midi Instrument"
                              : missing ? "MISSING ASSET"
                                        : "Audio Sample";
    sourceLabelArea = { x + labelWidth, y, textWidth - labelWidth, line2 };
    // Emptied before the early returns below, so a header painted without a tempo leaves nothing
    // to double-click.
    bpmValueArea = {};
    g.setColour(isEmpty || missing ? theme.colour(Role::padEmptyText) : theme.colour(Role::accent));
    drawLeftSpacedText(g, kind, sourceLabelArea, font, 1.0f);

    if (sample == nullptr || missing || ! sample->analysis.has_value())
        return;
    const auto& analysis = *sample->analysis;
    const auto kindWidth = measuredWidth(font, kind);
    // Repeats the space between "SOURCE" and its value, but at least 8 pixels: a label measuring
    // 42 in its 54 gives 12.
    const auto gap = std::max(8, labelWidth - measuredWidth(font, "SOURCE"));
    const auto bpmX = x + labelWidth + gap + kindWidth;
    const auto available = std::max(0, textWidth - labelWidth - gap - kindWidth);
    const auto bpm = padeditor::bpmText(analysis.bpm);
    const auto key = padeditor::keyText(analysis);
    const auto prefixWidth = measuredWidth(font, "BPM ");
    const auto bpmWidth = measuredWidth(font, bpm);
    // Tempo and key are left out together when space is short. If they need 50 pixels, more than
    // 58 must be free; if they need 90, more than 72 is enough, as the need is capped at 64.
    if (available <= std::min(prefixWidth + bpmWidth + measuredWidth(font, key), 64) + 8)
        return;

    // Space is handed out from left to right, so the key is the first to be cut. With 100 free, a
    // prefix of 24 and a tempo of 30, the tempo gets 34 and the key 42.
    const auto a = std::min(available, prefixWidth);
    const auto v = std::min(available - a, bpmWidth + 4);
    g.setColour(theme.colour(Role::secondaryText));
    drawLeftSpacedText(g, "BPM ", { bpmX, y, a, line2 }, font, 1.0f);
    drawLeftSpacedText(g, bpm, { bpmX + a, y, v, line2 }, font, 1.0f);
    drawLeftSpacedText(g, key, { bpmX + a + v, y, std::max(0, available - a - v), line2 }, font, 1.0f);
    // Slightly larger than the painted number, which makes it easier to hit. beginBpmTextEdit also
    // places the editor by this area.
    bpmValueArea = { bpmX + a - 2, y - 1, v + 4, line2 + 2 };
}

// Runs after the children have painted, so both overlays cover them. The status comes last and
// lies over the recording as well.
void PadDetailsComponent::paintOverChildren(juce::Graphics& g)
{
    if (liveRecordingActive)
        paintLiveRecordingOverlay(g);
    const auto status = visibleStatusText();
    if (status.isEmpty())
        return;
    g.setColour(theme.colour(Role::panelBackground).withAlpha(0.92f));
    g.fillRoundedRectangle(panelBounds(getLocalBounds()), 7.0f);
    g.setColour(theme.colour(Role::accent));
    drawCentredSpacedText(g, status, getLocalBounds(), boldMono(13.0f), 1.0f);
}

juce::Rectangle<int> PadDetailsComponent::liveRecordingBounds() const
{
    // In the waveform's place; on an instrument pad (whose sound a live bounce records) the
    // instrument panel takes that place.
    return waveform.getBounds().isEmpty() && instrumentPanel != nullptr ? instrumentPanel->getBounds()
                                                                        : waveform.getBounds();
}

void PadDetailsComponent::paintLiveRecordingOverlay(juce::Graphics& g)
{
    const auto bounds = liveRecordingBounds();
    // The margins take 8 pixels of the height, so anything under 9 would leave no room for the
    // wave.
    if (bounds.getWidth() < 5 || bounds.getHeight() < 9)
        return;
    const auto armedText = theme.colour(Role::transportRecordArmedText);
    g.setColour(theme.colour(Role::panelBackground).withAlpha(0.94f));
    g.fillRect(bounds);
    g.setColour(theme.colour(Role::transportRecordArmedBackground).withAlpha(0.85f));
    g.drawRect(bounds, 1);

    const auto innerX = bounds.getX() + 3;
    const auto innerY = bounds.getY() + 4;
    const auto innerWidth = std::max(0, bounds.getWidth() - 6);
    const auto innerHeight = std::max(0, bounds.getHeight() - 8);
    const auto cy = static_cast<float>(innerY) + static_cast<float>(innerHeight) / 2.0f;
    g.setColour(armedText.withAlpha(0.24f));
    g.drawHorizontalLine(juce::roundToInt(cy), static_cast<float>(innerX), static_cast<float>(innerX + innerWidth));

    // With no provider, a null result or no peaks yet, only the centre line is shown.
    const auto* peaks = liveRecordingPeaksProvider ? liveRecordingPeaksProvider() : nullptr;
    if (peaks != nullptr && ! peaks->empty())
    {
        const auto n = static_cast<int>(peaks->size());
        const auto columns = std::max(1, innerWidth);
        // Peaks per pixel column. With 1000 peaks on 250 columns it is 4, and column 0 covers
        // peaks 0 to 4, sharing the last with column 1 so the wave has no breaks. With fewer peaks
        // than columns, neighbouring columns repeat a peak.
        const auto step = static_cast<double>(n) / static_cast<double>(columns);
        g.setColour(armedText.withAlpha(0.92f));
        for (int i = 0; i < columns; ++i)
        {
            const auto first = std::clamp(static_cast<int>(std::floor(i * step)), 0, n - 1);
            // The end of the last column works out as n, one past the final peak, and is clamped
            // back to n - 1.
            const auto last = std::clamp(static_cast<int>(std::floor((i + 1) * step)), first, n - 1);
            // Start at the opposite extremes, so the first peak in range replaces both.
            auto low = 1.0f;
            auto high = -1.0f;
            for (int p = first; p <= last; ++p)
            {
                low = std::min(low, (*peaks)[static_cast<std::size_t>(p)].minimum);
                high = std::max(high, (*peaks)[static_cast<std::size_t>(p)].maximum);
            }
            low = std::clamp(low, -1.0f, 1.0f);
            high = std::clamp(high, -1.0f, 1.0f);
            // Full scale reaches 46 percent of the height to either side of the centre, which
            // leaves a small margin. Silence still draws one pixel.
            const auto top = cy - high * 0.46f * static_cast<float>(innerHeight);
            const auto bottom = cy - low * 0.46f * static_cast<float>(innerHeight);
            g.fillRect(juce::Rectangle<float>(static_cast<float>(innerX + i), top, 1.0f, std::max(1.0f, bottom - top)));
        }
    }

    // Blinks by the clock: shown from 0 to 499 ms, hidden from 500 to 999, then again.
    if (static_cast<long long>(std::floor(timing.clock() / 500.0)) % 2 == 0)
    {
        g.setColour(armedText);
        drawTopRightSpacedText(g, "REC",
                               { bounds.getX() + 8, bounds.getY() + 5, std::max(0, bounds.getWidth() - 16),
                                 std::max(0, bounds.getHeight() - 10) },
                               boldMono(11.0f), 1.0f);
    }
}

// --- Status ---------------------------------------------------------------------------------------------------

void PadDetailsComponent::showTransientStatus(juce::String text)
{
    // A new text replaces the one on show and starts its time afresh.
    statusText = text;
    statusExpiry = timing.clock() + statusMilliseconds;
    repaint();
    statusTimer->start(statusMilliseconds);
}

// The clock alone decides whether the text shows. An expired text stays stored but counts as
// empty, even if the timer is late.
juce::String PadDetailsComponent::visibleStatusText() const
{
    return statusText.isNotEmpty() && timing.clock() < statusExpiry ? statusText : juce::String();
}

void PadDetailsComponent::setLiveRecordingPeaksProvider(LiveRecordingPeaksProvider provider)
{
    liveRecordingPeaksProvider = std::move(provider);
}

void PadDetailsComponent::setLiveRecordingActive(bool active)
{
    if (active == liveRecordingActive)
        return;
    liveRecordingActive = active;
    updateTimerState();
    repaint();
}

// --- BPM entry ------------------------------------------------------------------------------------------------

void PadDetailsComponent::beginBpmTextEdit()
{
    // Opens only where paintHeader has drawn a tempo, as the editor is placed over that area.
    if (bpmEditing || bpmValueArea.isEmpty())
        return;
    const auto* pad = session.selectedPadTrack();
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! sample->analysis.has_value())
        return;
    bpmEditing = true;
    // A sample without a detected tempo starts with an empty field. Listeners are not told, since
    // this is not the user's typing.
    bpmEditor.setText(sample->analysis->hasBpm() ? padeditor::bpmText(sample->analysis->bpm) : juce::String(),
                      juce::dontSendNotification);
    const auto area = bpmValueArea;
    // At least 48 pixels wide, so a short number still leaves room to type: an area of 30 gives
    // 48, one of 60 gives 72.
    bpmEditor.setBounds(area.getX() - 4, area.getY() - 2, std::max(area.getWidth(), 36) + 12, area.getHeight() + 4);
    bpmEditor.setVisible(true);
    bpmEditor.toFront(false);
    // Has to follow setVisible, because JUCE gives the keyboard focus only to a component that is
    // showing.
    bpmEditor.grabKeyboardFocus();
    bpmEditor.selectAll();
    repaint();
}

void PadDetailsComponent::finishBpmTextEdit(bool commit)
{
    // Return, Escape and loss of focus all end here. The first one closes the entry and any that
    // follow are ignored.
    if (! bpmEditing)
        return;
    const auto text = bpmEditor.getText();
    // Cleared first: hiding the editor takes its focus, which would commit again.
    bpmEditing = false;
    bpmEditor.setVisible(false);
    if (commit)
    {
        const auto* pad = session.selectedPadTrack();
        const auto value = padeditor::parseBpmEntry(text);
        auto stored = false;
        if (pad != nullptr && value.has_value())
        {
            // The fallback below compares at one decimal: 120.04 typed over a stored 120.0 rounds
            // to 120.0 and counts as unchanged, so no message appears.
            stored = session.setPadSampleAnalysisBpm(pad->id(), *value);
            // The session answers false for an unchanged tempo too, which is no error.
            if (! stored)
                if (const auto* sample = pad->audioSampleSource(); sample != nullptr && sample->analysis.has_value())
                    stored = std::abs(sample->analysis->bpm - std::round(*value * 10.0) / 10.0) < 1.0e-9;
        }
        // Reached by text that does not parse, a pad that is gone or a value the session refused;
        // the old tempo stays.
        if (! stored)
            showTransientStatus("BPM 20-320");
    }
    repaint();
}

void PadDetailsComponent::refreshBpmEditorColours()
{
    bpmEditor.setColour(juce::TextEditor::backgroundColourId, theme.colour(Role::inactiveControlBackground));
    bpmEditor.setColour(juce::TextEditor::outlineColourId, theme.colour(Role::accent));
    bpmEditor.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(Role::accent));
    bpmEditor.setColour(juce::TextEditor::textColourId, theme.colour(Role::primaryText));
    bpmEditor.setColour(juce::TextEditor::highlightColourId, theme.colour(Role::accent).withAlpha(0.35f));
    bpmEditor.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(Role::primaryText));
    // Also becomes the font for text set later, so the entry keeps the size of the header's second
    // line.
    bpmEditor.applyFontToAllText(boldMono(10.0f));
}

void PadDetailsComponent::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &bpmEditor)
        finishBpmTextEdit(true);
}

// Discards the text. The focus loss that follows from hiding the editor finds the entry already
// closed and cannot commit it.
void PadDetailsComponent::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    if (&editor == &bpmEditor)
        finishBpmTextEdit(false);
}

// Clicking elsewhere keeps what was typed, just as Return does.
void PadDetailsComponent::textEditorFocusLost(juce::TextEditor& editor)
{
    if (&editor == &bpmEditor)
        finishBpmTextEdit(true);
}

// --- Mouse ----------------------------------------------------------------------------------------------------

void PadDetailsComponent::mouseDown(const juce::MouseEvent& event)
{
    // Only a popup click on the source's value opens the menu; other clicks go on to the base
    // class.
    if (event.mods.isPopupMenu() && sourceLabelArea.contains(event.getPosition()))
    {
        showSourceTypeMenu(event.getPosition());
        return;
    }
    juce::Component::mouseDown(event);
}

void PadDetailsComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (bpmValueArea.contains(event.getPosition()))
    {
        beginBpmTextEdit();
        return;
    }
    juce::Component::mouseDoubleClick(event);
}

} // namespace nolk::ui
