// How long the PADS page blocks when a timeline bounce is dropped on a pad: itemDropped renders
// the bounce on the message thread, then imports the file as the pad's sample. A 4-bar bounce
// and a 3-minute one, over a sine clip of the same length on the song timeline (120 BPM).
#include "audio/engine/PadAuditionEngine.h"
#include "domain/ProjectModel.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "ui/pads/PadsWorkspaceComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
using namespace nolk;

constexpr double sampleRate = 48000.0;
constexpr std::int64_t ticksPerBar = 384; // 2 s at 120 BPM

// Builds the drag description of a bounce from tick 0 to endTick that holds one audio clip; the
// other id lists are present but empty. Ticks and the clip id travel as strings, which keeps a
// 64-bit unsigned id exact, as juce::var has no such type.
juce::var bounceDescription(std::uint64_t audioClipId, std::int64_t endTick)
{
    auto o = std::make_unique<juce::DynamicObject>();
    o->setProperty("type", "nolkstudio.timeline.bounce");
    o->setProperty("startTick", "0");
    o->setProperty("endTick", juce::String(endTick));
    o->setProperty("sequenceBlockIds", juce::Array<juce::var>());
    o->setProperty("padClipIds", juce::Array<juce::var>());
    o->setProperty("audioClipIds", juce::Array<juce::var> { juce::var(juce::String(audioClipId)) });
    o->setProperty("midiClipIds", juce::Array<juce::var>());
    o->setProperty("label", "BOUNCE");
    // The var shares ownership of the object by reference count, so the unique_ptr has to let go
    // of it or it would be deleted twice.
    return juce::var(o.release());
}

void dropBounceOnAPad(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    // createTempFile only picks an unused name and creates nothing on disk, so the folder is made
    // in a separate step.
    const juce::File folder = juce::File::createTempFile("pads-drop-bench");
    folder.createDirectory();
    {
        // This inner block ends the page, the sequencer, the engine and the session before the
        // folder with their files is deleted below.
        project::ProjectLibraryOptions options;
        options.libraryDirectory = folder.getChildFile("library");
        options.operationsDirectory = folder.getChildFile("operations");
        runtime::ProjectSession session(domain::createDefaultDesktopProject(),
                                        project::ProjectLibraryService { std::move(options) });
        auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
        // The sequencer works on the engine by reference, so the engine is declared first and
        // outlives it.
        runtime::EngineSessionSequencer sequencer { *engine };
        sequencer.setSequencerTempoBpm(120.0);

        const auto bars = state.range(0);
        const auto source = folder.getChildFile("tone.wav");
        // A bar lasts 2 s at 120 BPM, so 4 bars give 4 * 2 * 48000 = 384000 frames (8 s) and 90
        // bars give 8640000 frames (180 s).
        const test::GeneratedAudio tone { sampleRate, 2, bars * 2 * static_cast<std::int64_t>(sampleRate), 24,
                                          test::GeneratedAudioFiles::sine(220.0, sampleRate, 0.5f) };
        if (! test::GeneratedAudioFiles::writeWav(source, tone))
        {
            state.SkipWithError("could not write the source file");
            return;
        }
        const auto imported = session.importAudioFileToSongTimeline(source, 0, sequencer, 0, 0, "TONE");
        if (! imported.ok)
        {
            state.SkipWithError(imported.message.toRawUTF8());
            return;
        }

        ui::ThemeSettings theme;
        ui::PadsWorkspaceComponent page(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, true);
        page.setBounds(0, 0, 1000, 600);
        page.setVisible(true);
        page.setAuditionEngine(engine.get());
        juce::String failure;
        // itemDropped returns no result here, so a failed import is noted through this callback
        // and reported after the loop. With several failures the last message remains.
        page.onAudioImportFailed = [&failure](juce::String message) { failure = message; };
        auto& cell = page.getPadGrid().cell(4);
        // The drop position is relative to the component that receives the drop, so the centre of
        // the cell is converted to page coordinates.
        const auto at = page.getLocalPoint(&cell, cell.getLocalBounds().getCentre());
        // The bounce ends where the clip does: 4 * 384 = 1536 ticks, or 90 * 384 = 34560.
        const juce::DragAndDropTarget::SourceDetails details(bounceDescription(imported.audioClipId, bars * ticksPerBar),
                                                             &page, at);
        for (auto _ : state)
            page.itemDropped(details);
        if (failure.isNotEmpty())
            state.SkipWithError(failure.toRawUTF8());
        state.counters["bars"] = static_cast<double>(bars);
        // The page lets go of the engine while both still exist.
        page.setAuditionEngine(nullptr);
    }
    folder.deleteRecursively();
}

// The argument is the length in bars. The iteration count is fixed, so the library does not choose
// one by running time, and UseRealTime reports wall-clock time, which includes waits for the disk
// or other threads.
BENCHMARK(dropBounceOnAPad)->Arg(4)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(dropBounceOnAPad)->Arg(90)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
