#pragma once

#include <cstdint>
#include <functional>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

struct DesktopMetronomeSettings;

// What PLAY, STOP and REC do, wherever they come from (the footers, the space key, the MCP
// hooks). Each drives the engine's sequencer transport first and the session's transport state
// second, and starts the mode the playback target names: the song from the playhead, a
// sequence or the selected group's pattern. Message thread only.
class DesktopTransportHandlers
{
public:
    struct Sources
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        runtime::SessionSequencerEngine& sequencer;
        const DesktopMetronomeSettings& metronomeSettings;
        // Publishes the sequencer's pad slots once before the first play.
        std::function<void()> ensureSequencerPadCacheFresh;
        // The routing for a play start at this tick: automated when the project has automation.
        std::function<void(std::int64_t tick)> publishRoutingForPlayStart;
        // Writes held instrument-track notes and closes their recordings.
        std::function<void()> finishAllInstrumentTrackMidiRecordings;
        // The timeline's playhead shows the stop position (true) or follows playback (false).
        std::function<void(bool reset)> setPlayheadVisualReset;
        // STOP ends every note still sounding on external instruments.
        std::function<void()> silenceExternalInstruments;
    };

    explicit DesktopTransportHandlers(Sources sources);

    // All three always report true: the footers never run their own action instead.
    bool handleTransportPlayOverride();
    bool handleTransportStopOverride();
    bool handleTransportRecordOverride();

    bool playSong(bool countIn);
    // False when no sequence could be made the playback source.
    bool playSequence(bool countIn);
    // False when no pattern could be found or made in the selected group.
    bool playStepsPattern(bool countIn);
    // True when a sequence is the engine's playback sequence afterwards; may create
    // "SEQUENCE 1" and may mark the sequencer state dirty.
    bool activateSequencePlayback(bool createIfMissing, bool markDirty);
    // Its flags, named at the call.
    static constexpr bool creatingSequence = true, existingSequenceOnly = false;
    static constexpr bool markingDirty = true, leavingClean = false;
    // The count-in and recording metronome flags for the session's transport state.
    void syncRecordingMetronomeState();

private:
    void setCountInLength();
    void startAt(bool countIn, std::int64_t countInTick, std::int64_t tick);
    void finishInstrumentTrackRecordings();

    Sources sources;
};

} // namespace nolk::desktop
