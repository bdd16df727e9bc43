/*
 * Finds cut positions in a sample by reducing the file to a coarse peak envelope and picking its
 * strongest local peaks. Sensitivity sets how many cuts are allowed, how far apart they must lie
 * and how loud a peak must be. The cuts travel as fractions of the file's length until they are
 * turned into cue points for the caller's sample length. A stop request is polled between blocks
 * and once more after reading, so a partly filled envelope never becomes a result.
 */
#include "ui/padeditor/ChopTransientDetection.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <algorithm>
#include <cmath>

namespace nolk::ui
{

namespace
{

constexpr long long maximumEnvelopePoints = 4096;
constexpr long long maximumBlockFrames = 16384;

struct Candidate
{
    int envelopeIndex;
    float score;
};

} // namespace

// Sensitivity 50 with 4096 points allows 33 cuts (31.5 rounds to 32, plus 1) at least 124 points
// apart, from a quarter of the peak upwards. At 100 the count is held at 63, the spacing is 65 and
// the threshold falls to 0.
ChopDetectParameters chopDetectParameters(int sensitivity, int envelopePoints)
{
    const auto v = static_cast<double>(std::min(sensitivity, 100)) / 100.0;
    ChopDetectParameters parameters;
    parameters.maximumCuts = std::clamp(static_cast<int>(std::lround(63.0 * v)) + 1, 1, 63);
    parameters.minimumSpacing = std::max(envelopePoints / parameters.maximumCuts, 1);
    parameters.thresholdFactor = static_cast<float>((1.0 - v) * (1.0 - v));
    return parameters;
}

ChopEnvelope readChopEnvelope(juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop)
{
    ChopEnvelope envelope;
    const auto length = static_cast<long long>(reader.lengthInSamples);
    envelope.lengthInSamples = length;
    if (length <= 0)
        return envelope;
    const auto points = std::min(length, maximumEnvelopePoints);
    // Rounded up so that the blocks reach the end of the file. For 10000 frames and 4096 points a
    // block has 3 frames; block 3334 would start at 10002, so the loop ends there and the
    // remaining values stay 0.
    envelope.blockLength = std::max((length + points - 1) / points, 1LL);
    envelope.values.assign(static_cast<std::size_t>(points), 0.0f);
    const auto channels = reader.numChannels >= 2 ? 2 : 1;
    juce::AudioBuffer<float> buffer(channels, static_cast<int>(std::min(envelope.blockLength, maximumBlockFrames)));
    for (long long block = 0; block < points; ++block)
    {
        const auto start = block * envelope.blockLength;
        if (start >= length)
            break;
        if (shouldStop && shouldStop())
            break;
        // A block longer than 16384 frames is represented by the peak of its first 16384, which
        // bounds both the buffer and the time spent per block.
        const auto frames = static_cast<int>(std::min({ length - start, envelope.blockLength, maximumBlockFrames }));
        buffer.clear();
        // A failed read leaves this block at 0 and the rest of the file is still read.
        if (! reader.read(&buffer, 0, frames, start, true, channels == 2))
            continue;
        auto peak = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            peak = std::max(peak, buffer.getMagnitude(channel, 0, frames));
        envelope.values[static_cast<std::size_t>(block)] = peak;
    }
    return envelope;
}

std::vector<double> chopDetectRawPositions(const ChopEnvelope& envelope, int sensitivity)
{
    const auto& e = envelope.values;
    const auto points = static_cast<int>(e.size());
    if (points == 0 || envelope.lengthInSamples <= 0)
        return { 0.0 };
    const auto peak = *std::max_element(e.begin(), e.end());
    if (peak <= 0.0f)
        return { 0.0 };
    const auto parameters = chopDetectParameters(sensitivity, points);
    const auto threshold = peak * parameters.thresholdFactor;

    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(points));
    // The first and last points lack a neighbour and are skipped. Equal neighbours still count, so
    // a plateau yields several candidates, which the spacing thins out later. The score adds the
    // rise to the level: 0.8 after 0.3 scores 1.3 and beats 0.9 after 0.8, which scores 1.0.
    for (int k = 1; k + 1 < points; ++k)
    {
        const auto value = e[static_cast<std::size_t>(k)];
        const auto previous = e[static_cast<std::size_t>(k - 1)];
        if (value >= threshold && value >= previous && value >= e[static_cast<std::size_t>(k + 1)])
            candidates.push_back({ k, value + std::max(value - previous, 0.0f) });
    }
    // Stable, so that among equal scores the earlier block is preferred.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

    std::vector<int> taken;
    taken.reserve(static_cast<std::size_t>(parameters.maximumCuts));
    for (const auto& candidate : candidates)
    {
        if (static_cast<int>(taken.size()) >= parameters.maximumCuts)
            break;
        // Stronger peaks are already taken and block their surroundings: with a spacing of 124 and
        // block 300 taken, 400 is refused and 424 accepted.
        const auto farEnough = std::all_of(taken.begin(), taken.end(), [&](int block) {
            return std::abs(block - candidate.envelopeIndex) >= parameters.minimumSpacing;
        });
        if (farEnough)
            taken.push_back(candidate.envelopeIndex);
    }
    // An envelope that only falls, for example, has no inner peak. Full sensitivity then cuts at
    // even steps: with 4096 points, at 65, 130 and so on up to 4095.
    if (sensitivity >= 100 && taken.empty() && parameters.minimumSpacing < points)
        for (int block = parameters.minimumSpacing;
             block < points && static_cast<int>(taken.size()) < parameters.maximumCuts;
             block += parameters.minimumSpacing)
            taken.push_back(block);

    // Blocks were taken by score, while the positions have to ascend after the leading 0.
    std::sort(taken.begin(), taken.end());
    std::vector<double> positions;
    positions.reserve(taken.size() + 1);
    positions.push_back(0.0);
    const auto length = envelope.lengthInSamples;
    for (const auto block : taken)
    {
        // Kept between the first and last frame exclusive of 0, so no cut falls on the start
        // position or reaches 1.0. Block 300 of 3 frames each in 10000 gives 900, or 0.09.
        const auto frame = std::min(std::max(static_cast<long long>(block) * envelope.blockLength, 1LL), length - 1);
        positions.push_back(static_cast<double>(frame) / static_cast<double>(length));
    }
    return positions;
}

domain::ChopCuePoints singleDetectedCue()
{
    domain::ChopCuePoints cues;
    cues.cueCount = 1;
    cues.creationMode = domain::ChopCreationMode::detect;
    return cues;
}

domain::ChopCuePoints chopDetectCuePoints(const ChopEnvelope& envelope, int sensitivity, long long sampleLength)
{
    auto cues = domain::sanitizeChopCuePoints(chopDetectRawPositions(envelope, sensitivity), sampleLength);
    cues.creationMode = domain::ChopCreationMode::detect;
    return cues.cueCount > 0 ? cues : singleDetectedCue();
}

ChopDetectResult detectChopCuePoints(const juce::File& file, int sensitivity, long long sampleLength,
                                     const std::function<bool()>& shouldStop)
{
    // Answered before the file is touched, so a sensitivity of 0 or less succeeds with one cue
    // even when the file is missing.
    if (sensitivity <= 0)
        return { ChopDetectOutcome::detected, singleDetectedCue() };
    if (! file.existsAsFile())
        return { ChopDetectOutcome::fileMissing, {} };
    auto reader = audio::sharedAudioFormatRegistry().createReaderFor(file);
    if (reader == nullptr || reader->lengthInSamples < 2 || reader->numChannels < 1)
        return { ChopDetectOutcome::readFailed, {} };
    const auto envelope = readChopEnvelope(*reader, shouldStop);
    if (shouldStop && shouldStop())
        return { ChopDetectOutcome::stopped, {} };
    return { ChopDetectOutcome::detected, chopDetectCuePoints(envelope, sensitivity, sampleLength) };
}

} // namespace nolk::ui
