#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSongEngine.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace nolk::sequencer;

// Every song edit runs the layout analysis, and every change of the song rebuilds its
// playback snapshot on the message thread: these measure both on long songs and on a song
// with more notes than a new snapshot holds.

namespace
{
// A song of `entries` one-bar entries taken in turn from eight patterns of eight pads with
// four hits each: eight local clips and 32 notes per entry.
struct LongSong
{
    explicit LongSong(int entries)
    {
        std::uint64_t patternIds[8] {};
        for (int p = 0; p < 8; ++p)
        {
            patternIds[p] = patterns.createPattern(0, "P");
            patterns.setPatternBars(patternIds[p], 1);
            for (int pad = 0; pad < 8; ++pad)
                for (int hit = 0; hit < 4; ++hit)
                    patterns.addEvent(patternIds[p], pad, (hit * 4 + (pad + p) % 4) * 24, PadEventDefaults {});
        }
        std::uint64_t first = 0;
        for (int entry = 0; entry < entries; ++entry)
            song.appendPattern(patterns, arrangement, patternIds[entry % 8], 1, first);
    }

    SequencerPatternEngine patterns;
    SequencerArrangementEngine arrangement;
    SequencerSongEngine song;
};

// Two entries of a 64-bar pattern holding the most events a pattern takes (8192): 16384 notes.
struct BusySong
{
    BusySong()
    {
        const auto id = patterns.createPattern(0, "Full");
        patterns.setPatternBars(id, 64);
        PadEventDefaults defaults;
        defaults.lengthTicks = 2;
        for (int index = 0; index < SequencerPatternEngine::maximumEventsPerPattern; ++index)
            patterns.addEvent(id, index % 16, index * 3, defaults);
        std::uint64_t first = 0;
        song.appendPattern(patterns, arrangement, id, 2, first);
    }

    SequencerPatternEngine patterns;
    SequencerArrangementEngine arrangement;
    SequencerSongEngine song;
};

template <typename Song>
void analyse(benchmark::State& state, const Song& content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(content.song.analyse(content.patterns, content.arrangement));
    state.counters["pad clips"] = content.arrangement.getPadClipCount();
}

template <typename Song>
void buildSnapshot(benchmark::State& state, const Song& content)
{
    auto snapshot = std::make_unique<PatternPlaybackSnapshot>();
    int notes = 0;
    for (auto _ : state)
    {
        const auto built = buildSequenceSongPlaybackSnapshot(content.patterns, content.arrangement, content.song, false, 0,
                                                             0, 1, *snapshot);
        benchmark::DoNotOptimize(built);
        notes = snapshot->triggerCount / 2;
    }
    state.counters["notes"] = notes;
}

void BM_SongAnalyse(benchmark::State& state)
{
    const LongSong content(static_cast<int>(state.range(0)));
    analyse(state, content);
}
BENCHMARK(BM_SongAnalyse)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_SongSnapshotBuild(benchmark::State& state)
{
    const LongSong content(static_cast<int>(state.range(0)));
    buildSnapshot(state, content);
}
BENCHMARK(BM_SongSnapshotBuild)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_BusySongAnalyse(benchmark::State& state)
{
    const BusySong content;
    analyse(state, content);
}
BENCHMARK(BM_BusySongAnalyse)->Unit(benchmark::kMillisecond);

void BM_BusySongSnapshotBuild(benchmark::State& state)
{
    const BusySong content;
    buildSnapshot(state, content);
}
BENCHMARK(BM_BusySongSnapshotBuild)->Unit(benchmark::kMillisecond);
} // namespace
