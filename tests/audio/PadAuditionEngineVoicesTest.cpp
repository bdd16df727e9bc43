/*
 * Plays pads through the whole audition engine and checks which voices start, fade or survive, and
 * what reaches the output. A test builds a request, posts it with audition() and then calls either
 * drain(), after which the commands have taken effect while fading voices still count, or
 * record(), which renders audio and lets a 2 ms fade finish. The order matters: the flags of a
 * fading voice must be read before a block is rendered, because the voice is gone afterwards.
 * Voices are listed in starting order, so the expected flag lists read oldest first. Tests that
 * loop over cases empty the engine before the next one.
 */
#include "tests/audio/PadVoiceEngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nolk::audio::test
{
namespace
{

using VoiceAllocation = PadVoiceEngineTest;
using PadStopsAndUpdates = PadVoiceEngineTest;
using VoicePitch = PadVoiceEngineTest;

// With 128 voices the pool is larger than the highest limit a pad can have. A pad at 64 voices can
// then start a 65th while its oldest one fades, so the pad's limit is tested without running out
// of voices.
class LargePoolVoiceAllocation : public PadVoiceEngineTest
{
protected:
    LargePoolVoiceAllocation() : PadVoiceEngineTest([] {
        PadAuditionEngineOptions options;
        options.maxVoices = 128;
        return options;
    }())
    {
    }
};

// Serves as the pad that was not hit: stops and updates sent to it must leave the voices of
// firstPad alone.
const domain::PadTrackId secondPad("pad-track-1-2");

// Takes the request by value, so one base request can be turned into several variants without
// changing the caller's copy.
PadAuditionRequest withVoices(PadAuditionRequest made, int maxVoices,
                              domain::VoiceAllocationMode mode = domain::VoiceAllocationMode::polyphonic)
{
    made.voiceSettings.maxVoices = maxVoices;
    made.voiceSettings.allocationMode = mode;
    return made;
}

// The voice started last, and whether each earlier one fades out.
std::vector<bool> forceKilling(const std::vector<const PadAuditionVoice*>& voices)
{
    std::vector<bool> killing;
    for (const auto* voice : voices)
        killing.push_back(voice->isForceKilling());
    return killing;
}

// --- Pitch --------------------------------------------------------------------------------

// A 1 kHz sine measured at the pad's bus: the key offset shifts it by octaves, and a file at
// another rate than the device's is read at the ratio of the two.
TEST_F(VoicePitch, ASineSoundsAtItsPitchTimesTheKeyOffset)
{
    // Covers the chain from key offset and file rate to the read step, and from there to the
    // frequency heard. Both are checked, since a right step with wrong interpolation or output
    // timing would still sound off pitch.
    struct Case
    {
        double fileRate;
        int keyOffset;
        double increment;
        double frequency;
    };
    // The step is fileRate / deviceRate * 2^(keyOffset / 12): 44100 / 48000 = 0.91875 keeps the 1
    // kHz pitch, and an offset of 12 doubles both step and frequency.
    const Case cases[] = { { 48000.0, 0, 1.0, 1000.0 }, { 48000.0, 12, 2.0, 2000.0 }, { 44100.0, 0, 0.91875, 1000.0 } };
    int fileNumber = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fileRate << " Hz file, key offset " << c.keyOffset);
        const auto file = folder.file("sine" + juce::String(++fileNumber) + ".wav");
        // Two seconds of file outlast the recording even at the double step: 24000 output frames
        // read 48000 of the 96000 file frames, so the voice is still sounding when it is counted.
        const int frames = static_cast<int>(2 * c.fileRate);
        ASSERT_TRUE(nolk::test::GeneratedSampleFiles::writeSineWav(file, c.fileRate, 1, frames, 1000.0, 0.5f));
        auto made = request(file, frames, "pad-track-1-1", c.fileRate);
        made.keyOffset = c.keyOffset;
        audition(made);

        const auto out = record(24000);
        ASSERT_EQ(soundingVoices().size(), 1u);
        EXPECT_DOUBLE_EQ(soundingVoices().front()->sampleIncrement(), c.increment);
        // Measurement skips the first 500 frames and ends at 20500, inside the 24000 recorded. The
        // right channel is measured too, as the mono file has to reach both sides.
        EXPECT_NEAR(measuredFrequency(out.getReadPointer(0) + 500, 20000, deviceRate), c.frequency, 0.05);
        EXPECT_NEAR(measuredFrequency(out.getReadPointer(1) + 500, 20000, deviceRate), c.frequency, 0.05);
        engine->stopPad(firstPad);
        record(blockSize);
        ASSERT_TRUE(soundingVoices().empty());
    }
}

// --- Allocation ---------------------------------------------------------------------------

TEST_F(VoiceAllocation, AFullPoolStartsNothingAndFadesItsOldestVoice)
{
    // At 96000 frames the file runs for two seconds, so no voice ends by itself and changes the
    // counts.
    const auto file = constantFile("long.wav", 96000);
    const auto hit = withVoices(request(file, 96000), 64);
    for (int n = 0; n < 64; ++n)
        audition(hit);
    record(blockSize);
    ASSERT_EQ(soundingVoices().size(), 64u);
    // The oldest voice is noted before the extra hit, because afterwards the test needs to know
    // which slot should be fading.
    const auto oldest = Access::activeVoiceIndices(*engine).front();
    const auto oldestSerial = Access::voice(*engine, oldest).triggerSequence();

    // Hit 65 finds no free voice. It is dropped, counted once as exhaustion, and the oldest voice
    // starts to fade so that a later hit has room.
    audition(hit);
    drain();
    EXPECT_EQ(Access::diagnostics(*engine).voiceExhaustionCount.load(), 1u);
    EXPECT_EQ(soundingVoices().size(), 64u);
    for (const auto index : Access::activeVoiceIndices(*engine))
        EXPECT_EQ(Access::voice(*engine, index).isForceKilling(), index == oldest) << index;
    // An unchanged trigger sequence shows that the slot still holds the old voice: the hit did not
    // overwrite a sounding voice, which would have clicked.
    EXPECT_EQ(Access::voice(*engine, oldest).triggerSequence(), oldestSerial);

    record(blockSize); // the 2 ms fade ends within the block
    EXPECT_EQ(soundingVoices().size(), 63u);

    // With 63 voices left this hit gets the freed slot, which brings the count back to 64 and
    // leaves the exhaustion counter at 1.
    audition(hit);
    record(blockSize);
    EXPECT_EQ(soundingVoices().size(), 64u);
    EXPECT_EQ(Access::diagnostics(*engine).voiceExhaustionCount.load(), 1u);
}

TEST_F(LargePoolVoiceAllocation, APolyphonicPadFadesItsOldestVoiceAtItsLimit)
{
    struct Case
    {
        int maxVoices;
        int limit;
    };
    // The requested limit is held between 1 and 64: 0 behaves as 1, and 100 behaves as 64.
    const Case cases[] = { { 1, 1 }, { 0, 1 }, { 3, 3 }, { 100, 64 } };
    const auto file = constantFile("long.wav", 96000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxVoices);
        const auto hit = withVoices(request(file, 96000), c.maxVoices);
        for (int n = 0; n < c.limit; ++n)
            audition(hit);
        drain();
        ASSERT_EQ(soundingVoices().size(), static_cast<std::size_t>(c.limit));
        // Reaching the limit exactly must not fade anything; only the hit beyond it does.
        EXPECT_EQ(forceKilling(soundingVoices()), std::vector<bool>(static_cast<std::size_t>(c.limit), false));

        // One more: the oldest fades while the new one starts at once.
        audition(hit);
        drain();
        // For a limit of 3 the list becomes { true, false, false, false }: four voices sound for a
        // moment, since the fading one is not waited for.
        auto expected = std::vector<bool>(static_cast<std::size_t>(c.limit) + 1, false);
        expected.front() = true;
        EXPECT_EQ(forceKilling(soundingVoices()), expected);
        EXPECT_EQ(Access::diagnostics(*engine).voiceExhaustionCount.load(), 0u);

        engine->stopPad(firstPad);
        record(blockSize);
        ASSERT_TRUE(soundingVoices().empty());
    }
}

// The mode comes from the new hit, not from the voices already there. Two polyphonic voices under
// a limit of 8 would both stay for another polyphonic hit, yet the monophonic one fades both.
TEST_F(VoiceAllocation, AMonophonicPadFadesAllItsEarlierVoices)
{
    const auto file = constantFile("long.wav", 96000);
    audition(withVoices(request(file, 96000), 8)); // polyphonic hits first
    audition(withVoices(request(file, 96000), 8));
    drain();
    audition(withVoices(request(file, 96000), 8, domain::VoiceAllocationMode::monophonic));
    drain();
    EXPECT_EQ(forceKilling(soundingVoices()), (std::vector<bool> { true, true, false }));
}

// The limit of 8 is not reached here, so any fade comes from the group. The voice outside keeps
// the default group and has to survive both hits.
TEST_F(VoiceAllocation, AMuteGroupSilencesEveryVoiceInItIncludingTheHitPadsOwn)
{
    const auto file = constantFile("long.wav", 96000);
    auto groupA = withVoices(request(file, 96000, "pad-track-1-1"), 8);
    groupA.muteGroup = 3;
    auto groupB = withVoices(request(file, 96000, "pad-track-1-2"), 8);
    groupB.muteGroup = 3;
    auto outside = withVoices(request(file, 96000, "pad-track-1-3"), 8);

    audition(groupA);
    audition(outside);
    audition(groupB);
    drain();
    EXPECT_EQ(forceKilling(soundingVoices()), (std::vector<bool> { true, false, false }));
    // The second hit of the same pad now fades that pad's own first voice as well. The first group
    // voice still shows as fading, because nothing has been rendered since.
    audition(groupB);
    drain();
    EXPECT_EQ(forceKilling(soundingVoices()), (std::vector<bool> { true, false, true, false }));
}

TEST_F(VoiceAllocation, AManualChordStartsUpToFiveVoicesAndASequencerHitOne)
{
    const auto file = constantFile("long.wav", 96000);
    auto chord = withVoices(request(file, 96000), 8);
    chord.chordIntervals = { 0, 4, 7, 12, 16 };
    // The count is one more than the five intervals given, and five voices are still the result.
    chord.chordIntervalCount = 6;
    chord.keyOffset = 2;
    chord.triggerId = 9;
    chord.velocityGain = 0.5f;
    audition(chord);
    drain();

    const auto voices = soundingVoices();
    ASSERT_EQ(voices.size(), 5u);
    // The key offset is added to each interval before the pitch is worked out: interval 0 gives
    // 2^(2 / 12), about 1.122, and interval 16 gives 2^(18 / 12), about 2.828.
    const int intervals[] = { 0, 4, 7, 12, 16 };
    for (std::size_t n = 0; n < voices.size(); ++n)
    {
        SCOPED_TRACE(n);
        // All voices of one chord share one trigger sequence, so the chord counts as a single hit.
        EXPECT_EQ(voices[n]->triggerSequence(), voices[0]->triggerSequence());
        EXPECT_EQ(voices[n]->triggerKey(), 9);
        EXPECT_NEAR(voices[n]->sampleIncrement(), std::pow(2.0, (intervals[n] + 2) / 12.0), 1e-12);
        const auto playhead = voices[n]->playheadSnapshot(0.0, 0.1);
        // The reported key is 62 for each voice: it carries the key offset of 2 but not the
        // voice's own chord interval. A velocity gain of 0.5 is reported as 64.
        EXPECT_EQ(playhead.key, 62);
        EXPECT_EQ(playhead.velocity, 64);
    }

    // The same chord from the sequencer plays its root only.
    engine->stopPad(firstPad);
    record(blockSize);
    // The sequencer's path is built by hand: the playback is prepared first, then posted as a
    // trigger command whose source is the sequencer. Only that source differs in kind from the
    // manual chord.
    auto playback = engine->preparePadPlayback(chord);
    ASSERT_TRUE(playback.has_value());
    AudioCommand command;
    command.type = AudioCommandType::triggerPad;
    command.playback = *playback;
    command.trigger.source = PadTriggerSource::sequencer;
    ASSERT_TRUE(engine->postAudioCommand(command));
    drain();
    ASSERT_EQ(soundingVoices().size(), 1u);
    EXPECT_TRUE(soundingVoices().front()->isSequencerVoice());
}

// Slice s plays from cue s - 1 to cue s (the last slice to the end), alone on its pad.
TEST_F(VoiceAllocation, AChopSliceHitPlaysItsSliceAndSilencesThePad)
{
    const auto file = rampFile("ramp.wav", 1000);
    // The ramp rises by 0.001 per frame, so a sample's value tells which file frame was read. The
    // limit of 8 keeps the pad's voice limit out of the picture.
    auto region = withVoices(request(file, 1000), 8);
    region.chopCues.cueCount = 4;
    region.chopCues.cuePositionsNormalized = { 0.0, 0.25, 0.5, 0.75 };

    struct Case
    {
        int slice;
        int firstSample;
        int length;
        bool isSlice;
    };
    // Slice 2 runs from cue 0.25 to 0.5, frames 250 to 500, and slice 4 from 0.75 to the end.
    // There is no fifth cue, so slice 5 plays the whole region and leaves the earlier voice
    // sounding.
    const Case cases[] = { { 2, 250, 250, true }, { 4, 750, 250, true }, { 5, 0, 1000, false }, { 1, 0, 250, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slice);
        audition(region); // a region voice already sounding
        drain();
        auto slice = region;
        slice.chopSliceAudition = true;
        slice.triggerId = c.slice;
        audition(slice);
        drain();
        const auto voices = soundingVoices();
        ASSERT_EQ(voices.size(), 2u);
        EXPECT_EQ(voices[0]->isForceKilling(), c.isSlice);
        EXPECT_EQ(voices[1]->isChopSlice(), true); // a slice audition, sliced or not

        engine->killAllAudioNow();
        record(blockSize);
        ASSERT_TRUE(soundingVoices().empty());

        // Alone, the slice reads its own samples; past its fade-in, at their own level. The
        // region may move to a zero crossing a sample on.
        audition(slice);
        // Recording 1200 frames passes the end of even the 1000-frame region, so the end of each
        // case falls inside the buffer.
        const auto out = record(1200);
        const int middle = c.length / 2;
        // For slice 2 the middle is output sample 125, which reads frame 375 and gives 0.375. The
        // wider tolerance of 0.002 for the unsliced case covers a start moved by one frame of
        // 0.001.
        EXPECT_NEAR(out.getSample(0, middle), static_cast<float>(c.firstSample + middle) / 1000.0f,
                    c.isSlice ? 1e-6f : 2e-3f);
        // The pair of checks pins the length from both sides: silence at sample `length`, and
        // sound just before it.
        EXPECT_EQ(out.getSample(0, c.length), 0.0f);
        EXPECT_NE(out.getSample(0, c.length - (c.isSlice ? 1 : 10)), 0.0f);
        ASSERT_TRUE(soundingVoices().empty());
    }
}

// One voice left and a chord of three: the first chord voice starts, the second finds none
// and makes the oldest voice fade, the third is not tried, and nothing is published.
TEST_F(VoiceAllocation, AChordThatRunsOutOfVoicesStopsAtTheFirstItCannotStart)
{
    const auto file = constantFile("long.wav", 96000);
    // The fillers sit on another pad with a limit of 64, so 63 of them start without fading each
    // other and exactly one voice stays free.
    const auto filler = withVoices(request(file, 96000, "pad-track-2-1"), 64);
    for (int n = 0; n < 63; ++n)
        audition(filler);
    record(blockSize);
    ASSERT_EQ(soundingVoices().size(), 63u);
    const auto oldest = Access::activeVoiceIndices(*engine).front();

    auto chord = withVoices(request(file, 96000, "pad-track-1-1"), 8);
    chord.chordIntervals = { 0, 3, 7, 0, 0 };
    chord.chordIntervalCount = 3;
    audition(chord);
    drain();

    EXPECT_EQ(soundingVoices().size(), 64u);
    // The first chord voice does sound, yet the hit as a whole failed, so the pad's playhead stays
    // inactive.
    EXPECT_EQ(engine->currentPlayhead(firstPad)->active, false); // no publication for the hit
    // A count of 1 shows that the chord gave up after its second voice; trying the third would
    // have counted again.
    EXPECT_EQ(Access::diagnostics(*engine).voiceExhaustionCount.load(), 1u);
    EXPECT_TRUE(Access::voice(*engine, oldest).isForceKilling());
    int chordVoices = 0;
    for (const auto* voice : soundingVoices())
        chordVoices += voice->padTrackId() == firstPad ? 1 : 0;
    EXPECT_EQ(chordVoices, 1);
}

// --- Stops and updates ---------------------------------------------------------------------

class StopsOfManualAndSequencerVoices : public PadVoiceEngineTest
{
protected:
    void startVoices()
    {
        const auto file = constantFile("long.wav", 96000);
        auto manual = withVoices(request(file, 96000), 8);
        manual.triggerId = 7;
        audition(manual);
        manual.triggerId = 8;
        audition(manual);
        auto playback = engine->preparePadPlayback(manual);
        ASSERT_TRUE(playback.has_value());
        AudioCommand command;
        command.type = AudioCommandType::triggerPad;
        command.playback = *playback;
        command.trigger.source = PadTriggerSource::sequencer;
        // The playback was prepared while the request carried key 8. The voice takes its key from
        // the trigger in the command, which is why it answers to key 7.
        command.trigger.triggerKey = 7;
        ASSERT_TRUE(engine->postAudioCommand(command));
        drain();
        ASSERT_EQ(soundingVoices().size(), 3u);
    }

    // Manual key 7, manual key 8, sequencer key 7.
    std::vector<bool> stopped() const
    {
        std::vector<bool> result;
        // A stop may show as a short kill fade or as a longer release, depending on the voice, so
        // either flag counts as stopped.
        for (const auto* voice : soundingVoices())
            result.push_back(voice->isForceKilling() || voice->isStopping());
        return result;
    }
};

TEST_F(StopsOfManualAndSequencerVoices, EachStopFindsItsOwnVoices)
{
    struct Case
    {
        const char* what;
        std::function<void(PadAuditionEngine&)> stop;
        std::vector<bool> stopped;
    };
    // The manual calls leave the sequencer's voice alone, the others reach both sources, and the
    // trigger calls also compare the key. The last row sends the stop to a pad without voices.
    const Case cases[] = {
        { "stopManualPad", [](auto& e) { e.stopManualPad(firstPad); }, { true, true, false } },
        { "stopPad", [](auto& e) { e.stopPad(firstPad); }, { true, true, true } },
        { "stopManualPadTrigger 7", [](auto& e) { e.stopManualPadTrigger(firstPad, 7); }, { true, false, false } },
        { "stopPadTrigger 7", [](auto& e) { e.stopPadTrigger(firstPad, 7); }, { true, false, true } },
        { "another pad", [](auto& e) { e.stopPad(secondPad); }, { false, false, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        startVoices();
        c.stop(*engine);
        drain();
        EXPECT_EQ(stopped(), c.stopped);
        engine->killAllAudioNow();
        record(blockSize);
        ASSERT_TRUE(soundingVoices().empty());
    }
}

TEST_F(StopsOfManualAndSequencerVoices, ManualGainUpdatesAreClampedAndLeaveSequencerVoices)
{
    struct Case
    {
        float gain;
        float applied;
    };
    // The gain is limited to 0 to 1. The sums expected below are 1.5 for a gain of 1.5, 0.5 for
    // -0.2 and 0.75 for 0.25.
    const Case cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.25f, 0.25f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gain);
        startVoices();
        engine->updateManualAuditionVelocityGain(firstPad, c.gain);
        const auto out = record(blockSize);
        // Three voices of 0.5 each: two manual at the new gain, one from the sequencer at 1.
        EXPECT_FLOAT_EQ(out.getSample(0, 200), 0.5f * c.applied * 2.0f + 0.5f);
        engine->killAllAudioNow();
        record(blockSize);
    }
}

TEST_F(PadStopsAndUpdates, ATriggerAndAStopInOneBlockEndInThatBlock)
{
    const auto file = constantFile("long.wav", 96000);
    audition(request(file, 96000));
    // Both commands are waiting before any audio is rendered, so the voice starts and is stopped
    // at the same frame. It must still sound its fade instead of being dropped unheard.
    engine->stopManualPad(firstPad);
    const auto out = record(blockSize);
    // The file's first frame is loud, and it plays as recorded: only the stop's fade shapes it.
    EXPECT_NEAR(out.getSample(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(out.getSample(0, 48), 0.5f * (1.0f - 48.0f / 96.0f), 1e-6f);
    EXPECT_EQ(out.getSample(0, 96), 0.0f);
    EXPECT_TRUE(soundingVoices().empty());
    EXPECT_FALSE(engine->currentPlayhead(firstPad)->active);
}

TEST_F(PadStopsAndUpdates, APanicIntoAFullRingFadesEveryVoiceAtTheNextBlock)
{
    const auto file = constantFile("long.wav", 96000);
    for (int pad = 1; pad <= 4; ++pad)
        audition(request(file, 96000, "pad-track-1-" + std::to_string(pad)));
    record(blockSize);
    ASSERT_EQ(soundingVoices().size(), 4u);

    AudioCommand filler;
    filler.type = AudioCommandType::updateVelocityGain;
    filler.padTrackId = domain::PadTrackId("pad-track-8-16");
    // The filler goes to a pad without voices, so it fills the ring without changing the sound.
    // The loop ends when a post is refused, which means the ring is full.
    while (engine->postAudioCommand(filler))
    {
    }
    engine->killAllAudioNow();
    // The panic could not be queued, so it waits as a pending flag. It is checked before
    // rendering, because the next block acts on it.
    ASSERT_TRUE(Access::killAllPending(*engine));

    const auto out = record(blockSize, 2);
    EXPECT_NEAR(out.getSample(0, 48), 0.5f * 0.5f, 1e-6f);
    EXPECT_EQ(out.getSample(0, 96), 0.0f);
    EXPECT_TRUE(soundingVoices().empty());
}

TEST_F(PadStopsAndUpdates, TheBrowserPreviewIsHeardThroughTheMasterMix)
{
    const auto file = constantFile("preview.wav", 96000, 0.25f);
    audition(request(file, 96000, "desktop-browser-preview"));
    const auto master = record(blockSize, masterMix);
    EXPECT_FLOAT_EQ(master.getSample(0, 200), 0.25f);
    EXPECT_FLOAT_EQ(master.getSample(1, 200), 0.25f);
    // The preview id belongs to no pad, so its sound must not appear on any pad bus, and its
    // playhead stays at the default value.
    for (int pad = 0; pad < MixerRoutingSnapshot::padRouteCount; ++pad)
        EXPECT_FALSE(Access::padBusWritten(*engine, pad)) << pad;
    EXPECT_EQ(*engine->currentPlayhead(domain::PadTrackId("desktop-browser-preview")), PadPlayheadSnapshot {});

    engine->stopManualPad(domain::PadTrackId("desktop-browser-preview"));
    record(blockSize, masterMix);
    EXPECT_TRUE(soundingVoices().empty());
}

TEST_F(PadStopsAndUpdates, APadWithoutAGroupNeitherSoundsNorAdvances)
{
    const auto file = rampFile("ramp.wav", 48000);
    audition(request(file, 48000));
    const auto first = record(blockSize);
    const double position = soundingVoices().front()->readPosition();

    MixerRoutingSnapshot unrouted;
    // A group index of -1 takes the pad's route away. The voice is held and not ended, so its read
    // position must be the same after four silent blocks.
    unrouted.padRoutes[0].groupIndex = -1;
    engine->publishMixerRoutingSnapshot(unrouted, false);
    const auto silent = record(blockSize * 4);
    EXPECT_EQ(silent.getMagnitude(0, blockSize * 4), 0.0f);
    EXPECT_EQ(soundingVoices().front()->readPosition(), position);

    engine->publishMixerRoutingSnapshot(*std::make_unique<MixerRoutingSnapshot>(), false);
    const auto resumed = record(blockSize);
    // The next ramp step is about 0.000021, well above the tolerance, so a single repeated or
    // skipped frame at the resume would fail.
    EXPECT_NEAR(resumed.getSample(0, 0), first.getSample(0, blockSize - 1) + 1.0f / 48000.0f, 1e-6f);
}

TEST_F(PadStopsAndUpdates, LoopAndCharacterUpdatesReachTheSoundingVoices)
{
    const auto file = constantFile("short.wav", 4800);
    audition(request(file, 4800));
    record(blockSize);

    domain::LoopSettings loop;
    loop.loopActive = true;
    loop.loopStartNormalized = 0.25;
    loop.loopEndNormalized = 0.75;
    // The update is sent after one block, while the voice is still before the new loop end at
    // frame 3600. A loop whose end has already been passed would not switch on.
    engine->updateLoopParameters(firstPad, loop);
    domain::CharacterEngineState tessik;
    tessik.activeEngine = domain::CharacterEngine::tessik;
    // Output 0 makes the engine silent, which turns the question of which pad received the state
    // into a plain check for silence.
    tessik.tessik.output = 0;
    engine->updateCharacterEngineState(secondPad, tessik); // another pad's: no effect
    record(blockSize * 30); // far beyond the sample's end: it loops
    ASSERT_EQ(soundingVoices().size(), 1u);
    EXPECT_TRUE(soundingVoices().front()->isLooping());
    EXPECT_EQ(record(blockSize).getSample(0, 100), 0.5f);

    engine->updateCharacterEngineState(firstPad, tessik);
    const auto colouredSilence = record(blockSize);
    // The whole block is silent from its first sample, so the state took effect before rendering.
    // The voice still counts as sounding, since silence alone does not end it.
    EXPECT_EQ(colouredSilence.getMagnitude(0, blockSize), 0.0f); // Tessik at output 0
    EXPECT_EQ(soundingVoices().size(), 1u);
}

// A looping pad stopped with a release shorter than its way to the release point fades to
// silence and ends there: it never comes back, and its pad turns inactive.
TEST_F(PadStopsAndUpdates, AReleasedLoopVoiceEndsWhenItsFadeCompletes)
{
    const auto file = constantFile("loop.wav", 48000);
    auto looping = request(file, 48000);
    looping.loopSettings.loopActive = true;
    looping.loopSettings.loopStartNormalized = 0.1;
    looping.loopSettings.loopEndNormalized = 0.2;
    looping.loopSettings.loopReleaseNormalized = 1.0;
    looping.adsr.releaseFraction = 0.01; // 480 samples; the release point is 40000 samples away
    audition(looping);
    // The loop spans frames 4800 to 9600, so the voice is wrapping between them by the time it is
    // stopped.
    record(blockSize * 40);
    ASSERT_TRUE(soundingVoices().front()->isLooping());

    engine->stopManualPad(firstPad);
    const auto out = record(blockSize * 20);
    EXPECT_NEAR(out.getSample(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(out.getSample(0, 240), 0.25f, 1e-6f);
    // The fade is linear over 480 samples, 0.25 at its middle, and from its end onward each sample
    // has to be exactly 0.
    for (int n = 480; n < out.getNumSamples(); ++n)
        ASSERT_EQ(out.getSample(0, n), 0.0f) << n;
    EXPECT_TRUE(soundingVoices().empty());
    EXPECT_FALSE(engine->currentPlayhead(firstPad)->active);
}

} // namespace
} // namespace nolk::audio::test
