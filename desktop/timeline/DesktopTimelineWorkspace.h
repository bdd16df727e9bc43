#pragma once

// The SONG page: the toolbar strip, the ruler and the track area over one shared view state. The
// workspace wires the three to each other and hands every request to its owner through the
// public callbacks below (each may stay empty; an empty one is skipped). It owns no model data.
#include "desktop/timeline/TimelineRuler.h"
#include "desktop/timeline/TimelineToolbarStrip.h"
#include "desktop/timeline/TimelineTrackArea.h"
#include "desktop/timeline/TimelineViewState.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

class DesktopTimelineWorkspace final : public juce::Component, public ui::ThemeListener
{
public:
    std::function<void(const juce::String& message)> onImportFailed;
    std::function<void(const juce::String& undoName)> onBeginSequencerUndoGesture;
    std::function<void()> onFinishSequencerUndoGesture;
    std::function<void(const juce::String& undoName, const std::string& stateBefore)> onRecordSequencerUndoStep;
    std::function<void(const juce::String& undoName)> onBeginProjectUndoGesture;
    std::function<void()> onFinishProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGesture;
    std::function<void()> onCancelProjectUndoGestureAndRestore;
    std::function<void()> onSelectionChanged;
    std::function<void(const TimelineBounceSelection&)> onBounceSelectionToNewTrack;
    std::function<void(const TimelineBounceSelection&, std::uint64_t audioLaneId)> onBounceSelectionInPlace;
    std::function<void(const TimelineBounceSelection&, ui::StemSeparationTarget)> onSeparateSelectionStems;
    std::function<void(const TimelineListenRequest&)> onStartListen;
    std::function<void()> onStopListen;
    std::function<void(std::uint64_t trackId, const juce::String& sourceId)> onSetAudioTrackInputSource;
    std::function<void()> onAudioTrackArmChanged;
    std::function<void(std::uint64_t trackId)> onChooseInstrumentPlugin;
    std::function<void(std::uint64_t trackId, const juce::String& instrumentId)> onAssignSharedInstrument;
    std::function<void(std::uint64_t trackId)> onOpenInstrumentEditor;
    std::function<void(std::uint64_t trackId, const juce::String& sourceId)> onSetInstrumentMidiInputSource;
    std::function<void()> onInstrumentArmChanged;
    std::function<void(std::uint64_t midiClipId)> onOpenMidiClip;
    std::function<void(std::int64_t tick)> onPlayheadMoved;

    DesktopTimelineWorkspace(ui::ThemeSettings& theme, runtime::ProjectSession& session,
                             TimelineTrackAreaTiming trackAreaTiming = {});
    ~DesktopTimelineWorkspace() override;

    TimelineViewState& viewState() noexcept { return view; }
    TimelineToolbarStrip& toolbarStrip() noexcept { return toolbar; }
    TimelineRuler& ruler() noexcept { return timeRuler; }
    TimelineTrackArea& trackArea() noexcept { return area; }
    const TimelineTrackArea& trackArea() const noexcept { return area; }

    // The engine for the workspace, its ruler and its track area; the menu overlay for the ruler.
    void setAuditionEngine(audio::PadAuditionEngine* engineToUse);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay);

    // The tool from shortcuts, the Edit menu and the MCP tools: as a click on its button.
    void setEditTool(TimelineEditTool tool);
    void setSongGridControls(std::function<juce::String()> gridText, std::function<void(int)> stepGrid,
                             std::function<bool(int)> canStepGrid);
    void setInputSourceProviders(std::function<std::vector<RecordingInputSourceChoice>()> inputChoices,
                                 std::function<juce::String()> defaultInputSourceId);
    // After the audio device changed: the inputs its tracks can record from.
    void refreshInputSourceChoices();
    void setMidiInputSourceProviders(std::function<std::vector<TimelineInputChoice>()> midiInputChoices,
                                     std::function<juce::String(std::uint64_t trackId)> midiInputSourceIdForTrack);
    void setAudioTrackInputSourceId(std::uint64_t trackId, const juce::String& sourceId);
    int audioTrackInputChannelStart(std::uint64_t trackId) const;
    std::set<std::uint64_t> armedAudioTrackIds() const { return area.getArmedAudioTrackIds(); }
    void setInstrumentTrackArmed(std::uint64_t trackId, bool armed);
    // While set, the song playhead line stands at tick 0.
    void setPlayheadVisualReset(bool reset);

    void paint(juce::Graphics& g) override;
    void themeChanged() override { repaint(); }

private:
    void wireToolbar();
    void wireRuler();
    void wireTrackArea();
    void seekFromRuler(std::int64_t tick);
    void repaintTimeline();

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    TimelineViewState view;
    TimelineToolbarStrip toolbar;
    TimelineRuler timeRuler;
    TimelineTrackArea area;
    audio::PadAuditionEngine* engine = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DesktopTimelineWorkspace)
};

} // namespace nolk::desktop
