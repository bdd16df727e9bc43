/*
 * Builds the timeline component, wires its overlays, editor, timers and waveform services
 * together, and decides when and in which order it is redrawn. Project listener callbacks and
 * layout changes drop the derived state they outdate, rebuild the rows and then ask for a repaint,
 * with scroll and zoom changes ending in notifyViewChanged. A timer of about 30 ticks a second
 * does the work that no event announces: waveform models, meters, growing takes and one full
 * repaint once the view has settled. Rows, the cached view model and the waveform tiles are shared
 * by painting and editing, so whatever replaces their source has to clear them first. The
 * destructor stops background work and callbacks before the members they use go away.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/gestures/TimelineTrackAreaGesture.h"
#include "project/ProjectAssetStore.h"
#include "runtime/NameLengthLimit.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <thread>

namespace nolk::desktop
{

namespace
{
// How long closing the area waits for a cancelled extraction; the message thread may not wait
// longer than this.
constexpr int extractionStopWaitMs = 80;
} // namespace

// Members are initialised in the header's order, so waveformTiles gets its callbacks before
// tileCache exists and before the body creates the render service. The lambdas that capture this
// may therefore not run during initialisation. The clock lambda reads timing.clock at each call,
// so it also sees the fallback clock set in the body.
TimelineTrackArea::TimelineTrackArea(ui::ThemeSettings& themeToUse, runtime::ProjectSession& sessionToUse,
                                     TimelineViewState& viewStateToUse, TimelineTrackAreaTiming timingToUse)
    : theme(themeToUse),
      session(sessionToUse),
      viewState(viewStateToUse),
      timing(std::move(timingToUse)),
      sidebarMeterOverlay([this](juce::Graphics& g, juce::Rectangle<int> area) { paintSidebarMeters(g, area); }),
      interactionOverlays([this](juce::Graphics& g, juce::Rectangle<int> area) { paintTimelineOverlays(g, area); }),
      songPlayheadOverlay(themeToUse),
      currentProjectLocation(sessionToUse.getCurrentProjectLocation()),
      waveformTiles(viewStateToUse,
                    { .resolveAssetFile =
                          [this](const domain::AudioAssetReference& reference) {
                              // Only the package store names files, and only inside the package.
                              const project::ProjectAssetStore store(session.getStagingRoot(),
                                                                     session.getCurrentProjectLocation());
                              return store.resolveAsset(reference);
                          },
                      .localBounds = [this] { return getLocalBounds(); },
                      .repaint = [this](juce::Rectangle<int> area) { requestRepaint(*this, area); } }),
      waveformModels({ .dropAssetTiles =
                           [this](const std::string& waveformKey) {
                               waveformTiles.cancelPendingTilesForAsset(waveformKey);
                               tileCache.clearForAsset(waveformKey);
                           },
                       .modelChanged =
                           [area = juce::Component::SafePointer<TimelineTrackArea>(this)] {
                               // A model may publish after the area is gone.
                               if (area != nullptr)
                                   area->requestFullRepaint();
                           } }),
      midiExtractionOverlay(themeToUse, timing.timers, [this] { return timing.clock(); })
{
    // The painter keeps references to the cache, this service and waveformTiles, so the service
    // has to exist first. setServices then hands the tiles the same two objects, and all three
    // work on one cache.
    tileRenderService = std::make_unique<TimelineWaveformTileRenderService>(128, timing.startWaveformTileWorker);
    waveformClipPainter = std::make_unique<TimelineWaveformClipPainter>(tileCache, *tileRenderService, waveformTiles);
    waveformTiles.setServices(&tileCache, tileRenderService.get());
    // A caller may pass a timing whose clock is empty, and calling an empty std::function throws.
    // The fallback has to be in place before resized() below, which reads the clock to place the
    // playhead.
    if (!timing.clock)
        timing.clock = ui::messageThreadUiClock();
    // The overlays lie over the area but let clicks through, so presses reach the area's own mouse
    // handlers.
    interactionOverlays.setInterceptsMouseClicks(false, false);
    songPlayheadOverlay.setInterceptsMouseClicks(false, false);
    sidebarMeterOverlay.setInterceptsMouseClicks(false, false);
    // JUCE paints nothing behind an opaque component, so paintSidebarMeters has to fill its whole
    // rectangle.
    sidebarMeterOverlay.setOpaque(true);

    theme.addListener(*this);
    session.addListener(*this);
    setWantsKeyboardFocus(true);

    // Later children lie in front of earlier ones: meters, interaction overlay, playhead, menu
    // anchor, name editor and, on top, the extraction card. Those added with addChildComponent
    // stay hidden until something shows them.
    addAndMakeVisible(sidebarMeterOverlay);
    addAndMakeVisible(interactionOverlays);
    addChildComponent(songPlayheadOverlay);
    menuAnchor.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(menuAnchor);
    // The title editor of an audio track: Return and a lost focus commit, Escape cancels.
    trackNameEditor.setMultiLine(false);
    trackNameEditor.setInputRestrictions(runtime::longestName);
    trackNameEditor.setSelectAllWhenFocused(true);
    trackNameEditor.setJustification(juce::Justification::centredLeft);
    trackNameEditor.onReturnKey = [this] { commitAudioTrackRename(); };
    trackNameEditor.onEscapeKey = [this] { cancelAudioTrackRename(); };
    // The focus loss arrives as a posted message: one left over from an earlier edit must not
    // commit a rename that has the focus again.
    trackNameEditor.onFocusLost = [this] {
        if (renamingAudioTrackId != 0 && trackNameEditor.isVisible() && !trackNameEditor.hasKeyboardFocus(true))
            commitAudioTrackRename();
    };
    applyTrackNameEditorTheme();
    addChildComponent(trackNameEditor);

    // CANCEL reaches a running analysis through the flag it polls.
    midiExtractionOverlay.onCancel = [this] { backgroundCancelFlag->store(true); };
    addChildComponent(midiExtractionOverlay);
    // A one-shot timer: it stops itself on its first tick. The card is hidden only if the job that
    // asked for it is still the latest one and nothing runs. A hide left over from job 4 does
    // nothing once job 5 has started, because 4 no longer equals the current number.
    midiExtractionHideTimer = timing.timers([this] {
        midiExtractionHideTimer->stop();
        if (midiExtractionHideJobNumber == midiExtractionJobNumber && !midiExtractionOverlay.isRunning())
            midiExtractionOverlay.hideOverlay();
    });

    timer = timing.timers([this] { timerCallback(); });
    // Integer division gives an interval of 33 ms.
    timer->start(1000 / 30);

    updateTimelineScopeFromSelection();
    rebuildRows();
    // Called by hand so that the overlays get their bounds and the meters their place even before
    // the first real size change arrives.
    resized();
}

TimelineTrackArea::~TimelineTrackArea()
{
    // A running extraction job reads the cancel flag in its read and analysis loops. It owns
    // what it reads and reaches the area only through a safe pointer, so one that does not stop
    // within the wait is left to end on its own: a thread of its own then waits for it and
    // frees the pool, and the window closes meanwhile.
    backgroundCancelFlag->store(true);
    // removeAllJobs returns false when the wait runs out. The pool is then moved into the detached
    // thread and backgroundJobPool is null, so nothing after this may use it.
    if (!backgroundJobPool->removeAllJobs(true, extractionStopWaitMs))
        std::thread([pool = std::move(backgroundJobPool)]() mutable { pool.reset(); }).detach();
    // Results this area held back would find no gesture to follow and no area to show them.
    session.dropTimelineAudioStretchResults(this);
    // The timer and frame callbacks capture this, so they are ended here, while the members they
    // touch still exist.
    midiExtractionHideTimer.reset();
    playheadVBlank.reset();
    // Members are destroyed in reverse order of declaration, so the render service and the cache
    // go before waveformTiles, which was given pointers to both. It is shut down while they are
    // still alive.
    waveformTiles.shutDownServices();
    if (timer != nullptr)
        timer->stop();
    timer.reset();
    session.removeListener(*this);
    theme.removeListener(*this);
}

// Takes another engine, or null for none. Everything derived from the former one is dropped before
// the rows are rebuilt, since the rows and the drawing would otherwise mix two arrangements. The
// members stay usable with a null engine because the code here checks for it before each use.
void TimelineTrackArea::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    // Without a remembered drawing, the next sequencer change has nothing of the former engine to
    // compare with.
    drawnAfterSequencerChange.reset();
    meterLevels.clear();
    waveformModels.clearPendingRequests();
    invalidateViewCache();
    waveformTiles.forgetResolvedAssets();
    waveformTiles.clearAllRenderedWaveformTiles();
    waveformTiles.invalidateRenderGeneration();
    currentProjectLocation = session.getCurrentProjectLocation();
    audioStretchPreviews.clear();
    nativeAudioDropPreview.reset();
    patternDropPadIndices.clear();
    rebuildRows();
    updatePlayheadAnimationState();
    syncPlayheadOverlayBounds(nowSeconds());
}

// Stores the width, never below 0, and places the meter column at the right edge of the track list
// below the header. A 200 px sidebar gets a 36 px column at x 164; a 20 px sidebar gets a 20 px
// column at x 0. The layout is computed even when the width is unchanged, because resized() calls
// this with the current width to place the meters anew.
void TimelineTrackArea::setTrackListWidth(int width)
{
    trackListWidth = std::max(0, width);
    const auto rects = areaRects();
    const int meterWidth = std::min(rects.sidebarWidth, 36);
    const int meterHeight = rects.innerHeight - rects.headerHeight;
    // With no track list or no height below the header, empty bounds keep the meters from being
    // drawn, and timerCallback then asks for no meter repaint.
    if (meterHeight <= 0 || rects.sidebarWidth <= 0)
        sidebarMeterOverlay.setBounds({});
    else
        sidebarMeterOverlay.setBounds(rects.sidebarWidth - meterWidth, rects.headerHeight, meterWidth, meterHeight);
    syncPlayheadOverlayBounds(nowSeconds());
    requestFullRepaint();
}

void TimelineTrackArea::setPlayheadVisualReset(bool reset)
{
    playheadVisualReset = reset;
    syncPlayheadOverlayBounds(nowSeconds());
}

// Stamps the change, arms the later idle repaint and redraws everything now. The offsets are
// clamped before the playhead is placed and before onViewChanged runs, so neither works with a
// scroll position outside the limits.
void TimelineTrackArea::notifyViewChanged()
{
    const double now = timing.clock();
    lastViewChangeMs = now;
    lastInteractionMs = now;
    // Makes timerCallback repaint once more when the view has been still long enough;
    // isIdleForRepaint decides when.
    idleRepaintPending = true;
    clampScrollOffsets();
    waveformTiles.advanceRenderedWaveformViewportEpoch();
    syncPlayheadOverlayBounds(now / 1000.0);
    requestFullRepaint();
    requestRepaint(sidebarMeterOverlay, sidebarMeterOverlay.getLocalBounds());
    requestRepaint(interactionOverlays, interactionOverlays.getLocalBounds());
    if (onViewChanged)
        onViewChanged();
}

// Brings an edit to the engine, but only while the song is the playback target; otherwise the edit
// waits until the song is chosen. While anything plays or records, the running snapshot is
// refreshed, else the song arrangement is set anew.
void TimelineTrackArea::refreshSongPlaybackSnapshotAfterTimelineEdit()
{
    if (auditionEngine == nullptr)
        return;
    if (session.getActivePlaybackTarget().kind() != domain::PlaybackTargetKind::song)
        return;
    // The session's transport state and the engine's own can differ, so either one saying that it
    // runs is enough to choose the refresh.
    const auto transport = session.getTransportSnapshot();
    if (transport == runtime::TransportState::playing || transport == runtime::TransportState::recording
        || auditionEngine->isSequencerTransportPlaying())
        auditionEngine->refreshSequencerPlaybackArrangementSongSnapshot();
    else
        auditionEngine->setSequencerPlaybackArrangementSong();
}

void TimelineTrackArea::activateSongPlaybackAfterTimelineDrop()
{
    if (auditionEngine == nullptr)
        return;
    // The target has to be the song first: the refresh below returns at once for any other target.
    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    refreshSongPlaybackSnapshotAfterTimelineEdit();
}

// Follows the selected pad only if it is valid, has a place on the timeline and belongs to a
// group. In every other case the former scope stays, and group and pad are always written together
// so that they match.
void TimelineTrackArea::updateTimelineScopeFromSelection()
{
    const auto& pad = session.getSelection().padTrackId;
    if (!pad.isValid())
        return;
    const auto index = timelineGlobalPadIndex(pad);
    if (index < 0 || timelinePadIndicesInUse().count(index) == 0)
        return;
    if (const auto* group = session.findGroupForPad(pad))
    {
        scopeGroupId = group->id();
        scopePadTrackId = pad;
    }
}

void TimelineTrackArea::resized()
{
    rebuildRows();
    clampScrollOffsets();
    // Not a width change: this places the meter column and the playhead for the new size.
    setTrackListWidth(trackListWidth);
    interactionOverlays.setBounds(getLocalBounds());
    midiExtractionOverlay.setBounds(getLocalBounds());
    waveformTiles.advanceRenderedWaveformViewportEpoch();
    updatePlayheadAnimationState();
}

// Paints back to front: backgrounds, rows, grid and clips, then the header, then pattern cards and
// automation lanes, and last the scroll bars and borders. What is drawn later covers what came
// before, so moving a pass changes what hides what. Each pass is skipped when the clip region
// misses its part, which keeps small repaints cheap.
void TimelineTrackArea::paint(juce::Graphics& g)
{
    const auto rects = areaRects();
    const int W = rects.innerWidth;
    const int H = rects.innerHeight;
    const int L = rects.sidebarWidth;
    const juce::Rectangle<int> trackList(0, 0, L, H);
    g.setColour(theme.colour(ui::ThemeColourRole::timelineTrackListBackground));
    g.fillRect(trackList);
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBackground));
    g.fillRect(rects.content);

    const auto clip = g.getClipBounds();
    const juce::Rectangle<int> trackListRows(0, rects.headerHeight, L, H - rects.headerHeight);
    // One call draws both halves of the rows, so touching either the list or the canvas is enough
    // to need it.
    if (clip.intersects(trackListRows) || clip.intersects(rects.canvas))
        drawRows(g, trackListRows, rects.canvas);
    if (clip.intersects(rects.canvas))
    {
        drawGrid(g, rects.canvas);
        drawArrangementPadClips(g, rects.canvas);
        drawArrangementAudioClips(g, rects.canvas);
        drawArrangementMidiClips(g, rects.canvas);
        drawMidiClipDrawPreview(g, rects.canvas);
        drawLiveRecordingClips(g, rects.canvas);
    }
    const juce::Rectangle<int> corner(0, 0, L, rects.headerHeight);
    if (clip.intersects(rects.headerBand) || clip.intersects(corner))
        drawSequenceHeader(g, corner, rects.headerBand);
    if (clip.intersects(rects.canvas))
    {
        drawArrangementPatternClips(g, rects.canvas);
        drawAutomationLanes(g, rects.canvas);
    }
    // The strips are what the inner size leaves over: an area 1000 px wide with an inner width of
    // 986 has a 14 px vertical strip. They share the bottom right corner.
    const juce::Rectangle<int> verticalStrip(W, 0, getWidth() - W, getHeight());
    const juce::Rectangle<int> horizontalStrip(0, H, getWidth(), getHeight() - H);
    if (clip.intersects(verticalStrip) || clip.intersects(horizontalStrip))
        drawScrollbars(g, horizontalStrip, verticalStrip);

    if (L > 0 && H > rects.headerHeight)
    {
        g.setColour(theme.colour(ui::ThemeColourRole::timelineTrackListBorder));
        // The divider takes the last pixel column of the track list, so it covers none of the
        // canvas.
        g.fillRect(L - 1, rects.headerHeight, 1, H - rects.headerHeight);
    }
    g.setColour(theme.colour(ui::ThemeColourRole::timelineBorder));
    g.drawRect(getLocalBounds(), 1);
}

// Runs on every timer tick. The separate reasons for a full repaint are collected first and lead
// to a single request at the end.
void TimelineTrackArea::timerCallback()
{
    const double now = timing.clock();
    // A window shown after the area was added tells no child: the display attachment follows
    // here when showing and attachment disagree.
    if ((auditionEngine != nullptr && isShowing()) != (playheadVBlank != nullptr))
    {
        updatePlayheadAnimationState();
        syncPlayheadOverlayBounds(now / 1000.0);
    }
    const bool served = processPendingWaveformModelRequests();
    bool fullRepaintDue = false;
    if (isIdleForRepaint(now))
    {
        // Cleared at once, so a settled view gets one repaint and not one per tick.
        idleRepaintPending = false;
        fullRepaintDue = true;
    }
    repaintLiveRecordingTakes();
    // The meters are refreshed first in the condition, so their levels move on even while the
    // overlay has no size.
    if (refreshTimelineMeters() && !sidebarMeterOverlay.getLocalBounds().isEmpty())
        requestRepaint(sidebarMeterOverlay, sidebarMeterOverlay.getLocalBounds());
    // As long as a stretch is being computed, each tick repaints the whole area.
    if (!audioStretchPreviews.empty() || served || fullRepaintDue)
        requestFullRepaint();
}

// True once a repaint is pending, no gesture, stretch or playback is under way, and 240 ms have
// passed since the later of the last view change and interaction. With a change at 1000 and an
// interaction at 1100, a tick at 1330 is too early (230 ms) and one at 1363 passes. A false answer
// leaves the pending flag set, so a later tick asks again.
bool TimelineTrackArea::isIdleForRepaint(double nowMs) const
{
    if (!idleRepaintPending)
        return false;
    if (liveGestureActivity() != TimelineGestureActivity::none || !audioStretchPreviews.empty())
        return false;
    if (auditionEngine != nullptr && auditionEngine->isSequencerTransportPlaying())
        return false;
    const double last = std::max(lastViewChangeMs, lastInteractionMs);
    // A stamp of 0 means nothing has been recorded yet, and then there is nothing to wait for.
    return !(last > 0.0 && nowMs - last < 240.0);
}

// The rectangle is in the component's own coordinates. Empty ones are dropped before the observer
// hears of them, so it sees only requests that reach repaint.
void TimelineTrackArea::requestRepaint(juce::Component& component, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    if (timing.repaintObserver)
        timing.repaintObserver(component, area);
    component.repaint(area);
}

void TimelineTrackArea::requestFullRepaint()
{
    requestRepaint(*this, getLocalBounds());
}

// The clock counts milliseconds, while the playhead functions take seconds.
double TimelineTrackArea::nowSeconds() const
{
    return timing.clock() / 1000.0;
}

const TimelineAreaRects TimelineTrackArea::areaRects() const
{
    return timelineAreaRects(getLocalBounds(), trackListWidth);
}

void TimelineTrackArea::themeChanged()
{
    applyTrackNameEditorTheme();
    requestFullRepaint();
    for (auto* overlay : std::initializer_list<juce::Component*> { &sidebarMeterOverlay, &interactionOverlays,
                                                                   &songPlayheadOverlay })
        requestRepaint(*overlay, overlay->getLocalBounds());
}

void TimelineTrackArea::projectSelectionChanged(runtime::ProjectSession&)
{
    updateTimelineScopeFromSelection();
    rebuildRows();
    notifyViewChanged();
}

void TimelineTrackArea::projectPadTrackChanged(runtime::ProjectSession&, domain::PadTrackId id)
{
    // The scope is derived from the selected pad alone, so a change to another pad gives no reason
    // to read it again.
    if (id == session.getSelection().padTrackId)
        updateTimelineScopeFromSelection();
    rebuildRows();
    requestFullRepaint();
}

// Keeps the rendered tiles, since an edit leaves the package in place, but drops the view model
// and the resolved assets. The rows are rebuilt without a repaint, because repaintSequencerChanges
// compares the new state with what was last drawn and asks only for the parts that differ; a full
// repaint here would undo that saving.
void TimelineTrackArea::projectSequencerChanged(runtime::ProjectSession&)
{
    arrangementViewCache = {};
    waveformTiles.forgetResolvedAssets();
    rebuildRowsWithoutRepaint();
    if (onTimelineStateChanged)
        onTimelineStateChanged();
    repaintSequencerChanges();
}

void TimelineTrackArea::projectModelChanged(runtime::ProjectSession&)
{
    arrangementViewCache = {};
    // Another package: its assets are other files, so every tile and resolution goes.
    if (session.getCurrentProjectLocation() != currentProjectLocation)
    {
        currentProjectLocation = session.getCurrentProjectLocation();
        waveformModels.clearPendingRequests();
        waveformTiles.forgetResolvedAssets();
        waveformTiles.clearAllRenderedWaveformTiles();
        waveformTiles.invalidateRenderGeneration();
    }
    // Pending stretch previews are keyed by clip id and belong to the former model, so they go
    // even when the package stays the same.
    audioStretchPreviews.clear();
    rebuildRows();
    notifyViewChanged();
}

// Mixer values change no row and no clip, so the rows and the view model are kept and only the
// drawing is renewed.
void TimelineTrackArea::projectMixerParametersChanged(runtime::ProjectSession&)
{
    if (onTimelineStateChanged)
        onTimelineStateChanged();
    requestFullRepaint();
}

void TimelineTrackArea::projectAutomationChanged(runtime::ProjectSession&)
{
    requestFullRepaint();
}

// Replaces the services the constructor set. Ownership stays with the caller, who has to keep both
// objects alive while the tiles use them.
void TimelineTrackArea::setWaveformTileServices(TimelineWaveformTileCacheOperations* cache,
                                                TimelineWaveformTileRenderOperations* renderer)
{
    waveformTiles.setServices(cache, renderer);
}

// Returns null without an engine or for asset id 0. The arrangement revision goes along with the
// id, and an asset without metadata in the view model is passed on with a null metadata pointer.
const ResolvedTimelineAudioAssetEntry* TimelineTrackArea::resolvedTimelineAudioAssetForClip(const sequencer::AudioClip& clip)
{
    if (auditionEngine == nullptr || clip.audioAssetId == 0)
        return nullptr;
    const auto& model = arrangementViewModel();
    const auto found = model.audioAssetMetadataById.find(clip.audioAssetId);
    return waveformTiles.resolveAsset(clip.audioAssetId, auditionEngine->getSequencerArrangement().getRevision(),
                                      found != model.audioAssetMetadataById.end() ? &found->second : nullptr);
}

// Looks the clip up in the engine's arrangement, not in the rows, so it also works for a clip that
// is not on screen. An unknown clip or an unresolved asset gives an empty key.
std::string TimelineTrackArea::waveformKeyForAudioClipId(std::uint64_t clipId)
{
    if (auditionEngine == nullptr || clipId == 0)
        return {};
    const auto* clip = auditionEngine->getSequencerArrangement().findAudioClip(clipId);
    if (clip == nullptr)
        return {};
    const auto* entry = resolvedTimelineAudioAssetForClip(*clip);
    return entry != nullptr ? entry->waveformKey : std::string();
}

void TimelineTrackArea::invalidateViewCache()
{
    arrangementViewCache = {};
}

} // namespace nolk::desktop
