/*
 * Builds the step page and keeps its pads, function buttons, step grid and details column showing
 * the same edited pattern. Session callbacks lead into refreshChildren(), which settles the
 * pattern first, then the page, and only then refreshes the children that read both. The pattern
 * id, page, bank, value lane and selected step are plain fields shared by these methods, so
 * whoever changes one must refresh what shows it. Without an engine the queries answer with
 * fallbacks such as 16 steps and no pattern. The timer merely refreshes the grid so that the
 * playhead moves.
 */
#include "desktop/patterns/DesktopStepsWorkspace.h"
#include "desktop/patterns/EmbeddedPadGridForwarding.h"
#include "desktop/patterns/PatternPageSelection.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/patterns/ViewPlayheads.h"
#include "desktop/workspace/PadsLeftColumnLayout.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// The position in this array is the button's index in clickFunctionButton(). Positions 1 to 6
// double as value lane numbers, while the texts at 0 and 7 are replaced by
// refreshFunctionButtons() as page and bank change.
constexpr std::array<const char*, 8> functionButtonTexts { "PAGE 1", "VEL", "PAN", "NUDGE", "KEY", "LENGTH", "SLICE",
                                                           "1-8" };
} // namespace

DesktopStepsWorkspace::DesktopStepsWorkspace(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse)
    : theme(themeToUse),
      session(sessionToUse),
      padsWorkspace(themeToUse, sessionToUse, ui::PadsWorkspaceComponent::LayoutMode::desktop, false),
      patternDetails(*this, *this, themeToUse, sessionToUse),
      valueEditorPopup(themeToUse)
{
    theme.addListener(*this);
    session.addListener(*this);

    // The host lets clicks through where it has no child, so it doesn't block the page, while the
    // pads inside it still receive theirs.
    padsHost.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsHost);
    padsHost.addAndMakeVisible(padsWorkspace);
    // Playing or opening a pad also brings its bank into view.
    forwardEmbeddedPadGridRequests(padsWorkspace, *this,
                                   [this](const domain::PadTrackId& pad) { syncPadScopeFromPad(pad); });

    for (int index = 0; index < 8; ++index)
    {
        auto button = std::make_unique<DesktopStepsFunctionButton>(theme, functionButtonTexts[static_cast<std::size_t>(index)]);
        button->onClick = [this, index] { clickFunctionButton(index); };
        addAndMakeVisible(*button);
        functionButtons.push_back(std::move(button));
    }

    for (int row = 0; row < rowCount; ++row)
    {
        // Cells are pushed row by row, and stepCell() relies on that order: row 2, column 3 is
        // entry 2 * 16 + 3 = 35.
        for (int column = 0; column < columnCount; ++column)
        {
            auto cell = std::make_unique<DesktopStepCellButton>(theme, row, column);
            cell->onClick = [this, row, column] { handleStepClick(row, column); };
            cell->onLongPress = [this, row, column] { return beginStepMove(row, column); };
            cell->onMoveDrag = [this](const juce::MouseEvent& event) {
                // The cell reports the event in its own coordinates; the move preview and the
                // target column work in the page's, hence the conversion.
                updateStepMove(event.getEventRelativeTo(this).position);
            };
            cell->onMoveEnd = [this](const juce::MouseEvent& event) {
                finishStepMove(event.getEventRelativeTo(this).position);
            };
            addAndMakeVisible(*cell);
            stepCells.push_back(std::move(cell));
        }
    }

    wireValueEditor();
    // Added last so that it lies above the step cells, and added hidden because it shows only
    // while a value is edited.
    addChildComponent(valueEditorPopup);

    // Needs the buttons and cells to exist already, since the refresh indexes into both lists.
    refreshFromModel();
}

DesktopStepsWorkspace::~DesktopStepsWorkspace()
{
    // The timer and both listener registrations call into this object, so they end before its
    // members are destroyed.
    stopTimer();
    session.removeListener(*this);
    theme.removeListener(*this);
}

// --- Host operations ----------------------------------------------------------------------------

void DesktopStepsWorkspace::setAuditionEngine(audio::PadAuditionEngine* newEngine)
{
    engine = newEngine;
    // The sequencer adapter wraps the engine by reference, so it is rebuilt with each engine and
    // exists exactly when the engine does. Methods that have checked engine for null may therefore
    // dereference sessionEngine.
    sessionEngine = engine != nullptr ? std::make_unique<runtime::EngineSessionSequencer>(*engine) : nullptr;
    padsWorkspace.setAuditionEngine(engine);
    applyTimerRule();
    refreshFromModel();
}

void DesktopStepsWorkspace::setUiActive(bool active)
{
    if (uiActive == active)
        return;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    applyTimerRule();
    if (uiActive)
    {
        refreshStepGrid();
        return;
    }
    // The timer has stopped by now, so no later tick would clear the playhead; the last lit column
    // is switched off by hand.
    for (auto& cell : stepCells)
    {
        if (cell->playhead)
        {
            cell->playhead = false;
            cell->repaint();
        }
    }
}

void DesktopStepsWorkspace::setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay)
{
    optionsMenuOverlay = overlay;
    padsWorkspace.setOptionsMenuOverlay(overlay);
}

// Runs the timer only while the page is active, has an engine and is on screen. It must be called
// again whenever one of these three changes.
void DesktopStepsWorkspace::applyTimerRule()
{
    if (uiActive && engine != nullptr && isShowing())
        startTimerHz(playheadTimerHz);
    else
        stopTimer();
}

void DesktopStepsWorkspace::visibilityChanged()
{
    // The embedded pads follow real visibility too, so they go idle when the page is hidden even
    // though uiActive stays set.
    padsWorkspace.setUiActive(uiActive && isShowing());
    applyTimerRule();
}

void DesktopStepsWorkspace::timerCallback()
{
    if (uiActive && engine != nullptr && isShowing())
        refreshStepGrid();
}

// --- Queries ------------------------------------------------------------------------------------

int DesktopStepsWorkspace::selectedGroupIndex() const
{
    return selectedPatternGroupIndex(session);
}

// Looks the pattern up afresh on every call, because it can disappear from the engine at any time.
// Id 0 means that none is chosen, and callers must handle null.
const sequencer::Pattern* DesktopStepsWorkspace::editedPattern() const
{
    if (engine == nullptr || editedPatternId == 0)
        return nullptr;
    return engine->sequencerPatternEngine().findPattern(editedPatternId);
}

int DesktopStepsWorkspace::slotOfPattern(std::uint64_t patternId) const
{
    return engine != nullptr ? patternSlotInGroup(engine->sequencerPatternEngine(), patternId) : -1;
}

bool DesktopStepsWorkspace::patternBelongsToSelectedGroup(std::uint64_t patternId) const
{
    return engine != nullptr && patternBelongsToGroup(engine->sequencerPatternEngine(), patternId, selectedGroupIndex());
}

int DesktopStepsWorkspace::globalPadIndexForRow(int row) const
{
    // Global indices count 16 pads per group from 0. Row 2 in the upper bank (offset 8) of group
    // index 1 gives 2 + 8 + 16 = 26.
    return std::clamp(row, 0, 7) + padBankOffset + 16 * selectedGroupIndex();
}

int DesktopStepsWorkspace::stepCount() const
{
    if (engine == nullptr)
        return 16;
    return engine->sequencerPatternEngine().getPatternStepCount(editedPatternId);
}

// An existing pattern supplies its own page count. Otherwise the step count is rounded up to whole
// pages of 16: 17 steps give (17 + 15) / 16 = 2.
int DesktopStepsWorkspace::pageCount() const
{
    if (const auto* pattern = editedPattern())
        return sequencer::patternMetrics(*pattern).pageCount;
    if (engine == nullptr)
        return 1;
    return std::max(1, (stepCount() + 15) / 16);
}

bool DesktopStepsWorkspace::columnInRange(int column) const
{
    // On page index 1, column 3 is step 19. In a pattern of 24 steps, columns 0 to 7 are in range
    // there and column 8 (step 24) is not.
    const int step = column + 16 * stepPageIndex;
    return stepPageIndex >= 0 && column >= 0 && column < columnCount && step < stepCount();
}

const domain::PadTrackModel* DesktopStepsWorkspace::padTrackForRow(int row) const
{
    // Splits the global index back into group and position, so 26 becomes group 1, position 10.
    // Both are checked against the project, which may hold fewer groups or pads; the result is
    // then null.
    const int index = globalPadIndexForRow(row);
    const auto& groups = session.getProject().groups();
    const auto group = static_cast<std::size_t>(index / 16);
    const auto position = static_cast<std::size_t>(index % 16);
    if (group >= groups.size() || position >= groups[group].padTracks().size())
        return nullptr;
    return &groups[group].padTracks()[position];
}

// Picks the pad the details column works on: the session's selected pad if the shown bank contains
// it, else the row of the selected step, else the first pad of the bank.
int DesktopStepsWorkspace::activeGlobalPadIndex() const
{
    if (const int row = highlightedPadRow(); row >= 0)
        return globalPadIndexForRow(row);
    if (selectedStepRow >= 0)
        return globalPadIndexForRow(selectedStepRow);
    const auto* group = session.selectedGroup();
    if (group == nullptr)
        return padBankOffset;
    // Group ids count from 1 while pad indices count from 0, so group id 3 starts at 32. An id
    // below 1 is treated as the first group.
    return padBankOffset + 16 * (std::max<int>(group->id().value, 1) - 1);
}

int DesktopStepsWorkspace::highlightedPadRow() const
{
    const auto* pad = session.selectedPadTrack();
    if (pad == nullptr)
        return -1;
    // Pad numbers count from 1. With offset 8 the rows hold pads 9 to 16, so pad 11 is row 2 and
    // pad 8 gives -1.
    const int number = pad->id().padNumber();
    if (number > padBankOffset && number <= padBankOffset + 8)
        return number - padBankOffset - 1;
    return -1;
}

int DesktopStepsWorkspace::playheadColumn() const
{
    const auto* pattern = editedPattern();
    // editedPattern() is null without an engine, so this check also guards the dereference of
    // engine below.
    if (!uiActive || pattern == nullptr)
        return -1;
    const auto tick = patternPlayheadTickForView(session, *engine, editedPatternId);
    if (!tick)
        return -1;
    return playheadColumnForTick(*tick, sequencer::patternMetrics(*pattern), stepPageIndex);
}

sequencer::TimingDivision DesktopStepsWorkspace::timing() const
{
    const auto* pattern = editedPattern();
    return pattern != nullptr ? pattern->timing : sequencer::TimingDivision::Sixteenth;
}

// --- Choosing the pattern -------------------------------------------------------------------------

void DesktopStepsWorkspace::refreshFromModel()
{
    refreshChildren();
    repaint();
}

void DesktopStepsWorkspace::projectSequencerChanged(runtime::ProjectSession&)
{
    refreshChildren();
    // The header numbers depend only on the page and on which columns lie inside the pattern.
    // Comparing just these spares the header a repaint when an edit merely adds or removes events.
    ShownStepNumbers numbers { stepPageIndex, {} };
    for (int column = 0; column < columnCount; ++column)
        numbers.inRange[static_cast<std::size_t>(column)] = columnInRange(column);
    if (shownStepNumbers.differs(numbers))
        for (const auto& area : stepHeaderAreas)
            repaint(area);
    patternDetails.repaintWhatShowsDifferently();
}

void DesktopStepsWorkspace::refreshChildren()
{
    if (engine != nullptr)
    {
        const auto playing = playingPatternForPage(session, *engine);
        // While a pattern of the selected group plays, the page follows it.
        if (patternBelongsToSelectedGroup(playing))
        {
            editedPatternId = playing;
        }
        else if (!patternBelongsToSelectedGroup(editedPatternId))
        {
            // The old pattern's slot is read here while editedPatternId still names it, so the
            // choice for the new group can take it into account.
            editPattern(patternToShowForGroup(*engine, selectedGroupIndex(), slotOfPattern(editedPatternId)));
        }
    }
    // Must follow the choice of pattern, since the page count comes from it. Page index 3 becomes
    // 1 when the new pattern has two pages.
    clampPageIndex();
    refreshFunctionButtons();
    refreshDetails();
    refreshStepGrid();
    refreshStepValueEditor();
}

// Shows the pattern in that slot and then plays or activates it. Returns false, with the page
// unchanged, when there is no engine or no pattern was found or created.
bool DesktopStepsWorkspace::selectPatternForGroupSlot(int groupIndex, int slot, bool createIfMissing)
{
    if (engine == nullptr)
        return false;
    const auto id = findPatternForGroupSlot(session, *sessionEngine, *engine, groupIndex, slot, createIfMissing);
    if (id == 0)
        return false;
    // The page switches first, so a session callback during the next call already finds the new
    // id.
    editPattern(id);
    playOrActivateChosenPattern(session, *sessionEngine, id);
    return true;
}

// Choosing the same pattern again returns early, which keeps the page and the selected step.
// Callers refresh the children themselves.
void DesktopStepsWorkspace::editPattern(std::uint64_t patternId)
{
    if (patternId == editedPatternId)
        return;
    editedPatternId = patternId;
    stepPageIndex = 0;
    selectedStepRow = -1;
    selectedStepColumn = -1;
}

// Edits call this before writing, so that they reach a pattern of the selected group and not one
// left over from another group. It keeps the old slot where there is one; an unknown slot (-1)
// becomes 0.
bool DesktopStepsWorkspace::ensurePattern()
{
    if (engine == nullptr)
        return false;
    if (patternBelongsToSelectedGroup(editedPatternId))
        return true;
    const int slot = slotOfPattern(editedPatternId);
    return selectPatternForGroupSlot(selectedGroupIndex(), slot >= 1 ? slot : 0, true);
}

void DesktopStepsWorkspace::projectSelectionChanged(runtime::ProjectSession&)
{
    hideValueEditor();
    // While a pattern is the playback target, a new group selection moves to the same slot in that
    // group, creating it if needed. This is skipped during a project operation, so that loading or
    // similar work creates no patterns.
    if (engine != nullptr && !session.isProjectOperationInProgress() && session.getActivePlaybackTarget().isPattern())
        selectPatternForGroupSlot(selectedGroupIndex(), std::max(0, slotOfPattern(editedPatternId)), true);
    if (const auto* pad = session.selectedPadTrack())
        syncPadScopeFromPad(pad->id());
    refreshFromModel();
}

// --- Pages and banks ----------------------------------------------------------------------------

void DesktopStepsWorkspace::clampPageIndex()
{
    stepPageIndex = stepPageIndex < 0 ? 0 : std::min(stepPageIndex, pageCount() - 1);
}

void DesktopStepsWorkspace::togglePage()
{
    const int pages = pageCount();
    // Pages wrap round: from index 1 of two pages, (1 + 1) % 2 leads back to 0.
    stepPageIndex = pages > 1 ? (stepPageIndex + 1) % pages : 0;
    // The selection is a row and column on the visible page, so on another page it would point at
    // a different step.
    selectedStepRow = -1;
    selectedStepColumn = -1;
    hideValueEditor();
    refreshFromModel();
}

void DesktopStepsWorkspace::syncPadScopeFromPad(const domain::PadTrackId& padTrackId)
{
    const int pad = padTrackId.padNumber();
    if (pad == 0)
        return;
    // Pads 1 to 8 lie in the lower bank and 9 to 16 in the upper one. Pad number 0 was turned away
    // above and changes nothing.
    const int wanted = pad <= 8 ? 0 : 8;
    if (wanted != padBankOffset)
    {
        padBankOffset = wanted;
        selectedStepRow = -1;
        selectedStepColumn = -1;
        hideValueEditor();
        refreshFunctionButtons();
        refreshDetails();
        refreshStepGrid();
        repaint();
    }
    // Needed even when the bank stays the same, because another pad in it may now be the one the
    // details show.
    refreshDetails();
    refreshStepGrid();
}

void DesktopStepsWorkspace::toggleBank()
{
    padBankOffset = padBankOffset < 8 ? 8 : 0;
    selectedStepRow = -1;
    selectedStepColumn = -1;
    hideValueEditor();
    refreshFunctionButtons();
    refreshDetails();
    refreshStepGrid();
    repaint();
}

// --- Function buttons ---------------------------------------------------------------------------

void DesktopStepsWorkspace::selectValueLane(int lane)
{
    hideValueEditor();
    // Clicking the active lane again switches it off; 0 stands for no lane.
    selectedValueLane = selectedValueLane == lane ? 0 : lane;
    refreshFunctionButtons();
}

void DesktopStepsWorkspace::clickFunctionButton(int index)
{
    if (index == 0)
        togglePage();
    else if (index >= 1 && index <= 6)
        selectValueLane(index);
    else if (index == 7)
        toggleBank();
}

void DesktopStepsWorkspace::refreshFunctionButtons()
{
    for (int index = 0; index < 8; ++index)
    {
        auto& button = *functionButtons[static_cast<std::size_t>(index)];
        bool toggled = false;
        if (index == 0)
            button.setButtonText("PAGE " + juce::String(stepPageIndex + 1));
        else if (index == 7)
            button.setButtonText(padBankOffset > 7 ? "9-16" : "1-8");
        else
            toggled = index == selectedValueLane;
        // toggledOn is a plain field, so the repaint is requested here, and only on a real change.
        if (button.toggledOn != toggled)
        {
            button.toggledOn = toggled;
            button.repaint();
        }
    }
}

// --- Layout and painting ------------------------------------------------------------------------

void DesktopStepsWorkspace::resized()
{
    const auto local = getLocalBounds();
    // Insets the page by 14 px at the sides and 12 px above and below, so a width of 1000 leaves
    // 972. A page narrower than 28 px gets width 0, never a negative one.
    const juce::Rectangle<int> area { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
    const auto metrics = ui::calculateDesktopPadsWorkspaceLayoutMetrics(area, false);
    layoutPadsLeftColumn(padsHost, padsWorkspace, local);
    const juce::Rectangle<int> selectorRow { metrics.padColumn.getX(), metrics.padTopBar.getY(),
                                             metrics.padColumn.getWidth(), metrics.padTopBar.getHeight() };
    layoutFunctionSection(metrics.detailsColumn, selectorRow);
    patternDetails.layout(metrics.sideColumn);
    valueEditorPopup.setBounds(local);
}

void DesktopStepsWorkspace::layoutFunctionSection(juce::Rectangle<int> middleColumn, juce::Rectangle<int> selectorRow)
{
    const auto layout = calculateStepsFunctionSectionLayout(middleColumn, selectorRow);
    for (std::size_t index = 0; index < functionButtons.size(); ++index)
        functionButtons[index]->setBounds(layout.buttons[index]);
    layoutStepGrid(layout.stepGridArea);
}

void DesktopStepsWorkspace::layoutStepGrid(juce::Rectangle<int> area)
{
    const auto layout = calculateStepGridLayout(area);
    stepHeaderAreas = layout.stepHeaderAreas;
    groupSeparatorAreas = layout.groupSeparatorAreas;
    // The layout's cells must come in the same row-by-row order as stepCells, as they are matched
    // by index alone.
    for (std::size_t index = 0; index < stepCells.size(); ++index)
        stepCells[index]->setBounds(layout.cells[index]);
}

void DesktopStepsWorkspace::paint(juce::Graphics& g)
{
    g.fillAll(theme.colour(ui::ThemeColourRole::desktopLowerWorkspaceBackground));
    // A cell's repaint paints its bit of the page: what lies elsewhere is not drawn at all.
    const auto clip = g.getClipBounds();
    if (patternDetails.paintsWithin(clip))
        patternDetails.paint(g);

    g.setColour(theme.colour(ui::ThemeColourRole::padBorder).withAlpha(0.55f));
    for (const auto& separator : groupSeparatorAreas)
        if (!separator.isEmpty())
            g.fillRect(separator);

    const auto stepFont = monoFont(10.0f, 1);
    const auto secondary = theme.colour(ui::ThemeColourRole::desktopWorkspaceSecondaryText);
    for (int column = 0; column < columnCount; ++column)
    {
        if (!clip.intersects(stepHeaderAreas[static_cast<std::size_t>(column)]))
            continue;
        // Columns past the pattern's end keep their number but are drawn faint. The numbers run on
        // across pages, so column 0 on page index 1 shows 17.
        g.setColour(secondary.withAlpha(columnInRange(column) ? 1.0f : 0.34f));
        drawCentredSpacedText(g, juce::String(column + 16 * stepPageIndex + 1),
                              stepHeaderAreas[static_cast<std::size_t>(column)], stepFont, 1.0f);
    }
}

// The step cells are child components and would cover the preview if paint() drew it.
void DesktopStepsWorkspace::paintOverChildren(juce::Graphics& g)
{
    drawStepMovePreview(g);
}

} // namespace nolk::desktop
