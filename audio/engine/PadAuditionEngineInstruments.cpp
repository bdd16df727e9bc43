// Instruments as the facade gives them: the message thread's preparation and posts. The notes
// live in InstrumentPlayback, which the command handlers and the block pipeline play.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

// Message thread ----------------------------------------------------------------------------

void PadAuditionEngine::setMidiInstrumentOutputCallback(MidiInstrumentOutputCallback callback)
{
    // Handed on by move: InstrumentPlayback receives the callback and the engine keeps none of its
    // own here.
    instruments.setMidiOutputCallback(std::move(callback));
}

// Refuses id 0, an empty instrument id, an invalid state or a missing host, then prepares the
// instrument and posts the note. True means that the command was posted.
bool PadAuditionEngine::triggerInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId,
                                               const domain::ExternalPluginInsertState& state, int note, int velocity,
                                               int noteKey)
{
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || instrumentId.empty() || ! state.isValid() || host == nullptr)
        return false;
    // Done before the post, so the note cannot be carried out ahead of the preparation. The format
    // joins the mixer's own figures with the device's sample rate.
    InstrumentPlayback::prepareInstrument(instrumentId, state, host, mixerGraph.format(deviceFormat.sampleRate()));

    AudioCommand command;
    command.type = AudioCommandType::instrumentTrackNoteOn;
    command.instrumentTrackId = audioTrackId;
    command.instrumentId = instrumentId;
    command.note = std::clamp(note, 0, 127);
    // Velocity 0 is raised to 1, because MIDI treats a note-on with velocity 0 as a note-off.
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
    // The same limits as in the trigger: a note given as 130 is 127 in both commands, so the two
    // still belong together.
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

// Answers from the latest routing and returns a pointer, not a copy, so the caller should use it
// at once.
const std::string* PadAuditionEngine::instrumentIdForAudioTrackId(std::uint64_t audioTrackId) const
{
    return InstrumentPlayback::routedInstrumentId(&mixerRouting.latest(), audioTrackId);
}

} // namespace nolk::audio
