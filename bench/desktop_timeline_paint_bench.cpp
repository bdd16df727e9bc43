/*
 * Builds a crowded song through the engine and the session, then times the track area painting it
 * into an off-screen image. BusySong owns the engine, which the area gets as a pointer, and the
 * session, which it gets by reference. The song is complete before the area is made, so the timed
 * loop holds nothing but painting.
 */
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "desktop/timeline/TimelineTrackArea.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

using namespace nolk;

// One full paint of the song timeline's track area into a 1920 x 1080 image: 40 rows (two group
// rows and 38 instrument tracks), 2000 pad clips and 200 MIDI clips of eight notes each, at a
// zoom that shows the 1/16 lines.
namespace
{
struct BusySong
{
    BusySong()
    {
        auto& patterns = engine.sequencerPatternEngine();
        auto& arrangement = engine.getSequencerArrangement();
        for (int group = 0; group < 2; ++group)
        {
            const auto pattern = patterns.createPattern(group, "BEAT");
            for (int pad = 0; pad < 10; ++pad)
                patterns.addEvent(pattern, group * 16 + pad, pad * 24, sequencer::PadEventDefaults {});
            // Ten pads at 100 places give 1000 clips for each of the two groups.
            for (int place = 0; place < 100; ++place)
                arrangement.createDetachedPatternClips(patterns, pattern, static_cast<std::int64_t>(place) * 768);
        }
        for (int track = 0; track < 38; ++track)
        {
            std::uint64_t id = 0;
            session.createInstrumentTrackForSongTimeline(sequencer, id);
            trackIds.push_back(id);
        }
        for (int clip = 0; clip < 200; ++clip)
        {
            // Clips are dealt out across the tracks, and each new round starts 768 later: clip 41
            // goes to track index 3 at 768. The 200 clips make five full rounds of the 38 tracks
            // and ten more.
            const auto id = arrangement.createMidiClip(trackIds[static_cast<std::size_t>(clip % 38)],
                                                       static_cast<std::int64_t>(clip / 38) * 768, 768);
            // Notes start 96 apart and last 48, so the eighth ends at 7 * 96 + 48 = 720, inside
            // the 768 of the clip. Pitches rise by 3 from 48 to 69.
            if (auto* midi = arrangement.findMidiClipMutable(id))
                for (int note = 0; note < 8; ++note)
                    midi->notes.push_back({ static_cast<std::uint64_t>(note + 1), note * 96, 48,
                                            static_cast<std::uint8_t>(48 + note * 3), 100 });
        }
        session.markSequencerStateDirty(sequencer, false);
    }

    // Engines live on the heap.

    std::unique_ptr<audio::PadAuditionEngine> ownedEngine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});

    audio::PadAuditionEngine& engine = *ownedEngine;
    runtime::EngineSessionSequencer sequencer { engine };
    runtime::ProjectSession session { domain::createDefaultDesktopProject() };
    std::vector<std::uint64_t> trackIds;
};

void BM_TimelineTrackAreaPaint(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BusySong song;
    ui::ThemeSettings theme;
    desktop::TimelineViewState view;
    view.pixelsPerBar = 116;
    desktop::TimelineTrackArea area(theme, song.session, view);
    area.setAuditionEngine(&song.engine);
    area.setSize(1920, 1080);
    juce::Image image(juce::Image::ARGB, 1920, 1080, true);
    state.counters["rows"] = static_cast<double>(area.getRows().size());
    for (auto _ : state)
    {
        // A fresh context for each pass keeps clip and transform state from carrying over.
        juce::Graphics g(image);
        area.paintEntireComponent(g, false);
        // Makes the painted pixels count as used, so the compiler cannot leave the writes out.
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_TimelineTrackAreaPaint)->Unit(benchmark::kMillisecond);
