/*
 * Times three parts of the song timeline's work: building the view model, finding the item under a
 * point, and taking in a batch of finished waveform tiles. The first two share one BigSong, built
 * on first use and kept for the rest of the program, so neither may edit it. The third uses no
 * song: it registers repaint hints for a set of tiles, hands over the matching batch, and counts
 * the cache insertions and repaint calls that come back.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/timeline/TimelineArrangementViewModel.h"
#include "desktop/timeline/TimelineTrackArea.h"
#include "desktop/timeline/TimelineWaveformTiles.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

using namespace nolk;

// The song timeline reads the arrangement through one view model, rebuilt after every edit, and
// hit-tests it on every mouse move. A big song: 10,000 pad clips and 2,000 audio clips on one
// lane of an audio track.
namespace
{
struct BigSong
{
    BigSong()
    {
        auto& patterns = engine.sequencerPatternEngine();
        auto& arrangement = engine.getSequencerArrangement();
        const auto pattern = patterns.createPattern(0, "BEAT");
        for (int pad = 0; pad < 10; ++pad)
            patterns.addEvent(pattern, pad, 0, sequencer::PadEventDefaults {});
        // Each placement makes one clip per pad in the pattern, so ten pads at 1000 places give
        // 10,000 clips. Starts are 384 ticks apart, and the last is 999 * 384 = 383,616.
        for (int place = 0; place < 1000; ++place)
            arrangement.createDetachedPatternClips(patterns, pattern, static_cast<std::int64_t>(place) * 384);

        session.createAudioTrackForSongTimeline(sequencer, trackId, domain::AudioTrackChannelMode::stereo);
        sequencer::AudioAssetMetadata metadata;
        metadata.audioAssetId = 1;
        metadata.sourceLengthSamples = 48000;
        metadata.sourceSampleRate = 48000.0;
        metadata.numChannels = 2;
        arrangement.registerAudioAssetMetadata(metadata);
        laneId = arrangement.getAudioLaneAt(0)->audioLaneId;
        for (int clip = 0; clip < 2000; ++clip)
            arrangement.createAudioClip(laneId, 1, static_cast<std::int64_t>(clip) * 384, 384, 0, 48000);
        session.markSequencerStateDirty(sequencer, false);
    }

    // Engines live on the heap.

    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});

    // Declaration order matters: this reference needs ownedEngine above it, and the sequencer
    // below needs this reference. The constructor body runs after all of them are set up.
    audio::PadAuditionEngine& engine = *ownedEngine;
    runtime::EngineSessionSequencer sequencer { engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::uint64_t trackId = 0;
    std::uint64_t laneId = 0;
};

BigSong& bigSong()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count; the static keeps the 12,000 clips from being built anew each time.
    static BigSong song;
    return song;
}

void BM_TimelineViewModelRebuild(benchmark::State& state)
{
    auto& song = bigSong();
    const auto& arrangement = song.engine.getSequencerArrangement();
    for (auto _ : state)
    {
        auto model = desktop::buildTimelineArrangementViewModel(arrangement, song.engine.sequencerPatternEngine(),
                                                                song.engine.sequencerSequenceEngine());
        benchmark::DoNotOptimize(model.items.data());
    }
    state.counters["items"] = static_cast<double>(arrangement.getPadClipCount() + arrangement.getAudioClipCount());
}
BENCHMARK(BM_TimelineViewModelRebuild)->Unit(benchmark::kMillisecond);

// A point over the start of the lane: the walk from the lane's end passes all 2,000 clips.
void BM_TimelineArrangementItemAtOnABusyLane(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto& song = bigSong();
    ui::ThemeSettings theme;
    desktop::TimelineViewState view;
    desktop::TimelineTrackArea area(theme, song.session, view);
    area.setSize(1000, 400);
    area.setAuditionEngine(&song.engine);
    area.rebuildRows();
    const auto canvas = area.canvasBounds();
    // Sums the heights of the rows above the first audio track: a canvas top of 30 and two rows of
    // 40 would give 110.
    int audioRowTop = canvas.getY();
    for (const auto& row : area.getRows())
    {
        if (row.type == desktop::TimelineRowType::audioTrack)
            break;
        audioRowTop += row.height;
    }
    const juce::Point<int> point(canvas.getX() + 4, audioRowTop + 20);
    // Asks for the view model once before timing, so that a first build is not charged to the hit
    // tests.
    area.arrangementViewModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(area.arrangementItemAt(point));
    // A 0 here would mean that the loop timed a miss and not a hit.
    state.counters["hit"] = area.arrangementItemAt(point).has_value() ? 1.0 : 0.0;
}
BENCHMARK(BM_TimelineArrangementItemAtOnABusyLane)->Unit(benchmark::kMicrosecond);

// A batch of finished waveform tiles as the render worker hands it back: 256 tiles of one row of
// clips with 512 waiting screen rectangles (two per tile, adjacent), taken into a cache that only
// counts and merged into the repaint list. One iteration is one batch.
struct CountingTileCache final : desktop::TimelineWaveformTileCacheOperations
{
    void insertOrReplace(const desktop::TimelineWaveformTileIdentity&, desktop::TimelineWaveformTileQuality,
                         juce::Image) override
    {
        ++inserted;
    }
    void clearForAsset(const std::string&) override {}
    void clear() override {}
    std::size_t inserted = 0;
};

void BM_TimelineWaveformTileBatch(benchmark::State& state)
{
    desktop::TimelineViewState view;
    std::size_t repaints = 0;
    desktop::TimelineWaveformTiles tiles(view, { {}, [] { return juce::Rectangle<int>(0, 0, 4000, 800); },
                                                 [&](juce::Rectangle<int>) { ++repaints; } });
    CountingTileCache cache;
    tiles.setServices(&cache, nullptr);
    std::vector<desktop::TimelineWaveformTileIdentity> identities(256);
    for (int i = 0; i < 256; ++i)
    {
        // Sixteen assets with sixteen tiles each, so all identities differ: i = 37 is tile 5 of
        // asset-2.
        auto& identity = identities[static_cast<std::size_t>(i)];
        identity.assetId = "asset-" + std::to_string(i / 16) + "|/package/assets/asset.wav";
        identity.tileIndex = i % 16;
        identity.tileWidth = 512;
        identity.tileHeight = 48;
    }
    for (auto _ : state)
    {
        // The hand-over consumes the batch, so batch and hints are made again in each iteration
        // with the clock stopped.
        state.PauseTiming();
        std::vector<desktop::TimelineWaveformCompletedTile> batch(256);
        for (int i = 0; i < 256; ++i)
        {
            const auto& identity = identities[static_cast<std::size_t>(i)];
            // Tile 37 starts at x = 5 * 250 = 1250 and y = 2 * 48 = 96, and its hints end at 1375
            // and 1500, where tile 38 begins. A row thus covers 0 to 4000 without a gap, which
            // gives the merge whole rows to join.
            const int x = (i % 16) * 250;
            const int y = (i / 16) * 48;
            tiles.addPendingRenderedWaveformTileRepaintHint(identity, { x, y, 125, 48 });
            tiles.addPendingRenderedWaveformTileRepaintHint(identity, { x + 125, y, 125, 48 });
            batch[static_cast<std::size_t>(i)].identity = identity;
            batch[static_cast<std::size_t>(i)].renderGeneration = tiles.renderGeneration();
        }
        state.ResumeTiming();
        tiles.handleTimelineWaveformTileRenderCompleted(std::move(batch));
    }
    state.counters["tilesCached"] = static_cast<double>(cache.inserted);
    // The lower bound of 1 avoids a division by zero when no iteration ran.
    state.counters["repaintsPerBatch"] =
        static_cast<double>(repaints) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_TimelineWaveformTileBatch)->Unit(benchmark::kMicrosecond);
} // namespace
