/*
 * Turns a clip's analysis audio into melody notes. The audio is band-passed, cut into windows
 * whose pitch is estimated one by one, and the resulting observations are smoothed and joined into
 * notes. Each voiced pitch is folded towards the voiced one before it, so the windows must be
 * handled in time order. Cancelling at a check made here gives an empty result.
 */
#include "runtime/MelodyMidiNoteExtraction.h"

#include "runtime/SampleAnalysisEstimators.h"
#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nolk::runtime
{

namespace
{
constexpr std::size_t frameHop = 512;
constexpr double minimumVoicedConfidence = 0.18;

// Octave errors of the pitch estimate (and leaps beyond a fifth) come back next to the note before.
double foldedPitch(double pitch, const std::optional<double>& previous)
{
    if (previous.has_value())
    {
        // With 60 before, 74 becomes 62 and 68 becomes 56, while 67, exactly 7 away, stays.
        while (pitch - *previous > 7.0)
            pitch -= 12.0;
        while (*previous - pitch > 7.0)
            pitch += 12.0;
    }
    return std::clamp(pitch, 0.0, 127.0);
}

// Replaces each voiced note by the median of the voiced notes up to two frames either side, which
// removes single-frame jumps. Results are written in place, so later frames see the smoothed notes
// before them.
void smoothVoicedNotes(std::vector<PitchObservation>& observations)
{
    std::vector<std::int32_t> around;
    for (std::size_t i = 0; i < observations.size(); ++i)
    {
        if (! observations[i].voiced)
            continue;

        around.clear();
        // The test keeps the unsigned index from wrapping below zero in the first two frames.
        const auto first = i >= 2 ? i - 2 : 0;
        const auto last = std::min(i + 2, observations.size() - 1);
        for (auto j = first; j <= last; ++j)
            if (observations[j].voiced)
                around.push_back(observations[j].note);
        // Two notes or fewer have no majority, so the note stays.
        if (around.size() < 3)
            continue;
        std::sort(around.begin(), around.end());
        // For 60, 60, 72, 60, 60 the sorted middle is 60, so the 72 goes; an even count takes the
        // upper middle.
        observations[i].note = around[around.size() / 2];
    }
}
} // namespace

std::vector<PitchObservation> melodyPitchObservations(const SampleAnalysisAudio& audio,
                                                      const std::atomic<bool>* cancelFlag)
{
    const auto& samples = audio.samples;
    const auto frameLength = static_cast<std::size_t>(framePitchLength);
    std::vector<PitchObservation> observations;
    observations.reserve(samples.size() / frameHop + 1);

    std::optional<double> previousPitch;
    // Only full windows are read: a tail shorter than one is left out, and a clip shorter than one
    // gives no observations.
    for (std::size_t start = 0; start + frameLength <= samples.size(); start += frameHop)
    {
        if (extractionCancelled(cancelFlag))
            return {};

        PitchObservation observation;
        observation.startSample = static_cast<std::int64_t>(start);
        observation.endSample = static_cast<std::int64_t>(start + frameLength);
        const auto estimate = estimateFramePitch(samples.data() + start, framePitchLength, audio.sampleRate, audio.peak);
        if (estimate.valid && estimate.confidence >= minimumVoicedConfidence)
        {
            observation.voiced = true;
            observation.pitch = foldedPitch(estimate.midiNote, previousPitch);
            observation.note = static_cast<std::int32_t>(std::clamp<long>(std::lround(observation.pitch), 0, 127));
            observation.confidence = estimate.confidence;
            observation.level = estimate.level;
            // Unvoiced frames leave this alone, so folding carries on across a gap from the last
            // voiced pitch.
            previousPitch = observation.pitch;
        }
        observations.push_back(observation);
    }

    smoothVoicedNotes(observations);
    return observations;
}

std::vector<TimelineAudioMidiExtractionNote> extractMelodyMidiNotes(const SampleAnalysisAudio& audio,
                                                                    std::int64_t clipLengthTicks,
                                                                    const std::atomic<bool>* cancelFlag)
{
    if (extractionCancelled(cancelFlag) || ! isUsableTonalAnalysisAudio(audio) || clipLengthTicks <= 0)
        return {};

    const auto band = bandpassedAnalysisAudio(audio, 110.0, 4200.0);
    // Checked again because the filter may have removed most of the signal.
    if (! isUsableTonalAnalysisAudio(band))
        return {};

    const auto observations = melodyPitchObservations(band, cancelFlag);
    // An empty list can also mean a cancelled run, so the flag is read again before joining.
    if (extractionCancelled(cancelFlag))
        return {};

    return joinMelodyObservations(observations, { band.sampleRate, extractionDurationSeconds(band), clipLengthTicks },
                                  cancelFlag);
}

} // namespace nolk::runtime
