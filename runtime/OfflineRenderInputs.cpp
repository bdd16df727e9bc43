/*
 * Gathers what an offline render needs before it runs: one playback request per pad slot and a
 * plug-in host separate from the live one. Pads go through the descriptor factory and then
 * padAuditionRequestFor, so they get the same settings as a pad resample.
 */
#include "runtime/OfflineRenderInputs.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "domain/ProjectModel.h"
#include "runtime/PadGlobalIndex.h"
#include "runtime/PadPlaybackDescriptorFactory.h"
#include "runtime/PadResampleRenderRequestBuilder.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::runtime
{

std::vector<std::optional<audio::PadAuditionRequest>> offlineSequencerPadRequests(const domain::ProjectModel& project,
                                                                                  const ProjectAssetResolver& resolver)
{
    std::vector<std::optional<audio::PadAuditionRequest>> requests(sequencer::globalPadCount);
    const PadPlaybackDescriptorFactory factory;
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
        {
            const int index = globalPadIndexFor(pad.id());
            // The index addresses the fixed-size vector directly, so an id outside the pad grid
            // has to be skipped.
            if (! sequencer::isValidGlobalPadIndex(index))
                continue;
            const auto described = factory.create(pad, resolver);
            if (described.descriptor.has_value())
                requests[static_cast<std::size_t>(index)] = padAuditionRequestFor(*described.descriptor);
        }
    return requests;
}

bool makeOfflineRenderHost(audio::ExternalPluginInsertProcessor* liveHost,
                           std::unique_ptr<audio::ExternalPluginInsertProcessor>& host)
{
    host = liveHost != nullptr ? liveHost->createOfflineRenderHost() : nullptr;
    // Without a live host this is true with host null, so callers must accept a null host as
    // success.
    return liveHost == nullptr || host != nullptr;
}

} // namespace nolk::runtime
