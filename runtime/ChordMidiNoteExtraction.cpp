/*
 * Turns a clip's audio into block-chord notes. The audio is band-limited and cut into overlapping
 * windows, which reach the segment tracker in time order: quiet ones merely as a notice, louder
 * ones with the chord estimated from their chroma. The tracked segments are then smoothed, merged
 * and written out as notes.
 */
#include "runtime/ChordMidiNoteExtraction.h"

#include "runtime/ChordEstimation.h"
#include "runtime/ChordSegments.h"
#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{

namespace
{
constexpr std::size_t minimumLaterWindow = 1024;

double windowRms(const std::vector<float>& samples, std::size_t start, std::size_t end)
{
    if (end <= start)
        return 0.0;
    double sum = 0.0;
    for (auto i = start; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - start));
}
} // namespace

std::vector<TimelineAudioMidiExtractionNote> extractChordMidiNotes(const SampleAnalysisAudio& audio,
                                                                   std::int64_t clipLengthTicks,
                                                                   const std::atomic<bool>* cancelFlag)
{
    if (extractionCancelled(cancelFlag) || ! isUsableTonalAnalysisAudio(audio) || clipLengthTicks <= 0)
        return {};

    const auto band = bandpassedAnalysisAudio(audio, 55.0, 5200.0);
    if (! isUsableTonalAnalysisAudio(band))
        return {};

    const auto& samples = band.samples;
    const auto count = samples.size();
    const double rate = band.sampleRate;
    const double duration = extractionDurationSeconds(band);
    const auto layout = chordWindowLayout(duration, clipLengthTicks, rate);
    // The gate follows the filtered peak but has a floor: a peak of 0.5 gives 0.003, while very
    // soft material is held to 0.0008.
    const double gate = std::max(0.006 * band.peak, 0.0008);
    const auto window = static_cast<std::size_t>(layout.windowLength);
    const auto hop = static_cast<std::size_t>(layout.hop);

    ChordSegmentTracker tracker(layout.segmentSeconds);
    // The first window always runs, however short; later ones need 1024 samples, so a remnant at
    // the end is not analysed alone.
    for (std::size_t start = 0; start == 0 || start + minimumLaterWindow <= count; start += hop)
    {
        if (extractionCancelled(cancelFlag))
            return {};

        const auto end = std::min(start + window, count);
        if (windowRms(samples, start, end) < gate)
        {
            tracker.quietWindow();
            continue;
        }

        const auto chroma = chordWindowChroma(samples.data() + start, static_cast<std::int32_t>(end - start), rate,
                                              cancelFlag);
        tracker.analysedWindow(static_cast<double>(start) / rate, static_cast<double>(end) / rate,
                               estimateChordFromChroma(chroma));
        if (tracker.isFull())
            break;
    }
    // A flag raised during the last window leaves an empty chroma that looks like a missing chord,
    // so it is checked again here.
    if (extractionCancelled(cancelFlag))
        return {};

    auto segments = tracker.segments();
    // Smoothing comes before merging, because a replaced chord can then join with both neighbours.
    smoothChordSegments(segments, layout.segmentSeconds);
    return chordSegmentNotes(mergeChordSegments(segments, layout.segmentSeconds), duration, clipLengthTicks);
}

} // namespace nolk::runtime
