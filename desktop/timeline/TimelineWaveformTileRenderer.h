#pragma once

// Turning waveform peaks into pixels: the column drawing the track area uses when no tile is
// ready, and the rendering of one tile image on the render worker. Stateless and re-entrant; a
// caller-owned cancel flag abandons a render part-way.
#include "audio/waveform/WaveformPeak.h"
#include "desktop/timeline/TimelineWaveformTileIdentity.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nolk::desktop
{

struct TimelineWaveformPeakDrawRequest
{
    // Painting is clipped to it (rounded to whole pixels).
    juce::Rectangle<float> bounds;
    // The whole clip: places a column inside the clip for the fades.
    juce::Rectangle<float> clipBounds;
    // Left and right edges map to sourceStart and sourceEnd; the vertical centre is the zero line.
    juce::Rectangle<float> waveformBounds;
    const std::vector<audio::WaveformPeak>* peaks = nullptr;
    double sourceStart = 0.0;
    double sourceEnd = 1.0;
    bool reversed = false;
    float gainDecibels = 0.0f;
    std::int64_t fadeInLength = 0;
    std::int64_t fadeOutLength = 0;
    // 0 or less: no fades.
    std::int64_t clipLength = 0;
    juce::Colour colour;
    std::int32_t columnStride = 1;
};

struct TimelineWaveformTileRenderControl
{
    const std::atomic<bool>* cancelFlag = nullptr;
    // Columns between two reads of the flag; below 1 counts as 1.
    std::int32_t cancelCheckInterval = 32;
};

struct TimelineWaveformTileRenderRequest
{
    TimelineWaveformTileIdentity identity;
    TimelineWaveformTileQuality quality;
    std::shared_ptr<const std::vector<audio::WaveformPeak>> peaks;
    double sourceStart = 0.0;
    double sourceEnd = 1.0;
    std::int32_t contentWidth = 0;
    float clipX = 0.0f;
    float clipWidth = 0.0f;
    std::int32_t tileX = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    bool reversed = false;
    float gainDecibels = 0.0f;
    std::int64_t fadeInLength = 0;
    std::int64_t fadeOutLength = 0;
    std::int64_t clipLength = 0;
    // The render service stamps its own when it accepts the request.
    std::uint64_t renderGeneration = 0;
};

std::size_t timelineWaveformTileImageByteSize(int width, int height);
float timelineWaveformTileVisualFadeGain(double position, std::int64_t clipLength, std::int64_t fadeInLength,
                                         std::int64_t fadeOutLength);
// How a clip's gain shows: at least 2 %, at most 1.6 times.
float timelineWaveformVisualGain(float gainDecibels);
int timelineWaveformColumnCount(juce::Rectangle<float> area, int stride);

// False when the cancel flag stopped it; true otherwise, also when there was nothing to draw.
bool drawTimelineWaveformPeaks(juce::Graphics& g, const TimelineWaveformPeakDrawRequest& request,
                               const TimelineWaveformTileRenderControl& control);
bool drawTimelineWaveformPeaks(juce::Graphics& g, const TimelineWaveformPeakDrawRequest& request);

// A white-on-transparent tile; no image when there is nothing to draw or the render was cancelled.
TimelineWaveformTileRenderResult renderTimelineWaveformTile(const TimelineWaveformTileRenderRequest& request,
                                                            const TimelineWaveformTileRenderControl& control);
TimelineWaveformTileRenderResult renderTimelineWaveformTile(const TimelineWaveformTileRenderRequest& request);

} // namespace nolk::desktop
