/*
 * Builds the pad source that results from a sample edit, out of the source captured before the
 * edit and the newly imported file. Each compose function takes file and format from the import
 * and keeps the captured display name; they differ in which playback settings, loop points and
 * cues survive. Positions are stored as fractions of the file, so an edit that changes what the
 * file holds has to recompute them, which the remap functions do.
 */
#include "runtime/PadSampleEditComposition.h"

#include "domain/SamplePlaybackRemapping.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::runtime
{

namespace
{
// The importer's asset and format facts under the name the pad's sample had.
void takeImportedAsset(domain::AudioSampleSource& edited, const domain::AudioSampleSource& captured,
                       const domain::AudioSampleSource& imported)
{
    // The whole asset is replaced first and the name put back after; the other way round the
    // imported name would win.
    edited.asset = imported.asset;
    edited.asset.displayName = captured.asset.displayName;
    edited.metadata = imported.metadata;
}

// The captured settings over the imported file; the old analysis describes the old audio.
domain::AudioSampleSource capturedOnImportedAsset(const domain::AudioSampleSource& captured,
                                                  const domain::AudioSampleSource& imported)
{
    auto edited = captured;
    takeImportedAsset(edited, captured, imported);
    edited.analysis.reset();
    return edited;
}

// Cues are positions, not a set the user built anew: keep how they were made.
domain::ChopCuePoints sanitizedLike(const domain::ChopCuePoints& original, std::vector<double> positions,
                                    std::int64_t newLength)
{
    // Sanitizing builds a new set, so the creation mode is copied back, but only when a cue is
    // left to carry it.
    auto result = domain::sanitizeChopCuePoints(std::move(positions), newLength);
    if (result.cueCount > 0)
        result.creationMode = original.creationMode;
    return result;
}

std::vector<double> activeCues(const domain::ChopCuePoints& cues)
{
    // Keeps a count outside the array's bounds from reading past it.
    const auto count = std::clamp(cues.cueCount, 0, domain::ChopCuePoints::maximumCueCount);
    return { cues.cuePositionsNormalized.begin(), cues.cuePositionsNormalized.begin() + count };
}
} // namespace

// Starts from an empty source, so neither the cues nor the analysis of the captured sample are
// carried over. Playback settings are remapped from the captured region to the new file.
domain::AudioSampleSource composeTruncatedSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported)
{
    domain::AudioSampleSource edited;
    takeImportedAsset(edited, captured, imported);
    edited.playback = domain::remapPlaybackSettingsAfterTruncate(captured.playback, captured.playback.region,
                                                                 imported.metadata.durationSeconds);
    return edited;
}

domain::AudioSampleSource composeNormalizedSource(const domain::AudioSampleSource& captured,
                                                  const domain::AudioSampleSource& imported)
{
    auto edited = capturedOnImportedAsset(captured, imported);
    return edited;
}

domain::AudioSampleSource composeRemovedSource(const domain::AudioSampleSource& captured,
                                               const domain::AudioSampleSource& imported, PadSampleRange removed)
{
    auto edited = capturedOnImportedAsset(captured, imported);
    // The old region's fractions refer to the longer file, so the region goes back to its default
    // instead of being remapped.
    edited.playback.region = domain::SampleRegion {};
    edited.playback.loop = remapLoopAfterCut(captured.playback.loop, captured.metadata.lengthInSamples, removed,
                                             imported.metadata.durationSeconds);
    edited.chop = remapChopCuesAfterCut(captured.chop, captured.metadata.lengthInSamples, removed);
    return edited;
}

domain::AudioSampleSource composeStretchedSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported)
{
    auto edited = capturedOnImportedAsset(captured, imported);
    edited.playback = domain::remapPlaybackSettingsAfterTruncate(captured.playback, captured.playback.region,
                                                                 imported.metadata.durationSeconds);
    // Fractions inside the kept region hold at any stretch ratio, so only the region's offset and
    // width matter here.
    edited.chop = remapChopCuesIntoRegion(captured.chop, captured.playback.region, imported.metadata.lengthInSamples);
    return edited;
}

// Starts from the import rather than the captured source, so playback settings, cues and analysis
// are the imported ones and only the name is kept.
domain::AudioSampleSource composeResampledSource(const domain::AudioSampleSource& captured,
                                                 const domain::AudioSampleSource& imported)
{
    auto edited = imported;
    edited.asset.displayName = captured.asset.displayName;
    return edited;
}

// Maps the loop points to frames of the old file, moves them through the cut and turns them into
// fractions of the new length. The removed range counts frames of the old file, its end exclusive.
// With nothing cut, or nothing left over, the loop comes back unchanged.
domain::LoopSettings remapLoopAfterCut(const domain::LoopSettings& loop, std::int64_t oldLength,
                                       PadSampleRange removed, double newDurationSeconds)
{
    const auto cutLength = removed.length();
    const auto newLength = oldLength - cutLength;
    if (oldLength <= 0 || cutLength <= 0 || newLength <= 0)
        return loop;

    const auto toFrame = [oldLength](double normalized)
    { return std::clamp<std::int64_t>(std::llround(normalized * static_cast<double>(oldLength)), 0, oldLength); };
    const auto throughCut = [&](std::int64_t x)
    {
        // With 1000 frames and 200 to 400 removed, frame 150 stays, 300 falls back to 200 and 600
        // becomes 400.
        const auto mapped = x <= removed.start ? x : (x < removed.end ? removed.start : x - cutLength);
        return std::clamp<std::int64_t>(mapped, 0, newLength);
    };

    const auto start = throughCut(toFrame(loop.loopStartNormalized));
    const auto end = throughCut(toFrame(loop.loopEndNormalized));
    const auto release = throughCut(toFrame(loop.loopReleaseNormalized));

    auto result = loop;
    // A loop lying wholly inside the cut collapses to a single frame, start equal to end, and is
    // switched off with its points reset to the full file.
    if (start >= end || end > release)
    {
        result.loopActive = false;
        result.loopStartNormalized = 0.0;
        result.loopEndNormalized = 1.0;
        result.crossfadeSeconds = 0.0;
        result.loopReleaseNormalized = 1.0;
        return result;
    }

    const auto normalized = [newLength](std::int64_t x)
    { return std::clamp(static_cast<double>(x) / static_cast<double>(newLength), 0.0, 1.0); };
    // Divides by the new length: in the example above, frame 150 of 800 becomes 0.1875 and 400
    // becomes 0.5.
    result.loopStartNormalized = normalized(start);
    result.loopEndNormalized = normalized(end);
    result.loopReleaseNormalized = normalized(release);
    return domain::clampLoopToRegion(result, domain::SampleRegion {}, newDurationSeconds);
}

domain::ChopCuePoints remapChopCuesAfterCut(const domain::ChopCuePoints& cues, std::int64_t oldLength,
                                            PadSampleRange removed)
{
    const auto cutLength = removed.length();
    const auto newLength = oldLength - cutLength;
    if (cues.cueCount <= 0 || oldLength <= 0 || cutLength <= 0 || newLength <= 0)
        return cues;

    std::vector<double> positions;
    // Unlike loop points, a cue inside the cut is dropped, as moving it would pile cues up at the
    // seam. With 1000 frames and 200 to 400 removed, a cue at 0.75 is frame 750, moves to 550 and
    // becomes 550 / 800 = 0.6875.
    for (const auto cue : activeCues(cues))
    {
        const auto frame = cue * static_cast<double>(oldLength);
        if (frame < static_cast<double>(removed.start))
            positions.push_back(frame / static_cast<double>(newLength));
        else if (frame >= static_cast<double>(removed.end))
            positions.push_back((frame - static_cast<double>(cutLength)) / static_cast<double>(newLength));
    }
    return sanitizedLike(cues, std::move(positions), newLength);
}

domain::ChopCuePoints remapChopCuesIntoRegion(const domain::ChopCuePoints& cues, domain::SampleRegion keptRegion,
                                              std::int64_t newLength)
{
    const auto start = keptRegion.startNormalized;
    const auto width = keptRegion.endNormalized - start;
    // A region without width, or with a NaN bound, cannot be divided by, so its cues are given up;
    // a set that has no cues is returned as it is.
    if (cues.cueCount <= 0 || ! (width > 0.0))
        return cues.cueCount <= 0 ? cues : domain::ChopCuePoints {};

    std::vector<double> positions;
    // The region's end is exclusive. For a region of 0.25 to 0.75, a cue at 0.375 becomes 0.25,
    // one at 0.25 becomes 0, and one at 0.75 is dropped.
    for (const auto cue : activeCues(cues))
        if (cue >= start && cue < keptRegion.endNormalized)
            positions.push_back((cue - start) / width);
    return sanitizedLike(cues, std::move(positions), newLength);
}

} // namespace nolk::runtime
