/*
 * Fills the details column from the edited pattern and turns stepper clicks into session commands.
 * refreshDetails() writes the texts and limits, and stepValue() applies a click. Both use the same
 * defaults and ranges, which must be changed together, or an arrow would offer a step that the
 * clamp swallows. Edits first go through ensurePattern(), so a click on an empty group creates the
 * pattern it changes. Each handled click ends in refreshFromModel(), which shows what the model
 * really holds.
 */
#include "desktop/patterns/DesktopStepsWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragCard.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>
#include <cmath>

// The details column: the pattern's title, the steppers for its slot and settings and the
// probability of one pad, and the preview card.

namespace nolk::desktop
{
namespace
{
// These values are positions in valueSteppers, so they must match the order in which the steppers
// are stored there.
enum StepperIndex : int
{
    patternStepper = 0,
    tempoStepper = 1,
    barsStepper = 2,
    signatureStepper = 3,
    timingStepper = 4,
    swingStepper = 5,
    humanizeStepper = 6,
    padProbabilityStepper = 7,
};

// The shown tempo and the base for a step both come from here, so a step starts from the whole
// number on screen: 120.4 plus 1 gives 121.
int roundedTempo(const audio::PadAuditionEngine* engine)
{
    return engine != nullptr ? static_cast<int>(std::lround(engine->getSequencerTempoBpm())) : 120;
}
} // namespace

void DesktopStepsWorkspace::wireValueSteppers()
{
    for (int index = 0; index < static_cast<int>(valueSteppers.size()); ++index)
    {
        auto& stepper = *valueSteppers[static_cast<std::size_t>(index)];
        // The callback is looked up when the gesture happens, so the host may set it after wiring.
        // The check matters because calling an empty std::function throws.
        stepper.onEditGestureStart = [this] {
            if (onUndoGestureBegin)
                onUndoGestureBegin();
        };
        stepper.onEditGestureEnd = [this] {
            if (onUndoGestureEnd)
                onUndoGestureEnd();
        };
        // The index is captured by value, as the loop variable is gone by the time the stepper is
        // used.
        stepper.onStep = [this, index](int delta) { stepValue(index, delta); };
    }
}

juce::String DesktopStepsWorkspace::patternValueText() const
{
    return editedPattern() != nullptr ? patternSlotText(slotOfPattern(editedPatternId)) : juce::String("--");
}

juce::String DesktopStepsWorkspace::signatureText() const
{
    const auto* pattern = editedPattern();
    if (pattern == nullptr)
        return "4/4";
    return juce::String(pattern->signatureNumerator) + "/" + juce::String(pattern->signatureDenominator);
}

juce::String DesktopStepsWorkspace::patternTitleText() const
{
    const auto* pattern = editedPattern();
    // The desktop:: prefix picks the free function; without it the name would find this member,
    // which takes no arguments.
    return desktop::patternTitleText(pattern, pattern != nullptr ? slotOfPattern(editedPatternId) : -1);
}

void DesktopStepsWorkspace::refreshDetails()
{
    const auto* pattern = editedPattern();
    const bool hasEngine = engine != nullptr;
    const bool hasPattern = pattern != nullptr;
    const auto set = [this](int index, const juce::String& text, bool down, bool up) {
        auto& stepper = *valueSteppers[static_cast<std::size_t>(index)];
        stepper.setValueText(text);
        stepper.setCanStepDown(down);
        stepper.setCanStepUp(up);
    };

    set(patternStepper, patternValueText(), hasEngine && slotOfPattern(editedPatternId) > 0, hasEngine);

    const int tempo = roundedTempo(engine);
    set(tempoStepper, juce::String(tempo), hasEngine && tempo > 30, hasEngine && tempo < 320);

    // Without a pattern the column shows default values, and the up arrows stay enabled as long as
    // there is an engine, because the first step creates a pattern.
    const int bars = hasPattern ? pattern->bars : 2;
    // The pattern's metrics set the lower limit, so the down arrow goes off at that number of bars
    // even when it is above 1.
    const int minimumBars = hasPattern ? sequencer::patternMetrics(*pattern).minimumBars : 1;
    set(barsStepper, juce::String(bars), hasEngine && minimumBars < bars, hasEngine && (!hasPattern || bars < 8));

    set(signatureStepper, signatureText(), hasEngine, hasEngine);
    set(timingStepper, hasPattern ? juce::String(sequencer::timingDivisionName(pattern->timing)) : juce::String("1/16"),
        hasEngine, hasEngine);

    const int swing = hasPattern ? pattern->swingPercent : 50;
    set(swingStepper, juce::String(swing), hasEngine && swing > 50, hasEngine && (!hasPattern || swing < 75));

    const int humanize = hasPattern ? pattern->humanizePercent : 0;
    set(humanizeStepper, juce::String(humanize), hasEngine && humanize > 0, hasEngine && (!hasPattern || humanize < 99));

    // A pad without a phrase in this pattern shows 0, and its up arrow stays enabled.
    const auto* phrase = phraseForPad(activeGlobalPadIndex());
    const int probability = phrase != nullptr ? phrase->probabilityPercent : 0;
    set(padProbabilityStepper, juce::String(probability), hasEngine && probability > 0,
        hasEngine && (phrase == nullptr || probability < 99));
}

// Pattern, signature and timing have their own methods, which also refresh. The other steppers
// share the path below, where even a tempo step first makes sure of a pattern.
void DesktopStepsWorkspace::stepValue(int index, int delta)
{
    if (index == patternStepper)
    {
        stepPattern(delta);
        return;
    }
    if (index == signatureStepper)
    {
        stepSignature(delta);
        return;
    }
    if (index == timingStepper)
    {
        stepTiming(delta);
        return;
    }
    if (ensurePattern())
    {
        // Read only after ensurePattern(), which may have switched editedPatternId to another
        // pattern.
        const auto* pattern = editedPattern();
        auto& sequencer = *sessionEngine;
        switch (index)
        {
        case tempoStepper:
            // Clamping after the addition lets a large step land on the limit: 318 plus 5 gives
            // 320.
            session.setSequencerTempoBpm(sequencer, std::clamp(roundedTempo(engine) + delta, 30, 320));
            break;
        case barsStepper:
        {
            const int minimumBars = pattern != nullptr ? sequencer::patternMetrics(*pattern).minimumBars : 1;
            const int bars = (pattern != nullptr ? pattern->bars : 2) + delta;
            // With 4 bars and a minimum of 3, a step of -2 gives 3 rather than 2.
            session.setSequencerPatternBars(sequencer, editedPatternId, std::clamp(bars, minimumBars, 8));
            break;
        }
        case swingStepper:
            session.setSequencerPatternSwing(sequencer, editedPatternId,
                                             std::clamp((pattern != nullptr ? pattern->swingPercent : 50) + delta, 50, 75));
            break;
        case humanizeStepper:
            session.setSequencerPatternHumanize(
                sequencer, editedPatternId,
                std::clamp((pattern != nullptr ? pattern->humanizePercent : 0) + delta, 0, 99));
            break;
        case padProbabilityStepper:
        {
            const int pad = activeGlobalPadIndex();
            const auto* phrase = phraseForPad(pad);
            const int value = std::clamp((phrase != nullptr ? phrase->probabilityPercent : 0) + delta, 0, 99);
            session.setSequencerPadPhraseProbability(sequencer, editedPatternId, pad, value);
            break;
        }
        default:
            break;
        }
    }
    // Runs even when no pattern could be had, so the steppers return to the model's values.
    refreshFromModel();
}

void DesktopStepsWorkspace::stepPattern(int delta)
{
    if (engine == nullptr)
        return;
    const int group = selectedGroupIndex();
    const int count = engine->sequencerPatternEngine().getPatternCountForGroup(group);
    if (count == 0)
    {
        // An empty group gets its first pattern whatever the direction of the step.
        selectPatternForGroupSlot(group, 0, true);
    }
    else
    {
        const int slot = editedPattern() != nullptr ? slotOfPattern(editedPatternId) : -1;
        // An unknown slot (-1) counts as slot 0, and steps below the first pattern stop at 0: slot
        // 1 with delta -3 stays at 0.
        const int target = std::max(0, slot <= 0 ? delta : slot + delta);
        // Existing slots are only selected. With 3 patterns, slot 2 and delta 4 the target is 6,
        // so a pattern is created at slot 3 and the slots stay without gaps.
        if (target < count)
            selectPatternForGroupSlot(group, target, false);
        else if (delta > 0)
            selectPatternForGroupSlot(group, count, true); // one new pattern, however far past the end
    }
    refreshFromModel();
}

void DesktopStepsWorkspace::stepSignature(int delta)
{
    if (ensurePattern())
    {
        const auto* pattern = editedPattern();
        // 4/4 is the starting point without a pattern, the same signature that signatureText()
        // shows then.
        const auto [numerator, denominator] = steppedSignature(pattern != nullptr ? pattern->signatureNumerator : 4,
                                                               pattern != nullptr ? pattern->signatureDenominator : 4,
                                                               delta);
        session.setSequencerPatternSignature(*sessionEngine, editedPatternId, numerator, denominator);
    }
    refreshFromModel();
}

void DesktopStepsWorkspace::stepTiming(int delta)
{
    if (ensurePattern())
    {
        const auto* pattern = editedPattern();
        // An empty optional tells steppedTiming() that there is no current division to step from.
        const auto current = pattern != nullptr ? std::optional(pattern->timing) : std::nullopt;
        session.setSequencerPatternTiming(*sessionEngine, editedPatternId, steppedTiming(current, delta));
    }
    refreshFromModel();
}

void DesktopStepsWorkspace::showPatternOptions()
{
    // The pattern menu arrives with its own work; until then the button does nothing.
}

// Phrases can exist without events, so having a phrase is not enough; one event in one phrase is.
bool DesktopStepsWorkspace::patternHasEvents() const
{
    const auto* pattern = editedPattern();
    if (pattern == nullptr)
        return false;
    return std::any_of(pattern->padPhrases.begin(), pattern->padPhrases.end(),
                       [](const sequencer::PadPhrase& phrase) { return !phrase.events.empty(); });
}

void DesktopStepsWorkspace::drawPatternPreviewClip(juce::Graphics& g)
{
    const auto* pattern = editedPattern();
    // Nothing is drawn when the area is too small for the card, or when the pattern is missing or
    // has no events.
    if (!patternPreviewCardFits(previewArea) || pattern == nullptr || !patternHasEvents())
        return;
    drawPatternDragCard(g, patternPreviewCardArea(previewArea), patternTitleText(), pattern->bars,
                        pattern->signatureNumerator, pattern->signatureDenominator, pattern->groupIndex,
                        patternPreviewNotesForPattern(*pattern), theme, false, std::nullopt);
}

} // namespace nolk::desktop
