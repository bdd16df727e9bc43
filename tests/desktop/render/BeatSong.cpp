/*
 * Builds a known four-bar beat twice: once as a saved project package that the application can
 * render, and once as plain samples to compare that render with. Both halves read one pad table
 * and one set of one-shot files. writeBeatPackage must therefore run first with the same work
 * folder, since beatMix reads back the files it wrote. Tempo, step length, pad level and bar count
 * are written separately in each half, so a change to one needs the matching change in the other.
 */
#include "tests/desktop/render/BeatSong.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/ProjectModel.h"
#include "project/ProjectLibraryService.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerPatternEngine.h"

#include "tests/runtime/SessionPadFixtures.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace nolk::test
{
namespace
{
juce::File oneShotFile(const TemporaryFolder& work, const BeatPad& pad)
{
    return work.file("beat-" + juce::String(pad.slot) + ".wav");
}
} // namespace

const std::vector<BeatPad>& beatPads()
{
    // Steps count sixteenths of a bar from 0, and must ascend because beatMix takes the following
    // entry as the hit that cuts the current one. Only pad 1 is cut: its 22050-frame shot at step
    // 8 meets the hit at step 10 after 11025 frames.
    static const std::vector<BeatPad> pads = {
        { 1, 60.0, 0.5, { 0, 8, 10 } },
        { 2, 180.0, 0.35, { 4, 12 } },
        { 3, 2000.0, 0.17, { 0, 2, 4, 6, 8, 10, 12 } },
        { 4, 3000.0, 0.6, { 14 } },
    };
    return pads;
}

void writeBeatPackage(const juce::File& library, const TemporaryFolder& work)
{
    project::ProjectLibraryOptions options;
    options.libraryDirectory = library;
    options.operationsDirectory = work.file("operations-beat");
    // Declared before the sequencer that is built on it, so it is destroyed after it.
    auto engine = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
    runtime::EngineSessionSequencer sequencer { *engine };
    auto model = domain::createDefaultDesktopProject();
    model.setName("BEAT");
    runtime::ProjectSession writer { std::move(model), project::ProjectLibraryService { options } };
    engine->setSequencerTempoBpm(120.0);
    auto& patterns = engine->sequencerPatternEngine();
    const auto patternId = patterns.createPattern(0, "Beat");
    // A failed ASSERT returns from this function only, so callers need ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_NE(patternId, 0u);
    ASSERT_TRUE(patterns.setPatternBars(patternId, 1));
    for (const auto& pad : beatPads())
    {
        GeneratedAudio shot;
        shot.sampleRate = 44100.0;
        shot.numChannels = 1;
        shot.numFrames = static_cast<int>(pad.seconds * 44100.0);
        shot.bitsPerSample = 16;
        const auto frames = shot.numFrames;
        // The half-sine window reaches zero at the first and last frame; dividing by frames - 1
        // needs a shot of at least two frames.
        shot.sample = [pad, frames](int, std::int64_t frame) {
            const double window = std::sin(juce::MathConstants<double>::pi * static_cast<double>(frame)
                                           / static_cast<double>(frames - 1));
            return static_cast<float>(0.9 * window
                                      * std::sin(2.0 * juce::MathConstants<double>::pi * pad.frequency
                                                 * static_cast<double>(frame) / 44100.0));
        };
        const auto file = oneShotFile(work, pad);
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, shot));
        const auto id = runtime::test::padId(1, static_cast<std::uint16_t>(pad.slot));
        // The stems test expects these pad names in its file names, such as "Beat - A1.wav".
        const auto placed =
            writer.replacePadSampleFromDroppedFile(id, file, engine.get(), "A" + juce::String(pad.slot), false);
        ASSERT_TRUE(placed.ok) << placed.message;
        domain::PadTrackMixState mix;
        mix.levelDecibels = 20.0 * std::log10(0.4);
        ASSERT_TRUE(writer.setPadMixState(id, mix));
        for (const int step : pad.steps)
        {
            sequencer::PadEventDefaults defaults;
            defaults.lengthTicks = 24;
            defaults.velocity = 127;
            // Events take the pad counted from 0, while padId above takes the slot from 1. A step
            // is 24 ticks, a sixteenth of the 384-tick bar: step 14 lands on tick 336.
            ASSERT_NE(patterns.addEvent(patternId, pad.slot - 1, step * 24, defaults), 0u);
        }
    }
    for (int bar = 0; bar < 4; ++bar)
        ASSERT_NE(engine->createSequencerPatternClips(patternId, bar * 384, 384), 0u);
    writer.setActivePlaybackTarget(domain::PlaybackTarget::song());
    writer.markSequencerStateDirty(sequencer, false);
    const auto saved = writer.saveCurrentProjectAs("BEAT", &sequencer);
    ASSERT_TRUE(saved.ok) << saved.message;
}

std::vector<float> beatMix(const TemporaryFolder& work, std::int64_t frames, int onlySlot)
{
    // A pad keeps its default one voice: its next hit fades the sounding one out linearly over
    // 2 ms (89 frames at 44100 Hz) from the hit's own frame.
    constexpr std::int64_t cutFrames = 89;
    std::vector<float> mix(static_cast<std::size_t>(frames), 0.0f);
    for (const auto& pad : beatPads())
    {
        if (onlySlot != 0 && pad.slot != onlySlot)
            continue;
        // Reading the file back puts its 16-bit rounding into the expected mix too.
        const auto shot = CheckedWav::read(oneShotFile(work, pad));
        std::vector<std::int64_t> starts;
        // At 120 BPM a sixteenth lasts 0.125 s, or 5512.5 frames. Bar 1, step 4 is step 20 of the
        // song, frame 110250. Only an odd step would need the rounding up.
        for (int bar = 0; bar < 4; ++bar)
            for (const int step : pad.steps)
                starts.push_back(static_cast<std::int64_t>(std::ceil((bar * 16 + step) * 5512.5)));
        for (std::size_t hit = 0; hit < starts.size(); ++hit)
        {
            const auto start = starts[hit];
            // The last hit has no successor, so it rings unfaded until the shot or the mix ends.
            const auto next = hit + 1 < starts.size() ? starts[hit + 1] : frames;
            for (std::int64_t frame = 0; frame < shot.numFrames && start + frame < frames; ++frame)
            {
                // Negative before the next hit, 0 on its first frame, where the fade is still 1;
                // at 88 it is 1/89, and at 89 the hit is over.
                const auto intoCut = start + frame - next;
                if (intoCut >= cutFrames)
                    break;
                const float fade = intoCut < 0 ? 1.0f
                                               : static_cast<float>(1.0 - static_cast<double>(intoCut) / cutFrames);
                mix[static_cast<std::size_t>(start + frame)] +=
                    0.4f * fade * shot.audio.getSample(0, static_cast<int>(frame));
            }
        }
    }
    return mix;
}

} // namespace nolk::test
