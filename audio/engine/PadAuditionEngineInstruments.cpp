// Instruments as the facade gives them: the message thread's preparation and posts, the
// command handlers and sequencer events that reach InstrumentPlayback, which holds the notes.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Made before any block renders, so a release without a route allocates and locks nothing.
const std::string noInstrumentId;
} // namespace

// Message thread ----------------------------------------------------------------------------

void PadAuditionEngine::setMidiInstrumentOutputCallback(MidiInstrumentOutputCallback callback)
{
    instruments.setMidiOutputCallback(std::move(callback));
}

void PadAuditionEngine::prepareInstrumentOfPadPlayback(const PreparedPadPlayback& playback)
{
    auto* host = externalPluginInsertProcessor();
    if (! playback.valid || ! playback.hasInstrumentPlugin || host == nullptr)
        return;
    // Loading may take seconds: it happens here, never on the audio thread.
    host->prepareExternalInstrument(playback.instrumentId, playback.instrumentPlugin,
                                    std::max(deviceFormat.sampleRate(), 1.0),
                                    std::max(mixerGraph.blockSize(), 1),
                                    std::max(mixerGraph.channels(), 1));
}

bool PadAuditionEngine::triggerInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId,
                                               const domain::ExternalPluginInsertState& state, int note,
                                               int velocity, int noteKey)
{
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || instrumentId.empty() || ! state.isValid() || host == nullptr)
        return false;
    // Loading may take seconds: it happens here, never on the audio thread.
    host->prepareExternalInstrument(instrumentId, state, std::max(deviceFormat.sampleRate(), 1.0),
                                    std::max(mixerGraph.blockSize(), 1),
                                    std::max(mixerGraph.channels(), 1));

    AudioCommand command;
    command.type = AudioCommandType::instrumentTrackNoteOn;
    command.instrumentTrackId = audioTrackId;
    command.instrumentId = instrumentId;
    command.note = std::clamp(note, 0, 127);
    command.velocity = std::clamp(velocity, 1, 127);
    command.triggerKey = noteKey;
    return postAudioCommand(command);
}

bool PadAuditionEngine::releaseInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note,
                                               int noteKey)
{
    if (audioTrackId == 0 || instrumentId.empty())
        return false;
    AudioCommand command;
    command.type = AudioCommandType::instrumentTrackNoteOff;
    command.instrumentTrackId = audioTrackId;
    command.instrumentId = instrumentId;
    command.note = std::clamp(note, 0, 127);
    command.triggerKey = noteKey;
    return postAudioCommand(command);
}

bool PadAuditionEngine::stopInstrumentTrack(std::uint64_t audioTrackId)
{
    if (audioTrackId == 0)
        return false;
    AudioCommand command;
    command.type = AudioCommandType::stopInstrumentTrack;
    command.instrumentTrackId = audioTrackId;
    return postAudioCommand(command);
}

const std::string* PadAuditionEngine::instrumentIdForAudioTrackId(std::uint64_t audioTrackId) const
{
    return InstrumentPlayback::routedInstrumentId(&mixerRouting.latest(), audioTrackId);
}

// Rendering thread: the command handlers -----------------------------------------------------

void PadAuditionEngine::triggerInstrumentTrackOnAudioThread(std::uint64_t audioTrackId,
                                                            const std::string& instrumentId, int note,
                                                            int velocity, int noteKey, PadTriggerSource source)
{
    instruments.triggerTrack(audioTrackId, instrumentId, note, velocity, noteKey, source,
                             externalPluginInsertProcessor());
}

void PadAuditionEngine::releaseInstrumentTrackOnAudioThread(std::uint64_t audioTrackId,
                                                            const std::string& instrumentId, int note, int noteKey)
{
    instruments.releaseTrack(audioTrackId, instrumentId, note, noteKey, externalPluginInsertProcessor());
}

void PadAuditionEngine::stopInstrumentTrackOnAudioThread(std::uint64_t audioTrackId)
{
    instruments.stopTrack(audioTrackId, externalPluginInsertProcessor());
}

// Rendering thread: sequencer events on instrument tracks, through the command handlers ------

void PadAuditionEngine::triggerSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    const auto* instrumentId = InstrumentPlayback::routedInstrumentId(mixerRouting.current(), event.audioTrackId);
    if (instrumentId == nullptr)
        return;
    commands.currentHandlers().triggerInstrumentTrackOnAudioThread(event.audioTrackId, *instrumentId, event.key,
                                                                   event.velocity, event.noteTag,
                                                                   PadTriggerSource::sequencer);
}

void PadAuditionEngine::releaseSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    // Without a route the track's slot is still found by its id alone.
    const auto* instrumentId = InstrumentPlayback::routedInstrumentId(mixerRouting.current(), event.audioTrackId);
    commands.currentHandlers().releaseInstrumentTrackOnAudioThread(
        event.audioTrackId, instrumentId != nullptr ? *instrumentId : noInstrumentId, event.key, event.noteTag);
}

} // namespace nolk::audio
