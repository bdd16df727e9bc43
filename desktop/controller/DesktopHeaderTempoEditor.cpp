/*
 * Applies header edits of tempo and signature to the sequencer through the session and wraps drags
 * in a project undo gesture. Beginning a gesture stores the start value; finishing compares it
 * with the current one and either cancels the gesture or records it under a name built from the
 * new value. A changed tempo may leave the gesture open for the held clip stretches to finish. The
 * stored start value also marks that this editor opened the gesture, so begin and finish must come
 * in pairs.
 */
#include "desktop/controller/DesktopHeaderTempoEditor.h"

#include "desktop/controller/DesktopHeldTempoStretches.h"
#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

DesktopHeaderTempoEditor::DesktopHeaderTempoEditor(Sources sourcesToUse) : sources(sourcesToUse)
{
}

bool DesktopHeaderTempoEditor::canBeginHeaderGesture() const
{
    // The project has one gesture at a time, and changes made by a running undo or redo must not
    // open a new one.
    return !sources.projectGesture.isProjectGestureOpen() && !sources.undoService.undoManager.isPerformingUndoRedo();
}

// --- Tempo -------------------------------------------------------------------------------------

juce::String DesktopHeaderTempoEditor::headerTempoText() const
{
    return tempoText(sources.sequencer.getSequencerTempoBpm());
}

void DesktopHeaderTempoEditor::stepTempo(int delta)
{
    // Fractions survive a step: 97.5 goes to 98.5, while 319.5 plus 1 stops at 320.
    const auto bpm = std::clamp(sources.sequencer.getSequencerTempoBpm() + delta, minimumHeaderTempoBpm,
                                maximumHeaderTempoBpm);
    sources.session.setSequencerTempoBpm(sources.sequencer, bpm);
}

bool DesktopHeaderTempoEditor::canStepTempo(int delta) const
{
    const auto bpm = sources.sequencer.getSequencerTempoBpm();
    // A step that would overshoot is still allowed, since stepTempo limits it: at 319.5 up is
    // possible, at 320 it is not. A delta of 0 is judged like a step up.
    return delta < 0 ? bpm > minimumHeaderTempoBpm : bpm < maximumHeaderTempoBpm;
}

void DesktopHeaderTempoEditor::typeTempo(const juce::String& text)
{
    // The parser has already limited the value, so typing 500 sets 320.
    if (const auto bpm = parseTempoText(text))
        sources.session.setSequencerTempoBpm(sources.sequencer, *bpm);
}

void DesktopHeaderTempoEditor::beginHeaderTempoUndoGesture()
{
    if (!canBeginHeaderGesture())
        return;
    // Stored only after the check above; finishing relies on an empty value when the gesture was
    // refused.
    headerTempoGestureStart = sources.sequencer.getSequencerTempoBpm();
    sources.projectGesture.beginProjectSnapshotUndoGesture("Change TEMPO");
}

void DesktopHeaderTempoEditor::finishHeaderTempoUndoGesture()
{
    // Without a start value this drag never opened the project gesture (another one was open,
    // for instance a tempo change still stretching its clips): that one is not ours to close.
    if (!headerTempoGestureStart.has_value())
        return;
    // Taking the value also clears it, so a second finish call returns early and closes nothing.
    const auto start = *std::exchange(headerTempoGestureStart, std::nullopt);
    const auto current = sources.sequencer.getSequencerTempoBpm();
    // Tempos are floating point, so a tiny difference counts as no change: 120 to 120.0005 is
    // cancelled.
    if (std::abs(start - current) <= 0.001)
    {
        sources.projectGesture.cancelProjectSnapshotUndoGesture();
        return;
    }
    const auto name = "Change TEMPO to " + tempoText(current);
    // With clips to stretch the gesture stays open; the last stretch finishes it.
    if (!sources.heldTempoStretches.startHeldTempoAudioClipStretchesForTempoGesture(name))
        sources.projectGesture.finishProjectSnapshotUndoGesture(name);
}

// --- Signature ---------------------------------------------------------------------------------

HeaderSignature DesktopHeaderTempoEditor::currentSignature() const
{
    return { sources.sequencer.getSequencerSignatureNumerator(), sources.sequencer.getSequencerSignatureDenominator() };
}

juce::String DesktopHeaderTempoEditor::headerSignatureText() const
{
    const auto [numerator, denominator] = currentSignature();
    return signatureText(numerator, denominator);
}

void DesktopHeaderTempoEditor::stepSignature(int delta)
{
    // Steps from what the sequencer has now, not from a value kept here.
    const auto [numerator, denominator] = steppedSignature(currentSignature(), delta);
    sources.session.setSequencerSignature(sources.sequencer, numerator, denominator);
}

void DesktopHeaderTempoEditor::typeSignature(const juce::String& text)
{
    if (const auto signature = parseSignatureText(text))
        sources.session.setSequencerSignature(sources.sequencer, signature->first, signature->second);
}

void DesktopHeaderTempoEditor::beginHeaderSignatureUndoGesture()
{
    if (!canBeginHeaderGesture())
        return;
    headerSignatureGestureStart = currentSignature();
    sources.projectGesture.beginProjectSnapshotUndoGesture("Change SIGNATURE");
}

void DesktopHeaderTempoEditor::finishHeaderSignatureUndoGesture()
{
    // As with the tempo, no start value means the open gesture belongs to someone else.
    if (!headerSignatureGestureStart.has_value())
        return;
    const auto start = *std::exchange(headerSignatureGestureStart, std::nullopt);
    const auto current = currentSignature();
    // Whole numbers compare exactly, so stepping from 4/4 to 3/4 and back records nothing.
    if (start == current)
    {
        sources.projectGesture.cancelProjectSnapshotUndoGesture();
        return;
    }
    // No clip stretches follow a signature change, so the gesture is closed at once, for example
    // as "Change SIGNATURE 4/4 to 6/8".
    sources.projectGesture.finishProjectSnapshotUndoGesture("Change SIGNATURE " + signatureText(start.first, start.second)
                                                            + " to " + signatureText(current.first, current.second));
}

void DesktopHeaderTempoEditor::forgetHeaderGestureStarts()
{
    // A finish call that arrives after this finds no start value and leaves the project gesture
    // alone.
    headerTempoGestureStart.reset();
    headerSignatureGestureStart.reset();
}

} // namespace nolk::desktop
