/*
 * Times waveform tiles from request to paint. One shared Fixture writes a long WAV and loads it
 * into a preview model, and clipTiles turns the peaks for one zoom into a request per tile. The
 * requests go either straight to the renderer or into a service, which renders them and hands
 * finished tiles over when deliverCompletedTiles is called. For the paint benchmarks, PaintSetup
 * joins a painter to a cache, a service without a worker and the tile bookkeeping, so the
 * benchmark itself decides whether tiles get into the cache.
 */
#include "audio/waveform/WaveformPreviewModel.h"
#include "desktop/timeline/TimelineWaveformClipPainter.h"
#include "desktop/timeline/TimelineWaveformTileRenderService.h"
#include "desktop/timeline/TimelineWaveformTileRenderer.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace nolk;
using namespace nolk::desktop;

// Waveform tiles of a 10-minute stereo 48 kHz clip (300 bars at 120 BPM in 4/4) with peaks picked
// per zoom as the painter picks them: rendering every 512 x 64 tile of the clip at 22, 88 and
// 352 px per bar (13, 52 and 207 tiles) through the service from request to delivery and through
// the renderer alone; one paint of a 1000 px view with every tile cached and with every tile
// missing (coarse columns); and a request against 128 pending ones.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr std::int64_t clipSamples = static_cast<std::int64_t>(sampleRate * 600.0);
constexpr double bars = 300.0;
constexpr int tileHeight = 64;

class Fixture
{
public:
    // Built on the first call and shared after that. The first call must be made on the thread
    // that runs the JUCE message loop, since the constructor pumps it while loading.
    static Fixture& get()
    {
        static Fixture fixture;
        return fixture;
    }

    // The peak list the painter would take for a clip this many pixels wide.
    std::shared_ptr<const std::vector<audio::WaveformPeak>> peaksFor(double widthPixels) const
    {
        // At 88 px per bar the clip is 26,400 px wide, which gives 28,800,000 / 26,400, about 1091
        // samples per pixel. The width must not be zero.
        return model.peaksSnapshotForSamplesPerPixel(static_cast<double>(clipSamples) / widthPixels);
    }

private:
    Fixture()
    {
        const auto file = folder.getFile().getChildFile("ten-minutes.wav");
        folder.getFile().createDirectory();
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(new juce::FileOutputStream(file), sampleRate, 2, 16, {}, 0));
            juce::AudioBuffer<float> block(2, 48000);
            for (std::int64_t start = 0; start < clipSamples; start += block.getNumSamples())
            {
                for (int i = 0; i < block.getNumSamples(); ++i)
                {
                    // Time comes from the absolute position, so the tone runs on from block to
                    // block without a jump.
                    const auto t = static_cast<double>(start + i) / sampleRate;
                    // A swelling tone, so that tiles differ.
                    const auto value = static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                                          * (0.5 + 0.5 * std::sin(t * 0.7)));
                    block.setSample(0, i, value);
                    block.setSample(1, i, value * 0.8f);
                }
                writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples());
            }
        }
        audio::WaveformPreviewLoadOptions options;
        options.peakCacheMode = 0;
        model.loadFromFileAsync(file, options);
        // The wait pumps the message loop, so that whatever the load posts there can run. Empty is
        // waited out as well as loading, because the state may not have changed yet right after
        // the call.
        while (model.state() == audio::WaveformPreviewState::loading
               || model.state() == audio::WaveformPreviewState::empty)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }

    // First member, so JUCE goes down only after the model and the folder.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;
    audio::WaveformPreviewModel model { 512000 };
};

std::vector<TimelineWaveformTileRenderRequest> clipTiles(double pixelsPerBar)
{
    const auto width = pixelsPerBar * bars;
    const auto zoom = timelineWaveformZoomBucketForContent(pixelsPerBar, width);
    const auto peaks = Fixture::get().peaksFor(width);
    std::vector<TimelineWaveformTileRenderRequest> requests;
    // For a content width of 6600 px, at 22 px per bar, twelve tiles are 512 wide and the
    // thirteenth takes the 456 px left over.
    for (int tileX = 0, index = 0; tileX < zoom.contentWidth; tileX += 512, ++index)
    {
        TimelineWaveformTileRenderRequest request;
        request.identity.assetId = "ten-minutes";
        request.identity.zoomBucket = zoom.bucket;
        request.identity.contentWidth = zoom.contentWidth;
        request.identity.tileIndex = index;
        request.identity.tileWidth = std::min(512, zoom.contentWidth - tileX);
        request.identity.tileHeight = tileHeight;
        request.quality = { static_cast<std::uint64_t>(peaks->size()), 1 };
        // The requests share one peak list; copying a request copies the pointer, not the peaks.
        request.peaks = peaks;
        request.contentWidth = zoom.contentWidth;
        request.clipWidth = static_cast<float>(zoom.contentWidth);
        request.tileX = tileX;
        request.tileWidth = request.identity.tileWidth;
        request.tileHeight = tileHeight;
        requests.push_back(std::move(request));
    }
    return requests;
}

void BM_RenderClipTiles(benchmark::State& state)
{
    const auto requests = clipTiles(static_cast<double>(state.range(0)));
    for (auto _ : state)
        for (const auto& request : requests)
            benchmark::DoNotOptimize(renderTimelineWaveformTile(request));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(requests.size()));
    state.counters["tiles"] = static_cast<double>(requests.size());
}
BENCHMARK(BM_RenderClipTiles)->Arg(22)->Arg(88)->Arg(352)->Unit(benchmark::kMillisecond);

// The bench thread plays the message thread: it requests and takes the deliveries itself.
void BM_ServiceClipTiles(benchmark::State& state)
{
    const auto requests = clipTiles(static_cast<double>(state.range(0)));
    // The limit of 256 is above the 207 tiles of the largest zoom. If a request were dropped, the
    // wait below for all tiles would not end.
    TimelineWaveformTileRenderService service(256, true);
    std::size_t delivered = 0;
    service.setCompletionCallback([&](std::vector<TimelineWaveformCompletedTile> tiles) { delivered += tiles.size(); });
    for (auto _ : state)
    {
        delivered = 0;
        const auto epoch = service.nextViewportEpoch();
        for (auto request : requests)
            service.request(std::move(request), TimelineWaveformTileRenderService::Priority::Visible, epoch);
        while (delivered < requests.size())
        {
            juce::Thread::yield();
            service.deliverCompletedTiles();
        }
    }
    service.shutdown();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(requests.size()));
}
// Rendering happens on the worker, so wall time is the figure to read and not this thread's CPU
// time.
BENCHMARK(BM_ServiceClipTiles)->Arg(22)->Arg(88)->Arg(352)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time from shutdown() to a stopped worker while the worker is in the middle of a full-size tile:
// the render notices the cancel at its next check and the worker exits.
void BM_ShutdownDuringRender(benchmark::State& state)
{
    const auto requests = clipTiles(352.0);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Declared before the service because the worker writes to it: the service is destroyed
        // first, so the flag outlives the worker.
        std::atomic<bool> started { false };
        TimelineWaveformTileRenderService service(
            128, true,
            [&](const TimelineWaveformTileRenderRequest& request, const TimelineWaveformTileRenderControl& control) {
                // Set before rendering starts, so the wait below ends at the start of the tile and
                // not after it.
                started = true;
                return renderTimelineWaveformTile(request, control);
            });
        service.request(requests.front(), TimelineWaveformTileRenderService::Priority::Visible, 1);
        while (!started)
            std::this_thread::yield();
        state.ResumeTiming();
        service.shutdown();
    }
}
BENCHMARK(BM_ShutdownDuringRender)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Member order matters: the tiles refer to the view, and the painter to the cache, the service and
// the tiles, so these have to exist before it.
struct PaintSetup
{
    TimelineViewState view;
    TimelineWaveformTileCache cache { { 50331648, 256 } };
    TimelineWaveformTileRenderService service { 128, false };
    TimelineWaveformTiles tiles { view, {} };
    TimelineWaveformClipPainter painter { cache, service, tiles };
    TimelineWaveformClipDraw clip;
    juce::Image target { juce::Image::ARGB, 1000, tileHeight, true };

    PaintSetup()
    {
        tiles.setServices(&cache, &service);
        const double width = 88.0 * bars;
        // Ten bars into the clip, 1000 px of it show.
        clip.full = { -880.0f, 0.0f, static_cast<float>(width), static_cast<float>(tileHeight) };
        clip.area = clip.full;
        clip.assetKey = "ten-minutes";
        clip.assetLengthSamples = clipSamples;
        clip.sourceLengthSamples = clipSamples;
        clip.peaks = Fixture::get().peaksFor(width);
        clip.colour = juce::Colours::orange;
        clip.stride = 1;
        clip.pixelsPerBar = 88.0;
    }
};

void BM_PaintViewAllCached(benchmark::State& state)
{
    PaintSetup setup;
    {
        juce::Graphics g(setup.target);
        // This first paint finds the cache empty and asks for its tiles; the loop after it renders
        // them on this thread, and the delivery puts them into the cache. The timed paints need
        // all three steps, in this order.
        setup.painter.drawCachedTimelineAudioWaveformPeaks(g, setup.clip);
    }
    while (setup.service.processNextRequest())
        ;
    setup.service.deliverCompletedTiles();
    setup.clip.policy = { true, false, TimelineWaveformFallbackQuality::Full };
    for (auto _ : state)
    {
        juce::Graphics g(setup.target);
        setup.painter.drawCachedTimelineAudioWaveformPeaks(g, setup.clip);
    }
    state.counters["cachedTiles"] = static_cast<double>(setup.cache.stats().entries);
}
BENCHMARK(BM_PaintViewAllCached)->Unit(benchmark::kMicrosecond);

void BM_PaintViewAllMissingCoarse(benchmark::State& state)
{
    PaintSetup setup;
    setup.clip.policy = timelineWaveformTilePolicy(true);
    // No request is processed or delivered here and the service has no worker, so the cache stays
    // empty and each paint meets its tiles as missing.
    for (auto _ : state)
    {
        juce::Graphics g(setup.target);
        setup.painter.drawCachedTimelineAudioWaveformPeaks(g, setup.clip);
    }
}
BENCHMARK(BM_PaintViewAllMissingCoarse)->Unit(benchmark::kMicrosecond);

// A duplicate of the last pending request scans all 128 before it merges.
void BM_RequestAt128Pending(benchmark::State& state)
{
    TimelineWaveformTileRenderService service(128, false);
    // Only the largest zoom has enough tiles: 128 are needed, and 88 px per bar gives 52. Without
    // a worker they stay pending.
    auto requests = clipTiles(352.0);
    for (int i = 0; i < 128; ++i)
        service.request(requests[static_cast<std::size_t>(i)], TimelineWaveformTileRenderService::Priority::Prefetch, 1);
    const auto last = requests[127];
    for (auto _ : state)
        benchmark::DoNotOptimize(service.request(last, TimelineWaveformTileRenderService::Priority::Prefetch, 1));
}
BENCHMARK(BM_RequestAt128Pending)->Unit(benchmark::kMicrosecond);

} // namespace
