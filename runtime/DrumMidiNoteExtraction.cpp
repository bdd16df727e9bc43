/*
 * Finds percussive hits in a clip and writes each as one or more notes on keys 60 to 63.
 * onsetCurve rates short overlapping frames by how suddenly they get louder, pickCandidates
 * reduces the curve to spaced hits, measureHit describes the sound around each hit, and
 * classifyDrumHit turns that description into keys and strengths. Levels are judged largely
 * against the clip's peak, which must therefore be above zero. Cancellation at any stage gives an
 * empty result.
 */
#include "runtime/DrumMidiNoteExtraction.h"

#include "runtime/TimelineAudioMidiExtractionRules.h"

#include <algorithm>
#include <cmath>

namespace nolk::runtime
{

namespace
{
constexpr std::size_t maximumCandidates = 1024;
// Added to divisors so that a silent stretch yields a ratio of zero and not a NaN.
constexpr double tiny = 1e-9;

struct OnsetFrame
{
    std::uint64_t startSample { 0 };
    double rms { 0.0 };
    double framePeak { 0.0 };
    double novelty { 0.0 };
};

struct Candidate
{
    std::uint64_t sample { 0 };
    double novelty { 0.0 };
    double peak { 0.0 };
};

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// [begin, end) of the samples, each bound rounded and held inside, the end never before the begin.
struct SampleRange
{
    std::size_t begin { 0 };
    std::size_t end { 0 };

    std::size_t size() const noexcept { return end - begin; }
};

// Converts fractional sample positions into a range that can be read without further checks. A NaN
// becomes 0, and a range lying wholly before the first sample becomes empty: for a hit 3 ms into
// the clip, the stretch from 45 to 6 ms before it is 0 to 0.
SampleRange rangeOf(double from, double to, std::size_t count)
{
    const auto bound = [count](double position)
    {
        if (std::isnan(position))
            return std::size_t { 0 };
        const double held = std::clamp(position, 0.0, static_cast<double>(count));
        return std::min(static_cast<std::size_t>(std::llround(held)), count);
    };
    const auto begin = bound(from);
    return { begin, std::max(bound(to), begin) };
}

// Holds a reference, so the samples must outlive it. Its methods index without bounds checks and
// rely on ranges that lie inside the samples; empty or too short ranges give 0.
class HitMeasures
{
public:
    explicit HitMeasures(const std::vector<float>& samplesToUse) : samples(samplesToUse) {}

    double rms(SampleRange range) const
    {
        if (range.size() == 0)
            return 0.0;
        double sum = 0.0;
        for (auto i = range.begin; i < range.end; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(range.size()));
    }

    double peak(SampleRange range) const
    {
        double largest = 0.0;
        for (auto i = range.begin; i < range.end; ++i)
            largest = std::max(largest, static_cast<double>(std::abs(samples[i])));
        return largest;
    }

    // RMS of the steps between neighbouring samples: high for bright, noisy sound.
    double differenceRms(SampleRange range) const
    {
        if (range.size() < 2)
            return 0.0;
        double sum = 0.0;
        for (auto i = range.begin + 1; i < range.end; ++i)
        {
            const double step = static_cast<double>(samples[i]) - samples[i - 1];
            sum += step * step;
        }
        return std::sqrt(sum / static_cast<double>(range.size() - 1));
    }

    // Sign changes per step between samples. Zero counts as positive, so digital silence has no
    // crossings; a 440 Hz sine at 44100 Hz gives about 0.02.
    double zeroCrossingRate(SampleRange range) const
    {
        if (range.size() < 2)
            return 0.0;
        int changes = 0;
        for (auto i = range.begin + 1; i < range.end; ++i)
            if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
                ++changes;
        return static_cast<double>(changes) / static_cast<double>(range.size() - 1);
    }

    // A one-pole low-pass run over the range, starting from zero each time, so the result depends
    // on nothing before the range. At 44100 Hz a cutoff of 85 Hz gives a of about 0.988.
    double lowPassRms(SampleRange range, double cutoffHz, double rate) const
    {
        if (range.size() == 0)
            return 0.0;
        const double a = std::exp(-2.0 * juce::MathConstants<double>::pi * cutoffHz / rate);
        double state = 0.0;
        double sum = 0.0;
        for (auto i = range.begin; i < range.end; ++i)
        {
            state = (1.0 - a) * samples[i] + a * state;
            sum += state * state;
        }
        return std::sqrt(sum / static_cast<double>(range.size()));
    }

private:
    const std::vector<float>& samples;
};

// Measures whole frames only, so a remainder shorter than a frame at the end is left out. The
// separate flag tells a cancelled run from one that found no frames.
std::vector<OnsetFrame> onsetCurve(const std::vector<float>& samples, std::size_t frameLength, std::size_t hop,
                                   double peak, const std::atomic<bool>* cancelFlag, bool& cancelled)
{
    const HitMeasures measures(samples);
    std::vector<OnsetFrame> frames;
    frames.reserve(samples.size() / hop + 1);

    double envelope = 0.0;
    double previousFramePeak = 0.0;
    for (std::size_t start = 0; start + frameLength <= samples.size(); start += hop)
    {
        if (extractionCancelled(cancelFlag))
        {
            cancelled = true;
            return {};
        }

        const SampleRange range { start, start + frameLength };
        OnsetFrame frame;
        frame.startSample = start;
        frame.rms = measures.rms(range);
        frame.framePeak = measures.peak(range);
        // Steps between samples relative to the level: close to 0 for low tones, rising to at most
        // 1 for noise.
        const double brightness = clamp01(0.55 * measures.differenceRms(range) / (frame.rms + tiny));
        const double rise = std::max(frame.rms - envelope, 0.0);
        // The first frame has nothing to compare with, so its peak doesn't count as a jump.
        const double peakRise = frames.empty() ? 0.0 : std::max(frame.framePeak - previousFramePeak, 0.0);
        // With a clip peak of 1, brightness 0.5, frame peak 0.8, rise 0.4 and peak rise 0.6 the
        // novelty is 0.08 + 0.144 + 0.264 + 0.144 = 0.632. The rise in level weighs most.
        frame.novelty = std::clamp(0.16 * brightness + 0.18 * frame.framePeak / peak + 0.66 * rise / peak
                                       + 0.24 * peakRise / peak,
                                   0.0, 2.0);
        // The envelope follows slowly and is updated after the rise was taken; otherwise an onset
        // would partly hide itself. From 0.1, a frame of 0.5 shows a rise of 0.4 and then lifts
        // the envelope to 0.148.
        envelope = envelope > 0.0 ? 0.88 * envelope + 0.12 * frame.rms : frame.rms;
        previousFramePeak = frame.framePeak;
        frames.push_back(frame);
    }
    return frames;
}

// Mean plus 0.48 standard deviations, so a busy clip raises its own bar: mean 0.1 and deviation
// 0.2 give 0.196. The floor of 0.055 holds for nearly even curves. The list must not be empty, as
// both averages divide by its size.
double noveltyThreshold(const std::vector<OnsetFrame>& frames)
{
    double sum = 0.0;
    for (const auto& frame : frames)
        sum += frame.novelty;
    const double mean = sum / static_cast<double>(frames.size());
    double squares = 0.0;
    for (const auto& frame : frames)
        squares += (frame.novelty - mean) * (frame.novelty - mean);
    const double deviation = std::sqrt(squares / static_cast<double>(frames.size()));
    return std::max(mean + 0.48 * deviation, 0.055);
}

// Limits for picking hits, set once per clip. The levels are in sample amplitude, the gap and the
// radius in samples.
struct PickingRules
{
    double threshold { 0.0 };
    double silenceFloor { 0.0 };
    double loudFrame { 0.0 }; // a frame this loud may be a peak below the threshold
    std::int64_t minimumGap { 1 };
    std::int64_t refineRadius { 1 };
};

// Walks the curve once and keeps its local maxima, moving each to the loudest sample nearby. Of
// hits closer together than the minimum gap, the one with the higher novelty stays.
std::vector<Candidate> pickCandidates(const std::vector<float>& samples, const std::vector<OnsetFrame>& frames,
                                      const PickingRules& rules, const std::atomic<bool>* cancelFlag, bool& cancelled)
{
    const auto count = static_cast<std::int64_t>(samples.size());
    std::vector<Candidate> candidates;
    std::int64_t lastPosition = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        if (extractionCancelled(cancelFlag))
        {
            cancelled = true;
            return {};
        }

        const auto& frame = frames[i];
        // The missing neighbours of the first and last frame count as -1, below any novelty, so a
        // clip that starts on a hit still yields it.
        const double previous = i > 0 ? frames[i - 1].novelty : -1.0;
        const double next = i + 1 < frames.size() ? frames[i + 1].novelty : -1.0;
        // Equal neighbours pass, so a plateau gives several peaks; the gap rule below thins them
        // out.
        const bool isPeak = frame.framePeak >= rules.silenceFloor
                            && (frame.novelty >= rules.threshold || frame.framePeak >= rules.loudFrame)
                            && frame.novelty >= previous && frame.novelty >= next;
        if (! isPeak)
            continue;

        // The onset sits at the loudest sample near the frame's start.
        const auto start = static_cast<std::int64_t>(frame.startSample);
        std::int64_t position = start;
        double windowPeak = 0.0;
        for (auto s = std::max<std::int64_t>(start - rules.refineRadius, 0);
             s < std::min(start + rules.refineRadius + 1, count); ++s)
        {
            const double level = std::abs(samples[static_cast<std::size_t>(s)]);
            // The strict comparison keeps the first of equally loud samples. If the whole stretch
            // is silent, the position stays at the frame's start.
            if (level > windowPeak)
            {
                windowPeak = level;
                position = s;
            }
        }

        const Candidate candidate { static_cast<std::uint64_t>(position), frame.novelty,
                                    std::max(windowPeak, frame.framePeak) };
        if (candidates.empty() || position - lastPosition >= rules.minimumGap)
        {
            candidates.push_back(candidate);
            lastPosition = position;
        }
        else if (frame.novelty > candidates.back().novelty)
        {
            // The replacement also moves the reference for the gap, so the next hit is measured
            // from the stronger one.
            candidates.back() = candidate;
            lastPosition = position;
        }
    }

    if (candidates.size() > maximumCandidates)
    {
        // Too many hits are cut by novelty, not by time, and the survivors are put back into time
        // order.
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.novelty > b.novelty; });
        candidates.resize(maximumCandidates);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.sample < b.sample; });
    }
    return candidates;
}

// Describes one hit by comparing stretches before, at and after its sample. The attack covers the
// first 30 ms, the body 18 to 120 ms and the tail 120 to 260 ms; near the end of the clip these
// shrink or become empty and then measure 0.
DrumHitFeatures measureHit(const HitMeasures& measures, const Candidate& candidate, std::size_t count, double rate,
                           double peak)
{
    const double t = static_cast<double>(candidate.sample) / rate;
    const auto range = [&](double fromSeconds, double toSeconds)
    { return rangeOf((t + fromSeconds) * rate, (t + toSeconds) * rate, count); };

    // Ends 6 ms before the hit, which keeps the start of the rise itself out of the level it is
    // compared with.
    const auto pre = range(-0.045, -0.006);
    const auto attack = range(0.0, 0.03);
    const auto crossings = range(0.0, 0.08);
    const auto lowPassed = range(0.0, 0.18);
    const auto body = range(0.018, 0.12);
    const auto tail = range(0.12, 0.26);

    const double preRms = measures.rms(pre);
    const double attackRms = measures.rms(attack);
    const double attackPeak = measures.peak(attack);
    const double attackDiffRms = measures.differenceRms(attack);
    const double bodyRms = measures.rms(body);
    const double tailRms = measures.rms(tail);

    DrumHitFeatures features;
    features.zeroCrossingRate = measures.zeroCrossingRate(crossings);
    features.low85 = measures.lowPassRms(lowPassed, 85.0, rate);
    features.low170 = measures.lowPassRms(lowPassed, 170.0, rate);
    // Tail level against body level: 0.1 after 0.4 gives 0.25. With almost no body it is set to 0,
    // which makes the hit count as fully short.
    features.decay = bodyRms > 1e-7 ? tailRms / bodyRms : 0.0;
    features.relativePeak = std::max(attackPeak, candidate.peak) / peak;
    features.brightness = clamp01(0.55 * attackDiffRms / (attackRms + tiny) + 2.0 * features.zeroCrossingRate);
    features.lowRatio = clamp01(0.92 * features.low170 / (bodyRms + tiny) + 0.42 * features.low85 / (bodyRms + tiny));
    // Not held to 1, unlike the ratios around it: a low level of 0.1 at a clip peak of 0.5 gives
    // 0.76.
    features.lowLevel = 3.8 * features.low85 / (peak + tiny);
    // Only the level gained over the time before the hit counts, so a hit inside a sustained loud
    // passage scores lower than the same hit after silence.
    features.transient = clamp01(1.15 * std::max(attackRms - preRms, 0.0) / peak + 0.62 * candidate.novelty
                                 + 0.34 * features.relativePeak);
    // Reaches 1 once the body is at 12 percent of the clip's peak.
    features.bodyLevel = clamp01(bodyRms / (0.12 * peak + tiny));
    features.shortness = clamp01(1.0 - 0.85 * features.decay);
    return features;
}
} // namespace

// Computes four independent strengths, then admits keys by separate gates, so one hit can give
// several notes, such as 60 and 62 together. With lowRatio 0.1, transient 0.8, brightness 0.9,
// shortness 0.8 and bodyLevel 0.1, key 62 gets -0.012 + 0.16 + 0.594 + 0.112 = 0.854; brightness
// bars key 60 and the thin body bars key 61.
std::vector<DrumHitNote> classifyDrumHit(const DrumHitFeatures& f, double peak)
{
    // Low energy raises this value, while brightness and frequent zero crossings pull it down, so
    // a loud but noisy hit doesn't pass on its level alone.
    const double kickLow = clamp01(1.2 * f.low170 / (peak + tiny) + 0.48 * f.lowRatio + f.lowLevel
                                   - 0.34 * f.brightness - 1.4 * f.zeroCrossingRate);
    const double kick = clamp01(0.62 * kickLow + 0.1 * (1.0 - f.brightness) + 0.08 * clamp01(0.55 * f.decay)
                                + 0.2 * f.transient);
    const double snare = clamp01(0.08 * (1.0 - f.lowRatio) + 0.2 * f.transient + 0.15 * clamp01(0.65 * f.decay)
                                 + 0.31 * f.bodyLevel + 0.26 * f.brightness);
    const double hat = clamp01(-0.12 * f.lowRatio + 0.2 * f.transient + 0.66 * f.brightness + 0.14 * f.shortness);
    const double other = clamp01(0.08 * clamp01(f.decay) + 0.16 * (1.0 - f.lowRatio) + 0.18 * f.bodyLevel
                                 + 0.34 * f.transient + 0.24 * f.brightness);

    std::vector<DrumHitNote> notes;
    // The strength alone is not enough: the hit must also hold real energy under the lowest cutoff
    // and be neither bright nor noisy.
    if (kick >= 0.66 && kickLow >= 0.46 && f.low85 / (peak + tiny) >= 0.018 && f.relativePeak >= 0.06
        && f.zeroCrossingRate < 0.135 && f.brightness < 0.62)
        notes.push_back({ 60, 0.125, kick });
    if (snare >= 0.48 && f.bodyLevel >= 0.16 && f.brightness >= 0.13 && f.lowRatio < 0.82)
        notes.push_back({ 61, 0.135, snare });
    if (hat >= 0.46 && f.brightness >= 0.28 && f.relativePeak >= 0.035)
        notes.push_back({ 62, 0.055, hat });
    // The fallback guarantees at least one note per hit, however weak. Key 63 can also join
    // others, but only when the hit isn't low and keys 61 and 62 both scored below 0.62.
    if (notes.empty() || (other >= 0.62 && f.lowRatio < 0.58 && snare < 0.62 && hat < 0.62))
        notes.push_back({ 63, 0.095, other });
    return notes;
}

std::vector<TimelineAudioMidiExtractionNote> extractDrumMidiNotes(const SampleAnalysisAudio& audio,
                                                                  std::int64_t clipLengthTicks,
                                                                  const std::atomic<bool>* cancelFlag)
{
    const auto& samples = audio.samples;
    const auto count = samples.size();
    const double rate = audio.sampleRate;
    const double peak = audio.peak;
    // The negated comparisons also reject NaN. The peak has to be above zero because later steps
    // divide by it.
    if (extractionCancelled(cancelFlag) || count < 256 || ! (rate > 0.0) || ! (peak > 0.0001) || clipLengthTicks <= 0)
        return {};

    // About 7.5 ms per frame and 4 ms per hop, so neighbouring frames overlap by nearly half: 360
    // and 192 samples at 48000 Hz. The limits keep both workable at unusual sample rates.
    const auto frameLength = static_cast<std::size_t>(std::clamp<long long>(std::llround(rate * 0.0075), 96, 384));
    const auto hop = static_cast<std::size_t>(std::clamp<long long>(std::llround(rate * 0.004), 32, 192));
    if (count < frameLength)
        return {};

    bool cancelled = false;
    const auto frames = onsetCurve(samples, frameLength, hop, peak, cancelFlag, cancelled);
    if (cancelled || frames.empty())
        return {};

    PickingRules rules;
    rules.threshold = noveltyThreshold(frames);
    // The floor holds at 0.01 for soft clips: a peak of 0.2 would otherwise allow frames down to
    // 0.0056.
    rules.silenceFloor = std::max(peak * 0.028, 0.01);
    rules.loudFrame = 0.18 * peak;
    // 45 ms between hits, which is 2160 samples at 48000 Hz.
    rules.minimumGap = std::max<std::int64_t>(std::llround(rate * 0.045), 1);
    rules.refineRadius = std::llround(rate * 0.012);
    if (rules.refineRadius < 2)
        rules.refineRadius = 1;
    const auto candidates = pickCandidates(samples, frames, rules, cancelFlag, cancelled);
    if (cancelled)
        return {};

    const double duration = extractionDurationSeconds(audio);
    const HitMeasures measures(samples);
    std::vector<TimelineAudioMidiExtractionNote> notes;
    notes.reserve(candidates.size() * 2);
    for (const auto& candidate : candidates)
    {
        if (extractionCancelled(cancelFlag))
            return {};

        const auto features = measureHit(measures, candidate, count, rate, peak);
        const auto startTick = extractionTickForSeconds(static_cast<double>(candidate.sample) / rate, duration,
                                                        clipLengthTicks);
        // A hit that rounds to the clip's end has no room for a note.
        if (startTick >= clipLengthTicks)
            continue;

        for (const auto& hit : classifyDrumHit(features, peak))
        {
            // Seconds scaled to ticks: in a clip of 1536 ticks and 8 seconds, 0.125 s becomes 24.
            // The lower limit of 3 shrinks with shorter clips, since a clamp needs its lower bound
            // not to exceed the upper one.
            auto length = duration > 0.0
                              ? std::clamp<std::int64_t>(std::llround(static_cast<double>(clipLengthTicks)
                                                                      * hit.durationSeconds / duration),
                                                         std::min<std::int64_t>(3, clipLengthTicks), clipLengthTicks)
                              : std::int64_t { 3 };
            // Applied after the minimum, so a note near the end may be shorter than 3 ticks but
            // doesn't run past the clip.
            length = std::min(length, clipLengthTicks - startTick);
            if (length <= 0)
                continue;

            TimelineAudioMidiExtractionNote note;
            note.startTick = startTick;
            note.lengthTicks = length;
            note.key = hit.key;
            // Velocity mixes loudness with the strength of the match: 0.8 and 0.6 give 0.36 + 0.33
            // = 0.69. The confidence below leaves loudness out.
            note.velocity = extractionVelocity(0.45 * features.relativePeak + 0.55 * hit.strength);
            note.confidence = hit.strength;
            notes.push_back(note);
        }
    }

    // Separate hits can round to the same tick, so their keys are interleaved here; notes equal in
    // both tick and key keep the order of their hits.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TimelineAudioMidiExtractionNote& a, const TimelineAudioMidiExtractionNote& b)
                     { return a.startTick != b.startTick ? a.startTick < b.startTick : a.key < b.key; });
    return notes;
}

} // namespace nolk::runtime
