#pragma once

// The bar ruler of the SONG page. Its left part, as wide as the track area's sidebar, holds four
// small buttons: "+" (add a track), "A" (automation view), "M" (lit while anything is muted; a
// click clears all mutes) and "S" (the same for solo). Its right part shows bar numbers, grid
// ticks, beat labels when zoomed in and the song loop, whose two edges can be dragged; a click or
// drag elsewhere on it moves the song position.

#include "ui/menu/DropdownMenuOverlay.h"
#include "desktop/timeline/TimelineViewState.h"
#include "domain/AudioTrackModel.h"
#include "ui/menu/DropdownMenuItem.h"
#include "ui/menu/DropdownPlacementOptions.h"
#include "ui/drawing/DrawnInputs.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::ui
{
class DropdownMenuOverlay;
class ThemeSettings;
} // namespace nolk::ui

namespace nolk::desktop
{

class TimelineRuler final : public juce::Component, public ui::ThemeListener
{
public:
    enum class LoopDragEdge : std::int32_t
    {
        none = 0,
        start = 1,
        end = 2,
    };

    std::function<void(std::int64_t tick)> onSeek;
    std::function<void()> onSongLoopCommitted;
    std::function<void(const juce::String& name)> onBeginUndoGesture;
    std::function<void()> onFinishUndoGesture;
    std::function<void(domain::AudioTrackChannelMode)> onAddAudioTrack;
    std::function<void()> onAddInstrumentTrack;
    std::function<void(bool)> onAutomationModeChanged;
    std::function<void()> onClearMute;
    std::function<void()> onClearSolo;
    std::function<bool()> isAnyTrackMuted;
    std::function<bool()> isAnyTrackSoloed;

    TimelineRuler(ui::ThemeSettings& theme, TimelineViewState& viewState);
    ~TimelineRuler() override;

    void setAuditionEngine(audio::PadAuditionEngine* engineToUse) { engine = engineToUse; }
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return engine; }
    void setHeaderWidth(int width);
    int getHeaderWidth() const noexcept { return headerWidth; }
    void setMenuOverlay(ui::DropdownMenuOverlay* overlay) { menuOverlay = overlay; }

    // The add menu's rows and placement.
    static std::vector<ui::DropdownMenuItem> addMenuItems();
    static ui::DropdownPlacementOptions addMenuPlacement();
    // What choosing an add-menu row does: 1 stereo track, 2 mono track, 3 MIDI track.
    void chooseAddMenuItem(int id);

    // Geometry (local coordinates).
    juce::Rectangle<int> addButtonBounds() const;
    juce::Rectangle<int> automationButtonBounds() const;
    juce::Rectangle<int> muteButtonBounds() const;
    juce::Rectangle<int> soloButtonBounds() const;
    juce::Rectangle<int> timeZoneBounds() const;
    std::int64_t ticksPerBar() const;
    // The song grid step in ticks; 0 when the grid is "NO".
    std::int64_t gridStepTicks() const;
    std::int64_t tickForPositionRaw(int x) const;
    std::int64_t tickForPosition(int x) const;
    int xForTick(std::int64_t tick) const;
    // The loop range shown: the live preview while an edge is dragged, else the engine's enabled
    // song loop with a positive length.
    std::optional<std::pair<std::int64_t, std::int64_t>> shownLoopRange() const;
    LoopDragEdge loopDragEdgeAt(juce::Point<int> point) const;
    bool beginSongLoopRangeDrag(LoopDragEdge edge);
    void updateSongLoopRangePreviewFromDrag(int x, juce::ModifierKeys modifiers);
    LoopDragEdge draggedEdge() const noexcept { return loopDragEdge; }
    // Whether the beat labels show at this zoom (a grid finer than a bar and >= 144 px per bar).
    bool showsBeatLabels() const;
    bool showsMinorTicks() const;
    const juce::Component& addMenuAnchorComponent() const noexcept { return addMenuAnchor; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void themeChanged() override;
    // After a change of the song or its tracks: repaints when the loop, the bar, the grid, the
    // view or the mute and solo states it shows differ from those it last showed.
    void repaintIfShownStateChanged();

private:
    // What the painting reads besides the theme and the size.
    struct ShownState
    {
        std::optional<std::pair<std::int64_t, std::int64_t>> loop;
        std::int64_t ticksPerBar = 0;
        std::int64_t gridStep = 0;
        TimelineViewState view;
        int headerWidth = 0;
        bool anyMuted = false;
        bool anySoloed = false;

        bool operator==(const ShownState&) const = default;
    };
    struct HeaderButtonSpan
    {
        int x = 0;
        int width = 0;
    };
    HeaderButtonSpan headerButtonSpan(int offset) const;
    bool overHeaderButton(juce::Point<int> point) const;
    void showAddMenu();
    void paintHeader(juce::Graphics& g);
    void paintTimeZone(juce::Graphics& g);

    ui::ThemeSettings& theme;
    TimelineViewState& viewState;
    audio::PadAuditionEngine* engine = nullptr;
    int headerWidth = 220;
    LoopDragEdge loopDragEdge = LoopDragEdge::none;
    std::int64_t loopDragOriginStart = 0;
    std::int64_t loopDragOriginEnd = 0;
    std::int64_t loopPreviewStart = 0;
    std::int64_t loopPreviewEnd = 0;
    bool loopPreviewActive = false;
    juce::Component::SafePointer<ui::DropdownMenuOverlay> menuOverlay;
    juce::Component addMenuAnchor;
    ui::DrawnInputs<ShownState> shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineRuler)
};

} // namespace nolk::desktop
