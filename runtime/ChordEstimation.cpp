/*
 * Names a chord from a stretch of samples in two stages. chordWindowChroma folds note strengths
 * into twelve pitch-class weights, and estimateChordFromChroma compares those weights with fixed
 * chord shapes on every root. When no shape wins clearly, estimateChordFromChromaPeaks builds a
 * chord out of the strong pitch classes instead. The functions share no state; the score and
 * weight thresholds are absolute numbers, so they suit a chroma whose weights sum to 1.
 */
#include "runtime/ChordEstimation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::runtime
{

namespace
{
// Only the first count intervals belong to the shape. The zeros behind them are padding and would
// count the root again if they were read.
struct ChordTemplate
{
    std::array<std::int32_t, 4> intervals;
    std::size_t count;
};

// Intervals in the order the notes are written; the added second is a second, not a ninth.
constexpr std::array<ChordTemplate, 16> templates { {
    { { 0, 4, 7, 0 }, 3 },  // major
    { { 0, 3, 7, 0 }, 3 },  // minor
    { { 0, 2, 7, 0 }, 3 },  // suspended second
    { { 0, 5, 7, 0 }, 3 },  // suspended fourth
    { { 0, 3, 6, 0 }, 3 },  // diminished
    { { 0, 4, 8, 0 }, 3 },  // augmented
    { { 0, 4, 7, 10 }, 4 }, // dominant seventh
    { { 0, 3, 7, 10 }, 4 }, // minor seventh
    { { 0, 4, 7, 11 }, 4 }, // major seventh
    { { 0, 4, 7, 9 }, 4 },  // major sixth
    { { 0, 3, 7, 9 }, 4 },  // minor sixth
    { { 0, 4, 7, 2 }, 4 },  // major with added second
    { { 0, 3, 7, 2 }, 4 },  // minor with added second
    { { 0, 7, 0, 0 }, 2 },  // fifth
    { { 0, 4, 0, 0 }, 2 },  // major third
    { { 0, 3, 0, 0 }, 2 },  // minor third
} };

// The sum wraps round the octave: root 9 with interval 7 reads pitch class 16 % 12 = 4. Both
// arguments must be non-negative, since a negative remainder would become a huge index.
double at(const Chroma& chroma, std::int32_t root, std::int32_t interval)
{
    return chroma[static_cast<std::size_t>((root + interval) % 12)];
}

double sumOf(const Chroma& chroma)
{
    double total = 0.0;
    for (const double value : chroma)
        total += value;
    return total;
}

double largestOf(const Chroma& chroma)
{
    return std::max(0.0, *std::max_element(chroma.begin(), chroma.end()));
}

// Unequal weights separate chords made of the same notes. C major sixth and A minor seventh both
// hold C, E, G and A; with equal weights they would tie, but here the louder candidate for the
// root tips the balance.
double intervalWeight(std::int32_t interval)
{
    return interval == 0 ? 1.18 : interval == 7 ? 0.82 : 1.0;
}

struct PitchPeak
{
    std::int32_t pitchClass { 0 };
    double value { 0.0 };
};

// The pitch classes at or above the threshold, strongest first; equal ones in pitch-class order.
std::vector<PitchPeak> peaksAbove(const Chroma& chroma, double threshold)
{
    std::vector<PitchPeak> peaks;
    for (std::int32_t pitchClass = 0; pitchClass < 12; ++pitchClass)
        if (chroma[static_cast<std::size_t>(pitchClass)] >= threshold)
            peaks.push_back({ pitchClass, chroma[static_cast<std::size_t>(pitchClass)] });
    std::stable_sort(peaks.begin(), peaks.end(), [](const PitchPeak& a, const PitchPeak& b) { return a.value > b.value; });
    return peaks;
}

// Scores every pitch class as a root by its own weight, its fifth, the stronger of its two thirds
// and its strongest colour note, less a little for the semitone above. The strict comparison gives
// a tie to the lower pitch class.
std::int32_t likeliestRoot(const Chroma& c)
{
    std::int32_t root = 0;
    double best = -std::numeric_limits<double>::infinity();
    for (std::int32_t r = 0; r < 12; ++r)
    {
        const double colour = std::max({ at(c, r, 2), at(c, r, 5), at(c, r, 6), at(c, r, 9), at(c, r, 10), at(c, r, 11) });
        const double score = 1.1 * at(c, r, 0) + 0.88 * at(c, r, 7) + 1.18 * std::max(at(c, r, 3), at(c, r, 4))
                             + 0.4 * colour - 0.1 * at(c, r, 1) - 0.04 * at(c, r, 6);
        if (score > best)
        {
            best = score;
            root = r;
        }
    }
    return root;
}
} // namespace

Chroma chordWindowChroma(const float* samples, std::int32_t length, double sampleRate,
                         const std::atomic<bool>* cancelFlag)
{
    Chroma chroma {};
    // The negated comparison also turns away a NaN sample rate. The minimum length keeps the
    // window's division by length - 1 away from zero.
    if (samples == nullptr || length < 512 || ! (sampleRate > 0.0))
        return chroma;

    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    std::vector<double> windowed(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; ++i)
        windowed[static_cast<std::size_t>(i)] =
            samples[i] * (0.5 - 0.5 * std::cos(twoPi * i / static_cast<double>(length - 1)));

    // Offsets in semitones. The strongest of the three readings counts, so an instrument slightly
    // out of tune still registers on its note.
    constexpr std::array<double, 3> detunings { -0.28, 0.0, 0.28 };
    // Sixty notes are five full octaves, so each pitch class collects the same number of notes.
    for (int note = 36; note <= 95; ++note)
    {
        // The partial sums are dropped: a cancelled call returns all zeros, which both estimators
        // answer with no chord.
        if (cancelFlag != nullptr && cancelFlag->load())
            return Chroma {};

        double strongest = 0.0;
        for (const double detune : detunings)
        {
            const double frequency = 440.0 * std::pow(2.0, (note + detune - 69.0) / 12.0);
            // Frequencies close to or above half the sample rate are skipped. At 4000 Hz the limit
            // is 1800 Hz, so notes 94 and 95 add nothing.
            if (! (frequency > 0.0 && frequency < 0.45 * sampleRate))
                continue;

            // The frequency snaps to a whole bin, at least 1 to stay off the constant offset. With
            // 4096 samples at 44100 Hz, note 60 lands on bin 24 flat and in tune, and on bin 25
            // sharp.
            const auto bin = std::max<long long>(std::llround(frequency * length / sampleRate), 1);
            const double coefficient = 2.0 * std::cos(twoPi * static_cast<double>(bin) / length);
            double s1 = 0.0;
            double s2 = 0.0;
            for (const double x : windowed)
            {
                const double s = x + coefficient * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            // Rounding can push the power slightly below zero, which would make the square root
            // below a NaN.
            strongest = std::max(strongest, std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
        }
        // The logarithm keeps one loud note from drowning the others, and the divisor favours
        // notes near 60: it is 1 there and about 1.41 at note 78.
        chroma[static_cast<std::size_t>(note % 12)] +=
            std::log1p(36.0 * std::sqrt(strongest)) / std::sqrt(1.0 + std::abs(note - 60) / 18.0);
    }

    if (const double total = sumOf(chroma); total > 1e-12)
        for (auto& value : chroma)
            value /= total;
    return chroma;
}

std::optional<ChordEstimate> estimateChordFromChroma(const Chroma& chroma)
{
    const double total = sumOf(chroma);
    if (total <= 1e-9)
        return std::nullopt;
    if (largestOf(chroma) < 0.055)
        return estimateChordFromChromaPeaks(chroma);

    double best = -std::numeric_limits<double>::infinity();
    double second = -std::numeric_limits<double>::infinity();
    std::int32_t bestRoot = 0;
    std::size_t bestTemplate = 0;
    for (std::int32_t root = 0; root < 12; ++root)
        for (std::size_t index = 0; index < templates.size(); ++index)
        {
            const auto& shape = templates[index];
            double weighted = 0.0;
            double inside = 0.0;
            for (std::size_t i = 0; i < shape.count; ++i)
            {
                weighted += intervalWeight(shape.intervals[i]) * at(chroma, root, shape.intervals[i]);
                inside += at(chroma, root, shape.intervals[i]);
            }
            const double bonus = shape.count == 4 ? 0.018 : shape.count == 2 ? -0.045 : 0.0;
            // Weight outside the shape costs 0.22 of itself. With C and E at 0.4 and G at 0.2, the
            // major third on C scores 0.472 + 0.4 - 0.044 - 0.045 = 0.783.
            const double score = weighted - 0.22 * (total - inside) + bonus;
            if (score > best)
            {
                // The beaten best has to move down before it is overwritten, because the margin is
                // measured against the runner-up. An equal score lands in the other branch and
                // makes the margin zero.
                second = best;
                best = score;
                bestRoot = root;
                bestTemplate = index;
            }
            else if (score > second)
            {
                second = score;
            }
        }

    const double margin = best > 1e-9 ? std::clamp(1.6 * (best - second) / best, 0.0, 1.0) : 0.0;
    const auto& shape = templates[bestTemplate];
    // A margin of 0.026 means a lead of about 1.6 percent of the best score. Without that lead, a
    // shape of three or more notes can still pass on its score, but a two-note shape can't.
    if (best >= 0.18 && (margin >= 0.026 || (shape.count >= 3 && best >= 0.215)))
        return ChordEstimate { { shape.intervals.begin(), shape.intervals.begin() + static_cast<std::ptrdiff_t>(shape.count) },
                               bestRoot, best, margin };
    return estimateChordFromChromaPeaks(chroma);
}

std::optional<ChordEstimate> estimateChordFromChromaPeaks(const Chroma& c)
{
    const double total = sumOf(c);
    if (total <= 1e-9)
        return std::nullopt;
    const double largest = largestOf(c);
    if (largest < 0.045)
        return std::nullopt;
    const double mean = total / 12.0;
    const double dominance = largest - mean;
    if (dominance < 0.01)
        return std::nullopt;

    // With a largest weight of 0.3 and a mean of 0.083 the bar is 0.138. If at most one class
    // clears it, the second try lowers it to 0.102.
    auto peaks = peaksAbove(c, std::max(0.46 * largest, 1.08 * mean));
    if (peaks.size() <= 1)
        peaks = peaksAbove(c, std::max(0.34 * largest, 1.02 * mean));
    if (peaks.size() < 2)
        return std::nullopt;
    if (peaks.size() > 6)
        peaks.resize(6);

    // The root is chosen from the whole chroma, so it need not be among the peaks.
    const auto root = likeliestRoot(c);
    const double threshold = std::max(0.31 * largest, 1.03 * mean);
    std::vector<std::int32_t> intervals { 0 };
    const auto has = [&intervals](std::int32_t interval)
    { return std::find(intervals.begin(), intervals.end(), interval) != intervals.end(); };
    const auto tryInterval = [&](std::int32_t interval, double factor)
    {
        if (at(c, root, interval) >= factor * threshold && ! has(interval))
            intervals.push_back(interval);
    };

    // Thirds of similar weight both enter the chord: 0.20 and 0.19 pass both tests, while 0.20
    // against 0.10 leaves only the stronger.
    if (at(c, root, 3) >= 0.92 * at(c, root, 4))
        tryInterval(3, 0.96);
    if (at(c, root, 4) > 0.92 * at(c, root, 3))
        tryInterval(4, 0.96);
    tryInterval(7, 0.88);

    std::array<std::int32_t, 6> extensions { 10, 11, 9, 2, 5, 6 };
    std::stable_sort(extensions.begin(), extensions.end(),
                     [&](std::int32_t a, std::int32_t b) { return at(c, root, a) > at(c, root, b); });
    for (const auto extension : extensions)
    {
        // At most five notes including the root, so the strongest extensions have to be tried
        // first.
        if (intervals.size() > 4)
            break;
        tryInterval(extension, 1.02);
    }

    // Too little found around the root: the strongest other pitch classes fill in.
    if (intervals.size() <= 2)
    {
        for (const auto& peak : peaks)
        {
            if (intervals.size() >= 3)
                break;
            const auto interval = (peak.pitchClass - root + 12) % 12;
            if (interval != 0 && peak.value >= 0.88 * threshold && ! has(interval))
                intervals.push_back(interval);
        }
        if (intervals.size() == 1)
            return std::nullopt;
    }

    // Ascending order after the root, unlike the added-second templates, which keep their 2 last.
    std::sort(intervals.begin() + 1, intervals.end());
    double inside = 0.0;
    for (const auto interval : intervals)
        inside += at(c, root, interval);
    const double score = std::clamp(inside - 0.08 * std::max(total - inside, 0.0), 0.12, 1.0);
    const double margin = std::clamp(1.8 * dominance, 0.02, 0.28);
    return ChordEstimate { std::move(intervals), root, score, margin };
}

} // namespace nolk::runtime
