#pragma once

// The SONG page's track area: the track list on the left, the clip area on the right with a
// 42 px band for sequence blocks on top, and two 14 px scroll bars. It shows rows derived from
// the project, reads the arrangement through one cached view model, maps ticks and rows to
// pixels and back, hit-tests items, moves the song playhead on every display frame and paints
// rows, grid, header, clips and automation lanes. Each pointer gesture is an object of its own
// (gestures/); the area holds the one live gesture, which its press picks.

#include "ui/menu/DropdownMenuOverlay.h"
#include "desktop/timeline/DesktopTimelineInteractionOverlays.h"
#include "desktop/timeline/TimelineArrangementViewModel.h"
#include "desktop/timeline/TimelineDrawnArrangement.h"
#include "desktop/timeline/TimelineGeometry.h"
#include "desktop/timeline/SequenceDragInfo.h"
#include "desktop/shell/ProgressCardOverlay.h"
#include "runtime/BackgroundAudioImport.h"
#include "desktop/timeline/TimelineMidiExtractionServices.h"
#include "desktop/timeline/TimelineRow.h"
#include "desktop/timeline/TimelineTrackAreaTypes.h"
#include "desktop/timeline/TimelineViewState.h"
#include "desktop/timeline/TimelineSidebarMeterLevels.h"
#include "desktop/timeline/TimelineWaveformClipPainter.h"
#include "desktop/timeline/TimelineWaveformModels.h"
#include "desktop/timeline/TimelineWaveformTiles.h"
#include "desktop/patterns/PatternDragFormat.h"
#include "desktop/recording/LiveTakePeaks.h"
#include "desktop/workspace/DesktopAutomationFocusRequest.h"
#include "domain/AutomationState.h"
#include "domain/AudioTrackModel.h"
#include "platform/JoiningThreadPool.h"
#include "runtime/ProjectSession.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiFrameCallback.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::sequencer
{
struct AudioAssetMetadata;
struct AudioClip;
struct MidiClip;
struct PadClip;
struct SequenceBlock;
} // namespace nolk::sequencer

namespace nolk::ui
{
class ThemeSettings;
class DropdownMenuOverlay;
struct PadTimelineRenderDragInfo;
struct DropdownMenuItem;
} // namespace nolk::ui

namespace nolk::desktop
{

class TimelineTrackAreaGesture;
enum class TimelineGestureActivity : std::int32_t;

// How the track area tells time and repaints; tests hand in a clock, timers and frames they
// drive, and watch every repaint the area asks for.
struct TimelineTrackAreaTiming
{
    ui::UiClock clock = ui::messageThreadUiClock();
    ui::UiTimerFactory timers = ui::messageThreadUiTimers();
    ui::UiFrameCallbackFactory frames = ui::displayFrameCallbacks();
    // Told of each repaint request: the component (the area or one of its overlays) and the
    // rectangle in its own coordinates.
    std::function<void(const juce::Component&, juce::Rectangle<int>)> repaintObserver;
    // Off: tests render the waveform tiles themselves, one at a time.
    bool startWaveformTileWorker = true;
};

class TimelineTrackArea final : public juce::Component,
                                public juce::DragAndDropTarget,
                                public juce::FileDragAndDropTarget,
                                public ui::ThemeListener,
                                public runtime::ProjectSession::Listener
{
public:
    using TimelineArrangementViewModel = desktop::TimelineArrangementViewModel;
    using TimelineCachedSequenceBlock = desktop::TimelineCachedSequenceBlock;
    using TimelinePadClipAggregateKey = desktop::TimelinePadClipAggregateKey;
    using TimelinePadClipAggregateKeyHash = desktop::TimelinePadClipAggregateKeyHash;
    using SelectedTimelineItem = desktop::SelectedTimelineItem;

    // The song playhead: a transparent column over the clip area with one line in it.
    class TimelineSongPlayheadOverlay final : public juce::Component
    {
    public:
        explicit TimelineSongPlayheadOverlay(ui::ThemeSettings& themeToUse);
        void paint(juce::Graphics& g) override;

        ui::ThemeSettings& theme;
        double lineX = 0.0;
        bool lineShown = false;
    };

    // What to draw of an audio clip: the drawn tick range, the source window in it and the
    // linear tick-to-sample mapping that places the waveform.
    struct AudioClipPaintRange
    {
        std::int64_t startTick = 0;
        std::int64_t lengthTicks = 0;
        std::int64_t sourceStartSample = 0;
        std::int64_t sourceLengthSamples = 0;
        std::int64_t mappedStartTick = 0;
        std::int64_t mappedLengthTicks = 0;
        std::int64_t mappedSourceStartSample = 0;
        std::int64_t mappedSourceLengthSamples = 0;
        const void* stretchPreview = nullptr;
        bool bendPreview = false;
        std::int64_t bendAnchorTick = 0;
        std::int64_t bendTargetTick = 0;
        std::int64_t bendTailTicks = 0;
        std::int64_t bendAnchorSourceSample = 0;
    };

    struct PadClipPaintRange
    {
        std::int64_t startTick = 0;
        std::int64_t lengthTicks = 0;
        // The pattern phrase tick drawn at startTick.
        std::int64_t sourceStartTick = 0;
    };

    // A sequence dragged over the header band: where its block would start.
    struct SequenceDropPreview
    {
        std::uint8_t sequenceNumber = 0;
        juce::String name;
        std::int32_t bars = 1;
        std::int32_t signatureNumerator = 4;
        std::int32_t signatureDenominator = 4;
        std::int64_t startTick = 0;
    };

    // A pattern dragged over the rows: its card at the snapped tick in the target row's band.
    struct ArrangementPatternClip : PatternDragInfo
    {
        std::int64_t startTick = 0;
        juce::Rectangle<int> bounds;
    };

    // Whose automation a row shows: a group, a pad or a track (audio or instrument).
    struct AutomationTarget
    {
        enum class Kind : std::int32_t
        {
            none = 0,
            group = 1,
            pad = 2,
            audioTrack = 3,
        };

        Kind kind = Kind::none;
        domain::GroupId groupId {};
        domain::PadTrackId padTrackId {};
        std::uint64_t trackId = 0;
        std::string key() const;
    };

    // Audio files dragged in from outside: where they would land.
    struct NativeAudioDropPreview
    {
        std::int64_t dropTick = 0;
        std::vector<juce::Rectangle<int>> targets;
        bool emphasis = false;
    };

    TimelineTrackArea(ui::ThemeSettings& theme, runtime::ProjectSession& session, TimelineViewState& viewState,
                      TimelineTrackAreaTiming timing = {});
    ~TimelineTrackArea() override;

    // Asks `inputSourceChoicesProvider` again (it may query the audio device) and repaints the track
    // inputs' labels; painting itself reads the list kept from the last ask.
    void refreshInputSourceChoices();

    // The workspace hooks, each optional (an empty hook is skipped).
    std::function<std::vector<RecordingInputSourceChoice>()> inputSourceChoicesProvider;
    std::function<juce::String()> defaultInputSourceIdProvider;
    std::function<void(std::uint64_t trackId, const juce::String& sourceId)> onAudioTrackInputSourceChanged;
    std::function<void()> onArmedAudioTracksChanged;
    std::function<std::vector<TimelineInputChoice>()> instrumentPluginChoicesProvider;
    std::function<void(std::uint64_t trackId)> onOpenInstrumentTrackPluginChooser;
    std::function<void(std::uint64_t trackId, const juce::String& choiceId)> onAssignSharedInstrument;
    std::function<void(std::uint64_t trackId, const juce::String& sourceId)> onInstrumentTrackMidiInputChanged;
    std::function<void()> onInstrumentTrackArmChanged;
    std::function<std::vector<TimelineInputChoice>()> midiInputSourceChoicesProvider;
    std::function<juce::String(std::uint64_t trackId)> instrumentMidiInputSourceIdProvider;
    std::function<void(const juce::String& message)> onShowMessage;
    // The takes being recorded, drawn where they grow; null while nothing records.
    std::function<const LiveTakeView*()> liveRecordingProvider;
    std::function<void(const juce::String& undoName)> onBeginSequencerUndoGesture;
    std::function<void()> onFinishSequencerUndoGesture;
    // Records one undo step from the given saved sequencer state to the current one: the
    // result of a background stretch or bend, applied after its gesture had ended.
    std::function<void(const juce::String& undoName, const std::string& stateBefore)> onRecordSequencerUndoStep;
    std::function<void(const juce::String& undoName)> onBeginProjectUndoGesture;
    std::function<void()> onFinishProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGestureAndRestore;
    // Runs a drop's decoding, conversion and render on a worker behind a progress card; false
    // when it did not start (it says why itself). Unset: every drop is imported on the spot.
    std::function<bool(runtime::BackgroundAudioImport)> onStartAudioImport;
    std::function<void()> onSelectionChanged;
    std::function<void()> onTimelineStateChanged;
    std::function<void(const TimelineBounceSelection&)> onBounceSelectionToNewTrack;
    std::function<void(const TimelineBounceSelection&, std::uint64_t audioLaneId)> onBounceSelectionInPlace;
    std::function<void(const TimelineBounceSelection&, ui::StemSeparationTarget)> onSeparateSelectionStems;
    std::function<void(const TimelineListenRequest&)> onListenStart;
    std::function<void()> onListenStop;
    // The notes held right now on the recording instrument track; read only by the MIDI clip
    // drawing, never called by the area itself.
    std::function<std::vector<TimelineMidiNotePreview>()> midiNotePreviewsProvider;
    std::function<void(std::uint64_t trackId)> onOpenInstrumentTrackEditor;
    std::function<void(std::uint64_t midiClipId)> onOpenMidiClipEditor;

    // Fired by every view change.
    std::function<void()> onViewChanged;

    // The sidebar's mix buttons; the ruler's "M" and "S" act on all tracks at once.
    enum class TrackMixButton : std::int32_t
    {
        arm = 0,
        mute = 1,
        solo = 2,
    };

    // The workspace's operations: zoom steps, the reaction to a tool change, the mix-flag query
    // and clear-all, and the add-track menu of the ruler.
    // Zooms by the factor (24..32768 px per bar), keeping the tick under the middle of the clip
    // area in place; no change notifies nothing.
    void zoomBy(float factor);
    // Reads the view state's tool: leaving LISTEN stops listening, DRAW keeps a MIDI clip draw
    // under way, any other tool cancels it; the cursor follows the tool.
    void editToolChanged();
    // Whether any group, pad (also one without a row) or track has the flag; arm answers false.
    bool hasTimelineMixFlag(TrackMixButton button) const;
    // Clears the flag everywhere as one undo step; returns how many channels changed.
    int clearTimelineMixFlag(TrackMixButton button);
    void addAudioTrackFromMenu(domain::AudioTrackChannelMode mode);
    void addInstrumentTrackFromMenu();
    // The ruler's "A" button changed the view state's automation view.
    void automationModeChanged();
    // The recording input of an audio track (no undo, no project change); an empty id takes the
    // default provider's answer, else "device:0". Track 0 is ignored.
    void setAudioTrackInputSourceId(std::uint64_t trackId, const juce::String& sourceId);
    // The stored input of the track, else the default provider's id, else "device:0".
    juce::String audioTrackInputSourceId(std::uint64_t trackId) const;
    // The input menu set this track's source (else it records from the default).
    bool hasChosenAudioTrackInputSource(std::uint64_t trackId) const { return audioTrackInputSourceIds.count(trackId) > 0; }
    // The first device channel of the track's chosen input; 0 without a choice.
    int audioTrackInputChannelStart(std::uint64_t trackId) const;
    const std::set<std::uint64_t>& getArmedAudioTrackIds() const noexcept { return armedAudioTrackIds; }
    // Arming an instrument track makes the song play and disarms every audio track; track 0 is
    // ignored.
    void setInstrumentTrackArmed(std::uint64_t trackId, bool armed);
    // The LISTEN press of the input dispatch: listening until the press ends or the tool changes.
    // Setting it starts or ends listening without telling the controller.
    void setListenActive(bool active);
    bool isListenActive() const noexcept;

    // Engine and layout.
    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    void setTrackListWidth(int width);
    int getTrackListWidth() const noexcept { return trackListWidth; }
    void setPlayheadVisualReset(bool reset);

    // Repaints the whole area (the workspace after a seek or a loop change).
    void repaintTimelineArea() { requestFullRepaint(); }
    // Every scroll, zoom, row-height and layout change ends here.
    void notifyViewChanged();
    void refreshSongPlaybackSnapshotAfterTimelineEdit();
    void activateSongPlaybackAfterTimelineDrop();

    // Rows.
    void rebuildRows();
    // The same without a repaint.
    void rebuildRowsWithoutRepaint();
    const std::vector<TimelineRow>& getRows() const noexcept { return rows; }
    std::set<std::int32_t> timelinePadIndicesInUse() const;
    void toggleGroup(domain::GroupId group);
    std::string timelineRowTargetLabel(const TimelineRow& row) const;
    bool rowMatchesPadClip(const TimelineRow& row, const sequencer::PadClip& clip) const;
    void setRowHeightScale(float scale);
    float getRowHeightScale() const noexcept { return rowHeightScale; }
    // The user's own height of a track row (the row-height drag).
    void setAudioTrackRowHeight(std::uint64_t trackId, int height);
    void setArmedInstrumentTrackId(std::uint64_t trackId) { armedInstrumentTrackId = trackId; }
    std::uint64_t getArmedInstrumentTrackId() const noexcept { return armedInstrumentTrackId; }
    domain::GroupId getScopeGroupId() const noexcept { return scopeGroupId; }
    const domain::PadTrackId& getScopePadTrackId() const noexcept { return scopePadTrackId; }
    void updateTimelineScopeFromSelection();

    // The arrangement as the timeline reads it: rebuilt when a revision moved. Read it again
    // after any edit; never keep it across one.
    const TimelineArrangementViewModel& arrangementViewModel() const;
    const TimelineArrangementViewModel::PadClipList* cachedPadClipsForRow(const TimelineArrangementViewModel& model,
                                                                          const TimelineRow& row) const;
    std::string cachedAudioClipLabel(const TimelineArrangementViewModel& model, std::uint64_t audioClipId) const;
    // How often the view model was built: a read without an edit never builds.
    int arrangementViewBuildCount() const noexcept { return viewModelBuilds; }

    // Geometry (local coordinates).
    juce::Rectangle<int> canvasBounds() const;
    juce::Rectangle<int> timelineContentBounds() const;
    TimelineScrollbarLayout scrollbarLayout() const;
    std::int64_t songTicksPerBar() const;
    std::int64_t totalSongTicks() const;
    sequencer::SongTimelineGrid songTimelineGrid() const;
    std::int64_t rawCanvasTickForPosition(juce::Point<int> position) const;
    juce::Rectangle<int> audioClipBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                         const sequencer::AudioClip& clip) const;
    juce::Rectangle<int> midiClipBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                        const sequencer::MidiClip& clip) const;
    AudioClipPaintRange audioClipPaintRange(const sequencer::AudioClip& clip) const;
    std::optional<PadClipPaintRange> padClipPaintRange(const sequencer::PadClip& clip) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> visiblePadClipRange(const sequencer::PadClip& clip) const;
    void clampScrollOffsets();

    // Hit tests (local coordinates).
    std::optional<SelectedTimelineItem> timelineItemAt(juce::Point<int> position) const;
    std::optional<SelectedTimelineItem> sequenceBlockAt(juce::Point<int> position) const;
    std::optional<SelectedTimelineItem> arrangementItemAt(juce::Point<int> position) const;
    std::optional<std::pair<std::uint64_t, juce::Rectangle<int>>> instrumentTrackRowAt(juce::Point<int> position) const;
    std::optional<int> audioTrackRowIndexAt(juce::Point<int> position) const;

    // Playhead.
    void updatePlayheadAnimationState();
    void syncPlayheadOverlayBounds(double nowSeconds);
    std::optional<double> currentPlayheadX(juce::Rectangle<int> column, double nowSeconds) const;
    const TimelineSongPlayheadOverlay& playheadOverlay() const noexcept { return songPlayheadOverlay; }
    bool isPlayheadAnimated() const noexcept { return playheadVBlank != nullptr; }

    // Waveform tiles: the cache and render worker the tiles go through (absent until the timeline
    // drawing code brings them), each audio asset's file and key, and the tile bookkeeping.
    void setWaveformTileServices(TimelineWaveformTileCacheOperations* cache,
                                 TimelineWaveformTileRenderOperations* renderer);
    const ResolvedTimelineAudioAssetEntry* resolvedTimelineAudioAssetForClip(const sequencer::AudioClip& clip);
    std::string waveformKeyForAudioClipId(std::uint64_t clipId);
    void cancelPendingTilesForAsset(const std::string& waveformKey) { waveformTiles.cancelPendingTilesForAsset(waveformKey); }
    void invalidateRenderGeneration() { waveformTiles.invalidateRenderGeneration(); }
    void clearAllRenderedWaveformTiles() { waveformTiles.clearAllRenderedWaveformTiles(); }
    TimelineWaveformTiles& waveformTileState() noexcept { return waveformTiles; }
    TimelineWaveformTileCache& waveformTileCache() noexcept { return tileCache; }
    TimelineWaveformTileRenderService& waveformTileRenderService() noexcept { return *tileRenderService; }
    TimelineWaveformModels& waveformModelState() noexcept { return waveformModels; }
    const TimelineSidebarMeterLevels& sidebarMeterLevels() const noexcept { return meterLevels; }

    // Waveform detail (the user's level-of-detail settings; the controller copies them in).
    void setWaveformLevelOfDetail(bool onMovement, bool onAudioClipEdit, bool onPlay);
    bool shouldUseResponsiveWaveformDetail() const;
    // A scroll, drag or edit the user asked lighter waveform work for (without the transport).
    bool isWaveformInteractionInProgress() const;
    std::int32_t timelineWaveformColumnStrideForCanvas(juce::Rectangle<int> canvas, TimelineWaveformDetailLevel level,
                                                       bool responsive) const;
    bool processPendingWaveformModelRequests();
    bool refreshTimelineMeters();

    // Painting helpers the painters share.
    // The mix state a row's M and S buttons show; empty when the session has no such channel.
    struct RowMixFlags
    {
        bool muted = false;
        bool soloed = false;
    };
    std::optional<RowMixFlags> mixStateForRow(const TimelineRow& row) const;
    juce::String trackInputSelectorLabelForAudioTrack(std::uint64_t trackId) const;
    juce::Colour sidebarRowFill(const TimelineRow& row, int rowIndex) const;
    juce::Rectangle<int> trackMixButtonBounds(juce::Rectangle<int> rowRect, const TimelineRow& row,
                                              TrackMixButton button) const;
    juce::Rectangle<int> audioTrackControlGridBounds(juce::Rectangle<int> rowRect) const;
    juce::String sequenceBlockLabel(const sequencer::SequenceBlock& block) const;
    bool isTimelineItemSelected(const SelectedTimelineItem& item) const;
    juce::Colour colourForPadTrack(const domain::PadTrackId& id) const;
    juce::Colour colourForPadClip(int globalPadIndex, bool isGroupRow) const;
    domain::PadTrackId padTrackIdForGlobalPadIndex(int index) const;
    juce::Colour groupColour(int groupNumber) const;
    juce::Colour trackColour(std::uint64_t trackId) const;
    static juce::String audioClipGainText(float gainDb);
    static juce::String automationValueText(const domain::AutomationParameterDescriptor& descriptor, double value);
    AutomationTarget automationTargetForRow(const TimelineRow& row) const;
    std::string activeAutomationParameterForRow(const TimelineRow& row) const;
    const domain::AutomationLane* activeAutomationLaneForRow(const TimelineRow& row) const;
    std::optional<domain::AutomationParameterDescriptor> automationDescriptorForTarget(const AutomationTarget& target,
                                                                                       const std::string& parameterId) const;
    juce::String automationParameterLabel(const AutomationTarget& target, const std::string& parameterId) const;
    std::optional<juce::Rectangle<int>> rowBoundsForAutomationTarget(const AutomationTarget& target) const;
    int automationYForValue(juce::Rectangle<int> laneRect, const domain::AutomationParameterDescriptor& descriptor,
                            double value) const;

    // The shared menu overlay the track list's and lanes' menus open in; none: no menu opens.
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay) { menuOverlay = overlay; }
    ui::DropdownMenuOverlay* getMenuOverlay() const noexcept { return menuOverlay; }
    // The track list row under a point: its index and bounds (x 0, top, list width, height).
    std::optional<std::pair<std::size_t, juce::Rectangle<int>>> trackListRowAt(juce::Point<int> position) const;

    // Track list menus, colours and rename (TimelineTrackAreaTrackMenus.cpp).
    struct TrackColourTarget
    {
        enum class Kind : std::int32_t
        {
            group = 0,
            padTrack = 1,
            // An audio or an instrument track.
            audioTrack = 2,
        };

        Kind kind = Kind::group;
        domain::GroupId groupId {};
        domain::PadTrackId padTrackId {};
        std::uint64_t audioTrackId = 0;
    };
    bool showTrackListContextMenu(juce::Point<int> position);
    bool showEmptyTrackListAddMenu(juce::Point<int> position);
    std::optional<TrackColourTarget> trackColourTargetForRow(const TimelineRow& row) const;
    std::vector<juce::Colour> trackColourPalette() const;
    std::vector<ui::DropdownMenuItem> trackColourMenuItems(const TrackColourTarget& target) const;
    juce::Colour colourForTrackColourTarget(const TrackColourTarget& target) const;
    bool applyTrackColour(const TrackColourTarget& target, juce::Colour colour, const juce::String& label);
    void previewTrackColour(const TrackColourTarget& target, juce::Colour colour);
    bool isTrackColourPreviewActive() const noexcept { return trackColourPreview.active; }
    void applyTrackNameEditorTheme();
    std::optional<juce::Rectangle<int>> audioTrackTitleBounds(std::uint64_t trackId) const;
    bool beginAudioTrackRename(std::uint64_t trackId, juce::Rectangle<int> titleBounds);
    void commitAudioTrackRename();
    void cancelAudioTrackRename();
    std::uint64_t getRenamingAudioTrackId() const noexcept { return renamingAudioTrackId; }
    juce::TextEditor& trackNameEditorComponent() noexcept { return trackNameEditor; }
    juce::String timelineAudioTrackTargetLabel(std::uint64_t trackId) const;

    // Track row controls, record arm and inputs (TimelineTrackAreaTrackControls.cpp).
    juce::Rectangle<int> trackInputCellBounds(juce::Rectangle<int> rowRect) const;
    juce::Rectangle<int> trackArmCellBounds(juce::Rectangle<int> rowRect) const;
    bool handleTrackMixButtonClick(juce::Point<int> position);
    bool toggleTrackMixButton(const TimelineRow& row, TrackMixButton button);
    juce::String timelineTrackMixUndoName(const TimelineRow& row, const char* flagName, bool newValue) const;
    bool showTrackInputSelectorMenu(const TimelineRow& row, juce::Rectangle<int> rowBounds);
    bool showInstrumentTrackInputSelectorMenu(const TimelineRow& row, juce::Rectangle<int> rowBounds);
    bool showInstrumentTrackArmInputMenuAt(juce::Point<int> position);
    void setAudioTrackArmed(std::uint64_t trackId, bool armed);
    bool activateSongPlaybackForAudioTrackRecordArm(std::uint64_t trackId);
    bool handleInstrumentTrackSidebarDoubleClick(juce::Point<int> position);
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // A double click on a MIDI clip selects it alone and asks for its editor
    // (TimelineTrackAreaMidiClipOpen.cpp).
    bool openMidiClipEditorAt(juce::Point<int> position);

    // Row height drags (TimelineTrackAreaRowResize.cpp).
    struct AudioTrackRowResizeHit
    {
        std::uint64_t trackId = 0;
        juce::Rectangle<int> rowBounds;
    };
    std::optional<AudioTrackRowResizeHit> audioTrackRowResizeHitAt(juce::Point<int> position) const;
    void beginAudioTrackRowResizeDrag(const AudioTrackRowResizeHit& hit, juce::Point<int> position);
    // The live Shift drag on the vertical scroll bar (gestures/TimelineRowScaleGesture).
    void updateRowHeightScaleFromDrag(int y);
    int audioTrackRowHeight(std::uint64_t trackId) const;
    bool isRowResizeDragActive() const noexcept;

    // Automation lanes: values and heights, the selector box, the view toggle and focus
    // requests (TimelineTrackAreaAutomationLanes.cpp).
    const domain::AutomationState* automationStateForTarget(const AutomationTarget& target) const;
    static double automationValueForY(juce::Rectangle<int> laneRect, const domain::AutomationParameterDescriptor& descriptor,
                                      int y);
    static juce::Rectangle<int> automationSelectorBounds(int sidebarWidth, int rowTop, int rowHeight);
    bool handleAutomationSelectorClick(juce::Point<int> position);
    bool showAutomationSelectorMenu(const TimelineRow& row, juce::Rectangle<int> sidebarRow);
    bool focusAutomationParameter(const DesktopAutomationFocusRequest& request);
    static AutomationTarget automationTargetForFocusRequest(const DesktopAutomationFocusRequest& request);

    // Automation point editing (TimelineTrackAreaAutomationPoints.cpp).
    struct AutomationPointHit
    {
        AutomationTarget target;
        juce::String targetLabel;
        juce::String parameterLabel;
        std::string parameterId;
        int pointIndex = -1;
        juce::Rectangle<int> laneBounds;
        domain::AutomationLane lane;
    };
    std::optional<AutomationPointHit> automationPointHitAt(juce::Point<int> position) const;
    void updateAutomationMouseCursor(juce::Point<int> position);
    bool handleAutomationCanvasMouseDown(juce::Point<int> position, juce::ModifierKeys modifiers);
    void beginAutomationPointDrag(const AutomationPointHit& hit, juce::Point<int> position);
    std::int64_t automationTickForPosition(juce::Point<int> position, juce::ModifierKeys modifiers) const;
    static int insertAutomationPoint(domain::AutomationLane& lane, domain::AutomationPoint point);
    // The live point drag (gestures/TimelineAutomationPointGesture).
    void updateAutomationPointDrag(juce::Point<int> position, juce::ModifierKeys modifiers);
    void finishAutomationPointDrag(juce::Point<int> position);
    bool setAutomationLaneForTarget(const AutomationTarget& target, domain::AutomationLane lane);
    void resetAutomationPointToDefault(const AutomationPointHit& hit, juce::Point<int> position);
    bool isAutomationPointDragActive() const noexcept;

    // Pointer, wheel and keys: which gesture a press starts, where drags and releases go, the
    // scroll bars, row scaling, the shortcuts and the cursor (TimelineTrackAreaInputDispatch.cpp).
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void updateTimelineMouseCursor(juce::Point<int> position);

    // Selection: the area's own list of items and its primary item, never saved nor undone
    // (TimelineTrackAreaSelection.cpp). Notifies onSelectionChanged only when the primary or
    // the list (order counts) differs.
    void setTimelineSelection(const std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& primary);
    void setTimelineSelection(const std::vector<SelectedTimelineItem>& items);
    bool timelineSelectionChanged(const SelectedTimelineItem& oldPrimary,
                                  const std::vector<SelectedTimelineItem>& oldItems) const;
    void toggleTimelineItemSelection(const SelectedTimelineItem& item);
    void clearTimelineSelection();
    const SelectedTimelineItem& getSelectedTimelineItem() const noexcept { return selectedTimelineItem; }
    const std::vector<SelectedTimelineItem>& getSelectedTimelineItems() const noexcept { return selectedTimelineItems; }
    // Without empty items, repeats and items a listed block or pattern instance already covers.
    std::vector<SelectedTimelineItem> normalizedTimelineItems(const std::vector<SelectedTimelineItem>& items) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> selectedItemRange(const SelectedTimelineItem& item) const;
    std::optional<juce::Rectangle<int>> selectedItemBounds(const SelectedTimelineItem& item) const;
    std::optional<juce::Rectangle<int>> rowBoundsForSelectedArrangementItem(const SelectedTimelineItem& item) const;
    std::vector<std::uint64_t> clipIdsForPatternInstance(const SelectedTimelineItem& item) const;
    const sequencer::PadClip* firstClipForPatternInstance(const SelectedTimelineItem& item) const;
    void beginSelectBox(juce::Point<int> position, bool additive);
    void updateSelectBox(juce::Point<int> position);
    void finishSelectBox();
    bool isSelectBoxActive() const noexcept;
    std::vector<SelectedTimelineItem> timelineItemsIntersecting(juce::Rectangle<int> box) const;
    void appendItemIfIntersects(std::vector<SelectedTimelineItem>& items, const SelectedTimelineItem& item,
                                juce::Rectangle<int> box) const;

    // Moving clips in time, audio clips also between audio rows; one undo step per drag
    // (gestures/TimelineMoveGesture). A drag whose press started nothing grabs the item under
    // the press; false when there is none or it cannot move.
    bool tryBeginMoveDragFromMouseDown(const juce::MouseEvent& event);
    bool beginMoveDrag(const SelectedTimelineItem& grabbed, juce::Point<int> pressPosition);
    void updateMoveDrag(juce::Point<int> position, juce::ModifierKeys modifiers);
    bool applyMoveDrag(std::int64_t deltaTicks, std::int32_t rowDelta);
    // Pattern instances, pad and MIDI clips are named by their starts, which moved.
    void updateSelectionAfterCommittedMove(std::int64_t deltaTicks);
    std::optional<std::pair<std::int64_t, std::int64_t>> movePreviewRangeForItem(const SelectedTimelineItem& item) const;
    std::int64_t tickForTimelineItemPosition(float x, const SelectedTimelineItem& item, bool free) const;
    bool isMoveDragActive() const noexcept;
    std::int64_t moveDragTickDelta() const noexcept;

    // The area's clipboard (ids, not data) and the edits on the selection
    // (TimelineTrackAreaClipboard.cpp); each edit is one undo step.
    struct TimelineClipboardEntry
    {
        SelectedTimelineItem item;
        std::int64_t relativeStartTick = 0;
        bool wasPrimary = false;
    };
    bool copySelectedTimelineItem();
    bool canCopyFromEditMenu() const;
    bool canCopyTimelineItem(const SelectedTimelineItem& item) const;
    std::optional<std::int64_t> clipboardStartTickForItem(const SelectedTimelineItem& item) const;
    bool hasTimelineClipboard() const noexcept { return timelineClipboard && !timelineClipboard->empty(); }
    bool pasteTimelineClipboardAtPlayhead();
    // Each appends what it made: one item, or for a pattern instance its copied pad clips (the
    // copies belong to no block, so they are selected one by one).
    bool pasteTimelineClipboardItem(const TimelineClipboardEntry& entry, std::int64_t tick,
                                    std::vector<SelectedTimelineItem>& newItems);
    bool pastePatternInstanceAtTick(const SelectedTimelineItem& item, std::int64_t tick,
                                    std::vector<SelectedTimelineItem>& newItems);
    std::int64_t currentSongTimelinePlayheadTick() const;
    bool duplicateSelectedTimelineItem();
    bool canDuplicateSelectedTimelineItem() const;
    bool deleteSelectedTimelineItem();
    bool eraseTimelineItemAt(juce::Point<int> position);

    // The CUT tool: its hover line and the split (TimelineTrackAreaCut.cpp).
    struct TimelineCutPreview
    {
        SelectedTimelineItem item;
        std::int64_t cutTick = 0;
        std::int64_t sourceSample = 0;
        bool hasSourceSample = false;
        float pointerX = 0.0f;
        bool followsPointer = false;
    };
    std::optional<std::int64_t> audioClipSourceSampleAtTick(const sequencer::AudioClip& clip, std::int64_t tick) const;
    std::optional<std::int64_t> audioClipSourceSampleAtPosition(const sequencer::AudioClip& clip, std::int64_t tick,
                                                                juce::Point<float> position) const;
    std::optional<TimelineCutPreview> cutPreviewForPosition(juce::Point<float> position,
                                                            juce::ModifierKeys modifiers) const;
    void updateCutPreview(juce::Point<float> position, juce::ModifierKeys modifiers);
    void clearCutPreview();
    const std::optional<TimelineCutPreview>& currentCutPreview() const noexcept { return cutPreview; }
    bool tryCutAtPosition(juce::Point<float> position, juce::ModifierKeys modifiers);
    bool canCutTimelineItemAtTick(const SelectedTimelineItem& item, std::int64_t tick) const;
    bool splitTimelineItemAtTick(const SelectedTimelineItem& item, std::int64_t tick);

    // Clip edges: trim or extend within the source, Shift on an audio clip time-stretches; the
    // zones and limits here (TimelineTrackAreaResizeDrag.cpp), the drag in
    // gestures/TimelineResizeGesture.
    enum class ResizeEdge : std::int32_t
    {
        none = 0,
        start = 1,
        end = 2,
    };
    // A pad clip a resize changes, with its source window in song ticks.
    struct ResizeClipTarget
    {
        std::uint64_t padClipId = 0;
        std::int64_t sourceStartTick = 0;
        std::int64_t sourceEndTick = 0;
    };
    ResizeEdge resizeEdgeAt(juce::Point<int> position) const;
    bool beginResizeDrag(ResizeEdge edge, juce::ModifierKeys modifiers);
    void updateResizeDrag(juce::Point<int> position, juce::ModifierKeys modifiers);
    bool applyResizeDrag();
    bool isResizeDragActive() const noexcept;
    std::int64_t minimumResizeLengthTicks(bool free) const;
    std::vector<ResizeClipTarget> resizeClipTargetsForItem(const SelectedTimelineItem& item) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> selectedItemSourceRange(const SelectedTimelineItem& item) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> audioClipSourceTimelineRange(const sequencer::AudioClip& clip) const;
    void repaintResizePreviewBounds(std::optional<juce::Rectangle<int>> before,
                                    std::optional<juce::Rectangle<int>> after);

    // An audio clip's fade corners and gain strip: their zones (TimelineTrackAreaAudioHandles.cpp),
    // their drags in gestures/TimelineAudioFadeGesture and TimelineAudioGainGesture.
    enum class AudioFadeHandle : std::int32_t
    {
        none = 0,
        fadeIn = 1,
        fadeOut = 2,
    };
    std::pair<AudioFadeHandle, SelectedTimelineItem> audioFadeHandleAt(juce::Point<int> position) const;
    std::optional<juce::Rectangle<int>> audioClipFadeHandleDotBounds(int x, int y, int width,
                                                                     const sequencer::AudioClip& clip,
                                                                     AudioFadeHandle handle) const;
    bool beginAudioFadeDrag(const SelectedTimelineItem& item, AudioFadeHandle handle, int x);
    void updateAudioFadeDrag(int x);
    void finishAudioFadeDrag(juce::Point<int> position);
    std::optional<SelectedTimelineItem> audioGainHandleItemAt(juce::Point<int> position) const;
    bool beginAudioGainDrag(const SelectedTimelineItem& item, juce::Point<int> position);
    void updateAudioGainDrag(juce::Point<int> position);
    void finishAudioGainDrag(juce::Point<int> position);
    // Presses and hovers of the handles, in their order: fade corners, edges, gain strip.
    bool pressClipHandles(juce::Point<int> position, juce::ModifierKeys modifiers);
    std::optional<juce::MouseCursor::StandardCursorType> clipHandleCursorAt(juce::Point<int> position) const;

    // BEND (gestures/TimelineAudioBendGesture) and the background jobs of bends and stretches
    // (TimelineTrackAreaAudioBend.cpp).
    bool beginAudioBendDrag(juce::Point<float> position, juce::ModifierKeys modifiers);
    void updateAudioBendDrag(juce::Point<float> position, juce::ModifierKeys modifiers);
    // Start the background bend of the live BEND drag, or the stretch of the live Shift edge
    // drag; false when none started.
    bool commitTimelineAudioBendDrag();
    bool commitTimelineAudioStretchResize();
    bool isAudioStretchPending(std::uint64_t audioClipId) const { return audioStretchPreviews.count(audioClipId) != 0; }
    static juce::String audioBendLabel(std::int64_t anchorTick, std::int64_t targetTick);

    // DRAW and LISTEN (gestures/TimelineMidiClipDrawGesture and TimelineListenGesture; what a
    // LISTEN press plays in TimelineTrackAreaListen.cpp).
    bool beginMidiClipDrawDrag(juce::Point<int> position);
    std::int64_t midiClipDrawStartTickForPosition(juce::Point<int> position) const;
    std::int64_t midiClipDrawEndTickForPosition(juce::Point<int> position) const;
    void updateMidiClipDrawRange(juce::Point<int> position);
    // Ends the live DRAW drag, creating its clip.
    void commitMidiClipDrawDrag();
    bool beginListenAtPosition(juce::Point<float> position);
    std::optional<TimelineListenRequest> listenRequestForItem(const SelectedTimelineItem& item, float x) const;
    static void appendPadClipIdForListen(std::vector<std::uint64_t>& ids, std::uint64_t id);

    // Bounce selection and the start of the Shift drag-out (TimelineTrackAreaBounceSelection.cpp;
    // the press that may become it in gestures/TimelineAudioExportDragGesture).
    std::optional<TimelineBounceSelection> buildBounceSelection() const;
    bool bounceSelectionToNewTrackFromMenu();
    bool bounceSelectionInPlaceFromMenu();
    bool canBounceSelectionInPlace() const;
    // The lane an in-place bounce lands on; 0 when the selection offers none.
    std::uint64_t bounceInPlaceTargetLaneId() const;
    bool startTimelineAudioClipDrag(const SelectedTimelineItem& item, const juce::MouseEvent& event);
    void updateTimelineAudioExportDrag(const juce::MouseEvent& event);
    juce::Image createTimelineExportDragImage(const juce::String& label) const;

    // The clip menu (TimelineTrackAreaClipContextMenu.cpp) and the clip operations it offers
    // (TimelineTrackAreaClipOperations.cpp). Clips with a stretch pending are left out.
    void showClipContextMenu(juce::Point<int> position, const SelectedTimelineItem& item);
    std::set<std::uint64_t> audioClipMuteTargetIds(std::uint64_t clipId) const;
    std::set<std::uint64_t> audioClipSelectionTargetIds(
        std::uint64_t clipId, const std::function<bool(const sequencer::AudioClip&)>& accepts) const;
    std::uint64_t primaryAudioClipOfTargets(const std::set<std::uint64_t>& targets, std::uint64_t clickedClipId) const;
    void selectContextMenuTimelineActionTarget(const SelectedTimelineItem& item);
    bool toggleAudioClipMuteTargets(const std::set<std::uint64_t>& targets);
    bool setAudioClipMuteTargets(const std::set<std::uint64_t>& targets, bool muted);
    bool toggleMidiClipMuted(std::uint64_t midiClipId);
    bool setMidiClipMuted(std::uint64_t midiClipId, bool muted);
    bool reverseSelectedAudioClip();
    bool canReverseSelectedAudioClip() const;
    bool toggleAudioClipReverseTargets(const std::set<std::uint64_t>& targets, std::uint64_t primary);
    bool toggleAudioClipHoldTempoTargets(const std::set<std::uint64_t>& targets, std::uint64_t primary);
    bool canSeparateAudioClipChannels(std::uint64_t clipId) const;
    bool separateAudioClipChannels(std::uint64_t clipId);
    std::optional<TimelineBounceSelection> buildAudioClipStemSelection(std::uint64_t clipId) const;
    std::optional<TimelineBounceSelection> buildStemSelectionForAudioClipIds(const std::set<std::uint64_t>& ids) const;
    static std::vector<ui::DropdownMenuItem> stemSeparationMenuItems();
    static std::vector<ui::DropdownMenuItem> audioMidiExtractionMenuItems();
    const sequencer::AudioAssetMetadata* cachedAudioMetadataForClip(const sequencer::AudioClip& clip) const;

    // Audio clips to MIDI clips in the background, one clip after another, each its own undo
    // step (TimelineTrackAreaMidiExtraction.cpp).
    struct PendingMidiExtractionBatch
    {
        std::vector<std::uint64_t> clipIds;
        runtime::TimelineAudioMidiExtractionMode mode = runtime::TimelineAudioMidiExtractionMode::drums;
        std::size_t nextIndex = 0;
        std::int32_t completedClips = 0;
        std::int32_t extractedNotes = 0;
        std::vector<SelectedTimelineItem> createdClips;
        void reset();
    };
    class TimelineMidiExtractionJob;
    bool extractAudioClipsToMidi(const std::set<std::uint64_t>& clipIds, runtime::TimelineAudioMidiExtractionMode mode);
    // An extraction runs behind its progress card; a cancel asks it to stop as CANCEL does and
    // says whether one was running (it ends on its own thread, a little later).
    bool isAudioMidiExtractionRunning() const noexcept { return midiExtractionOverlay.isRunning(); }
    bool requestAudioMidiExtractionCancel();
    bool startNextAudioClipToMidiExtraction();
    void finishAudioClipToMidiExtraction(std::uint64_t jobNumber, const runtime::TimelineAudioMidiExtractionSource& source,
                                         runtime::TimelineAudioMidiExtractionAnalysisResult result);
    void setMidiExtractionServices(TimelineMidiExtractionServices services) { midiExtractionServices = std::move(services); }
    ProgressCardOverlay& midiExtractionOverlayComponent() noexcept { return midiExtractionOverlay; }
    const PendingMidiExtractionBatch& pendingMidiExtractionBatch() const noexcept { return midiExtractionBatch; }
    std::uint64_t currentMidiExtractionJobNumber() const noexcept { return midiExtractionJobNumber; }

    // Overlays.
    void paintTimelineOverlays(juce::Graphics& g, juce::Rectangle<int> area);
    void drawNativeAudioDropPreview(juce::Graphics& g, juce::Rectangle<int> canvas);
    const juce::Component& sidebarMeters() const noexcept { return sidebarMeterOverlay; }

    // Component.
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // Drops: sequences on the header band, patterns on their rows or below them, rendered pads
    // and audio files on audio rows or as new tracks. Ticks, targets and previews in
    // TimelineTrackAreaDropTargets.cpp, the edits in TimelineTrackAreaDrops.cpp.
    std::int64_t audioStartTickForDrop(juce::Point<int> position) const;
    std::int64_t patternStartTickForDrop(juce::Point<int> position, const PatternDragInfo& info) const;
    std::int64_t sequenceStartTickForDrop(juce::Point<int> position, const SequenceDragInfo& info) const;
    bool isInSequenceDropBand(juce::Point<int> position) const;
    bool rowAcceptsPatternDrop(const TimelineRow& row, const PatternDragInfo& info) const;
    std::optional<juce::Rectangle<int>> rowBoundsForPatternDrop(juce::Point<int> position,
                                                                const PatternDragInfo& info) const;
    std::optional<ArrangementPatternClip> patternClipForDrop(juce::Point<int> position, const PatternDragInfo& info) const;
    std::set<std::int32_t> patternTimelinePadIndices(const PatternDragInfo& info) const;
    std::optional<juce::Rectangle<int>> newAudioDropRowBounds(juce::Point<int> position) const;
    std::optional<NativeAudioDropPreview> nativeAudioDropPreviewForDrop(juce::Point<int> position, int fileCount) const;
    void updateDropPreview(const SourceDetails& details);
    void updatePatternDropTrackPreview(const PatternDragInfo& info);
    void updateNativeAudioDropPreview(const juce::StringArray& paths, juce::Point<int> position);
    void dropSequence(const SequenceDragInfo& info, juce::Point<int> position);
    void dropPattern(const PatternDragInfo& info, juce::Point<int> position);
    void dropPadTimelineRender(const ui::PadTimelineRenderDragInfo& info, juce::Point<int> position);
    void dropNativeAudioFile(const juce::File& file, juce::Point<int> position);
    void dropNativeAudioFiles(const juce::StringArray& paths, juce::Point<int> position);
    // The clips of an audio drop whose files were made ready elsewhere, as one undo step: each
    // on the given lane or track, or (for several files) each on a new track. What to tell the
    // user, empty on success; after a failure nothing of the drop stays.
    juce::String placeDroppedAudio(const juce::String& undoName, std::vector<audio::PreparedAudioAsset> prepared,
                                   std::int64_t startTick, std::uint64_t laneId, std::uint64_t trackId,
                                   const juce::String& name);
    // Hands the drop to the import worker, placing its files with placeDroppedAudio.
    void startAudioDropImport(runtime::BackgroundAudioImport import, const juce::String& undoName,
                              std::int64_t startTick, std::uint64_t laneId, std::uint64_t trackId);
    void expandGroupForGlobalPadIndex(int globalPadIndex);
    // The track and lane an audio drop lands on: an audio row's, else 0 and 0 (a new track);
    // empty over an audio row without a track.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> audioDropTrackAndLane(juce::Point<int> position) const;
    // Empties the pad rows a dragged pattern showed (rebuilding the rows when there were any).
    void clearPatternDropPadIndices();
    const std::optional<SequenceDropPreview>& getSequenceDropPreview() const noexcept { return sequenceDropPreview; }
    const std::optional<ArrangementPatternClip>& getPatternDropPreview() const noexcept { return patternDropPreview; }
    const std::optional<NativeAudioDropPreview>& getNativeAudioDropPreview() const noexcept
    {
        return nativeAudioDropPreview;
    }
    const std::set<std::int32_t>& getPatternDropPadIndices() const noexcept { return patternDropPadIndices; }
    const TimelineGroupIdSet& getExpandedGroups() const noexcept { return expandedGroups; }

    // False in automation view and without an engine: every drag and drop is refused then.
    bool acceptsDrops() const noexcept;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void themeChanged() override;

    void projectSelectionChanged(runtime::ProjectSession&) override;
    void projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id) override;
    void projectModelChanged(runtime::ProjectSession&) override;
    void projectSequencerChanged(runtime::ProjectSession&) override;
    void projectMixerParametersChanged(runtime::ProjectSession&) override;
    void projectAutomationChanged(runtime::ProjectSession&) override;

private:
    // The swatch under the pointer while the colour menu is open.
    struct TrackColourPreview
    {
        bool active = false;
        TrackColourTarget target;
        juce::Colour colour;
    };

    friend class TimelineTrackAreaGesture;
    friend struct TimelineTrackAreaPaintProbe;
    friend struct TimelineTrackAreaEditingProbe;
    friend struct TimelineTrackAreaClipGestureProbe;
    friend struct TimelineTrackAreaWaveformProbe;
    friend struct TimelineTrackAreaDropProbe;
    friend struct TimelineTrackAreaClipMenuProbe;
    friend struct TimelineTrackAreaExtractionProbe;

    void timerCallback();
    void requestRepaint(juce::Component& component, juce::Rectangle<int> area);
    void requestFullRepaint();
    void repaintPlayheadStrips(std::optional<double> oldX, std::optional<double> newX);
    void clearPlayheadLine();
    bool isIdleForRepaint(double nowMs) const;
    double nowSeconds() const;
    const TimelineAreaRects areaRects() const;
    void invalidateViewCache();
    // What a sequencer change altered of the drawing (TimelineTrackAreaSequencerRepaints.cpp):
    // everything when the rows, the view, the bar or the grid changed, else the stretches of the
    // song whose blocks and clips look different, from the header band to the canvas's bottom.
    struct DrawnFrame
    {
        std::vector<TimelineRow> rows;
        TimelineViewState view;
        std::int64_t ticksPerBar = 0;
        sequencer::SongTimelineGrid grid {};

        bool operator==(const DrawnFrame&) const = default;
    };
    DrawnFrame drawnFrame() const;
    void repaintSequencerChanges();

    // The drawing passes (paint order and painters in the TimelineTrackArea*Painting files), then the
    // waveform models and meters.
    void drawRows(juce::Graphics& g, juce::Rectangle<int> trackList, juce::Rectangle<int> canvas);
    void drawGrid(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawArrangementPadClips(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawArrangementAudioClips(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawArrangementMidiClips(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawMidiClipDrawPreview(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawLiveRecordingClips(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawLiveRecordingWaveform(juce::Graphics& g, juce::Rectangle<int> rect, const std::vector<LiveTakePeak>& livePeaks,
                                   std::int64_t totalSamples, juce::Colour colour);
    // The takes being recorded, from the capture's start tick, as long as their samples are at
    // the current tempo (TimelineTrackAreaLiveRecording.cpp); none unless one is at least a tick.
    struct LiveRecordingExtent
    {
        const LiveTakeView* view = nullptr;
        std::int64_t startTick = 0;
        std::int64_t lengthTicks = 0;
    };
    std::optional<LiveRecordingExtent> liveRecordingExtent() const;
    const LiveTakeView::Take* liveRecordingTakeFor(const LiveRecordingExtent& extent, std::uint64_t audioTrackId) const;
    // The take's box on a row, from its start x to its end x (at least 2 px).
    juce::Rectangle<int> liveRecordingBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                                             const LiveRecordingExtent& extent) const;
    // Each timer tick while a take grows: its boxes are drawn again; once recording ends, the rows.
    void repaintLiveRecordingTakes();
    void drawSequenceHeader(juce::Graphics& g, juce::Rectangle<int> corner, juce::Rectangle<int> header);
    void drawHeaderGrid(juce::Graphics& g, juce::Rectangle<int> header);
    void drawGridLines(juce::Graphics& g, juce::Rectangle<int> area, float barAlpha, float beatAlpha, float gridAlpha);
    void drawSequenceHeaderBlocks(juce::Graphics& g, juce::Rectangle<int> header);
    void drawSequenceHeaderBlock(juce::Graphics& g, juce::Rectangle<int> header, const DesktopTimelineItemView& itemView,
                                 const sequencer::SequenceBlock& block, const juce::String& label, bool isDropPreview,
                                 bool isSelected);
    void drawSequenceDropPreview(juce::Graphics& g, juce::Rectangle<int> header, const SequenceDropPreview& preview);
    void drawSidebarRowBackground(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect, int rowIndex);
    void drawAutomationSelector(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect);
    void drawTrackMixButtons(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect);
    void drawGroupDisclosureButton(juce::Graphics& g, juce::Rectangle<int> rect, bool expanded);
    void drawTrackRecordArmButton(juce::Graphics& g, juce::Rectangle<int> rect, bool armed);
    void drawTrackInputSelector(juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& label);
    void drawTrackMixButton(juce::Graphics& g, juce::Rectangle<int> rect, const char* text, bool active);
    void drawRowTexts(juce::Graphics& g, const TimelineRow& row, juce::Rectangle<int> rowRect, int textLeft,
                      int textWidth, int nameWidth);
    void drawPadClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                     const sequencer::PadClip& clip, const juce::String& label, const std::vector<std::int32_t>* lanes,
                     bool isGroupRow, bool selected);
    void drawPadClipEvents(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> eventsRect,
                           const sequencer::PadClip& clip, const std::vector<std::int32_t>* lanes, bool isGroupRow,
                           const PadClipPaintRange& range);
    void drawAudioClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                       std::uint64_t audioTrackId, const sequencer::AudioClip& clip, const juce::String& label,
                       bool selected);
    void drawAudioClipWaveform(juce::Graphics& g, juce::Rectangle<int> waveformArea, juce::Rectangle<int> fullArea,
                               const sequencer::AudioClip& clip, const AudioClipPaintRange& range, juce::Colour colour);
    void drawAudioClipFadeVisualization(juce::Graphics& g, juce::Rectangle<int> area, const sequencer::AudioClip& clip,
                                        std::int64_t lengthTicks, juce::Colour colour);
    void drawAudioClipMuteBadge(juce::Graphics& g, juce::Rectangle<int> bounds);
    void drawAudioClipGainOverlay(juce::Graphics& g, juce::Rectangle<int> bounds, float gainDb);
    void drawAudioStretchPendingOverlay(juce::Graphics& g, juce::Rectangle<int> bounds);
    void drawMidiClip(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                      std::uint64_t trackId, const sequencer::MidiClip& clip, bool selected);
    void drawMidiClipNotes(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> notesRect,
                           const sequencer::MidiClip& clip, const PadClipPaintRange& range,
                           const std::vector<TimelineMidiNotePreview>& previews, juce::Colour colour);
    void drawArrangementPatternClip(juce::Graphics& g, juce::Rectangle<int> canvas, const ArrangementPatternClip& clip,
                                    bool isDragPreview);
    std::int64_t patternTimelineLength(const PatternDragInfo& info) const;
    void drawAutomationLaneForRow(juce::Graphics& g, juce::Rectangle<int> canvas, juce::Rectangle<int> laneRect,
                                  const TimelineRow& row);
    void drawAutomationPointDragLabel(juce::Graphics& g, juce::Rectangle<int> canvas);
    int tickX(juce::Rectangle<int> canvas, double tick) const;
    int tickWidth(std::int64_t ticks) const;
    void drawArrangementPatternClips(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawAutomationLanes(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawScrollbars(juce::Graphics& g, juce::Rectangle<int> horizontalStrip, juce::Rectangle<int> verticalStrip);
    void drawCutPreview(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawAudioBendPreview(juce::Graphics& g, juce::Rectangle<int> canvas);
    void drawSelectBox(juce::Graphics& g, juce::Rectangle<int> canvas);
    // Input dispatch helpers (TimelineTrackAreaInputDispatch.cpp): the presses that pick a
    // gesture, and what a drag or release does while none is live.
    bool pressScrollBars(const juce::MouseEvent& event);
    bool pressToolAction(const juce::MouseEvent& event);
    void pressItem(const SelectedTimelineItem& item, const juce::MouseEvent& event);
    void dragWithoutGesture(const juce::MouseEvent& event);
    void releaseOnTrackList(juce::Point<int> position);
    // The track list's presses (TimelineTrackAreaTrackListInput.cpp).
    bool pressTrackList(const juce::MouseEvent& event);
    void stepRowHeightScale(float newScale);
    // The one live gesture (TimelineTrackAreaGestures.cpp). Starting one cancels the live one;
    // an ended one is kept until the next press, since it may end inside its own call.
    void startGesture(std::unique_ptr<TimelineTrackAreaGesture> next);
    void endGesture(const TimelineTrackAreaGesture& ended);
    void cancelGesture();
    // The live gesture when it is a Gesture; what the painters read of it
    // (gestures/TimelineTrackAreaGesture.h).
    template <typename Gesture>
    Gesture* liveGesture() noexcept;
    template <typename Gesture>
    const Gesture* liveGesture() const noexcept;
    template <typename Gesture>
    const typename Gesture::Preview* gesturePreview() const noexcept;
    std::optional<juce::MouseCursor::StandardCursorType> liveGestureCursor() const noexcept;
    TimelineGestureActivity liveGestureActivity() const noexcept;
    // Publishing an edit: playback snapshot, sequencer state into the project, rows, view.
    void publishTimelineEdit(bool rebuild);
    void beginSequencerUndoGesture(const juce::String& name);
    void finishSequencerUndoGesture();
    // Cancels the open project gesture, restoring its start when the owner can.
    void cancelProjectUndoGestureRestoringStart();
    void recordInteraction();
    // A finished stretch or bend job; an applied result becomes its own undo step, from the
    // sequencer state at the request (TimelineTrackAreaAudioBend.cpp).
    struct AudioStretchJob
    {
        std::uint64_t clipId = 0;
        std::string waveformKey;
        bool bend = false;
        juce::String undoName;
    };
    bool startAudioStretchJob(AudioStretchJob job, std::int64_t startTick, std::int64_t lengthTicks,
                              std::int64_t anchorTick, std::int64_t targetTick);
    void finishAudioStretchJob(const AudioStretchJob& job, const runtime::TimelineAudioStretchCompletion& completion);
    // The audio clips of the row under the point that may show handles, topmost first.
    std::vector<std::pair<const sequencer::AudioClip*, juce::Rectangle<int>>>
    audioClipHandleCandidatesAt(juce::Point<int> position) const;
    void paintSidebarMeters(juce::Graphics& g, juce::Rectangle<int> area);
    // The waveform detail of one paint, chosen before its audio clips are drawn.
    void beginWaveformPaint(juce::Rectangle<int> canvas);

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    TimelineViewState& viewState;
    TimelineTrackAreaTiming timing;
    TimelineSidebarMeterOverlay sidebarMeterOverlay;
    DesktopTimelineInteractionOverlays interactionOverlays;
    TimelineSongPlayheadOverlay songPlayheadOverlay;
    // Held by pointer: a job that outlives the area's bounded wait takes the pool with it.
    std::unique_ptr<platform::JoiningThreadPool> backgroundJobPool =
        std::make_unique<platform::JoiningThreadPool>(1, "Nolk Studio timeline job");
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::shared_ptr<std::atomic<bool>> backgroundCancelFlag = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<ui::UiFrameCallback> playheadVBlank;
    std::unique_ptr<ui::UiTimer> timer;
    double lastViewChangeMs = 0.0;
    double lastInteractionMs = 0.0;
    bool idleRepaintPending = false;
    // The take boxes drawn at the last tick, so that the next tick repaints where they were.
    juce::Rectangle<int> liveRecordingDrawnArea;
    bool waveformLodOnMovement = true;
    bool waveformLodOnAudioClipEdit = false;
    bool waveformLodOnPlay = false;
    bool playheadVisualReset = false;
    std::vector<TimelineRow> rows;
    std::optional<NativeAudioDropPreview> nativeAudioDropPreview;
    mutable TimelineArrangementViewModel arrangementViewCache;
    mutable int viewModelBuilds = 0;
    // What the area drew after the last sequencer change; none until then, and after another
    // engine came.
    struct DrawnAfterSequencerChange
    {
        DrawnFrame frame;
        TimelineDrawnArrangement arrangement;
    };
    std::optional<DrawnAfterSequencerChange> drawnAfterSequencerChange;
    juce::File currentProjectLocation;
    // Audio clips whose stretch is still being computed: their drawn tick range.
    std::map<std::uint64_t, std::pair<std::int64_t, std::int64_t>> audioStretchPreviews;
    SelectedTimelineItem selectedTimelineItem;
    std::vector<SelectedTimelineItem> selectedTimelineItems;
    // The live gesture, if any: the one object the pointer's drags and release go to.
    std::unique_ptr<TimelineTrackAreaGesture> gesture;
    std::vector<std::unique_ptr<TimelineTrackAreaGesture>> endedGestures;
    TrackColourPreview trackColourPreview;
    // The parameter each automation target shows, by target key.
    std::map<std::string, std::string> activeAutomationParameterIds;
    // Filled by the drops: the previews the header and the canvas draw while a drag hovers.
    std::optional<SequenceDropPreview> sequenceDropPreview;
    std::optional<ArrangementPatternClip> patternDropPreview;
    std::optional<std::vector<TimelineClipboardEntry>> timelineClipboard;
    std::optional<TimelineCutPreview> cutPreview;
    TimelineGroupIdSet expandedGroups;
    std::set<std::int32_t> patternDropPadIndices;
    std::set<std::uint64_t> armedAudioTrackIds;
    std::uint64_t armedInstrumentTrackId = 0;
    std::map<std::uint64_t, std::int32_t> audioTrackRowHeights;
    std::map<std::uint64_t, juce::String> audioTrackInputSourceIds;
    domain::GroupId scopeGroupId {};
    domain::PadTrackId scopePadTrackId {};
    float rowHeightScale = 1.0f;
    std::int32_t trackListWidth = timelineDefaultTrackListWidth;
    juce::Component menuAnchor;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    juce::TextEditor trackNameEditor;
    std::uint64_t renamingAudioTrackId = 0;
    std::vector<RecordingInputSourceChoice> inputSourceChoicesCache;
    TimelineWaveformTiles waveformTiles;
    TimelineWaveformTileCache tileCache { { 50331648, 256 } };
    std::unique_ptr<TimelineWaveformTileRenderService> tileRenderService;
    std::unique_ptr<TimelineWaveformClipPainter> waveformClipPainter;
    TimelineWaveformModels waveformModels;
    TimelineSidebarMeterLevels meterLevels;
    struct WaveformPaintSettings
    {
        TimelineWaveformDetailLevel level = 0;
        std::int32_t stride = 3;
        bool responsive = false;
        TimelineWaveformTilePolicy policy;
    };
    WaveformPaintSettings waveformPaint;
    ProgressCardOverlay midiExtractionOverlay;
    TimelineMidiExtractionServices midiExtractionServices;
    PendingMidiExtractionBatch midiExtractionBatch;
    std::uint64_t midiExtractionJobNumber = 0;
    std::unique_ptr<ui::UiTimer> midiExtractionHideTimer;
    // The job the pending hide belongs to.
    std::uint64_t midiExtractionHideJobNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineTrackArea)
};

} // namespace nolk::desktop
