#pragma once

#include "audio/engine/SampleFileDecoder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nolk::audio
{

// The sample files a render will ask for, each decoded once and several at a time before the
// render starts, so that a song with many samples does not decode them one after another.
// The decoder it hands out answers from what was decoded, for the same frame bound, and
// decodes anything else as usual. The decoded buffers are shared, not copied.
//
// Made and filled on one thread; the decoder may then be called on any thread while this lives.
class PrefetchedSampleDecodes
{
public:
    explicit PrefetchedSampleDecodes(std::int64_t maximumFrames);

    // Decodes every distinct regular file among `files` not decoded yet, on up to as many
    // threads as there are processors (at most 8); returns once all are done. The stop request,
    // when given, is asked by each of those threads between blocks: a stop leaves the rest
    // undecoded.
    void decode(const std::vector<juce::File>& files, const std::function<bool()>& stopRequested = {});

    // Looks up the decodes first; safe to call after this object is gone (it then decodes).
    SampleFileDecoder decoder() const;

    std::size_t decodedFileCount() const;

private:
    struct Shared
    {
        std::int64_t maximumFrames { 0 };
        std::map<juce::String, DecodedSampleFile> decoded; // by full path
    };
    std::shared_ptr<Shared> shared;
};

} // namespace nolk::audio
