// Zero-crossing region snap: the request that queues the resolver on the worker and the
// hand-back that applies the latest result while nothing has changed meanwhile.
#include "runtime/ProjectSession.h"

#include "audio/samples/SampleRegionZeroCrossingResolver.h"
#include "runtime/ProjectAssetResolver.h"
#include "runtime/StagedSessionJob.h"

#include <utility>

namespace nolk::runtime
{

namespace
{
// Moves the edges of a pad's sample region to zero crossings in the background. The request checks
// pad, region and file, then queues a two-stage job: the first stage resolves on the worker, the
// second posts the result to the message thread. There the finishing method compares the
// generations, asset id and content hash captured at the request with the current ones, and
// applies, logs or drops the result. The snap generation has to be advanced before it is captured,
// because that counter tells the newest request from older ones.
juce::String regionSnapLogStart(const domain::PadTrackId& padTrackId, const std::string& assetId)
{
    return "Nolk Studio sample region snap: pad=" + juce::String(padTrackId.value()) + " asset="
         + juce::String(assetId);
}

juce::String flag(bool value) { return value ? "1" : "0"; }
} // namespace

// True means only that a job was queued, not that the region will change. On false the snap
// generation has not moved, so an earlier request still on its way stays valid.
bool ProjectSession::requestPadSampleRegionSnap(domain::PadTrackId padTrackId, domain::SampleRegion region)
{
    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || ! region.isValid())
        return false;

    const auto resolved = ProjectAssetResolver(currentAssetRoot()).resolve(sample->asset);
    if (resolved.status != ResolvedAudioAsset::resolved)
    {
        juce::Logger::writeToLog(regionSnapLogStart(padTrackId, sample->asset.assetId) + " failure=asset-unavailable");
        return false;
    }

    audio::ZeroCrossingResolutionRequest request;
    request.file = resolved.file;
    request.region = region;
    // One sample as a share of the whole file: 48000 samples give 1 / 48000, about 0.0000208. A
    // length of 0 would divide by zero and a length of 1 would demand the full file, so both use
    // the fixed 0.0001.
    request.minimumLengthNormalized = sample->metadata.lengthInSamples >= 2
                                        ? 1.0 / static_cast<double>(sample->metadata.lengthInSamples)
                                        : 0.0001;

    // A newer request makes every earlier one stale.
    const auto requestSnapGeneration = padSampleEdits.advanceRegionSnapGeneration();
    // Shared by both stages and the posted call, so the result outlives the job until the message
    // thread has read it.
    auto resolution = std::make_shared<audio::ZeroCrossingResolution>();

    auto resolve = [request, resolution] { *resolution = audio::SampleRegionZeroCrossingResolver().resolve(request); };
    // Asset id and hash are captured as copies, because the sample they come from may be replaced
    // before this runs.
    auto handBack = [session = this, weakAlive = livenessFlag(), padTrackId, requestGeneration = revision.modelGeneration(),
                     requestSnapGeneration, assetId = sample->asset.assetId, contentHash = sample->asset.contentHash,
                     resolution]
    {
        juce::MessageManager::callAsync(
            [session, weakAlive, padTrackId, requestGeneration, requestSnapGeneration, assetId, contentHash, resolution]
            {
                // The captured session is a raw pointer, so nothing may touch it until this flag
                // has shown that the session still lives.
                const auto alive = weakAlive.lock();
                if (alive == nullptr || ! alive->load())
                    return;
                session->finishPadSampleRegionSnap(padTrackId, requestGeneration, requestSnapGeneration, assetId,
                                                   contentHash, *resolution);
            });
    };

    // The resolving stage has to come first, since the hand-back passes on what it wrote.
    addJob(std::make_unique<StagedSessionJob>("Sample region zero crossing",
                                              std::vector<StagedSessionJob::Stage> { std::move(resolve),
                                                                                     std::move(handBack) }));
    return true;
}

void ProjectSession::finishPadSampleRegionSnap(domain::PadTrackId padTrackId, std::uint32_t requestGeneration,
                                               std::uint32_t requestSnapGeneration, const std::string& assetId,
                                               const std::string& contentHash,
                                               const audio::ZeroCrossingResolution& resolution)
{
    // Stale results are dropped without a word: the project, the pad's sample or the wanted
    // region changed since the request.
    if (revision.modelGeneration() != requestGeneration || padSampleEdits.regionSnapGeneration() != requestSnapGeneration)
        return;

    const auto* pad = findPadTrack(padTrackId);
    const auto* sample = pad != nullptr ? pad->audioSampleSource() : nullptr;
    if (sample == nullptr || sample->asset.assetId != assetId || sample->asset.contentHash != contentHash)
        return;

    // Checked after the staleness tests, so a failure of an outdated request leaves no line in the
    // log. The region stays as it was.
    if (resolution.status != audio::ZeroCrossingResolutionStatus::resolved)
    {
        juce::Logger::writeToLog(regionSnapLogStart(padTrackId, assetId) + " failure="
                                 + audio::statusName(resolution.status));
        return;
    }

    juce::Logger::writeToLog(regionSnapLogStart(padTrackId, assetId) + " requested="
                             + juce::String(resolution.requestedStartSample) + "-"
                             + juce::String(resolution.requestedEndSample) + " resolved="
                             + juce::String(resolution.resolvedStartSample) + "-"
                             + juce::String(resolution.resolvedEndSample) + " snappedStart="
                             + flag(resolution.snappedStart) + " snappedEnd=" + flag(resolution.snappedEnd)
                             + " fadeStart=" + flag(resolution.fadeStart) + " fadeEnd=" + flag(resolution.fadeEnd));

    const auto& current = sample->playback.region;
    // The comparison is exact: the smallest difference at either edge goes through the region
    // setter.
    if (current.startNormalized != resolution.region.startNormalized
        || current.endNormalized != resolution.region.endNormalized)
    {
        setPadSampleRegion(padTrackId, resolution.region);
        return;
    }

    // Unchanged: the page waiting for the snap still learns that it is over.
    notifyPadTrackChanged(padTrackId);
}

} // namespace nolk::runtime
