#pragma once

#include "audio/engine/ActiveInstrumentPadState.h"
#include "audio/engine/ActiveInstrumentTrackState.h"
#include "audio/engine/ActiveMidiInstrumentPadState.h"
#include "audio/engine/AudioProcessingFormat.h"
#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/PadPlayheadBoard.h"
#include "audio/engine/PadTriggerRequest.h"
#include "audio/engine/PadTriggerSerials.h"
#include "audio/engine/PreparedPadPlayback.h"
#include "sequencer/realtime/PadAddress.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace nolk::sequencer
{
struct ScheduledPadEvent;
}

namespace nolk::audio
{

class ExternalPluginInsertProcessor;
class MixerBuses;

// The instruments' notes: hosted instruments on pads and on timeline tracks (in 64 slots taken
// by a track's first note), whose audio renders into the pad and track buses and rings on for
// a tail after the last note, and external MIDI instruments on pads, whose notes leave through
// the output callback. The tables are fixed and touched only by the rendering thread.
//
// Each call is handed the plug-in host it talks to (null: there is none, and hosted notes are
// dropped) and, for new notes, the trigger order they share with the sample voices.
class InstrumentPlayback
{
public:
    // Called on the rendering thread with (source, pad, 0, note, velocity, noteOn); must not block.
    using MidiOutputCallback = std::function<void(const domain::MidiInstrumentSource&, const domain::PadTrackId&,
                                                  int reserved, int note, int velocity, bool noteOn)>;
    static constexpr int tailBlocks = 64;

    // Only while the engine is not a device's callback.
    void setMidiOutputCallback(MidiOutputCallback callback) { midiOutput = std::move(callback); }

    // Message thread: loads a hosted instrument for the format before any note can reach it.
    // Loading may take seconds, so it is never left to the audio thread; without a host nothing
    // loads. The playback form loads only an instrument pad's plug-in.
    static void prepareInstrument(const std::string& instrumentId, const domain::ExternalPluginInsertState& state,
                                  ExternalPluginInsertProcessor* host, const AudioProcessingFormat& format);
    static void prepareInstrument(const PreparedPadPlayback& playback, ExternalPluginInsertProcessor* host,
                                  const AudioProcessingFormat& format);

    // Rendering thread ------------------------------------------------------------------------
    // Each true when the pad's instrument took the notes.
    bool triggerPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger,
                    ExternalPluginInsertProcessor* host, PadTriggerSerials& serials);
    bool triggerMidiPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger,
                        PadTriggerSerials& serials);
    // A pad's hosted notes: with a trigger key only the notes it started; in manual-only mode
    // only the notes no sequencer started. The tail starts once none is left.
    void stopPadNotes(const domain::PadTrackId& padTrackId, const int* triggerKey, bool manualOnly,
                      ExternalPluginInsertProcessor* host);
    // A sequencer release: the notes of that occurrence on the pad's MIDI and hosted instruments.
    void releaseSequencerPadNotes(const sequencer::ScheduledPadEvent& event, ExternalPluginInsertProcessor* host);
    // Every note the sequencer started on MIDI instruments (manual notes stay: the controller
    // that played them sends their note-offs itself).
    void releaseAllSequencerMidiNotes();
    // Every note the sequencer started on hosted pads and tracks; emptied lists play their tail.
    void releaseAllSequencerHostedNotes(ExternalPluginInsertProcessor* host);
    // The panic's hosted part: every note off and every pad and track state freed, without a tail.
    void killAllHostedNotes(ExternalPluginInsertProcessor* host);

    void triggerTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note, int velocity,
                      int noteKey, PadTriggerSource source, ExternalPluginInsertProcessor* host);
    // Found by the track id alone when instrumentId is empty.
    void releaseTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note, int noteKey,
                      ExternalPluginInsertProcessor* host);
    void stopTrack(std::uint64_t audioTrackId, ExternalPluginInsertProcessor* host);
    void clearTracks() noexcept;

    // Hosted pads into their pad buses, once per voice segment (the tail is counted in segments).
    void renderPads(const MixerRoutingSnapshot* routing, MixerBuses& buses, ExternalPluginInsertProcessor* host,
                    int startSample, int numSamples);
    // Hosted tracks into their track buses; a track that left the mixer ends its notes.
    void renderTracks(const MixerRoutingSnapshot* routing, MixerBuses& buses, ExternalPluginInsertProcessor* host,
                      int startSample, int numSamples);
    // A pad whose instrument holds notes shows its newest note where no sample voice is shown.
    void addPlayheads(PadPlayheadBoard::Entries& entries, double now, double horizon) const noexcept;

    // Manual notes held on instrument pads or MIDI instruments, or any hosted instrument still
    // sounding or in its tail.
    bool hasActiveWork() const noexcept;
    // Hosted pads or tracks holding a note played by hand or sounding out their tail.
    bool hasLiveHostedWork() const noexcept;

    // The instrument id of the track in the routing, or null.
    static const std::string* routedInstrumentId(const MixerRoutingSnapshot* routing,
                                                 std::uint64_t audioTrackId) noexcept;

    // Views for tests.
    const ActiveInstrumentPadState& pad(int padIndex) const
    {
        return hostedPads.at(static_cast<std::size_t>(padIndex));
    }
    const ActiveMidiInstrumentPadState& midiPad(int padIndex) const
    {
        return midiPads.at(static_cast<std::size_t>(padIndex));
    }
    const ActiveInstrumentTrackState& track(int slot) const { return tracks.at(static_cast<std::size_t>(slot)); }

private:
    void releaseSequencerMidiNotesOf(const sequencer::ScheduledPadEvent& event);
    void releaseSequencerHostedNotesOf(const sequencer::ScheduledPadEvent& event, ExternalPluginInsertProcessor* host);
    void sendMidi(const domain::MidiInstrumentSource& source, const domain::PadTrackId& padTrackId, int note,
                  int velocity, bool noteOn);

    std::array<ActiveInstrumentPadState, sequencer::globalPadCount> hostedPads {};
    std::array<ActiveMidiInstrumentPadState, sequencer::globalPadCount> midiPads {};
    std::array<ActiveInstrumentTrackState, MixerRoutingSnapshot::audioTrackRouteCapacity> tracks {};
    MidiOutputCallback midiOutput;
};

} // namespace nolk::audio
