#include "tests/audio/PadVoiceEngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolk::audio::test
{
namespace
{

class PadVoiceRealtime : public PadVoiceEngineTest
{
protected:
    // Every kind of hit: character engines, loops with crossfades, envelopes, reverse, the
    // channel modes, chords, chop slices, monophonic and mute-grouped pads, and the browser's
    // preview with its long id.
    std::vector<PadAuditionRequest> everyKindOfHit()
    {
        const auto stereo = constantFile("stereo.wav", 9600, 0.3f);
        const auto mono = constantFile("mono.wav", 4800, 0.4f, 1, 44100.0);
        std::vector<PadAuditionRequest> hits;
        const auto add = [&](const std::string& padId, const juce::File& file, int frames, auto&& change) {
            auto made = request(file, frames, padId, file == mono ? 44100.0 : deviceRate);
            made.voiceSettings.maxVoices = 3;
            change(made);
            hits.push_back(made);
        };
        add("pad-track-1-1", stereo, 9600, [](auto& r) {
            r.characterEngineState.activeEngine = domain::CharacterEngine::tessik;
        });
        add("pad-track-1-2", stereo, 9600, [](auto& r) {
            r.characterEngineState.activeEngine = domain::CharacterEngine::pallo;
            r.characterEngineState.palloRateMode = domain::PalloRateMode::lofi2;
        });
        add("pad-track-1-3", mono, 4800, [](auto& r) {
            r.loopSettings = { true, 0.2, 0.7, 0.01, 0.9 };
            r.adsr = { 0.1, 1.0, 0.1, 0.6, 0.3 };
        });
        add("pad-track-2-1", stereo, 9600, [](auto& r) {
            r.reverse = true;
            r.voiceSettings.channelMode = domain::AudioChannelMode::mono;
            r.chordIntervals = { 0, 3, 7, 10, 14 };
            r.chordIntervalCount = 5;
            r.keyOffset = -7;
            r.voiceSettings.maxVoices = 64;
        });
        add("pad-track-2-2", stereo, 9600, [](auto& r) {
            r.chopCues.cueCount = 3;
            r.chopCues.cuePositionsNormalized = { 0.0, 0.3, 0.6 };
            r.chopSliceAudition = true;
            r.triggerId = 2;
        });
        add("pad-track-3-5", stereo, 9600, [](auto& r) {
            r.voiceSettings.allocationMode = domain::VoiceAllocationMode::monophonic;
            r.muteGroup = 2;
            r.triggerMode = 1;
        });
        add("pad-track-8-16", mono, 4800, [](auto& r) {
            r.muteGroup = 2;
            r.panOffset = 40;
            r.voiceSettings.channelMode = domain::AudioChannelMode::monoRight;
        });
        add("desktop-browser-preview", stereo, 9600, [](auto& r) { r.keyOffset = 12; });
        return hits;
    }
};

// The counters must see an allocation, or the test below would pass without counting.
TEST_F(PadVoiceRealtime, TheCounterSeesAnAllocation)
{
    HeapUseCounter counter;
    const auto allocated = std::make_unique<int>(3);
    EXPECT_GT(counter.allocations(), 0u);
    EXPECT_EQ(*allocated, 3);
}

// Starting, rendering, stopping, updating and stealing voices of every kind on the audio
// thread neither allocates nor frees. Commands are posted between the counted blocks.
TEST_F(PadVoiceRealtime, VoicesNeverAllocateOrFreeOnTheAudioThread)
{
    const auto hits = everyKindOfHit();
    domain::LoopSettings loop { true, 0.1, 0.5, 0.005, 1.0 };
    domain::CharacterEngineState tessik;
    tessik.activeEngine = domain::CharacterEngine::tessik;

    std::size_t allocations = 0;
    std::size_t deallocations = 0;
    for (int round = 0; round < 60; ++round)
    {
        for (const auto& hit : hits)
            audition(hit);
        for (int chord = 0; chord < 4; ++chord)
            audition(hits[3]); // enough chords to run the pool out of voices
        const auto& pad = hits[static_cast<std::size_t>(round) % hits.size()].padTrackId;
        switch (round % 6)
        {
            case 0: engine->stopManualPadTrigger(pad, 0); break;
            case 1: engine->updateLoopParameters(pad, loop); break;
            case 2: engine->updateCharacterEngineState(pad, tessik); break;
            case 3: engine->updateManualAuditionVelocityGain(pad, 0.3f); break;
            case 4: engine->stopPad(pad); break;
            default: engine->killAllAudioNow(); break;
        }

        HeapUseCounter counter;
        driver.renderBlock(blockSize);
        driver.renderBlock(100);
        allocations += counter.allocations();
        deallocations += counter.deallocations();
    }

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(deallocations, 0u);
    // The pool ran full along the way, and what played was heard.
    EXPECT_GT(Access::diagnostics(*engine).voiceExhaustionCount.load(), 0u);
    EXPECT_GT(Access::padBus(*engine, 0).getMagnitude(0, 100), 0.0f);
}

} // namespace
} // namespace nolk::audio::test
