#pragma once

// The SEQUENCE page: the numbered sequence chosen with the selector, its eight group lanes with
// the patterns placed on them, and the pools of every group's patterns to drag from, beside the
// embedded pad grid. The page keeps only the selected number; every change goes through the
// session's sequencer commands, and the selection follows the engine's playback sequence.

#include "ui/menu/DropdownMenuOverlay.h"
#include "desktop/patterns/DesktopSequencePlayheadOverlay.h"
#include "desktop/patterns/DesktopSequenceRenameOverlay.h"
#include "desktop/patterns/DesktopSequenceSelectorButton.h"
#include "desktop/patterns/SequencePageGeometry.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "domain/PadTrackId.h"
#include "runtime/ProjectSession.h"
#include "ui/controls/ValueStepperComponent.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class EngineSessionSequencer;
}

namespace nolk::sequencer
{
struct Sequence;
struct SequencePatternSlot;
} // namespace nolk::sequencer

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

class DesktopSequenceWorkspace final : public juce::Component,
                                       private ui::ThemeListener,
                                       private runtime::ProjectSession::Listener,
                                       private juce::Timer
{
public:
    struct PoolItem
    {
        std::uint64_t patternId = 0;
        int group = 0;
        juce::Rectangle<int> bounds;
    };

    struct SlotItem
    {
        std::uint64_t patternId = 0;
        int group = 0;
        std::int64_t startTick = 0;
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> trashBounds;
    };

    // Options menu ids; 2 is not used.
    enum MenuId
    {
        renameMenuId = 1,
        duplicateMenuId = 3,
        doubleMenuId = 4,
        clearMenuId = 5,
    };

    DesktopSequenceWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopSequenceWorkspace() override;

    std::function<void(const ui::PadContextRequest&)> onPadContextRequested;
    std::function<void(const ui::PadAuditionRequest&)> onPadAuditionRequested;
    std::function<void(const ui::PadChopSliceTriggerRequest&)> onPadChopSliceTriggerRequested;
    std::function<void(domain::PadTrackId)> onBrowseForPadAudio;
    std::function<void(juce::String message)> onImportFailed;
    std::function<void()> onUndoGestureBegin;
    std::function<void()> onUndoGestureEnd;

    // --- What the lower workspace host calls ---------------------------------------------------
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    void setOptionsMenuOverlay(ui::DropdownMenuOverlay* overlay);
    void setUiActive(bool active);

    ui::PadsWorkspaceComponent& embeddedPadsWorkspace() noexcept { return padsWorkspace; }
    ui::DropdownMenuOverlay* getOptionsMenuOverlay() const noexcept { return optionsMenuOverlay; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    bool isUiActive() const noexcept { return uiActive; }

    // --- Sequence selection ---------------------------------------------------------------------
    // The playback sequence, else the selected one while it exists, else the first, else none.
    void syncSequenceFromPlayback();
    // Selects (and plays) a sequence, creating "SEQUENCE 1" when there is none.
    bool ensureSequence(bool keepSongPlayback);
    void stepSequence(int delta);
    bool canStepSequenceUp() const;
    int sequenceBars() const;
    void refreshSequenceControls();
    std::uint8_t getSelectedSequenceNumber() const noexcept { return selectedSequenceNumber; }
    const sequencer::Sequence* selectedSequence() const;
    // Ticks per bar of the selected sequence; 384 without one.
    std::int64_t selectedTicksPerBar() const;

    // --- Controls popup ------------------------------------------------------------------------
    void toggleSequenceControlsPopup();
    void closeSequenceControlsPopup();
    bool isControlsPopupOpen() const noexcept { return controlsPopupOpen; }
    juce::Rectangle<int> getControlsPopupBounds() const noexcept { return controlsPopupBounds; }

    // --- Options menu and rename (DesktopSequenceWorkspaceMenu.cpp) ------------------------------
    void showSequenceOptionsMenu();
    void handleOptionsMenuChoice(int id);
    void showRenameSequenceModal();

    // --- Edits ----------------------------------------------------------------------------------
    void dropPatternAt(std::uint64_t patternId, juce::Point<int> point);
    void movePatternClip(int group, std::uint64_t patternId, std::int64_t oldStartTick, juce::Point<int> point);
    // Ticks a placed pattern covers: its bars x the sequence's bar, 384 without a pattern.
    std::int64_t patternPlacementLengthTicks(std::uint64_t patternId) const;

    // --- Geometry -------------------------------------------------------------------------------
    juce::Rectangle<int> clipBoundsForSlot(const sequencer::SequencePatternSlot& slot) const;
    void rebuildPoolItems();
    void rebuildSlotItems();
    const std::vector<PoolItem>& getPoolItems() const noexcept { return poolItems; }
    const std::vector<SlotItem>& getSlotItems() const noexcept { return slotItems; }
    const SequencePoolsLayout& getPoolsLayout() const noexcept { return pools; }
    juce::Rectangle<int> getTimelineArea() const noexcept { return timelineArea; }
    int getPoolColumnScroll(int group) const { return poolColumnScroll[static_cast<std::size_t>(group)]; }
    int getPoolsScrollX() const noexcept { return pools.scrollX; }
    bool isDraggingCard() const noexcept { return draggedPatternId != 0; }

    // --- Painting helpers (DesktopSequenceWorkspacePainting.cpp) -------------------------------
    juce::String sequenceLabel() const;
    juce::String patternLabel(std::uint64_t patternId) const;

    // --- Playhead -------------------------------------------------------------------------------
    void updateTimerState();
    void syncPlayheadOverlay(double nowSeconds);
    bool hasPlayheadAttachment() const noexcept { return vblankAttachment != nullptr; }

    // --- Children, for the tests ----------------------------------------------------------------
    DesktopSequenceSelectorButton& selectorButton() noexcept { return selector; }
    SettingsUnderlineButton& optionsButton() noexcept { return options; }
    ui::ValueStepperComponent& sequenceStepper() noexcept { return *valueSteppers[0]; }
    ui::ValueStepperComponent& barsStepper() noexcept { return *valueSteppers[1]; }
    DesktopSequenceRenameOverlay& renameOverlay() noexcept { return *rename; }
    DesktopSequencePlayheadOverlay& playheadOverlay() noexcept { return playhead; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void projectSequencerChanged(runtime::ProjectSession&) override;
    // After a sequencer change: the cards whose patterns show differently repaint, or the page
    // when anything else it shows changed (DesktopSequenceWorkspaceShown.cpp).
    void repaintWhatShowsDifferently();
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectPlaybackTargetChanged(runtime::ProjectSession&) override;
    void themeChanged() override { repaint(); }
    void timerCallback() override {}

    void createValueSteppers();
    void stepBars(int delta);
    void layoutPools(juce::Rectangle<int> right);
    void layoutSequenceControlsPopup();
    void clearDragState();
    void updateCursorForPosition(juce::Point<int> point);
    const PoolItem* poolItemAt(juce::Point<int> point) const;
    const SlotItem* slotItemAt(juce::Point<int> point) const;
    int poolColumnAt(juce::Point<int> point) const;
    void clampPoolColumnScroll(int group);
    int poolPatternCount(int group) const;
    // tpb x max(1, sequenceBars()).
    std::int64_t sequenceLengthTicks() const;

    // Painting.
    void drawSequenceCentre(juce::Graphics& g) const;
    void drawTimeline(juce::Graphics& g) const;
    void drawPatternCard(juce::Graphics& g, juce::Rectangle<int> card, std::uint64_t patternId, int group,
                         bool dragging, bool withTrash) const;
    void drawTrashIcon(juce::Graphics& g, juce::Rectangle<int> area, bool dimmed) const;
    void drawPatternPools(juce::Graphics& g) const;
    void drawPoolScrollbar(juce::Graphics& g, int group, juce::Colour colour) const;
    void drawPoolHorizontalScrollbar(juce::Graphics& g) const;
    void drawSequenceControlsPopup(juce::Graphics& g) const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> optionsMenuOverlay;
    juce::Component padsHost;
    ui::PadsWorkspaceComponent padsWorkspace;
    DesktopSequencePlayheadOverlay playhead;
    DesktopSequenceSelectorButton selector;
    SettingsUnderlineButton options;
    std::unique_ptr<DesktopSequenceRenameOverlay> rename;
    std::vector<std::unique_ptr<ui::ValueStepperComponent>> valueSteppers;
    audio::PadAuditionEngine* engine = nullptr;
    std::unique_ptr<runtime::EngineSessionSequencer> sessionEngine;
    std::unique_ptr<juce::VBlankAttachment> vblankAttachment;
    std::uint8_t selectedSequenceNumber = 0;
    juce::Rectangle<int> timelineArea;
    // The right column the pools are laid out in.
    juce::Rectangle<int> poolsArea;
    SequencePoolsLayout pools;
    std::vector<PoolItem> poolItems;
    std::vector<SlotItem> slotItems;
    juce::Point<int> dragPosition;
    std::uint64_t draggedPatternId = 0;
    int draggedGroup = -1;
    std::int64_t draggedStartTick = 0;
    bool draggingFromTimeline = false;
    int scrollingPoolColumn = -1;
    int scrollDragStartY = 0;
    int scrollDragStartOffset = 0;
    int poolsScrollX = 0;
    bool draggingPoolScrollbar = false;
    int scrollbarDragStartX = 0;
    int scrollbarDragStartOffset = 0;
    bool uiActive = false;
    bool controlsPopupOpen = false;
    juce::Rectangle<int> controlsPopupBounds;
    std::array<int, 8> poolColumnScroll {};
    // What the page shows of the sequencer: the layout of its cards and the rest, and the
    // patterns the cards show.
    struct ShownLayout
    {
        juce::String label;
        int bars = 0;
        std::int64_t ticksPerBar = 0;
        // Where each card is, the pattern and the group: the timeline's slots, then the pools'.
        std::vector<std::tuple<juce::Rectangle<int>, std::uint64_t, int>> cards;
        std::array<int, 8> poolCounts {};
        std::array<int, 8> poolScroll {};
        int poolsScrollX = 0;

        bool operator==(const ShownLayout&) const = default;
    };
    struct ShownPattern
    {
        juce::String label;
        int bars = 0;
        std::vector<std::tuple<int, std::int64_t, std::int64_t>> events;

        bool operator==(const ShownPattern&) const = default;
    };
    struct ShownPage
    {
        ShownLayout layout;
        std::map<std::uint64_t, ShownPattern> patterns;
    };
    ShownPage shownNow() const;
    std::optional<ShownPage> shown;

    JUCE_DECLARE_NON_COPYABLE(DesktopSequenceWorkspace)
};

} // namespace nolk::desktop
