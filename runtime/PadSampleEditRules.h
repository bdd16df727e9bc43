#pragma once

#include "domain/AudioSampleSource.h"
#include "domain/PadTrackId.h"
#include "domain/Tempo.h"

#include <cstdint>
#include <string>

namespace nolk::runtime
{

// The pad's normalised region as frames of its sample: start rounded and kept inside the
// sample, end rounded, at least 1 and at most the length. Empty when end <= start.
struct PadSampleRange
{
    std::int64_t start { 0 };
    std::int64_t end { 0 };

    bool isEmpty() const noexcept { return end <= start; }
    std::int64_t length() const noexcept { return end - start; }
};

PadSampleRange padSampleRangeFor(const domain::AudioSampleSource& source) noexcept;

// Beats as ticks (96 per beat): 0 when not a positive finite number, at least 1 otherwise,
// and the largest count when it would not fit.
std::int64_t stretchTicksForBeats(double targetBeats) noexcept;

// Frames that `ticks` last at the tempo: 0 when ticks, rate or tempo (20..320 BPM) are not
// usable, at least 1 otherwise.
std::int64_t timelineAudioTargetSamples(std::int64_t ticks, double sampleRate, domain::Tempo tempo) noexcept;

inline bool isUsableStretchTempo(domain::Tempo tempo) noexcept { return tempo >= 20.0 && tempo <= 320.0; }

// Exact equality of everything that makes two samples play alike; a NaN is never equal. The
// chop cues count only up to their count.
bool audioSampleSourceEquals(const domain::AudioSampleSource& a, const domain::AudioSampleSource& b) noexcept;

// "G" + group number + "P" + pad number, as the RESAMPLE log lines name a pad.
std::string padResampleLabel(const domain::PadTrackId& id);

} // namespace nolk::runtime
