// The SEQUENCE page: construction, the host's operations, the sequence selection, the controls
// popup with its two steppers, and the session's notifications.
#include "desktop/patterns/DesktopSequenceWorkspace.h"
#include "desktop/patterns/EmbeddedPadGridForwarding.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Sequence.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Bar length used while no sequence is selected.
constexpr std::int64_t defaultTicksPerBar = 384;
// The BARS stepper's up arrow goes off when this count is reached.
constexpr int maximumSequenceBars = 64;

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

// Turns a sequence's number into its position in the list. The two differ once numbers have gaps:
// in 1, 2, 5 the number 5 is at position 2. A number that is not in the list gives -1.
int indexOfSequence(const sequencer::SequencerSequenceEngine& sequences, std::uint8_t number)
{
    for (int i = 0; i < sequences.getSequenceCount(); ++i)
        if (sequences.getSequenceNumberAt(i) == number)
            return i;
    return -1;
}
} // namespace

DesktopSequenceWorkspace::DesktopSequenceWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse),
      session(sessionToUse),
      padsWorkspace(themeToUse, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, false),
      playhead(themeToUse),
      selector(themeToUse),
      options(themeToUse, "...")
{
    theme.addListener(*this);
    session.addListener(*this);

    addAndMakeVisible(selector);
    selector.onClick = [this] { toggleSequenceControlsPopup(); };
    addAndMakeVisible(options);
    options.setTrackingOverride(1.0f);
    options.onClick = [this] { showSequenceOptionsMenu(); };
    // The steppers must exist before refreshSequenceControls() below, which returns without doing
    // anything when there are fewer than two.
    createValueSteppers();

    rename = std::make_unique<DesktopSequenceRenameOverlay>(theme);
    addChildComponent(*rename);
    refreshSequenceControls();

    // The host lets clicks on its empty parts through to the page, while the pads inside it still
    // receive theirs.
    padsHost.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsHost);
    padsHost.addAndMakeVisible(padsWorkspace);
    forwardEmbeddedPadGridRequests(padsWorkspace, *this);
    // The grid plays only while this page is the current one.
    padsWorkspace.setUiActive(false);

    // Added last, so it starts above the children added before it; the rename panel brings itself
    // to the front when opened.
    addAndMakeVisible(playhead);
}

// The frame callback and the timer stop first, so neither can run on a page that is being taken
// apart. The session and the theme may outlive the page and must not keep a pointer to it.
DesktopSequenceWorkspace::~DesktopSequenceWorkspace()
{
    vblankAttachment.reset();
    stopTimer();
    session.removeListener(*this);
    theme.removeListener(*this);
}

// Builds the popup's steppers, hidden until the popup opens. Their order is a fixed rule: index 0
// is the sequence and index 1 the bars, here and in refreshSequenceControls(). Both bracket their
// edits with the same undo callbacks, which are looked up at the time of the gesture and so may be
// set later.
void DesktopSequenceWorkspace::createValueSteppers()
{
    for (const auto* label : { "SEQUENCE", "BARS" })
    {
        auto stepper = std::make_unique<ui::ValueStepperComponent>(theme);
        stepper->setLabel(label);
        stepper->onEditGestureStart = [this] {
            if (onUndoGestureBegin)
                onUndoGestureBegin();
        };
        stepper->onEditGestureEnd = [this] {
            if (onUndoGestureEnd)
                onUndoGestureEnd();
        };
        addChildComponent(*stepper);
        valueSteppers.push_back(std::move(stepper));
    }
    valueSteppers[0]->onStep = [this](int delta) {
        stepSequence(delta);
        refreshSequenceControls();
        repaint();
    };
    valueSteppers[1]->onStep = [this](int delta) { stepBars(delta); };
}

// The command takes a total, not a difference: at 4 bars a step of 1 sends 5. The controls are
// refreshed even if nothing was written, so they show what the engine really holds.
void DesktopSequenceWorkspace::stepBars(int delta)
{
    const int bars = sequenceBars();
    if (engine != nullptr && ensureSequence(false))
        session.setSequencerSequenceBars(*sessionEngine, selectedSequenceNumber, bars + delta);
    refreshSequenceControls();
    repaint();
}

// --- Host operations ----------------------------------------------------------------------------

void DesktopSequenceWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    // engine and sessionEngine change together. Other methods test engine and then dereference
    // sessionEngine, so one without the other would crash. The steps after it read the selection,
    // which is why it is reset and synced before the controls are refreshed.
    engine = newEngine;
    sessionEngine = engine != nullptr ? std::make_unique<runtime::EngineSessionSequencer>(*engine) : nullptr;
    // 0 stands for no selection.
    if (engine == nullptr)
        selectedSequenceNumber = 0;
    padsWorkspace.setAuditionEngine(engine);
    updateTimerState();
    syncSequenceFromPlayback();
    refreshSequenceControls();
    // The pools list the new engine's patterns (none without one).
    rebuildPoolItems();
    syncPlayheadOverlay(nowSeconds());
    repaint();
}

void DesktopSequenceWorkspace::setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    optionsMenuOverlay = overlay;
}

// A repeated call with the same state leaves at once, without touching the pads or the timer.
void DesktopSequenceWorkspace::setUiActive(bool active)
{
    if (uiActive == active)
        return;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    updateTimerState();
    syncPlayheadOverlay(nowSeconds());
}

// The pad grid needs both conditions: the page is the current one and it is really on screen.
// isShowing() also turns false when a parent is hidden.
void DesktopSequenceWorkspace::visibilityChanged()
{
    padsWorkspace.setUiActive(uiActive && isShowing());
    updateTimerState();
    syncPlayheadOverlay(nowSeconds());
}

// --- Session notifications ----------------------------------------------------------------------

void DesktopSequenceWorkspace::projectSequencerChanged(runtime::ProjectSession&)
{
    // The selection is settled first, because the controls and the playhead are worked out from
    // it.
    syncSequenceFromPlayback();
    refreshSequenceControls();
    rebuildPoolItems();
    syncPlayheadOverlay(nowSeconds());
    repaintWhatShowsDifferently();
}

void DesktopSequenceWorkspace::projectPlaybackTargetChanged(runtime::ProjectSession&)
{
    syncSequenceFromPlayback();
    refreshSequenceControls();
    syncPlayheadOverlay(nowSeconds());
    repaint();
}

void DesktopSequenceWorkspace::projectModelChanged(runtime::ProjectSession&)
{
    syncPlayheadOverlay(nowSeconds());
    repaint();
}

// --- Sequence selection -------------------------------------------------------------------------

const sequencer::Sequence* DesktopSequenceWorkspace::selectedSequence() const
{
    // Without an engine this is null, so callers have to check the result.
    return engine != nullptr ? engine->sequencerSequenceEngine().findSequence(selectedSequenceNumber) : nullptr;
}

std::int64_t DesktopSequenceWorkspace::selectedTicksPerBar() const
{
    const auto* sequence = selectedSequence();
    // Held at 1 or more, so a length built from it cannot be 0.
    return sequence != nullptr ? std::max<std::int64_t>(1, sequencer::ticksPerBar(*sequence)) : defaultTicksPerBar;
}

// The sequence set for playback wins. Failing that, a selection that still exists is kept;
// otherwise the first sequence in the list is taken, or 0 if the list is empty. With 3 and 5 in
// the list, no valid playback sequence and 7 selected, the selection becomes 3.
void DesktopSequenceWorkspace::syncSequenceFromPlayback()
{
    if (engine == nullptr)
        return;
    const auto& sequences = engine->sequencerSequenceEngine();
    const auto playing = engine->getSequencerPlaybackSequenceNumber();
    if (sequences.hasSequence(playing))
        selectedSequenceNumber = playing;
    else if (!sequences.hasSequence(selectedSequenceNumber))
        selectedSequenceNumber = sequences.getSequenceCount() > 0 ? sequences.getSequenceNumberAt(0) : 0;
}

// Makes sure there is a sequence to edit and selects it. It tries the engine's playback sequence,
// then the session's active target, then the first in the list, and creates one if the list is
// empty. It can therefore change both the selection and the project, and editing code has to read
// selectedSequenceNumber after the call.
bool DesktopSequenceWorkspace::ensureSequence(bool keepSongPlayback)
{
    if (engine == nullptr)
        return false;
    const auto& sequences = engine->sequencerSequenceEngine();
    auto candidate = engine->getSequencerPlaybackSequenceNumber();
    // The session's target is asked only when the engine's number matches no existing sequence.
    if (!sequences.hasSequence(candidate))
    {
        const auto target = session.getActivePlaybackTarget();
        if (target.isSequence() && target.sequenceNumber().has_value())
            candidate = target.sequenceNumber()->value();
    }
    if (sequences.hasSequence(candidate))
    {
        selectedSequenceNumber = candidate;
        session.setSequencerPlaybackSequence(*sessionEngine, candidate, false, keepSongPlayback);
        return true;
    }
    if (sequences.getSequenceCount() > 0)
    {
        const auto first = sequences.getSequenceNumberAt(0);
        selectedSequenceNumber = first;
        return session.setSequencerPlaybackSequence(*sessionEngine, first, true, keepSongPlayback);
    }
    std::uint8_t created = 0;
    const bool made = session.createSequencerSequence(*sessionEngine, "SEQUENCE 1", created, keepSongPlayback);
    // A failed creation leaves the selection as it was.
    if (made)
        selectedSequenceNumber = created;
    return made;
}

// Steps by position, not by number, and a step past the end creates a sequence. With 1, 2, 5 and 2
// selected, a step up goes to 5; another gives target 3, equal to the count, and adds one. On an
// empty list a step in either direction just makes sure that one exists.
void DesktopSequenceWorkspace::stepSequence(int delta)
{
    if (delta == 0 || engine == nullptr)
        return;
    const auto& sequences = engine->sequencerSequenceEngine();
    const int count = sequences.getSequenceCount();
    if (count == 0)
    {
        ensureSequence(false);
        return;
    }
    syncSequenceFromPlayback();
    // A selection missing from the list counts as position 0 instead of -1.
    const int index = std::max(0, indexOfSequence(sequences, selectedSequenceNumber));
    const int target = index + delta;
    if (delta < 0 || target < count)
    {
        // The clamp makes a step down from the first sequence land on itself, and the check below
        // then sends no command.
        const auto number = sequences.getSequenceNumberAt(std::clamp(target, 0, count - 1));
        if (number >= 1 && number <= 99 && number != selectedSequenceNumber)
        {
            selectedSequenceNumber = number;
            session.setSequencerPlaybackSequence(*sessionEngine, number, true, false);
        }
        return;
    }
    std::uint8_t created = 0;
    if (session.createSequencerSequence(*sessionEngine, "", created, false))
        selectedSequenceNumber = created;
}

// Stepping up is possible while a next sequence exists or another may be created. With 99
// sequences none is added, so only the last position refuses.
bool DesktopSequenceWorkspace::canStepSequenceUp() const
{
    if (engine == nullptr)
        return false;
    const auto& sequences = engine->sequencerSequenceEngine();
    const int count = sequences.getSequenceCount();
    const int index = indexOfSequence(sequences, selectedSequenceNumber);
    return count == 0 || index < 0 || count < 99 || index < count - 1;
}

// Works out the bars from the length in ticks when there is one, otherwise from the sequence's own
// bar count. Without an engine or a sequence the answer is 1.
int DesktopSequenceWorkspace::sequenceBars() const
{
    if (engine == nullptr)
        return 1;
    const auto length = engine->sequencerSequenceEngine().getSequenceLengthTicks(engine->sequencerPatternEngine(),
                                                                                  selectedSequenceNumber);
    const auto* sequence = selectedSequence();
    if (length > 0)
    {
        const auto perBar = sequence != nullptr ? std::max<std::int64_t>(1, sequencer::ticksPerBar(*sequence))
                                                : defaultTicksPerBar;
        // Rounds up, so a started bar counts as a whole one: at 384 ticks a bar, 1000 ticks give
        // 1383 / 384 = 3 bars, while exactly 768 give 2.
        return static_cast<int>((length + perBar - 1) / perBar);
    }
    return sequence != nullptr ? std::max(1, static_cast<int>(sequence->bars)) : 1;
}

// The length in whole bars, which can exceed the engine's tick count: 1000 ticks at 384 a bar
// become 1152.
std::int64_t DesktopSequenceWorkspace::sequenceLengthTicks() const
{
    return selectedTicksPerBar() * std::max(1, sequenceBars());
}

void DesktopSequenceWorkspace::refreshSequenceControls()
{
    if (valueSteppers.size() < 2)
        return;
    // With nothing selected the page shows 1 rather than 0.
    const auto shown = juce::String(selectedSequenceNumber == 0 ? 1 : static_cast<int>(selectedSequenceNumber));
    selector.setButtonText(shown);
    auto& sequenceControl = *valueSteppers[0];
    sequenceControl.setValueText(shown);
    const int index = engine != nullptr ? indexOfSequence(engine->sequencerSequenceEngine(), selectedSequenceNumber) : -1;
    // Off for the first sequence, and also for -1, when the selection is not in the list.
    sequenceControl.setCanStepDown(index > 0);
    sequenceControl.setCanStepUp(canStepSequenceUp());

    auto& barsControl = *valueSteppers[1];
    const int bars = sequenceBars();
    barsControl.setValueText(juce::String(bars));
    barsControl.setCanStepDown(bars > 1);
    barsControl.setCanStepUp(bars < maximumSequenceBars);
}

// --- Controls popup ----------------------------------------------------------------------------

void DesktopSequenceWorkspace::toggleSequenceControlsPopup()
{
    controlsPopupOpen = !controlsPopupOpen;
    // The steppers get their places before they are shown, so they do not appear at old positions.
    layoutSequenceControlsPopup();
    for (auto& stepper : valueSteppers)
    {
        stepper->setVisible(controlsPopupOpen);
        // Other children share the page, and a stepper behind them could not be seen or clicked.
        if (controlsPopupOpen)
            stepper->toFront(false);
    }
    repaint();
}

// Unlike the toggle, this can be called when the popup is already closed; it also ends a drag in
// progress.
void DesktopSequenceWorkspace::closeSequenceControlsPopup()
{
    controlsPopupOpen = false;
    for (auto& stepper : valueSteppers)
        stepper->setVisible(false);
    clearDragState();
    repaint();
}

void DesktopSequenceWorkspace::layoutSequenceControlsPopup()
{
    if (valueSteppers.size() < 2)
        return;
    // The popup is placed from the selector and the page size, so it has to be worked out anew
    // after either changes.
    controlsPopupBounds = sequenceControlsPopupBounds(selector.getBounds(), getWidth(), getHeight());
    for (int i = 0; i < 2; ++i)
        valueSteppers[static_cast<std::size_t>(i)]->setBounds(sequenceControlsStepperBounds(controlsPopupBounds, i));
}

// Puts the drag and pool scrolling state back to rest: 0 means no pattern, -1 no group or column.
void DesktopSequenceWorkspace::clearDragState()
{
    draggedPatternId = 0;
    draggedGroup = -1;
    draggedStartTick = 0;
    draggingFromTimeline = false;
    scrollingPoolColumn = -1;
    draggingPoolScrollbar = false;
}

} // namespace nolk::desktop
