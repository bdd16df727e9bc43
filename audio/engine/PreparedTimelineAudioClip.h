#pragma once

#include "audio/engine/PreparedPadPlayback.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

// One playable audio clip of the song timeline as the audio thread renders it: its timeline
// range, the window of its decoded file it plays, fades, gain, pan and direction. A default
// entry is empty (id 0, no audio).
struct PreparedTimelineAudioClip
{
    std::uint64_t audioClipId { 0 };
    std::uint64_t audioLaneId { 0 };
    std::uint64_t audioTrackId { 0 };         // the track whose bus it plays into
    std::int64_t startTick { 0 };
    std::int64_t lengthTicks { 0 };           // > 0
    std::int64_t sourceStartSample { 0 };     // 0..decoded length - 1
    std::int64_t sourceLengthSamples { 0 };   // 1..decoded length - sourceStartSample
    std::int64_t fadeInTicks { 0 };
    std::int64_t fadeOutTicks { 0 };
    float gain { 1.0f };                      // linear
    float pan { 0.0f };                       // balance -1..1
    bool reverse { false };
    juce::File file;
    SharedSampleBuffer audio;                 // the whole decoded file, shared with the cache
    double sourceSampleRate { 0.0 };
};

// The linear gain of a clip gain in decibels: 0 at -96 dB and below (and for a value that is
// not finite), else 10^(dB / 20).
float timelineAudioClipLinearGain(float gainDb) noexcept;

} // namespace nolk::audio
