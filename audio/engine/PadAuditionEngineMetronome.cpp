// The metronome and the count-in as the engine's facade gives them; the clicks and the
// count-in themselves live in MetronomeAndCountIn.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::setSequencerCountInBeats(int beats)
{
    metronome.setCountInBeats(beats);
}

void PadAuditionEngine::setSequencerCountInMetronomeEnabled(bool enabled)
{
    metronome.setCountInClicksEnabled(enabled);
}

void PadAuditionEngine::setSequencerRecordingMetronomeEnabled(bool enabled)
{
    metronome.setRecordingClicksEnabled(enabled);
}

void PadAuditionEngine::setSequencerMetronomeSettings(SequencerMetronomeSettings settings)
{
    metronome.setSettings(settings);
}

void PadAuditionEngine::clearMetronomeClickVoices()
{
    metronome.requestSilence();
}

} // namespace nolk::audio
