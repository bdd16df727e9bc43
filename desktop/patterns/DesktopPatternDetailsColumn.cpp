/*
 * Shows the edited pattern's settings in a row of steppers and writes their steps back. A value
 * step asks the host to ensure that a pattern exists, sends a clamped value through the session
 * and ends with the host's refresh, while refreshDetails turns the model into texts and enabled
 * arrows. The pattern is looked up through the host's id each time, so no pointer to it is kept
 * here. layout sets the two areas on which painting and the repaint checks rely.
 */
#include "desktop/patterns/DesktopPatternDetailsColumn.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/PatternDragCard.h"
#include "desktop/patterns/PatternPageSelection.h"
#include "desktop/patterns/StepsPageLayout.h"
#include "desktop/patterns/StepsPageRules.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

// The column's steppers, texts, layout and painting.

namespace nolk::desktop
{
namespace
{
int roundedTempo(const audio::PadAuditionEngine* engine)
{
    // Rounds to a whole tempo. At 127.6 the stepper shows 128 and a step up writes 129, so the
    // fraction is lost with the first step. Without an engine it shows 120.
    return engine != nullptr ? static_cast<int>(std::lround(engine->getSequencerTempoBpm())) : 120;
}
} // namespace

// The page, host, theme and session are held by reference and must outlive the column. The
// controls become children of the page, since the column is not a component itself.
DesktopPatternDetailsColumn::DesktopPatternDetailsColumn(juce::Component& pageToUse, PatternDetailsHost& hostToUse,
                                                         ui::ThemeSettings& themeToUse,
                                                         runtime::ProjectSession& sessionToUse)
    : page(pageToUse), host(hostToUse), theme(themeToUse), session(sessionToUse), options(themeToUse, "..."),
      rename(themeToUse)
{
    options.setTrackingOverride(1.0f);
    options.onClick = [this] { showPatternOptions(); };
    page.addAndMakeVisible(options);

    // The order must match StepperIndex: the position here is also the place in `steppers` and the
    // index that stepValue receives.
    static constexpr std::array<const char*, 8> labels { "PATTERN", "TEMPO", "BARS", "SIG",
                                                         "TIMING", "SWING", "HUMANIZE", "PAD PROP" };
    for (int index = 0; index < static_cast<int>(labels.size()); ++index)
    {
        auto stepper = std::make_unique<ui::ValueStepperComponent>(theme);
        stepper->setLabel(labels[static_cast<std::size_t>(index)]);
        // A run of steps on one stepper is one undo step.
        stepper->onEditGestureStart = [this] { host.beginDetailsGesture(); };
        stepper->onEditGestureEnd = [this] { host.endDetailsGesture(); };
        stepper->onStep = [this, index](int delta) { stepValue(index, delta); };
        page.addAndMakeVisible(*stepper);
        steppers.push_back(std::move(stepper));
    }
    // These two are hidden, not left out, so that the indices of the others and the rectangles in
    // layout still line up.
    steppers[tempoStepper]->setVisible(false);
    steppers[signatureStepper]->setVisible(false);

    // Added last, so it lies above the other controls, and without being made visible, so it
    // starts closed.
    page.addChildComponent(rename);
}

DesktopPatternDetailsColumn::~DesktopPatternDetailsColumn()
{
    // A component takes itself off its parent when it is destroyed, so the page must still exist
    // here.
    steppers.clear();
}

const sequencer::Pattern* DesktopPatternDetailsColumn::editedPattern() const
{
    const auto* engine = host.getAuditionEngine();
    const auto id = host.getEditedPatternId();
    // Null without an engine, with id 0, or when the engine does not find the id.
    return engine != nullptr && id != 0 ? engine->sequencerPatternEngine().findPattern(id) : nullptr;
}

const sequencer::PadPhrase* DesktopPatternDetailsColumn::padPhrase() const
{
    // A pattern can only be found through an engine, so this test also covers the engine used
    // below.
    if (editedPattern() == nullptr)
        return nullptr;
    return host.getAuditionEngine()->sequencerPatternEngine().findPadPhrase(host.getEditedPatternId(),
                                                                            host.detailsPadIndex());
}

int DesktopPatternDetailsColumn::editedSlot() const
{
    const auto* engine = host.getAuditionEngine();
    return engine != nullptr ? patternSlotInGroup(engine->sequencerPatternEngine(), host.getEditedPatternId()) : -1;
}

// --- Texts --------------------------------------------------------------------------------------

juce::String DesktopPatternDetailsColumn::patternValueText() const
{
    return editedPattern() != nullptr ? patternSlotText(editedSlot()) : juce::String("--");
}

juce::String DesktopPatternDetailsColumn::signatureText() const
{
    const auto* pattern = editedPattern();
    if (pattern == nullptr)
        return "4/4";
    return juce::String(pattern->signatureNumerator) + "/" + juce::String(pattern->signatureDenominator);
}

juce::String DesktopPatternDetailsColumn::patternTitleText() const
{
    const auto* pattern = editedPattern();
    return desktop::patternTitleText(pattern, pattern != nullptr ? editedSlot() : -1);
}

void DesktopPatternDetailsColumn::refreshDetails()
{
    const auto* engine = host.getAuditionEngine();
    const auto* pattern = editedPattern();
    const bool hasEngine = engine != nullptr;
    const bool hasPattern = pattern != nullptr;
    // Without an engine every arrow is off. With an engine but no pattern the default values show
    // and the upward arrows stay on, because the first step asks the host for a pattern. The
    // pattern stepper can go up even from the last slot, since that adds a new one.
    const auto set = [this](int index, const juce::String& text, bool down, bool up) {
        auto& stepper = *steppers[static_cast<std::size_t>(index)];
        stepper.setValueText(text);
        stepper.setCanStepDown(down);
        stepper.setCanStepUp(up);
    };

    set(patternStepper, patternValueText(), hasEngine && editedSlot() > 0, hasEngine);

    // The limits of 30 and 320 appear again in stepValue's clamp. If only one place changes, an
    // arrow stays on without effect or goes off too early.
    const int tempo = roundedTempo(engine);
    set(tempoStepper, juce::String(tempo), hasEngine && tempo > 30, hasEngine && tempo < 320);

    const int bars = hasPattern ? pattern->bars : 2;
    // Bars run from the pattern's own minimum to 8. With a minimum of 3 and 3 bars set, the down
    // arrow is off.
    const int minimumBars = hasPattern ? sequencer::patternMetrics(*pattern).minimumBars : 1;
    set(barsStepper, juce::String(bars), hasEngine && minimumBars < bars, hasEngine && (!hasPattern || bars < 8));

    set(signatureStepper, signatureText(), hasEngine, hasEngine);
    set(timingStepper, hasPattern ? juce::String(sequencer::timingDivisionName(pattern->timing)) : juce::String("1/16"),
        hasEngine, hasEngine);

    // The fallback of 50 and the range of 50 to 75 must agree with those in stepValue, or the
    // first step would not start from the number shown.
    const int swing = hasPattern ? pattern->swingPercent : 50;
    set(swingStepper, juce::String(swing), hasEngine && swing > 50, hasEngine && (!hasPattern || swing < 75));

    const int humanize = hasPattern ? pattern->humanizePercent : 0;
    set(humanizeStepper, juce::String(humanize), hasEngine && humanize > 0, hasEngine && (!hasPattern || humanize < 99));

    const auto* phrase = padPhrase();
    // A pad without a phrase reads as 0, so only the up arrow is on.
    const int probability = phrase != nullptr ? phrase->probabilityPercent : 0;
    set(padProbabilityStepper, juce::String(probability), hasEngine && probability > 0,
        hasEngine && (phrase == nullptr || probability < 99));
}

// --- Step handlers ------------------------------------------------------------------------------

void DesktopPatternDetailsColumn::stepValue(int index, int delta)
{
    // These three have handlers that do their own host refresh, so each returns here instead of
    // causing a second one.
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
    // Must come before the lookups below, as the pattern and its id may exist only after it. Its
    // true result is also what the dereference of sessionSequencer relies on.
    if (host.ensurePattern())
    {
        const auto* pattern = editedPattern();
        const auto id = host.getEditedPatternId();
        auto& sequencer = *host.sessionSequencer();
        switch (index)
        {
        case tempoStepper:
            session.setSequencerTempoBpm(sequencer, std::clamp(roundedTempo(host.getAuditionEngine()) + delta, 30, 320));
            break;
        case barsStepper:
        {
            const int minimumBars = pattern != nullptr ? sequencer::patternMetrics(*pattern).minimumBars : 1;
            // The step is added first and clamped afterwards: 4 bars with a minimum of 3 and a
            // delta of -2 give 2, which becomes 3.
            const int bars = (pattern != nullptr ? pattern->bars : 2) + delta;
            session.setSequencerPatternBars(sequencer, id, std::clamp(bars, minimumBars, 8));
            break;
        }
        case swingStepper:
            session.setSequencerPatternSwing(sequencer, id,
                                             std::clamp((pattern != nullptr ? pattern->swingPercent : 50) + delta, 50, 75));
            break;
        case humanizeStepper:
            session.setSequencerPatternHumanize(
                sequencer, id, std::clamp((pattern != nullptr ? pattern->humanizePercent : 0) + delta, 0, 99));
            break;
        case padProbabilityStepper:
        {
            // A missing phrase counts as 0, as in refreshDetails, so a first step of 1 writes 1.
            const auto* phrase = padPhrase();
            const int value = std::clamp((phrase != nullptr ? phrase->probabilityPercent : 0) + delta, 0, 99);
            session.setSequencerPadPhraseProbability(sequencer, id, host.detailsPadIndex(), value);
            break;
        }
        default:
            break;
        }
    }
    // Also reached when no pattern could be ensured, so the host refreshes after a step that wrote
    // nothing.
    host.refreshFromModel();
}

void DesktopPatternDetailsColumn::stepPattern(int delta)
{
    const auto* engine = host.getAuditionEngine();
    if (engine == nullptr)
        return;
    const int group = host.selectedGroupIndex();
    const int count = engine->sequencerPatternEngine().getPatternCountForGroup(group);
    // In an empty group a step in either direction asks for slot 0 to be created.
    if (count == 0)
    {
        host.selectPatternForGroupSlot(group, 0, true);
    }
    else
    {
        const int slot = editedPattern() != nullptr ? editedSlot() : -1;
        // From slot 0, or with no pattern, the target is delta itself, and it is never below 0.
        // With 4 patterns, a step of 1 from slot 2 selects slot 3. From slot 3, steps of 1 and of
        // 5 both lead to a new pattern in slot 4.
        const int target = std::max(0, slot <= 0 ? delta : slot + delta);
        if (target < count)
            host.selectPatternForGroupSlot(group, target, false);
        else if (delta > 0)
            host.selectPatternForGroupSlot(group, count, true); // one new pattern, however far past the end
    }
    host.refreshFromModel();
}

void DesktopPatternDetailsColumn::stepSignature(int delta)
{
    if (host.ensurePattern())
    {
        const auto* pattern = editedPattern();
        // Numerator and denominator are stepped and written as a pair. The 4/4 fallback is the one
        // that signatureText shows.
        const auto [numerator, denominator] = steppedSignature(pattern != nullptr ? pattern->signatureNumerator : 4,
                                                               pattern != nullptr ? pattern->signatureDenominator : 4,
                                                               delta);
        session.setSequencerPatternSignature(*host.sessionSequencer(), host.getEditedPatternId(), numerator,
                                             denominator);
    }
    host.refreshFromModel();
}

void DesktopPatternDetailsColumn::stepTiming(int delta)
{
    if (host.ensurePattern())
    {
        const auto* pattern = editedPattern();
        // Having no pattern is passed on as an empty optional, which leaves the starting point to
        // steppedTiming.
        const auto current = pattern != nullptr ? std::optional(pattern->timing) : std::nullopt;
        session.setSequencerPatternTiming(*host.sessionSequencer(), host.getEditedPatternId(),
                                          steppedTiming(current, delta));
    }
    host.refreshFromModel();
}

// --- Layout and painting ------------------------------------------------------------------------

void DesktopPatternDetailsColumn::layout(juce::Rectangle<int> column)
{
    const auto computed = calculatePatternDetailsLayout(column);
    titleArea = computed.titleArea;
    previewArea = computed.previewArea;
    options.setBounds(computed.optionsButton);
    // The computed rectangles must follow the order of the steppers and cover them all, the hidden
    // ones included.
    for (std::size_t index = 0; index < steppers.size(); ++index)
        steppers[index]->setBounds(computed.steppers[index]);
    // The rename panel covers the whole page, not just the column.
    rename.setBounds(page.getLocalBounds());
}

bool DesktopPatternDetailsColumn::patternHasEvents() const
{
    const auto* pattern = editedPattern();
    if (pattern == nullptr)
        return false;
    // Phrases may exist without events, so a non-empty list of phrases is not enough. The card and
    // the start of a drag both depend on this answer.
    return std::any_of(pattern->padPhrases.begin(), pattern->padPhrases.end(),
                       [](const sequencer::PadPhrase& phrase) { return !phrase.events.empty(); });
}

void DesktopPatternDetailsColumn::repaintWhatShowsDifferently()
{
    const auto title = patternTitleText();
    std::optional<ShownCard> card;
    const auto* pattern = editedPattern();
    // The condition must stay the same as in paint. An empty card counts as a value too, so a card
    // that disappears is a difference and its area gets cleared. Whatever else paint comes to draw
    // from the pattern belongs in ShownCard, or a change of it would leave the old picture
    // standing.
    if (patternPreviewCardFits(previewArea) && pattern != nullptr && patternHasEvents())
        card = ShownCard { pattern->bars, pattern->signatureNumerator, pattern->signatureDenominator,
                           pattern->groupIndex, patternPreviewNotesForPattern(*pattern), title };
    if (shownTitle.differs(title))
        page.repaint(titleArea);
    // Asked separately from the title, so that both records keep up with the model even when just
    // one of them changed.
    if (shownCard.differs(std::move(card)))
        page.repaint(previewArea);
}

bool DesktopPatternDetailsColumn::paintsWithin(juce::Rectangle<int> area) const
{
    // Goes by the areas alone, so it is true over the preview area even while no card is drawn
    // there.
    return area.intersects(titleArea) || area.intersects(previewArea);
}

void DesktopPatternDetailsColumn::paint(juce::Graphics& g) const
{
    const auto* pattern = editedPattern();
    // The same card as in createPatternDragImage, apart from its area and the flag after the
    // theme.
    if (patternPreviewCardFits(previewArea) && pattern != nullptr && patternHasEvents())
        drawPatternDragCard(g, patternPreviewCardArea(previewArea), patternTitleText(), pattern->bars,
                            pattern->signatureNumerator, pattern->signatureDenominator, pattern->groupIndex,
                            patternPreviewNotesForPattern(*pattern), theme, false, std::nullopt);

    // The title is drawn with or without a pattern, as patternTitleText has a text for both cases.
    g.setColour(theme.colour(ui::ThemeColourRole::desktopWorkspacePrimaryText));
    ui::drawFittedLine(g, patternTitleText(), titleArea, monoFont(14.0f, 1), 1.0f, juce::Justification::centredLeft);
}

} // namespace nolk::desktop
