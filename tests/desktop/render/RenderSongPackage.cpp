/*
 * Builds a small song project through a live session and saves it into a library folder for tests
 * to open. Generated tones are first written as WAV files into a work folder, then handed to the
 * session, which places two on pads and one on the song timeline through a sequencer. The save
 * comes last and is given that same sequencer. A failed step ends the function at once with a
 * fatal failure, which the calling test must check for itself, since the return value is void.
 */
#include "tests/desktop/render/RenderSongPackage.h"

#include "tests/runtime/SessionPadFixtures.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace nolk::test
{

GeneratedAudio renderSongTone(double frequency, double seconds, int bitsPerSample)
{
    GeneratedAudio tone;
    tone.sampleRate = renderSongSampleRate;
    // The cast drops any fraction of a frame: 0.3 s gives 14400 frames and 2 s gives 96000.
    tone.numFrames = static_cast<int>(seconds * renderSongSampleRate);
    tone.bitsPerSample = bitsPerSample;
    tone.sample = GeneratedAudioFiles::sine(frequency, renderSongSampleRate, 0.5f);
    return tone;
}

void writeRenderSongPackage(const juce::File& library, const TemporaryFolder& work, int bitsPerSample)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = work.file("operations");
    // The sequencer is built on a reference to this engine, so the engine is declared first and is
    // destroyed after it.
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    auto model = domain::createDefaultDesktopProject();
    model.setName("RENDER SONG");
    auto& first = model.groups()[0];
    // Rebuilds the group with a new name and carries over its id, index, pads, mix, inserts and
    // colour. It must happen before the model is moved into the session, because `first` refers
    // into that model.
    first = domain::GroupModel(first.id(), first.groupIndex(), "DRUMS", first.padTracks(), first.mixState(),
                               first.insertChain(), first.trackColour());
    runtime::ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    for (const auto& [slot, name, frequency] : { std::tuple { 1, "Kick", 60.0 }, std::tuple { 2, "Snare", 200.0 } })
    {
        const auto file = work.file(juce::String(name) + ".wav");
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, renderSongTone(frequency, 0.3, bitsPerSample)));
        const auto pad = runtime::test::padId(1, static_cast<std::uint16_t>(slot));
        // The sample is placed before the pad is renamed, and a refusal stops here with the
        // session's own message.
        const auto placed = writer.replacePadSampleFromDroppedFile(pad, file, engine.get(), name, false);
        ASSERT_TRUE(placed.ok) << placed.message;
        ASSERT_TRUE(writer.renamePadTrack(pad, name));
    }
    const auto bassFile = work.file("bass.wav");
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(bassFile, renderSongTone(55.0, 2.0, bitsPerSample)));
    // The returned track id is needed for the rename below, so the result is checked first.
    const auto bass = writer.importAudioFileToSongTimeline(bassFile, 0, sequencer, 0, 0, "BASS");
    ASSERT_TRUE(bass.ok) << bass.message;
    ASSERT_TRUE(writer.renameAudioTrack(bass.audioTrackId, "BASS"));
    writer.setActivePlaybackTarget(domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("RENDER SONG", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
}

} // namespace nolk::test
