#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "desktop/patterns/DesktopPatternDetailsColumn.h"
#include "desktop/patterns/DesktopStepCellButton.h"
#include "desktop/patterns/DesktopStepValueEditorPopup.h"
#include "desktop/patterns/DesktopStepsFunctionButton.h"
#include "desktop/patterns/PatternDetailsHost.h"
#include "desktop/patterns/StepValueLanes.h"
#include "desktop/patterns/StepsPageLayout.h"
#include "desktop/patterns/StepsPageRules.h"
#include "domain/PadTrackId.h"
#include "runtime/ProjectSession.h"
#include "ui/drawing/DrawnInputs.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::domain
{
class PadTrackModel;
}

namespace nolk::runtime
{
class EngineSessionSequencer;
}

namespace nolk::sequencer
{
struct PadEvent;
struct Pattern;
} // namespace nolk::sequencer

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

// The STEPS page: one pattern of the selected group as 8 pad rows by 16 steps, beside the
// group's pads and the pattern's details. A lit cell is an event of the row's pad starting on
// the column's step. The page shows one bank of eight pads and one page of sixteen steps at a
// time, follows the playing pattern of the selected group, and writes every edit through the
// session's sequencer commands.
class DesktopStepsWorkspace final : public juce::Component,
                                    private PatternDetailsHost,
                                    private ui::ThemeListener,
                                    private runtime::ProjectSession::Listener,
                                    private juce::Timer
{
public:
    static constexpr int rowCount = 8;
    static constexpr int columnCount = 16;
    static constexpr int playheadTimerHz = 12;

    DesktopStepsWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopStepsWorkspace() override;

    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTriggerRequested;
    std::function<void(domain::PadTrackId)> onBrowseForPadAudio;
    std::function<void(juce::String message)> onImportFailed;
    std::function<void()> onUndoGestureBegin;
    std::function<void(juce::String name)> onNamedUndoGestureBegin;
    std::function<void()> onUndoGestureEnd;

    // --- What the lower workspace host calls ---------------------------------------------------
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setUiActive(bool active);
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay);
    void refreshFromModel() override;

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsWorkspace; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept override { return optionsMenuOverlay; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept override { return engine; }
    bool isUiActive() const noexcept { return uiActive; }

    // --- State and queries -----------------------------------------------------------------------
    std::uint64_t getEditedPatternId() const noexcept override { return editedPatternId; }
    int getSelectedValueLane() const noexcept { return selectedValueLane; }
    int getPadBankOffset() const noexcept { return padBankOffset; }
    int getStepPageIndex() const noexcept { return stepPageIndex; }
    int getSelectedStepRow() const noexcept { return selectedStepRow; }
    int getSelectedStepColumn() const noexcept { return selectedStepColumn; }

    int selectedGroupIndex() const override;
    const sequencer::Pattern* editedPattern() const;
    // The pattern's position among its group's patterns; -1 when it does not exist.
    int slotOfPattern(std::uint64_t patternId) const;
    int globalPadIndexForRow(int row) const;
    int stepCount() const;
    int pageCount() const;
    bool columnInRange(int column) const;
    const domain::PadTrackModel* padTrackForRow(int row) const;
    int activeGlobalPadIndex() const;
    int highlightedPadRow() const;
    int playheadColumn() const;
    sequencer::TimingDivision timing() const;

    // --- Pattern choice and pages ---------------------------------------------------------------
    bool ensurePattern() override;
    bool selectPatternForGroupSlot(int groupIndex, int slot, bool createIfMissing) override;
    void clampPageIndex();
    void togglePage();
    void syncPadScopeFromPad(const domain::PadTrackId& padTrackId);

    // --- The step grid --------------------------------------------------------------------------
    void refreshStepGrid();
    const sequencer::PadEvent* eventForStepCell(int globalPadIndex, int stepIndex) const;
    const sequencer::PadEvent* eventForCell(int row, int column) const;
    bool stepEnabled(int row, int column) const;
    void handleStepClick(int row, int column);
    bool removeStepEvents(int row, int stepIndex);
    bool addStepEventsForActivePadGrid(int row, int stepIndex);
    std::vector<sequencer::PadEventDefaults> defaultStepEventsForActivePadGrid() const;
    sequencer::PadEventDefaults defaultStepValues() const;
    // The embedded grid's mode and what it last played, as values for a new step.
    StepPadGridChoice padGridChoice() const;

    bool beginStepMove(int row, int column);
    void updateStepMove(juce::Point<float> point);
    void finishStepMove(juce::Point<float> point);
    juce::String stepMoveUndoName(int sourceColumn, int targetColumn, int globalPadIndex) const;
    void drawStepMovePreview(juce::Graphics& g);
    bool isStepMoveActive() const noexcept { return stepMove.active; }
    int stepMoveTargetColumn() const noexcept { return stepMove.targetColumn; }

    void refreshFunctionButtons();
    void clickFunctionButton(int index);

    // --- Value lanes -----------------------------------------------------------------------------
    // The selected lane's label; empty without a lane.
    juce::String selectedValueLabel() const;
    juce::String valueTextForEvent(const sequencer::PadEvent& event) const;
    juce::String lengthLabel(const sequencer::PadEvent& event) const;
    bool canStepSelectedValue(int delta) const;
    void stepSelectedValue(int delta);
    void showStepValueEditor(int row, int column);
    void refreshStepValueEditor();
    void hideValueEditor();
    void auditionSelectedSlice(int sliceNumber);
    // What the selected lane needs beyond the selected step's event.
    StepValueContext stepValueContext() const;

    // --- Pattern details ------------------------------------------------------------------------
    void refreshDetails() { patternDetails.refreshDetails(); }
    juce::String patternTitleText() const { return patternDetails.patternTitleText(); }

    // --- Children, for the tests and the host ---------------------------------------------------
    DesktopStepCellButton& stepCell(int row, int column) { return *stepCells[static_cast<std::size_t>(row * 16 + column)]; }
    DesktopStepsFunctionButton& functionButton(int index) { return *functionButtons[static_cast<std::size_t>(index)]; }
    DesktopPatternDetailsColumn& details() noexcept { return patternDetails; }
    DesktopStepValueEditorPopup& valueEditor() noexcept { return valueEditorPopup; }
    const std::array<juce::Rectangle<int>, 16>& getStepHeaderAreas() const noexcept { return stepHeaderAreas; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    struct StepMoveState
    {
        bool active = false;
        int row = -1;
        int sourceColumn = -1;
        int targetColumn = -1;
        int globalPadIndex = -1;
        std::uint64_t eventId = 0;
        float velocityLevel = 1.0f;
        juce::Point<float> pointer;
    };

    // The details column's host.
    runtime::EngineSessionSequencer* sessionSequencer() const noexcept override { return sessionEngine.get(); }
    int detailsPadIndex() const override { return activeGlobalPadIndex(); }
    void editPatternCopy(std::uint64_t patternId) override;
    void beginDetailsGesture() override;
    void endDetailsGesture() override;
    void patternMenuOpening() override { hideValueEditor(); }
    void patternCommandStarting(PatternOptionsCommand) override { hideValueEditor(); }
    void patternCommandDone(PatternOptionsCommand command) override;

    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override { refreshFromModel(); }
    void projectModelChanged(runtime::ProjectSession&) override { refreshFromModel(); }
    // An edit repaints what it changed: the cells repaint themselves, the page its step
    // numbers and the details column where they show differently.
    void projectSequencerChanged(runtime::ProjectSession&) override;
    void themeChanged() override { repaint(); }

    void refreshChildren();
    void applyTimerRule();
    void layoutFunctionSection(juce::Rectangle<int> middleColumn, juce::Rectangle<int> selectorRow);
    void layoutStepGrid(juce::Rectangle<int> area);
    void wireValueEditor();
    void selectValueLane(int lane);
    void toggleBank();
    // Edits that pattern from the first page with no step selected, when it is another one.
    void editPattern(std::uint64_t patternId);
    bool patternBelongsToSelectedGroup(std::uint64_t patternId) const;
    const sequencer::PadPhrase* phraseForPad(int globalPadIndex) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    juce::Component padsHost;
    ui::PadsWorkspaceComponent padsWorkspace;
    audio::PadAuditionEngine* engine = nullptr;
    std::unique_ptr<runtime::EngineSessionSequencer> sessionEngine;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> optionsMenuOverlay;
    std::uint64_t editedPatternId = 0;
    int selectedValueLane = 0;
    int padBankOffset = 0;
    int stepPageIndex = 0;
    int selectedStepRow = -1;
    int selectedStepColumn = -1;
    StepMoveState stepMove;
    std::vector<std::unique_ptr<DesktopStepsFunctionButton>> functionButtons;
    std::vector<std::unique_ptr<DesktopStepCellButton>> stepCells;
    std::array<juce::Rectangle<int>, 16> stepHeaderAreas {};
    // What the step numbers over the grid show: the page and which columns are in the pattern.
    struct ShownStepNumbers
    {
        int page = 0;
        std::array<bool, 16> inRange {};

        bool operator==(const ShownStepNumbers&) const = default;
    };
    ui::DrawnInputs<ShownStepNumbers> shownStepNumbers;
    std::array<juce::Rectangle<int>, 3> groupSeparatorAreas {};
    bool uiActive = false;
    DesktopPatternDetailsColumn patternDetails;
    DesktopStepValueEditorPopup valueEditorPopup;

    JUCE_DECLARE_NON_COPYABLE(DesktopStepsWorkspace)
};

} // namespace nolk::desktop
