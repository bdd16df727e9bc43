/*
 * Turns a requested region, given as fractions of a file, into frame positions where playback can
 * start and stop quietly. resolve converts the fractions to frames and widens a region that is too
 * short. It then asks findBoundary about the start first and the end second, because the end's
 * search range depends on the start that was found. Each end takes its candidate only if that is
 * quiet enough; otherwise it keeps the requested frame. The final frames become fractions again,
 * along with flags for ends that moved or need a fade.
 */
#include "audio/samples/SampleRegionZeroCrossingResolver.h"

#include "audio/samples/AudioFormatRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nolk::audio
{

namespace
{

// Caps the buffer and the work for files with many channels; a click that exists only in a later
// channel does not affect the choice.
constexpr int maximumChannelsRead = 8;
constexpr double distanceCostPerFrame = 0.0002;
constexpr double zeroCrossingBonus = 0.003;
constexpr double snapTolerance = 1e-7;
// Lies above both loudestAcceptedAmplitude and fadeAmplitude, so an end that keeps its requested
// frame gets a fade unless it sits on the file's edge.
constexpr float fallbackAmplitude = 1.025f; // an end that keeps its requested frame

ZeroCrossingResolution failedResolution(ZeroCrossingResolutionStatus status)
{
    ZeroCrossingResolution resolution;
    resolution.status = status;
    return resolution;
}

// Rounds up so the region is never shorter than asked: 0.125 of 1001 frames is 125.125 and gives
// 126. The negated comparison also turns NaN, zero and negative values into 1, so the result is at
// least one frame.
std::int64_t minimumLengthInFrames(double minimumLengthNormalized, std::int64_t length)
{
    double frames = std::ceil(minimumLengthNormalized * static_cast<double>(length));
    if (! (frames >= 1.0))
        frames = 1.0;
    // Longer than the file cannot fit anyway; the cap only keeps the conversion defined.
    frames = std::min(frames, static_cast<double>(length) + 1.0);
    return static_cast<std::int64_t>(frames);
}

} // namespace

std::int64_t boundarySearchHalfWidth(double sampleRate) noexcept
{
    // Written as a negation so that NaN takes this branch too.
    if (! (sampleRate > 0.0))
        return 256;
    // 48000 Hz gives 72 frames and 192000 Hz would give 288, which is cut to 192. The inner cap on
    // the rate keeps llround defined for an infinite or absurd rate.
    return std::clamp<std::int64_t>(std::llround(std::min(sampleRate, 1.0e9) * 0.0015), 8, 192);
}

BoundaryCandidate findBoundary(juce::AudioFormatReader& reader, std::int64_t target, std::int64_t lowerBound,
                               std::int64_t upperBound, bool isEnd)
{
    const std::int64_t length = reader.lengthInSamples;
    const std::int64_t halfWidth = boundarySearchHalfWidth(reader.sampleRate);

    // The window is clamped to the bounds with lowerBound applied last, so lowerBound wins if the
    // two bounds cross. The last position is never before the first, which leaves at least one
    // position to try.
    const std::int64_t first = std::max(std::min(target - halfWidth, upperBound), lowerBound);
    const std::int64_t last = std::max(std::max(std::min(target + halfWidth, upperBound), lowerBound), first);

    // One extra frame is read before the window, because a crossing at a position compares the
    // frames on both sides of it. The end of the read is exclusive, hence last + 1.
    const std::int64_t readStart = std::max<std::int64_t>(0, std::min(first - 1, length));
    const std::int64_t readEnd = std::max<std::int64_t>(0, std::min(last + 1, length));
    const int readCount = static_cast<int>(std::max<std::int64_t>(1, readEnd - readStart));
    const int channels = std::min(std::max(static_cast<int>(reader.numChannels), 1), maximumChannelsRead);

    BoundaryCandidate best { target, std::numeric_limits<float>::max(), false,
                             std::numeric_limits<double>::max() };

    juce::AudioBuffer<float> frames(channels, readCount);
    frames.clear();
    if (! reader.read(frames.getArrayOfWritePointers(), channels, readStart, readCount))
        return best; // unknown audio: the caller keeps its requested position

    const auto isReadFrame = [&](std::int64_t frame) {
        return frame >= readStart && frame < readStart + readCount;
    };

    for (std::int64_t position = first; position <= last; ++position)
    {
        // A boundary lies between two frames, and the loudness that matters is that of the frame
        // still played: the one after a start, the one before an end. An end at the file's length
        // therefore judges the last frame.
        const std::int64_t keptFrame = isEnd ? position - 1 : position;
        if (keptFrame < 0 || keptFrame >= length || ! isReadFrame(keptFrame))
            continue;

        const auto keptIndex = static_cast<int>(keptFrame - readStart);
        float amplitude = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            amplitude = std::max(amplitude, std::abs(frames.getSample(channel, keptIndex)));

        // One crossing channel is enough. Zero counts for either sign, so silence on both sides is
        // a crossing. At the file's own edges one neighbour is absent and no crossing is reported.
        bool crossing = false;
        if (isReadFrame(position - 1) && isReadFrame(position))
        {
            const auto beforeIndex = static_cast<int>(position - 1 - readStart);
            for (int channel = 0; channel < channels && ! crossing; ++channel)
            {
                const float before = frames.getSample(channel, beforeIndex);
                const float after = frames.getSample(channel, beforeIndex + 1);
                crossing = (before <= 0.0f && after >= 0.0f) || (before >= 0.0f && after <= 0.0f);
            }
        }

        // With a target of 1000, position 1010 at amplitude 0.001 on a crossing scores 0.002 +
        // 0.001 - 0.003 = 0, which beats the target itself at amplitude 0.004 without a crossing.
        const double score = static_cast<double>(std::abs(position - target)) * distanceCostPerFrame
                             + static_cast<double>(amplitude) - (crossing ? zeroCrossingBonus : 0.0);

        // The strict comparison leaves a tie with the earlier position.
        if (score < best.score)
            best = { position, amplitude, crossing, score };
    }

    return best;
}

ZeroCrossingResolution SampleRegionZeroCrossingResolver::resolve(const ZeroCrossingResolutionRequest& request) const
{
    if (! request.file.existsAsFile())
        return failedResolution(ZeroCrossingResolutionStatus::missingAsset);

    if (! request.region.isValid())
        return failedResolution(ZeroCrossingResolutionStatus::invalidRegion);

    const auto reader = sharedAudioFormatRegistry().createReaderFor(request.file);
    if (reader == nullptr || reader->lengthInSamples < 2 || reader->numChannels == 0)
        return failedResolution(ZeroCrossingResolutionStatus::invalidAudioAsset);

    const std::int64_t length = reader->lengthInSamples;
    const auto lengthAsDouble = static_cast<double>(length);
    const std::int64_t minimumLength = minimumLengthInFrames(request.minimumLengthNormalized, length);

    // The start is the first frame played and the end is one past the last, so their ranges differ
    // by one and each stays inside the file.
    std::int64_t requestedStart = std::clamp<std::int64_t>(
        std::llround(request.region.startNormalized * lengthAsDouble), 0, length - 1);
    std::int64_t requestedEnd = std::clamp<std::int64_t>(
        std::llround(request.region.endNormalized * lengthAsDouble), 1, length);
    // A short region grows to the right, and shifts left only when the file ends too soon. With
    // 1000 frames and a minimum of 100, 950..960 becomes 900..1000.
    if (requestedEnd - requestedStart < minimumLength)
    {
        requestedStart = std::max<std::int64_t>(0, std::min(length - minimumLength, requestedStart));
        requestedEnd = requestedStart + minimumLength;
    }

    // The start may not come closer to the requested end than the minimum length, and the end is
    // searched from the found start plus that minimum. Swapping the calls would lose this link
    // between them.
    const auto startBoundary = findBoundary(*reader, requestedStart, 0, requestedEnd - minimumLength, false);
    const auto endBoundary = findBoundary(*reader, requestedEnd, startBoundary.position + minimumLength, length, true);

    std::int64_t start = requestedStart;
    float startAmplitude = fallbackAmplitude;
    bool startCrossing = false;
    std::int64_t end = requestedEnd;
    float endAmplitude = fallbackAmplitude;
    bool endCrossing = false;

    // An end on the file's own first or last frame stays there: nothing lies beyond it to
    // click against, and moving it would cut into a one-shot's attack or its last frame.
    const bool startOnFileEdge = requestedStart == 0;
    const bool endOnFileEdge = requestedEnd == length;
    // Each end is accepted on its own, so a loud start does not stop a quiet end from moving.
    if (endBoundary.position - startBoundary.position >= minimumLength)
    {
        if (! startOnFileEdge && static_cast<double>(startBoundary.amplitude) <= loudestAcceptedAmplitude)
        {
            start = startBoundary.position;
            startAmplitude = startBoundary.amplitude;
            startCrossing = startBoundary.crossing;
        }
        if (! endOnFileEdge && static_cast<double>(endBoundary.amplitude) <= loudestAcceptedAmplitude)
        {
            end = endBoundary.position;
            endAmplitude = endBoundary.amplitude;
            endCrossing = endBoundary.crossing;
        }
    }

    // Accepting just one candidate can leave the pair too short. Take 100..200 with a minimum of
    // 90: if the start candidate 60 is refused as too loud and the end moves to 180, only 80
    // frames remain, and the region becomes 100..190.
    if (end - start < minimumLength)
    {
        start = std::max<std::int64_t>(0, std::min(length - minimumLength, requestedStart));
        end = start + minimumLength;
    }

    const domain::SampleRegion region { static_cast<double>(start) / lengthAsDouble,
                                        static_cast<double>(end) / lengthAsDouble };
    if (! region.isValid())
        return failedResolution(ZeroCrossingResolutionStatus::invalidRegion);

    ZeroCrossingResolution resolution;
    resolution.status = ZeroCrossingResolutionStatus::resolved;
    resolution.region = region;
    resolution.requestedStartSample = requestedStart;
    resolution.requestedEndSample = requestedEnd;
    resolution.resolvedStartSample = start;
    resolution.resolvedEndSample = end;
    resolution.lengthInSamples = length;
    resolution.sampleRate = reader->sampleRate;
    resolution.numChannels = static_cast<std::int32_t>(reader->numChannels);
    // Compared with the request as it came in, so rounding to a whole frame counts as a move: 0.5
    // of 1001 frames becomes frame 501, well outside the tolerance.
    resolution.snappedStart = std::abs(region.startNormalized - request.region.startNormalized) > snapTolerance;
    resolution.snappedEnd = std::abs(region.endNormalized - request.region.endNormalized) > snapTolerance;
    // The file's own edges are played as recorded, without a fade.
    resolution.fadeStart = start > 0 && static_cast<double>(startAmplitude) > fadeAmplitude && ! startCrossing;
    // An accepted boundary may still need a fade: amplitude 0.01 passes the limit of 0.025 but
    // exceeds 0.006, so without a crossing it is faded.
    resolution.fadeEnd = end < length && static_cast<double>(endAmplitude) > fadeAmplitude && ! endCrossing;
    return resolution;
}

} // namespace nolk::audio
