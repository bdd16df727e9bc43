/*
 * Turns a pad hit or a sequencer slot into the request the audio engine plays. Each pad source has
 * its own builder, which fills in the sound, key offset, trigger id and gain. The chord and voice
 * helpers then adjust a request that is already built, while auditionNotes works out plain note
 * numbers without one. Nothing here keeps state between calls.
 */
#include "desktop/controller/DesktopPadAuditionRequests.h"

#include "domain/PadTrackModel.h"
#include "runtime/InstrumentSlotIds.h"
#include "runtime/PadResampleRenderRequestBuilder.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr int notesKeyFirstTrigger = 400;
constexpr int notesKeyLastTrigger = 527;
constexpr std::int32_t notesKeyMinimumVoices = 16;
constexpr int maximumChordNotes = 5;
} // namespace

audio::PadAuditionRequest samplePadAuditionRequest(const runtime::PadPlaybackDescriptor& descriptor,
                                                   int semitoneOffset, int triggerId, float velocityGain)
{
    // The descriptor's request comes first, since these three fields must replace whatever it put
    // there.
    auto request = runtime::padAuditionRequestFor(descriptor);
    request.keyOffset = semitoneOffset;
    request.triggerId = triggerId;
    request.velocityGain = velocityGain;
    return request;
}

audio::PadAuditionRequest instrumentPadAuditionRequest(const domain::PadTrackModel& pad,
                                                       const domain::ExternalPluginInsertState& instrument,
                                                       int semitoneOffset, int triggerId, float velocityGain)
{
    audio::PadAuditionRequest request;
    request.padTrackId = pad.id();
    request.instrumentPlugin = instrument;
    request.instrumentId = runtime::padInstrumentSlotId(instrument, pad.id());
    // Key offsets count from note 60: padNoteMidi 48 with semitoneOffset 3 gives -9, which is note
    // 51.
    request.keyOffset = instrument.padNoteMidi + semitoneOffset - 60;
    request.triggerId = triggerId;
    request.velocityGain = velocityGain;
    return request;
}

audio::PadAuditionRequest midiInstrumentPadAuditionRequest(const domain::PadTrackModel& pad,
                                                           const domain::MidiInstrumentSource& instrument,
                                                           int semitoneOffset, int triggerId, float velocityGain)
{
    audio::PadAuditionRequest request;
    request.padTrackId = pad.id();
    request.midiInstrument = instrument;
    request.keyOffset = semitoneOffset;
    request.triggerId = triggerId;
    request.velocityGain = velocityGain;
    return request;
}

std::vector<int> auditionNotes(const ui::PadAuditionRequest& hit, int rootNote)
{
    // A negative count becomes 0 and so plays one note. Root 60, offset 2 and intervals 0, 4 and 7
    // give 62, 66 and 69.
    const int count = std::clamp(hit.chordIntervalCount, 0, maximumChordNotes);
    if (count == 0)
        return { rootNote + hit.semitoneOffset };
    std::vector<int> notes;
    for (int index = 0; index < count; ++index)
        notes.push_back(rootNote + hit.semitoneOffset + hit.chordIntervals[static_cast<std::size_t>(index)]);
    return notes;
}

void applyChordIntervals(audio::PadAuditionRequest& request, const ui::PadAuditionRequest& hit)
{
    // The whole array is copied, so the clamped count decides how many entries apply. The
    // request's array must be at least as long as the hit's.
    std::copy(hit.chordIntervals.begin(), hit.chordIntervals.end(), request.chordIntervals.begin());
    request.chordIntervalCount = static_cast<std::uint64_t>(std::clamp(hit.chordIntervalCount, 0, maximumChordNotes));
}

void applyNotesKeyVoiceRule(audio::PadAuditionRequest& request)
{
    if (request.triggerId < notesKeyFirstTrigger || request.triggerId > notesKeyLastTrigger)
        return;
    auto& voices = request.voiceSettings;
    // A larger setting is kept: 4 voices become 16, 32 stay 32. Only this request changes, not the
    // pad.
    if (voices.allocationMode == domain::VoiceAllocationMode::polyphonic)
        voices.maxVoices = std::max(voices.maxVoices, notesKeyMinimumVoices);
}

float sequencerVelocityGain(int velocity)
{
    // Velocity 0 gives 1/127, about 0.008, and 200 gives 1.0.
    return static_cast<float>(std::clamp(velocity, 1, 127)) / 127.0f;
}

} // namespace nolk::desktop
