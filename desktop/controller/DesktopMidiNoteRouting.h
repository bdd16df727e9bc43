#pragma once

#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nolk::domain
{
struct ExternalPluginInsertState;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::ui
{
struct PadAuditionRequest;
}

namespace nolk::desktop
{

class DesktopControllerView;
class DesktopInstrumentTrackRecording;

// Where a note from a MIDI input or the computer keyboard goes: to the armed instrument track
// (recorded while the song records), or to the pads as the pad grid on screen reads it. A pad
// note remembers the pad it started, so its note-off releases that pad even after the
// selection changed. Message thread only.
class DesktopMidiNoteRouting
{
public:
    static constexpr const char* keyboardSourceId = "__internal_keyboard";

    struct Ports
    {
        runtime::ProjectSession& session;
        DesktopControllerView& view;
        DesktopInstrumentTrackRecording& recording;
        std::function<void(const ui::PadAuditionRequest& request)> handlePadAuditionRequest;
        // The engine's instrument-track note-on; false when the instrument cannot play.
        std::function<bool(std::uint64_t trackId, const std::string& slotKey,
                           const domain::ExternalPluginInsertState& plugin, int note, int velocity, int triggerId)>
            triggerInstrumentTrack;
    };

    struct ActiveMidiNote
    {
        std::optional<domain::PadTrackId> padTrackId;
        int triggerId { 0 };
    };

    explicit DesktopMidiNoteRouting(Ports ports);

    // `cell` is the key's grid cell 0..15, or 16 and above for a key without one.
    void handleKeyboardMidiNoteMessage(int note, unsigned cell, bool pressed);
    void handleMidiNoteMessage(int note, int velocity, bool noteOn, const juce::String& sourceId);
    // True when the armed track took the note (played, released or swallowed).
    bool routeMidiNoteToArmedInstrumentTrack(int note, int velocity, bool noteOn, const juce::String& sourceId);
    void releaseActiveMidiNote(int note);
    bool keyboardRoutesToArmedInstrumentTrack() const;

private:
    void pressPad(int note, const domain::PadTrackId& padTrackId, int semitoneOffset, int triggerId, int velocity);

    Ports ports;
    std::array<ActiveMidiNote, 128> activeMidiNotes {};
};

} // namespace nolk::desktop
