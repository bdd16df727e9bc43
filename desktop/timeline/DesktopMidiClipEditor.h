#pragma once

// The note editor of one MIDI clip of the song timeline, shown in place of the lower workspace:
// a toolbar, a piano roll and a velocity lane that can be shown under it. It reads and edits the
// clip in the engine's song arrangement in clip-local ticks (tick 0 is the clip's start and the
// start of its source window), marks the sequencer state dirty after every change and brackets
// each mouse gesture with begin and end callbacks its owner turns into one undo step.
#include "desktop/patterns/DesktopPianoRollToolbar.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"
#include "ui/sequencer/PianoRollVelocityToggleButton.h"
#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::sequencer
{
struct MidiClip;
}

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

class DesktopMidiClipEditor final : public juce::Component, private ui::ThemeListener, private juce::Timer
{
public:
    using Grid = sequencer::SongTimelineGrid;

    // The grid values in stepping order, from "NO" to "1/32".
    static constexpr std::array<Grid, 7> gridOrder { Grid::NoSnap,  Grid::Bar,    Grid::HalfBar,     Grid::Quarter,
                                                     Grid::Eighth, Grid::Sixteenth, Grid::ThirtySecond };
    static constexpr int playheadTimerHz = 30;
    static constexpr int inset = 8;
    static constexpr int toolbarHeight = 42;
    static constexpr int gap = 8;
    static constexpr int laneHeight = 132;
    static constexpr const char* notesStepName = "Edit MIDI clip notes";
    static constexpr const char* velocityStepName = "Edit MIDI clip velocity";

    DesktopMidiClipEditor(ui::ThemeSettings& theme, runtime::ProjectSession& session);
    ~DesktopMidiClipEditor() override;

    std::function<void()> onCloseRequested;
    std::function<void()> onNotesEdited;
    std::function<void(juce::String)> onBeginUndoGesture;
    std::function<void()> onEndUndoGesture;

    void setAuditionEngine(audio::PadAuditionEngine* engine);
    audio::PadAuditionEngine* getAuditionEngine() const noexcept { return auditionEngine; }
    // Starts editing one clip: shown, in front, with the keyboard focus.
    void open(std::uint64_t id);
    // The controller closes the editor by setting the id to 0 and hiding it.
    void setMidiClipId(std::uint64_t id) noexcept { midiClipId = id; }
    std::uint64_t getMidiClipId() const noexcept { return midiClipId; }
    void setSongTimelineGrid(Grid newGrid) noexcept { grid = newGrid; }
    Grid getGrid() const noexcept { return grid; }
    bool isVelocityLaneVisible() const noexcept { return velocityLaneVisible; }

    void refreshFromModel();
    void refreshToolbar();
    void refreshPlayhead();

    // Where a song tick shows in a clip's roll: tick minus the clip's start, from 0 to the
    // clip's length inclusive; nothing outside that or for a negative or non-finite tick.
    static std::optional<double> clipPlayheadTick(double songTick, const sequencer::MidiClip& clip);

    // --- Edits, in clip-local ticks -------------------------------------------------------------
    // The new note's id, or 0 when nothing was added.
    std::uint64_t addNote(std::int64_t tick, int key);
    void removeNote(std::uint64_t id);
    void moveNote(std::uint64_t id, std::int64_t tick, int key);
    void resizeNote(std::uint64_t id, std::int64_t length);
    void setNoteRange(std::uint64_t id, std::int64_t start, std::int64_t length);
    void moveSelectedNotesBy(const std::uint64_t* ids, int count, std::int64_t deltaTicks, int deltaKey);
    void setNoteVelocities(const std::uint64_t* ids, int count, int velocity);
    std::int64_t defaultNoteLengthTicks() const;

    // --- Grid -----------------------------------------------------------------------------------
    bool canStepGrid(int delta) const;
    void stepGrid(int delta);
    void toggleVelocityLane();

    DesktopPianoRollToolbar& pianoToolbar() noexcept { return toolbar; }
    ui::sequencer::PianoRollComponent& pianoRoll() noexcept { return roll; }
    ui::sequencer::PianoRollVelocityEditor& velocityLane() noexcept { return velocityEditor; }
    ui::sequencer::PianoRollVelocityToggleButton& velocityToggleButton() noexcept { return velocityToggle; }
    bool isPlayheadTimerRunning() const noexcept { return isTimerRunning(); }
    int playheadTimerInterval() const noexcept { return getTimerInterval(); }

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

private:
    void themeChanged() override { repaint(); }
    void timerCallback() override { refreshPlayhead(); }

    void wireToolbar();
    void wireRoll();
    void wireLane();
    void applyTimerRule();
    void alignVelocityLane();
    void afterEdit();
    const sequencer::MidiClip* openClip() const;
    std::int64_t ticksPerBar() const;

    ui::ThemeSettings& theme;
    runtime::ProjectSession& session;
    DesktopPianoRollToolbar toolbar;
    ui::sequencer::PianoRollComponent roll;
    ui::sequencer::PianoRollVelocityEditor velocityEditor;
    ui::sequencer::PianoRollVelocityToggleButton velocityToggle;
    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::uint64_t midiClipId = 0;
    Grid grid = Grid::Sixteenth;
    bool velocityLaneVisible = false;

    JUCE_DECLARE_NON_COPYABLE(DesktopMidiClipEditor)
};

} // namespace nolk::desktop
