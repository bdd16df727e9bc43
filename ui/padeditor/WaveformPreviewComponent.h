#pragma once

#include "ui/menu/DropdownMenuOverlay.h"

#include "audio/waveform/WaveformPeak.h"
#include "audio/waveform/WaveformPreviewModel.h"
#include "domain/AdsrEnvelope.h"
#include "domain/SampleRegion.h"
#include "ui/padeditor/WaveformPlaybackOverlayComponent.h"
#include "ui/theme/ThemeListener.h"
#include "ui/timing/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nolk::ui
{

class DropdownMenuOverlay;
class ThemeSettings;

// The waveform editor of the pad editor: the selected pad's sample with its region, envelope,
// loop and chop handles. It keeps a display copy of every value it edits; the pad editor pushes
// the pad's values in through the setters and turns the callbacks into session edits. A busy
// overlay with a token covers it while a sample operation runs, and a child draws the playhead.
class WaveformPreviewComponent final : public juce::Component, private ThemeListener
{
public:
    enum class DragHandle : int
    {
        none = 0,
        regionStart,
        regionEnd,
        attack,
        decaySustain,
        release,
        loopStart,
        loopEnd,
        loopRelease,
        loopCrossfade,
        chopCue,
        stretchStart,
        stretchEnd,
    };

    enum class OperationState : int
    {
        none = 0,
        truncating,
        normalizing,
        analyzing,
        removing,
        resampling,
        stretching,
        separatingStems,
        succeeded,
        failed,
    };

    // What a released stretch handle asks for: the region's new length in quarter-note beats.
    struct StretchTimelineEdit
    {
        double targetBeats { 0.0 };
        bool operator==(const StretchTimelineEdit&) const = default;
    };

    static constexpr int basePeakCount = 2048;
    static constexpr int grabRadius = 22;
    // Live edits of a drag reach the owner at most this often; the release always does.
    static constexpr double livePublishIntervalMilliseconds = 45.0;
    static constexpr int padDragDistance = 7;
    static constexpr int finishedOverlayMilliseconds = 1000;

    explicit WaveformPreviewComponent(ThemeSettings& theme, UiClock clock = messageThreadUiClock(),
                                      UiTimerFactory timers = messageThreadUiTimers());
    ~WaveformPreviewComponent() override;

    std::function<void(domain::SampleRegion)> onRegionChanged;
    std::function<void(domain::AdsrEnvelope)> onAdsrChanged;
    std::function<void(double start, double end)> onLoopRegionChanged;
    std::function<void(double seconds)> onLoopCrossfadeChanged;
    std::function<void(bool active)> onLoopActiveChanged;
    std::function<void(double position)> onLoopReleaseChanged;
    std::function<void(int index, double position)> onChopCueMoved;
    std::function<void(int slice)> onChopSliceSelected;
    std::function<void(juce::String name)> onResetParameter;
    std::function<void(juce::String name)> onEditAutomation;
    std::function<bool(juce::String name)> hasAutomation;
    std::function<void(juce::String name)> onRemoveAutomation;
    std::function<bool(juce::String name)> canMapMidi;
    std::function<void(juce::String name)> onMapMidi;
    std::function<void()> onDragGestureBegin;
    std::function<void()> onDragGestureEnd;
    std::function<void(const juce::MouseEvent&)> onPadDragStart;
    std::function<void(StretchTimelineEdit)> onStretchTimelineEdit;

    audio::WaveformPreviewModel& model() noexcept { return previewModel; }
    const audio::WaveformPreviewModel& model() const noexcept { return previewModel; }

    // --- Values pushed in by the pad editor -----------------------------------------------------
    // The region is ignored while one of its handles is dragged; an invalid one shows 0..1.
    void setRegion(domain::SampleRegion region, double minimumLength);
    void setAdsr(domain::AdsrEnvelope envelope);
    static domain::AdsrEnvelope clampedAdsr(domain::AdsrEnvelope envelope);
    void setAdsrOverlayVisible(bool visible);
    void setLoopEditorVisible(bool visible);
    void setChopEditorVisible(bool visible);
    void setRegionEditable(bool editable);
    void setFileDropTarget(bool target);
    void setLoopActive(bool active);
    void setAutomationParameterIdPrefix(juce::String prefix);
    void setAutomationMenuOverlay(DropdownMenuOverlay* overlay) { automationMenuOverlay = overlay; }
    void setPlaybackPlayhead(double position, bool visible);
    void clearPlaybackPlayhead();
    void setLoopRegion(double start, double end);
    void setLoopRelease(double position);
    void setLoopCrossfade(double seconds, double maximumSeconds);
    void setChopCuePoints(std::vector<double> cues, double minimumSpacing);
    void setChopActiveSliceIndex(std::optional<int> index);
    void setStretchTimelineVisible(bool visible);
    void setStretchTimeline(double sampleBeats, int numerator, int denominator);
    void resetStretchTimelineEdit();

    // --- View ------------------------------------------------------------------------------------
    static constexpr double maximumZoom = 32.0;
    static constexpr double wheelZoomStep = 1.18;
    static constexpr float autoPanZone = 18.0f;
    static constexpr double autoPanFraction = 0.035;
    static constexpr float minimumThumbWidth = 22.0f;

    void resetViewport();
    double visibleLength() const;
    bool isZoomed() const;
    double getViewStart() const noexcept { return viewStart; }
    double getViewEnd() const noexcept { return viewEnd; }
    // Keeps the sample position under x where it is; a factor above 1 zooms in.
    void zoomAt(float x, double factor);
    // True while two touches pinch on the component; zooms by how far they moved apart.
    bool updatePinchGesture();
    void resetPinchGesture();
    juce::Rectangle<float> scrollbarTrackBounds() const;
    juce::Rectangle<float> scrollbarThumbBounds() const;
    void applyScrollbarDrag(float x);
    bool isScrollbarDragging() const noexcept { return scrollbarDragging; }
    // Pans a zoomed view while a dragged handle sits in an 18 px edge zone.
    void autoPanForHandle(float x);
    // Brings start..end into view at the current zoom; a visible range leaves the view alone.
    void revealSliceRange(double start, double end);

    // --- Automation menu ---------------------------------------------------------------------------
    juce::String automationParameterName(DragHandle handle) const;
    // Prefix + " - " + the upper-case name; empty without either.
    juce::String automationParameterId(juce::String name) const;
    bool showAutomationMenuForPosition(juce::Point<float> point);
    void showAutomationMenu(juce::String name, juce::Point<int> position);

    // --- Busy overlay ------------------------------------------------------------------------------
    std::uint64_t beginOperationOverlay(OperationState state);
    // Ignored unless the token is the latest; the overlay then clears itself after 1000 ms
    // unless a newer begin or clear came first.
    void finishOperationOverlay(std::uint64_t token, OperationState state, juce::String message);
    void clearOperationOverlay();
    bool isOperationOverlayVisible() const noexcept { return operationState != OperationState::none; }
    juce::String operationOverlayLabel() const;
    // The label chip of the busy overlay: 64..136 px wide, centred, 8 px from the frame's sides.
    juce::Rectangle<float> operationOverlayChipBounds() const;

    // --- Reading the display state ----------------------------------------------------------------
    domain::SampleRegion getRegion() const noexcept { return region; }
    domain::AdsrEnvelope getAdsr() const noexcept { return adsr; }
    double getMinimumRegionLength() const noexcept { return minimumRegionLength; }
    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    double getLoopRelease() const noexcept { return loopRelease; }
    double getLoopCrossfadeSeconds() const noexcept { return loopCrossfadeSeconds; }
    bool isLoopActive() const noexcept { return loopActive; }
    bool isRegionEditable() const noexcept { return regionEditable; }
    bool isAdsrOverlayVisible() const noexcept { return adsrOverlayVisible; }
    bool isLoopEditorVisible() const noexcept { return loopEditorVisible; }
    bool isChopEditorVisible() const noexcept { return chopEditorVisible; }
    bool isStretchTimelineVisible() const noexcept { return stretchTimelineVisible; }
    double getStretchSampleBeats() const noexcept { return stretchSampleBeats; }
    double getStretchStartBeat() const noexcept { return stretchStartBeat; }
    double getStretchEndBeat() const noexcept { return stretchEndBeat; }

    // --- Stretch timeline geometry (quarter-note beats) ----------------------------------------------
    double stretchBeatsPerBar() const;
    double stretchTimelineStartBeat() const;
    double stretchTimelineEndBeat() const;
    double stretchNormalizedToBeat(double normalized) const;
    double stretchBeatToNormalized(double beat) const;
    float stretchBeatToX(double beat) const;
    double xToStretchBeat(float x) const;
    static juce::Rectangle<float> stretchContentArea(juce::Rectangle<float> area);
    juce::Rectangle<float> stretchSampleBounds(juce::Rectangle<float> area) const;
    DragHandle stretchHandleAt(juce::Point<float> point) const;
    void applyStretchTimelineDrag(float x);
    bool isFileDropTarget() const noexcept { return fileDropTarget; }
    const std::vector<double>& getChopCuePoints() const noexcept { return chopCuePoints; }
    std::optional<int> getChopActiveSliceIndex() const noexcept { return chopActiveSliceIndex; }
    DragHandle getActiveHandle() const noexcept { return activeHandle; }
    OperationState getOperationState() const noexcept { return operationState; }
    std::uint64_t getOperationToken() const noexcept { return operationToken; }
    bool isPlaybackPlayheadVisible() const noexcept { return playheadVisible; }
    double getPlaybackPlayheadPosition() const noexcept { return playheadPosition; }
    const WaveformPlaybackOverlayComponent& getPlaybackOverlay() const noexcept { return playbackOverlay; }
    // How often paint ran and the clip of its latest run: a moving playhead must only ever make
    // the framework redraw the narrow strips under the line, never the whole waveform.
    int paintCallCount() const noexcept { return paintCalls; }
    juce::Rectangle<int> lastPaintClipBounds() const noexcept { return lastPaintClip; }

    // --- Geometry, in the component's float pixels -------------------------------------------------
    juce::Rectangle<float> waveformArea() const;
    float normalizedToX(double normalized) const;
    double xToNormalized(float x) const;
    juce::Point<float> loopHandlePoint(double value) const;
    juce::Point<float> adsrPoint(DragHandle handle) const;
    double displayedAdsrDecaySustainFraction() const;
    bool isLoopReleaseMarkerVisible() const;
    juce::Rectangle<float> loopCrossfadeLineBounds() const;
    juce::Rectangle<float> loopActiveButtonBounds() const;
    juce::Rectangle<float> loopLabelChipBounds(juce::Rectangle<float> area, float x) const;
    juce::Rectangle<float> chopCueChipBounds(juce::Rectangle<float> area, float x) const;
    DragHandle handleAt(juce::Point<float> point) const;
    std::optional<int> chopCueIndexAt(juce::Point<float> point) const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void themeChanged() override;

    bool isModelReady() const;
    double regionLength() const;
    float adsrLevelToY(double level) const;
    void grab(DragHandle handle);
    // Drops a grabbed handle outside a mouse up; the gesture it opened is ended here, once.
    void dropActiveHandle();
    void dropInteraction();
    void applyHandleDrag(float x, float y);
    void publishHandleChange(DragHandle handle, bool commit);
    void syncPlaybackOverlay();
    void beginScrollbarDrag(float x);

    void paintPeaks(juce::Graphics& g, juce::Rectangle<float> area, const std::vector<audio::WaveformPeak>& peaks);
    void paintChopActiveSliceOverlay(juce::Graphics& g, juce::Rectangle<float> area);
    void paintChopMarkers(juce::Graphics& g, juce::Rectangle<float> area);
    void paintChopLabels(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopOverlay(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopCrossfadeLine(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopMarkers(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopLabels(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopActiveButton(juce::Graphics& g, juce::Rectangle<float> area);
    void paintLoopGuideLine(juce::Graphics& g, juce::Rectangle<float> area, double position);
    void paintChip(juce::Graphics& g, juce::Rectangle<float> chip, const juce::String& text);
    void paintAdsrOverlay(juce::Graphics& g, juce::Rectangle<float> area);
    void paintAdsrLabels(juce::Graphics& g, juce::Rectangle<float> area);
    void paintHandle(juce::Graphics& g, juce::Rectangle<float> area, DragHandle handle, float x);
    void paintScrollbar(juce::Graphics& g);
    void paintOperationOverlay(juce::Graphics& g);
    void paintStretchTimeline(juce::Graphics& g, juce::Rectangle<float> area,
                              const std::vector<audio::WaveformPeak>& peaks);

    ThemeSettings& theme;
    UiClock clock;
    audio::WaveformPreviewModel previewModel { basePeakCount };
    WaveformPlaybackOverlayComponent playbackOverlay;

    domain::SampleRegion region;
    domain::AdsrEnvelope adsr;
    double minimumRegionLength = 0.0001;
    bool regionEditable = false;
    juce::Component::SafePointer<DropdownMenuOverlay> automationMenuOverlay;
    juce::String automationParameterIdPrefix;
    bool adsrOverlayVisible = false;
    bool fileDropTarget = false;
    bool playheadVisible = false;
    double playheadPosition = 0.0;
    bool loopEditorVisible = false;
    bool loopActive = false;
    double loopStart = 0.0;
    double loopEnd = 1.0;
    double loopRelease = 1.0;
    double loopCrossfadeSeconds = 0.0;
    double loopCrossfadeMaximumSeconds = 0.0;
    double viewStart = 0.0;
    double viewEnd = 1.0;
    DragHandle activeHandle = DragHandle::none;
    // A grab opened a gesture that neither a mouse up nor a dropped drag has ended yet.
    bool dragGestureOpen = false;
    bool pinchActive = false;
    float pinchLastDistance = 0.0f;
    bool scrollbarDragging = false;
    bool padDragPending = false;
    float scrollbarGrabOffset = 0.0f;
    double lastPublishTime = 0.0;
    bool chopEditorVisible = false;
    std::vector<double> chopCuePoints;
    double chopMinimumSpacing = 0.0001;
    std::optional<int> chopActiveSliceIndex;
    bool stretchTimelineVisible = false;
    double stretchSampleBeats = 1.0;
    double stretchStartBeat = 0.0;
    double stretchEndBeat = 1.0;
    int stretchNumerator = 4;
    int stretchDenominator = 4;
    OperationState operationState = OperationState::none;
    juce::String operationMessage;
    std::uint64_t operationToken = 0;
    std::uint64_t pendingClearToken = 0;
    std::unique_ptr<UiTimer> overlayClearTimer;
    int paintCalls = 0;
    juce::Rectangle<int> lastPaintClip;

    JUCE_DECLARE_NON_COPYABLE(WaveformPreviewComponent)
};

} // namespace nolk::ui
