/*
 * Estimates pitch, tempo and key from decimated mono audio. Tempo comes from the lag at which
 * rises in loudness repeat. Key comes from running the frame pitch estimator over consecutive
 * frames, summing the notes into twelve weighted pitch classes and matching those with rotated
 * major and minor profiles. Both searches keep the runner-up too, because confidence depends on
 * how far the winner stands clear of it. The tempo and key functions write to the analysis only
 * after their last check, so giving up leaves its fields untouched.
 */
#include "runtime/SampleAnalysisEstimators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace nolk::runtime
{

namespace
{
constexpr double minimumUsablePeak = 1.0e-4;

// Best and second-best of a search; only a strictly higher score takes a place, so the
// earlier candidate wins a tie.
template <typename Value>
struct BestTwo
{
    double best;
    double second;
    Value bestValue {};

    // A new best pushes the old one down to second: scores 3, 5, 4 end with best 5 and second 4.
    // The starting values act as a floor that a candidate has to beat.
    void offer(double score, Value value)
    {
        if (score > best)
        {
            second = best;
            best = score;
            bestValue = value;
        }
        else if (score > second)
        {
            second = score;
        }
    }
};

// One RMS value per hop. A tail shorter than the window is left out, and input shorter than one
// window gives an empty curve.
std::vector<double> energyCurve(const std::vector<float>& x, std::size_t window, std::size_t hop)
{
    std::vector<double> energy;
    for (std::size_t start = 0; start + window <= x.size(); start += hop)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < window; ++i)
            sum += static_cast<double>(x[start + i]) * static_cast<double>(x[start + i]);
        energy.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return energy;
}

// Normalised by the energy of both stretches, so an exact repeat scores 1 whatever its loudness. A
// lag beyond the data or a nearly silent stretch scores 0 instead of dividing by almost nothing.
double onsetCorrelation(const std::vector<double>& onset, std::size_t lag)
{
    if (lag >= onset.size())
        return 0.0;

    double num = 0.0, a = 0.0, b = 0.0;
    for (std::size_t k = lag; k < onset.size(); ++k)
    {
        num += onset[k] * onset[k - lag];
        a += onset[k] * onset[k];
        b += onset[k - lag] * onset[k - lag];
    }
    const auto root = std::sqrt(a * b);
    return root > 1.0e-9 ? num / root : 0.0;
}

// How much a loop of `beats` beats looks like a whole bar pattern (1, 2, 4 ... 64 beats).
double loopLengthWeight(double beats)
{
    // 15.95 beats lie 0.05 from 16 and get 1.22, 7.85 lie 0.15 from 8 and get 1.1, and 12 beats
    // get no bonus.
    double distance = 1.0;
    for (const double p : { 1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0 })
        distance = std::min(distance, std::abs(beats - p));
    if (distance < 0.08)
        return 1.22;
    if (distance < 0.2)
        return 1.1;
    return 1.0;
}
} // namespace

// --- Frame pitch ----------------------------------------------------------------------------

FramePitchEstimate estimateFramePitch(const float* frame, std::int32_t length, double sampleRate, float peak)
{
    // Only the first framePitchLength values are read, even when the frame is longer.
    constexpr int n = framePitchLength;
    FramePitchEstimate invalid;
    // The negated comparisons also turn away NaN, which a plain <= test would let through.
    if (frame == nullptr || length < n || ! (sampleRate > 0.0) || ! (peak > static_cast<float>(minimumUsablePeak)))
        return invalid;

    int zeroCrossings = 0;
    double sum = 0.0, sumSquares = 0.0;
    for (int k = 0; k < n; ++k)
    {
        sum += frame[k];
        sumSquares += static_cast<double>(frame[k]) * frame[k];
        if (k > 0 && ((frame[k - 1] < 0.0f) != (frame[k] < 0.0f)))
            ++zeroCrossings;
    }
    const auto mean = sum / n;
    const auto rms = std::sqrt(sumSquares / n);
    // Drops frames whose RMS is under 2.5% of the sample's peak, and frames that change sign on
    // more than 34% of their steps, which is more like noise than a pitched tone.
    if (0.025 * static_cast<double>(peak) > rms || static_cast<double>(zeroCrossings) / (n - 1) > 0.34)
        return invalid;

    std::array<double, n> y {};
    double windowedEnergy = 0.0;
    for (int k = 0; k < n; ++k)
    {
        // Subtracting the mean keeps a constant offset from correlating with itself at every lag,
        // and the Hann window fades the cut edges of the frame.
        const auto hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * k / (n - 1));
        y[static_cast<std::size_t>(k)] = (frame[k] - mean) * hann;
        windowedEnergy += y[static_cast<std::size_t>(k)] * y[static_cast<std::size_t>(k)];
    }
    if (windowedEnergy <= 1.0e-9)
        return invalid;

    // Lags for 1200 Hz down to 55 Hz, rounded outward: 9 to 201 at 11025 Hz if the frame is long
    // enough. The n - 2 cap leaves at least two products to sum.
    const int minLag = std::max(2, static_cast<int>(std::floor(sampleRate / 1200.0)));
    const int maxLag = static_cast<int>(std::min(std::ceil(sampleRate / 55.0), static_cast<double>(n - 2)));
    if (maxLag <= minLag)
        return invalid;

    // Indexed by the lag itself, so slots below minLag stay 0 and are not searched.
    std::vector<double> a(static_cast<std::size_t>(maxLag) + 2, 0.0);
    int best = -1;
    double amax = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (int k = 0; k < n - lag; ++k)
        {
            const auto u = y[static_cast<std::size_t>(k)];
            const auto v = y[static_cast<std::size_t>(k + lag)];
            num += u * v;
            e0 += u * u;
            e1 += v * v;
        }
        const auto root = std::sqrt(e0 * e1);
        const auto value = root > 1.0e-9 ? num / root : 0.0;
        a[static_cast<std::size_t>(lag)] = value;
        if (value > amax)
        {
            amax = value;
            best = lag;
        }
    }
    if (best < 0 || amax < 0.48)
        return invalid;

    // The shortest strong peak, so that a period of two cycles is not taken for the pitch.
    const auto at = [&a](int lag) { return a[static_cast<std::size_t>(lag)]; };
    int chosen = best;
    for (int lag = minLag + 1; lag < best; ++lag)
    {
        // With amax 0.95 the bar is 0.874, so a local peak of 0.90 at lag 50 is chosen over the
        // 0.95 at lag 100, and the note comes out an octave higher.
        if (at(lag) >= 0.92 * amax && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1))
        {
            chosen = lag;
            break;
        }
    }

    auto period = static_cast<double>(chosen);
    // Fits a parabola through the peak and its neighbours to get a period between whole lags.
    // Heights 0.80, 0.90 and 0.86 shift it by about +0.21. A lag at either bound has a neighbour
    // that was not computed, so it stays whole.
    if (chosen > minLag && chosen < maxLag)
    {
        const auto p = at(chosen - 1), q = at(chosen), u = at(chosen + 1);
        const auto den = p - 2.0 * q + u;
        if (std::abs(den) > 1.0e-9)
            period += std::clamp(0.5 * (p - u) / den, -0.45, 0.45);
    }

    const auto frequency = sampleRate / period;
    // 440 Hz is note 69 and an octave is 12 notes, so 220 Hz gives 57. The fraction is kept for
    // the key search.
    const auto note = 69.0 + 12.0 * std::log2(frequency / 440.0);
    // Still needed after the lag bounds, since those were rounded outward: lag 9 at 11025 Hz is
    // 1225 Hz.
    if (frequency < 55.0 || frequency > 1200.0 || ! std::isfinite(note))
        return invalid;

    FramePitchEstimate estimate;
    estimate.midiNote = note;
    // Maps a correlation of 0.42 to 0 and 0.90 to 1. Frames under 0.48 were refused above, so a
    // valid estimate has at least 0.125.
    estimate.confidence = std::clamp((amax - 0.42) / 0.48, 0.0, 1.0);
    // The square root softens the effect of loudness: an RMS of a quarter of the peak still gives
    // 0.5.
    estimate.level = std::clamp(std::sqrt(rms / static_cast<double>(peak)), 0.18, 1.0);
    estimate.valid = true;
    return estimate;
}

// --- Tempo ----------------------------------------------------------------------------------

void estimateSampleTempo(const SampleAnalysisAudio& audio, domain::AudioSampleAnalysis& analysis)
{
    const auto& x = audio.samples;
    const auto r = audio.sampleRate;
    if (x.size() < framePitchLength || ! (r > 0.0) || ! (audio.analyzedSeconds >= 1.0)
        || ! (audio.peak >= static_cast<float>(minimumUsablePeak)))
        return;

    // At 11025 Hz the window is 507 samples and the hop 254, so neighbouring windows overlap by
    // about half.
    const auto window = static_cast<std::size_t>(std::clamp(std::round(0.046 * r), 256.0, 1024.0));
    const auto hop = static_cast<std::size_t>(std::clamp(std::round(0.023 * r), 128.0, 512.0));
    const auto energy = energyCurve(x, window, hop);
    const auto n = energy.size();
    if (n < 8)
        return;

    std::vector<double> onset(n, 0.0);
    // Only rises count as onsets; falling energy becomes 0. The first value has no predecessor and
    // stays 0.
    for (std::size_t k = 1; k < n; ++k)
        onset[k] = std::max(0.0, energy[k] - energy[k - 1]);
    const auto largest = *std::max_element(onset.begin(), onset.end());
    if (largest <= 1.0e-7)
        return;

    double sum = 0.0;
    for (const auto value : onset)
        sum += value;
    const auto mean = sum / static_cast<double>(n);
    // Taking off the mean leaves only rises stronger than average, so a low, constant flutter does
    // not add to the correlation.
    for (auto& value : onset)
        value = std::max(0.0, (value - mean) / largest);

    const auto secondsPerValue = static_cast<double>(hop) / r;
    // The shortest lag belongs to 200 BPM and the longest to 60. With a hop of 254 at 11025 Hz
    // these are 13 and 44; short audio is capped by the curve's length.
    const auto minLag = std::max<long long>(1, static_cast<long long>(std::floor(60.0 / (200.0 * secondsPerValue))));
    const auto maxLag = std::min(static_cast<long long>(std::ceil(60.0 / (60.0 * secondsPerValue))),
                                 static_cast<long long>(n) - 2);
    if (maxLag <= minLag)
        return;

    // Starting from 0 means a lag without any correlation cannot win, and bestValue then stays 0
    // and is refused below.
    BestTwo<double> search { 0.0, 0.0 };
    for (auto lag = minLag; lag <= maxLag; ++lag)
    {
        const auto bpm = 60.0 / (static_cast<double>(lag) * secondsPerValue);
        // Rounding the bounds outward can step just past the range: in the same example lag 13 is
        // about 200.3 BPM and lag 44 about 59.2, so both are skipped.
        if (bpm < 60.0 || bpm > 200.0)
            continue;

        const auto j = static_cast<std::size_t>(lag);
        const auto half = std::max<std::size_t>(1, j / 2);
        auto score = onsetCorrelation(onset, j);
        // A steady beat also repeats at twice its lag and often at half of it. Both add support,
        // with less weight than the lag itself.
        if (2 * j < n)
            score += 0.45 * onsetCorrelation(onset, 2 * j);
        if (half < n)
            score += 0.25 * onsetCorrelation(onset, half);
        // Favours tempos at which the analysed length is a whole loop: 8 seconds at 120 BPM are 16
        // beats and get the full bonus.
        score *= loopLengthWeight(audio.analyzedSeconds * bpm / 60.0);
        search.offer(score, bpm);
    }

    if (! (search.bestValue > 0.0) || search.best < 0.08)
        return;
    // The gap relative to the winner, scaled by 1.8: scores of 1.2 and 1.0 give 0.3. Two nearly
    // equal tempos fall under 0.16 and neither is reported.
    const auto confidence = static_cast<float>(
        std::clamp((search.best - search.second) / std::max(search.best, 1.0e-4) * 1.8, 0.0, 1.0));
    if (confidence < 0.16f)
        return;

    analysis.bpm = std::round(search.bestValue * 10.0) / 10.0;
    analysis.bpmConfidence = confidence;
}

// --- Key ------------------------------------------------------------------------------------

void estimateSampleKey(const SampleAnalysisAudio& audio, domain::AudioSampleAnalysis& analysis)
{
    static constexpr std::array<double, 12> majorProfile { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                           2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
    static constexpr std::array<double, 12> minorProfile { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                           2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

    const auto& x = audio.samples;
    const auto r = audio.sampleRate;
    if (x.size() < framePitchLength || ! (r > 0.0) || ! (audio.peak >= static_cast<float>(minimumUsablePeak)))
        return;

    // Only the first 90 seconds contribute, which bounds the work for long files.
    const auto limit = std::min(x.size(), static_cast<std::size_t>(r * 90.0));
    if (limit < framePitchLength)
        return;

    std::array<double, 12> chroma {};
    double total = 0.0;
    int count = 0;
    int stable = 0;
    std::optional<double> previous;
    for (std::size_t start = 0; start + framePitchLength <= limit; start += framePitchLength)
    {
        const auto pitch = estimateFramePitch(x.data() + start, framePitchLength, r, audio.peak);
        if (! pitch.valid)
            continue;

        const auto nearest = std::round(pitch.midiNote);
        const auto fraction = std::abs(pitch.midiNote - nearest);
        // A pitch almost halfway between two semitones says little about either, so it is skipped
        // and does not become the previous pitch.
        if (fraction > 0.48)
            continue;

        double continuity = 1.0;
        // A held note counts more and a leap of over 7 semitones counts less. The first usable
        // frame has nothing to compare with and stays at 1.
        if (previous.has_value())
        {
            const auto distance = std::abs(pitch.midiNote - *previous);
            if (distance < 0.35)
            {
                ++stable;
                continuity = 1.25;
            }
            else if (distance > 7.0)
            {
                continuity = 0.72;
            }
        }
        // A pitch 0.2 off its semitone, with confidence 0.8, a held note and level 0.9, weighs
        // 0.85 * 0.8 * 1.25 * 0.9 = 0.765.
        const auto weight = std::clamp(1.0 - 0.75 * fraction, 0.45, 1.0) * pitch.confidence * continuity * pitch.level;
        // Set before the weight check, so a frame too weak to count still serves as the reference
        // for the next one.
        previous = pitch.midiNote;
        if (weight <= 0.05)
            continue;

        const auto pitchClass = ((static_cast<long long>(nearest) % 12) + 12) % 12;
        chroma[static_cast<std::size_t>(pitchClass)] += weight;
        total += weight;
        ++count;
    }
    if (count < 4 || total <= 1.0e-6)
        return;

    double squares = 0.0, largestShare = 0.0;
    for (auto& value : chroma)
    {
        // The classes now sum to 1, which makes largestShare the fraction held by the strongest
        // one.
        value /= total;
        squares += value * value;
        largestShare = std::max(largestShare, value);
    }

    struct KeyChoice
    {
        int root { -1 };
        domain::AudioSampleKeyMode mode { domain::AudioSampleKeyMode::major };
    };
    // Scores are cosines of non-negative values and so not below 0; starting from -1 lets the
    // first candidate always take its place.
    BestTwo<KeyChoice> search { -1.0, -1.0 };
    for (int root = 0; root < 12; ++root)
    {
        for (const auto mode : { domain::AudioSampleKeyMode::major, domain::AudioSampleKeyMode::minor })
        {
            const auto& profile = mode == domain::AudioSampleKeyMode::major ? majorProfile : minorProfile;
            double dot = 0.0, profileSquares = 0.0;
            for (int i = 0; i < 12; ++i)
            {
                // Rotates the profile to the candidate root: for root 9, class 9 meets entry 0,
                // the tonic, and class 4 meets entry 7, the fifth.
                dot += profile[static_cast<std::size_t>((i - root + 12) % 12)] * chroma[static_cast<std::size_t>(i)];
                profileSquares += profile[static_cast<std::size_t>(i)] * profile[static_cast<std::size_t>(i)];
            }
            const auto root2 = std::sqrt(profileSquares * squares);
            search.offer(root2 > 1.0e-12 ? dot / root2 : 0.0, KeyChoice { root, mode });
        }
    }

    const auto separation = std::clamp(3.0 * (search.best - search.second), 0.0, 1.0);
    // stable can also count frames that were too weak for count, hence the clamp.
    const auto stability = count > 1 ? std::clamp(static_cast<double>(stable) / (count - 1), 0.0, 1.0) : 0.0;
    // The four weights add up to 1. The lead over the runner-up dominates; the frame count stops
    // helping at 24, and one strong class or held notes add the rest.
    const auto confidence = static_cast<float>(std::clamp(0.58 * separation + 0.18 * std::min(1.0, count / 24.0)
                                                              + 0.14 * std::clamp(1.5 * largestShare, 0.0, 1.0)
                                                              + 0.1 * stability,
                                                          0.0, 1.0));
    if (confidence < 0.2f)
        return;

    analysis.keyRoot = search.bestValue.root;
    analysis.keyMode = search.bestValue.mode;
    analysis.keyConfidence = confidence;
}

} // namespace nolk::runtime
