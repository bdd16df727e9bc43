// The voice pool alone: which voices a hit takes and silences, a full pool, chords, and the
// render that sends each voice to the bus it is given.
#include "audio/engine/PadVoicePool.h"
#include "tests/audio/PadVoiceTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nolk::audio::test
{
namespace
{

// Serves as both the samples' own rate and the output rate given to startHit, so an untransposed
// voice reads one source frame per output frame and frame counts can be compared directly.
constexpr double poolTestRate = 48000.0;

// A playback that lasts 100 ms by default (4800 frames at 48000 Hz) and outlives the short renders
// below. Tests that need a voice to run out pass a smaller frame count.
PreparedPadPlayback padPlayback(const char* pad, int frames = 4800)
{
    PreparedPadPlayback playback;
    playback.valid = true;
    playback.padTrackId = domain::PadTrackId(pad);
    playback.audio = constantSample(frames, 0.5f);
    playback.sourceSampleRate = poolTestRate;
    playback.regionLengthSamples = frames;
    playback.region = { 0.0, 1.0 };
    // Higher than any pool size used here, so the pad's own limit never silences a voice unless a
    // test lowers it.
    playback.voiceSettings.maxVoices = 64;
    return playback;
}

// A voice being force-killed stays listed until its fade has rendered, so the size of the list
// alone would count it as still sounding.
int soundingVoices(const PadVoicePool& pool)
{
    int count = 0;
    pool.forEachListedVoice([&count](const PadAuditionVoice& voice) {
        if (voice.isActive() && ! voice.isForceKilling())
            ++count;
    });
    return count;
}

TEST(PadVoicePool, HitsTakeFreeVoicesAndSilenceWhatTheirRulesSay)
{
    struct Case
    {
        const char* name;
        domain::VoiceAllocationMode mode;
        int maxVoices;
        // Given to both pads, since a choke needs them to share the group; with 0 the second pad
        // leaves the first one's voices alone.
        int muteGroupOfSecondPad;
        int hitsOnFirstPad;
        int expectedSoundingOfFirstPad; // after one more hit on the second pad
    };
    const Case cases[] = {
        { "polyphonic within its limit", domain::VoiceAllocationMode::polyphonic, 8, 0, 3, 3 },
        { "over the limit the oldest fades", domain::VoiceAllocationMode::polyphonic, 2, 0, 3, 2 },
        { "monophonic keeps the newest", domain::VoiceAllocationMode::monophonic, 8, 0, 3, 1 },
        { "a shared mute group chokes the other pad", domain::VoiceAllocationMode::polyphonic, 8, 1, 3, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Room for all four hits, so whatever falls silent does so by the pad's rules and not
        // because the pool is full.
        PadVoicePool pool(16);
        auto first = padPlayback("pad-a");
        first.voiceSettings.allocationMode = c.mode;
        first.voiceSettings.maxVoices = c.maxVoices;
        first.muteGroup = c.muteGroupOfSecondPad;
        for (int hit = 0; hit < c.hitsOnFirstPad; ++hit)
            ASSERT_TRUE(pool.startHit(first, PadTriggerRequest {}, poolTestRate));
        auto second = padPlayback("pad-b");
        second.muteGroup = c.muteGroupOfSecondPad;
        ASSERT_TRUE(pool.startHit(second, PadTriggerRequest {}, poolTestRate));

        // Nothing is rendered between the hits, so silenced voices are still listed and must be
        // left out. With a limit of 2, three hits leave three voices listed, of which two count.
        int firstPadSounding = 0;
        pool.forEachListedVoice([&](const PadAuditionVoice& voice) {
            if (voice.belongsToPad(first.padTrackId) && ! voice.isForceKilling())
                ++firstPadSounding;
        });
        EXPECT_EQ(firstPadSounding, c.expectedSoundingOfFirstPad);
        EXPECT_EQ(pool.activeVoiceCountForPad(second.padTrackId), 1);
    }
}

TEST(PadVoicePool, AFullPoolDropsTheHitAndFadesTheOldestVoice)
{
    PadVoicePool pool(2);
    const auto playback = padPlayback("pad-a");
    ASSERT_TRUE(pool.startHit(playback, PadTriggerRequest {}, poolTestRate));
    ASSERT_TRUE(pool.startHit(playback, PadTriggerRequest {}, poolTestRate));
    // Looked up before the third hit, so the checks after it follow the same voice by its index.
    const auto oldest = pool.oldestActiveVoiceIndex();
    const auto oldestSerial = pool.voice(oldest).triggerSequence();

    // The refused hit still has an effect: it starts the oldest voice's fade, which frees a place
    // for a later hit, while both voices stay listed.
    EXPECT_FALSE(pool.startHit(playback, PadTriggerRequest {}, poolTestRate));
    EXPECT_EQ(pool.listedIndices().size(), 2u);
    EXPECT_TRUE(pool.voice(oldest).isForceKilling());
    EXPECT_EQ(soundingVoices(pool), 1);
    EXPECT_LT(oldestSerial, pool.lastTriggerSerial());

    // Once its 2 ms fade has rendered, the voice is free again.
    juce::AudioBuffer<float> bus(2, 256);
    bus.clear();
    // 256 frames cover the fade, which is 96 frames at 48000 Hz; the other voice has most of its
    // 4800 frames left and stays listed.
    pool.render(0, 256, MixerChannelRoute {}, [&bus](const PadAuditionVoice&) { return &bus; });
    EXPECT_EQ(pool.listedIndices().size(), 1u);
    EXPECT_TRUE(pool.startHit(playback, PadTriggerRequest {}, poolTestRate));
}

TEST(PadVoicePool, AManualChordTakesAVoicePerIntervalAndASequencerHitOne)
{
    auto playback = padPlayback("pad-a");
    playback.chordIntervals = { 0, 4, 7, 0, 0 };
    // Only the first three intervals count; the zeros after them are padding, not further root
    // notes.
    playback.chordIntervalCount = 3;

    PadVoicePool manual(8);
    ASSERT_TRUE(manual.startHit(playback, PadTriggerRequest {}, poolTestRate));
    std::vector<double> increments;
    manual.forEachListedVoice([&](const PadAuditionVoice& voice) { increments.push_back(voice.sampleIncrement()); });
    ASSERT_EQ(increments.size(), 3u);
    // Sorted so that the check does not depend on the order in which the pool lists the voices.
    std::sort(increments.begin(), increments.end());
    EXPECT_DOUBLE_EQ(increments[0], 1.0);
    // An interval of n semitones reads the sample 2^(n/12) times as fast: about 1.26 for 4 and
    // 1.498 for 7.
    EXPECT_NEAR(increments[1], std::pow(2.0, 4.0 / 12.0), 1e-12);
    EXPECT_NEAR(increments[2], std::pow(2.0, 7.0 / 12.0), 1e-12);

    PadVoicePool sequenced(8);
    PadTriggerRequest trigger;
    trigger.source = PadTriggerSource::sequencer;
    ASSERT_TRUE(sequenced.startHit(playback, trigger, poolTestRate));
    EXPECT_EQ(sequenced.listedIndices().size(), 1u);
}

TEST(PadVoicePool, RenderSendsEachVoiceToItsBusAndAVoiceWithoutOneStandsStill)
{
    PadVoicePool pool(4);
    const auto routed = padPlayback("pad-a", 100);
    const auto unrouted = padPlayback("pad-b", 100);
    ASSERT_TRUE(pool.startHit(routed, PadTriggerRequest {}, poolTestRate));
    ASSERT_TRUE(pool.startHit(unrouted, PadTriggerRequest {}, poolTestRate));

    juce::AudioBuffer<float> bus(2, 64);
    // A new JUCE buffer's contents are undefined, so without this the check for a non-zero sample
    // could pass on leftover memory.
    bus.clear();
    const auto busFor = [&](const PadAuditionVoice& voice) -> juce::AudioBuffer<float>* {
        return voice.belongsToPad(routed.padTrackId) ? &bus : nullptr;
    };
    // Takes the routed voice to frame 64 of its 100, so it is still listed when the read positions
    // are compared.
    pool.render(0, 64, MixerChannelRoute {}, busFor);
    EXPECT_GT(std::abs(bus.getSample(0, 10)), 0.0f);
    pool.forEachListedVoice([&](const PadAuditionVoice& voice) {
        if (voice.belongsToPad(unrouted.padTrackId))
            EXPECT_EQ(voice.readPosition(), 0.0);
        else
            EXPECT_GT(voice.readPosition(), 0.0);
    });

    // The routed voice's 100 samples end within the next block and it leaves the list.
    pool.render(0, 64, MixerChannelRoute {}, busFor);
    EXPECT_EQ(pool.activeVoiceCountForPad(routed.padTrackId), 0);
    // What remains is the voice without a bus: it never advanced, so it cannot reach its end by
    // rendering, and reset has to remove it.
    EXPECT_EQ(pool.listedIndices().size(), 1u);

    pool.reset();
    EXPECT_TRUE(pool.noneListed());
    EXPECT_FALSE(pool.voice(0).isActive());
}

} // namespace
} // namespace nolk::audio::test
