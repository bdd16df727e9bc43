#pragma once

#include "desktop/controller/DesktopHeaderTempoText.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

class DesktopHeldTempoStretches;
class DesktopProjectUndoGesture;
class DesktopUndoRedoService;

// What the header's tempo and signature steppers call: text, steps, typed values and the undo
// gestures around a drag or an edit. A gesture that changed nothing records nothing; a tempo
// change records its step only after the clips that hold their tempo were stretched again.
// Message thread only.
class DesktopHeaderTempoEditor
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        DesktopUndoRedoService& undoService;
        DesktopProjectUndoGesture& projectGesture;
        DesktopHeldTempoStretches& heldTempoStretches;
    };

    explicit DesktopHeaderTempoEditor(Sources sources);

    juce::String headerTempoText() const;
    void stepTempo(int delta);
    bool canStepTempo(int delta) const;
    // Text that does not parse changes nothing.
    void typeTempo(const juce::String& text);
    void beginHeaderTempoUndoGesture();
    void finishHeaderTempoUndoGesture();

    juce::String headerSignatureText() const;
    void stepSignature(int delta);
    void typeSignature(const juce::String& text);
    void beginHeaderSignatureUndoGesture();
    void finishHeaderSignatureUndoGesture();

    // A cancelled project gesture takes the header gestures' start values with it.
    void forgetHeaderGestureStarts();

private:
    bool canBeginHeaderGesture() const;
    HeaderSignature currentSignature() const;

    Sources sources;
    std::optional<double> headerTempoGestureStart;
    std::optional<HeaderSignature> headerSignatureGestureStart;
};

} // namespace nolk::desktop
