#pragma once

#include "audio/samples/edit/AudioSampleCropRenderResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

// Writes edited copies of an audio file as temporary 32-bit float WAV files at the source's
// rate. Frame positions are frames of the source; ranges are [start, end). It keeps no state
// and touches no project: the caller imports or deletes the file it gets. Any thread.
class AudioSampleCropRenderer
{
public:
    // Only the region, optionally backwards. An empty or inverted range gives the one frame
    // at the clamped start.
    AudioSampleCropRenderResult renderCroppedCopy(const juce::File& file, std::int64_t start, std::int64_t end,
                                                  bool reverse) const;
    // One channel (0 = first) of the region of a file of at least two channels.
    AudioSampleCropRenderResult renderMonoChannelCopy(const juce::File& file, std::int32_t channel,
                                                      std::int64_t start, std::int64_t end, bool reverse) const;
    // The whole file with the region scaled to the target peak (linear).
    AudioSampleNormalizeResult renderNormalizedCopy(const juce::File& file, std::int64_t start, std::int64_t end,
                                                    float targetPeak) const;
    // The file without the region.
    AudioSampleCropRenderResult renderRemovedCopy(const juce::File& file, std::int64_t start,
                                                  std::int64_t end) const;
    // The region stretched to targetLength frames, at most eight channels.
    AudioSampleCropRenderResult renderTimeStretchedCopy(const juce::File& file, std::int64_t start,
                                                        std::int64_t end, std::int64_t targetLength) const;
    // [regionStart, bendPoint) stretched to bendLength frames (dropped when below 1), then
    // [bendPoint, regionEnd) unchanged.
    AudioSampleCropRenderResult renderTimelineBendCopy(const juce::File& file, std::int64_t regionStart,
                                                       std::int64_t bendPoint, std::int64_t regionEnd,
                                                       std::int64_t bendLength) const;
};

} // namespace nolk::audio
