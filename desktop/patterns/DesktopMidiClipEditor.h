#pragma once

// The note editor of one MIDI clip of the song timeline: a toolbar, a piano roll and a velocity
// lane. Here it brings the three into line with the model and the transport; its window, keys,
// timer and note operations come with the song timeline's drawing.
#include "desktop/patterns/DesktopPianoRollToolbar.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "ui/sequencer/PianoRollComponent.h"
#include "ui/sequencer/PianoRollVelocityEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

namespace nolk::audio
{
class PadAuditionEngine;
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

class DesktopMidiClipEditor final : public juce::Component
{
public:
    explicit DesktopMidiClipEditor(ui::ThemeSettings& theme);
    ~DesktopMidiClipEditor() override;

    void setAuditionEngine(audio::PadAuditionEngine* engine) noexcept { auditionEngine = engine; }
    void setMidiClipId(std::uint64_t id) noexcept { midiClipId = id; }
    void setSongTimelineGrid(sequencer::SongTimelineGrid grid) noexcept { songTimelineGrid = grid; }
    std::uint64_t getMidiClipId() const noexcept { return midiClipId; }

    void refreshFromModel();
    void refreshToolbar();
    void refreshPlayhead();

    // Where a song tick shows in a clip's roll: tick minus the clip's start, from 0 to the
    // clip's length inclusive; nothing outside that or for a negative or non-finite tick.
    static std::optional<double> clipPlayheadTick(double songTick, const sequencer::MidiClip& clip);

    DesktopPianoRollToolbar& pianoToolbar() noexcept { return toolbar; }
    ui::sequencer::PianoRollComponent& pianoRoll() noexcept { return roll; }
    ui::sequencer::PianoRollVelocityEditor& velocityLane() noexcept { return lane; }

private:
    const sequencer::MidiClip* openClip() const;
    void alignVelocityLane();

    audio::PadAuditionEngine* auditionEngine = nullptr;
    std::uint64_t midiClipId = 0;
    sequencer::SongTimelineGrid songTimelineGrid = sequencer::SongTimelineGrid::Sixteenth;
    DesktopPianoRollToolbar toolbar;
    ui::sequencer::PianoRollComponent roll;
    ui::sequencer::PianoRollVelocityEditor lane;

    JUCE_DECLARE_NON_COPYABLE(DesktopMidiClipEditor)
};

} // namespace nolk::desktop
