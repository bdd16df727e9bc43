/*
 * Checks how PadAuditionEngine turns an audition request into playable audio: which status it
 * returns, what it decodes and caches, which region and fades it derives, and what reaches the
 * command handlers. The tests write small audio files to a temporary folder, pass requests to the
 * engine and inspect its cache, sequencer pads and command ring through Access. Posted commands
 * stay in the ring until an OfflineAudioDriver renders a block, so tests without a driver can
 * count them, and tests with one see them as recorded triggers. A shared counter in the decoder
 * shows whether a result came from the cache or from reading the file again.
 */
#include "tests/audio/PadAuditionEngineTestHelpers.h"

#include "tests/support/GeneratedSampleFiles.h"
#include "tests/support/RecordingAudioCommandHandlers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

namespace nolk::audio::test
{
namespace
{

using nolk::test::FakeAudioDeviceSetup;
using nolk::test::FakeAudioIODevice;
using nolk::test::GeneratedAudio;
using nolk::test::GeneratedAudioFiles;
using nolk::test::GeneratedSampleFiles;
using nolk::test::OfflineAudioDriver;
using nolk::test::RecordingAudioCommandHandlers;
using nolk::test::TemporaryFolder;

constexpr double fileRate = 48000.0;
constexpr std::int64_t fileFrames = 4800;

// Decodes like the engine does and counts it.
struct CountingDecoder
{
    // Held through a shared pointer because the decoder is handed to the engine as a function
    // object; the captured copy and the fixture then still see the same count.
    std::shared_ptr<int> decodes = std::make_shared<int>(0);

    SampleFileDecoder decoder() const
    {
        return [count = decodes](const juce::File& file, std::int64_t maximumFrames) {
            // Counted before decoding, so a file that turns out to be unreadable counts as well.
            ++*count;
            return decodeWholeSampleFile(file, maximumFrames);
        };
    }
};

class PadAuditionEnginePreparation : public testing::Test
{
protected:
    TemporaryFolder folder;
    CountingDecoder counting;
    std::unique_ptr<PadAuditionEngine> engine;
    RecordingAudioCommandHandlers handlers;
    FakeAudioIODevice device { FakeAudioDeviceSetup { fileRate, 256, 2, 0 } };

    void SetUp() override { rebuild({}); }

    // Replaces the engine, and with it the cache and the ring, so call it before preparing
    // anything a test wants to keep. The decode counter carries on, and the handlers have to be
    // attached to every new engine.
    void rebuild(PadAuditionEngineOptions options)
    {
        // A test that brings its own decoder keeps it; decodes() then no longer counts, because
        // nothing increments the counter.
        if (! options.preparedAudio.decoder)
            options.preparedAudio.decoder = counting.decoder();
        engine = makeEngine(std::move(options));
        Access::setCommandHandlers(*engine, &handlers);
    }

    juce::File sine(const juce::String& name, std::int64_t frames = fileFrames, int channels = 2)
    {
        const auto file = folder.file(name);
        // EXPECT is used because the fatal ASSERT macros can only return from void functions, and
        // this one returns the file.
        EXPECT_TRUE(GeneratedSampleFiles::writeSineWav(file, fileRate, channels, frames, 440.0, 0.5f));
        return file;
    }

    const PreparedAudioCache& cache() const { return Access::preparedAudioCache(*engine); }
    int decodes() const { return *counting.decodes; }
};

TEST_F(PadAuditionEnginePreparation, AuditionStatuses)
{
    const auto file = sine("kick.wav");
    EXPECT_EQ(engine->audition(sampleRequest(file, fileFrames)), PadAuditionEngine::auditionPosted);

    const auto deleted = sine("deleted.wav");
    ASSERT_TRUE(deleted.deleteFile());
    EXPECT_EQ(engine->audition(sampleRequest(deleted, fileFrames)), PadAuditionEngine::auditionFileMissing);

    auto backwards = sampleRequest(file, fileFrames);
    // The start lies after the end. The file itself is fine and was just posted, so the refusal
    // comes from the region alone.
    backwards.region = { 0.7, 0.2 };
    EXPECT_EQ(engine->audition(backwards), PadAuditionEngine::auditionUnplayable);

    const auto notAudio = folder.file("notes.wav");
    ASSERT_TRUE(notAudio.replaceWithText("not a sound"));
    EXPECT_EQ(engine->audition(sampleRequest(notAudio, 10)), PadAuditionEngine::auditionUnplayable);

    PadAuditionRequest instrument;
    instrument.padTrackId = domain::PadTrackId("pad-track-2-1");
    instrument.instrumentPlugin = domain::ExternalPluginInsertState {};
    // An instrument state without any identity gives the same status as a missing file. Once name,
    // format and identifier are filled in, the request is posted without any sample file.
    EXPECT_EQ(engine->audition(instrument), PadAuditionEngine::auditionFileMissing);
    instrument.instrumentPlugin->name = "Synth";
    instrument.instrumentPlugin->formatName = "VST3";
    instrument.instrumentPlugin->identifier = "synth-id";
    EXPECT_EQ(engine->audition(instrument), PadAuditionEngine::auditionPosted);

    PadAuditionRequest midi;
    midi.padTrackId = domain::PadTrackId("pad-track-2-2");
    midi.midiInstrument = domain::MidiInstrumentSource {};
    EXPECT_EQ(engine->audition(midi), PadAuditionEngine::auditionFileMissing);
    midi.midiInstrument->midiOutputIdentifier = "port-1";
    EXPECT_EQ(engine->audition(midi), PadAuditionEngine::auditionPosted);
    // Three requests were posted: the sample, the identified instrument and the MIDI pad with its
    // port. Refused requests leave nothing in the ring, and no driver runs here that would empty
    // it.
    EXPECT_EQ(Access::pendingCommandCount(*engine), 3u);
}

// A full ring refuses the trigger, but the sequencer already plays what was auditioned.
TEST_F(PadAuditionEnginePreparation, FullRingGives4AfterTheSequencerPadWasUpdated)
{
    const auto file = sine("snare.wav");
    AudioCommand filler;
    filler.type = AudioCommandType::stopPad;
    // No driver is running, so nothing takes these commands out and the ring is exactly full when
    // the audition follows.
    for (std::size_t n = 0; n < PadAuditionEngine::commandRingCapacity; ++n)
        ASSERT_TRUE(engine->postAudioCommand(filler));

    EXPECT_EQ(engine->audition(sampleRequest(file, fileFrames, "pad-track-1-3")),
              PadAuditionEngine::auditionCommandRingFull);
    // Pad indices count from 0, so pad-track-1-3 is at index 2.
    const auto published = Access::publishedSequencerPad(*engine, 2);
    ASSERT_TRUE(published.has_value());
    EXPECT_TRUE(published->valid);
    EXPECT_EQ(published->padTrackId.value(), "pad-track-1-3");
    EXPECT_NE(published->audio, nullptr);
}

TEST_F(PadAuditionEnginePreparation, TriggerCarriesVelocityKeyAndTriggerId)
{
    const auto file = sine("hat.wav");
    OfflineAudioDriver driver(*engine, device);
    driver.start();

    // Velocity is the gain times 127, rounded and limited to 0..127: 0.5 gives 63.5 and so 64,
    // while NaN gives 0. The key is 60 plus the offset, limited to the same range: an offset of
    // 100 would be 160 and becomes 127.
    const struct
    {
        float gain;
        int keyOffset;
        int expectedVelocity;
        int expectedKey;
    } cases[] = {
        { 0.5f, 0, 64, 60 },   { 0.0f, 0, 0, 60 },     { 1.0f, 12, 127, 72 },
        { 1.5f, -60, 127, 0 }, { -0.2f, 100, 0, 127 }, { std::numeric_limits<float>::quiet_NaN(), 3, 0, 63 },
    };
    int triggerId = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", key offset " << c.keyOffset);
        auto request = sampleRequest(file, fileFrames);
        request.velocityGain = c.gain;
        request.keyOffset = c.keyOffset;
        request.triggerId = ++triggerId;
        request.panOffset = 30;
        // Cleared for each case, so that the size check proves one audition leads to exactly one
        // trigger.
        handlers.recorded.clear();
        ASSERT_EQ(engine->audition(request), PadAuditionEngine::auditionPosted);
        driver.renderBlock(256);

        ASSERT_EQ(handlers.recorded.size(), 1u);
        const auto& trigger = handlers.recorded[0].trigger;
        EXPECT_EQ(trigger.velocity, c.expectedVelocity);
        EXPECT_EQ(trigger.key, c.expectedKey);
        EXPECT_EQ(trigger.triggerKey, triggerId);
        EXPECT_EQ(trigger.source, PadTriggerSource::manual);
        EXPECT_EQ(trigger.pan, 0);
        EXPECT_EQ(trigger.chopSlice, 0);
    }
    // The request's pan offset is stored with the sequencer pad, while the manual triggers above
    // all carried a pan of 0.
    EXPECT_EQ(Access::sequencerPad(*engine, 0).panOffset, 30);
}

TEST_F(PadAuditionEnginePreparation, UnchangedPadReadsItsFileOnceAndSharesOneBuffer)
{
    const auto request = sampleRequest(sine("clap.wav"), fileFrames);
    ASSERT_EQ(engine->audition(request), PadAuditionEngine::auditionPosted);
    const auto first = Access::sequencerPad(*engine, 0).audio;
    ASSERT_EQ(engine->audition(request), PadAuditionEngine::auditionPosted);
    // Compares the pointers, not the samples: an equal copy in a second buffer would fail here.
    EXPECT_EQ(Access::sequencerPad(*engine, 0).audio, first);
    EXPECT_EQ(decodes(), 1);

    const auto playback = engine->preparePadPlayback(request);
    ASSERT_TRUE(playback);
    EXPECT_TRUE(playback->valid);
    EXPECT_EQ(playback->audio, first);
    EXPECT_EQ(decodes(), 1);
    EXPECT_EQ(playback->audio->getNumSamples(), fileFrames);
    EXPECT_EQ(playback->audio->getNumChannels(), 2);
    EXPECT_DOUBLE_EQ(playback->sourceSampleRate, fileRate);
}

// Regions are small entries on one decoded file: editing the region never decodes again, and
// setting it back finds the earlier entry.
TEST_F(PadAuditionEnginePreparation, TwentyRegionChangesDecodeTheFileOnce)
{
    auto request = sampleRequest(sine("loop.wav", 48000), 48000);
    SharedSampleBuffer shared;
    for (int change = 0; change < 20; ++change)
    {
        // Each step moves a region of half the file by 480 samples, so all twenty keys differ. The
        // start may be resolved to a sample near the requested one, hence the tolerance of 200
        // below.
        request.region = { 0.01 * change, 0.5 + 0.01 * change };
        const auto playback = engine->preparePadPlayback(request);
        ASSERT_TRUE(playback);
        if (shared == nullptr)
            shared = playback->audio;
        EXPECT_EQ(playback->audio, shared);
        EXPECT_NEAR(playback->regionStartSample, 480.0 * change, 200.0);
    }
    EXPECT_EQ(decodes(), 1);
    EXPECT_EQ(cache().decodedFileCount(), 1u);
    EXPECT_EQ(cache().regionEntryCount(), 20u);
    // Two channels of 48000 floats make 384000 bytes. Twenty region entries add nothing to this
    // figure, since they all point to the same buffer.
    EXPECT_EQ(cache().decodedBytes(), 2u * 48000u * sizeof(float));

    // The same two values as in the first pass of the loop, where change was 0, so the entry is
    // found and the count stays at 20.
    request.region = { 0.0, 0.5 };
    ASSERT_TRUE(engine->preparePadPlayback(request));
    EXPECT_EQ(cache().regionEntryCount(), 20u);
    EXPECT_EQ(decodes(), 1);
}

TEST_F(PadAuditionEnginePreparation, ATenChannelFileKeepsItsFirstEightChannels)
{
    const auto file = folder.file("ten.wav");
    GeneratedAudio audio;
    audio.sampleRate = fileRate;
    audio.numChannels = 10;
    audio.numFrames = 1000;
    audio.bitsPerSample = 32;
    // Every channel has its own constant level, from 0.05 to 0.5, so a swapped or mixed channel
    // shows up and not just a wrong channel count.
    audio.sample = [](int channel, std::int64_t) { return 0.05f * static_cast<float>(channel + 1); };
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, audio));

    const auto playback = engine->preparePadPlayback(sampleRequest(file, 1000));
    ASSERT_TRUE(playback);
    ASSERT_EQ(playback->audio->getNumChannels(), 8);
    for (int channel = 0; channel < 8; ++channel)
        EXPECT_FLOAT_EQ(playback->audio->getSample(channel, 500), 0.05f * static_cast<float>(channel + 1));
}

// An end that stays on a loud sample inside the file needs a fade: 2 ms of the file's rate.
// The file's own first and last frames are played as recorded: a one-shot keeps its attack.
TEST_F(PadAuditionEnginePreparation, LoudRegionEdgesInsideTheFileGetTwoMillisecondFades)
{
    const auto file = folder.file("dc.wav");
    GeneratedAudio audio;
    audio.sampleRate = fileRate;
    audio.numChannels = 1;
    audio.numFrames = 48000;
    audio.bitsPerSample = 32;
    // A constant level has no zero crossing and no quiet spot, so an edge inside the file stays
    // loud wherever it is placed.
    audio.sample = GeneratedAudioFiles::constant(0.5f);
    ASSERT_TRUE(GeneratedAudioFiles::writeWav(file, audio));

    struct Case
    {
        domain::SampleRegion region;
        int fade, start, length;
    };
    // 0.25 and 0.75 of 48000 frames are 12000 and 36000, which leaves 24000 samples, and 2 ms at
    // 48 kHz are 96. The full region uses the file's own ends and gets no fades.
    for (const auto& c : { Case { { 0.25, 0.75 }, 96, 12000, 24000 }, Case { { 0.0, 1.0 }, 0, 0, 48000 } })
    {
        SCOPED_TRACE(c.region.startNormalized);
        auto request = sampleRequest(file, 48000);
        request.region = c.region;
        const auto playback = engine->preparePadPlayback(request);
        ASSERT_TRUE(playback);
        EXPECT_EQ(playback->fadeInSamples, c.fade);
        EXPECT_EQ(playback->fadeOutSamples, c.fade);
        EXPECT_EQ(playback->regionStartSample, c.start);
        EXPECT_EQ(playback->regionLengthSamples, c.length);
        EXPECT_DOUBLE_EQ(playback->region.startNormalized, c.region.startNormalized);
        EXPECT_DOUBLE_EQ(playback->region.endNormalized, c.region.endNormalized);
    }
}

TEST(PlayableRegion, FitsTheResolvedEndsIntoTheBuffer)
{
    // The start is limited to the last sample of the buffer and the end to at least one sample
    // after the start, so the length is never 0. A fade is 2 ms rounded up, 88.2 becoming 89 at
    // 44.1 kHz, but at most half the region, and regions of one or two samples get none. A rate of
    // 0 or NaN gives no fades. The used region is the limited ends divided by the buffer length:
    // 100 and 101 of 1000 give 0.1 and 0.101.
    const struct
    {
        ResolvedRegionEnds ends;
        std::int64_t bufferLength;
        double sampleRate;
        PlayableRegion expected;
    } cases[] = {
        // start, end, fade flags | length, rate | start, length, fade in, fade out, used region
        { { 100, 900, true, true }, 1000, 48000.0, { 100, 800, 96, 96, { 0.1, 0.9 } } },
        { { 100, 100, true, true }, 1000, 48000.0, { 100, 1, 0, 0, { 0.1, 0.101 } } },     // one sample
        { { 1000, 1200, false, false }, 1000, 48000.0, { 999, 1, 0, 0, { 0.999, 1.0 } } }, // start at the end
        { { 10, 5000, false, true }, 1000, 48000.0, { 10, 990, 0, 96, { 0.01, 1.0 } } },
        { { -5, 100, true, false }, 1000, 48000.0, { 0, 100, 50, 0, { 0.0, 0.1 } } },      // half the region
        { { 0, 2, true, true }, 1000, 48000.0, { 0, 2, 0, 0, { 0.0, 0.002 } } },           // too short to fade
        { { 0, 3, true, true }, 1000, 48000.0, { 0, 3, 1, 1, { 0.0, 0.003 } } },
        { { 0, 1000, true, true }, 1000, 44100.0, { 0, 1000, 89, 89, { 0.0, 1.0 } } },
        { { 0, 1000, true, true }, 1000, 0.0, { 0, 1000, 0, 0, { 0.0, 1.0 } } },
        { { 0, 1000, true, true }, 1000, std::numeric_limits<double>::quiet_NaN(), { 0, 1000, 0, 0, { 0.0, 1.0 } } },
        { { 0, 1000000, true, true }, 1000000, 1.0e12, { 0, 1000000, 500000, 500000, { 0.0, 1.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ends " << c.ends.startSample << ".." << c.ends.endSample << " in "
                                        << c.bufferLength << " at " << c.sampleRate);
        const auto playable = derivePlayableRegion(c.ends, c.bufferLength, c.sampleRate);
        EXPECT_EQ(playable.startSample, c.expected.startSample);
        EXPECT_EQ(playable.lengthSamples, c.expected.lengthSamples);
        EXPECT_EQ(playable.fadeInSamples, c.expected.fadeInSamples);
        EXPECT_EQ(playable.fadeOutSamples, c.expected.fadeOutSamples);
        EXPECT_DOUBLE_EQ(playable.region.startNormalized, c.expected.region.startNormalized);
        EXPECT_DOUBLE_EQ(playable.region.endNormalized, c.expected.region.endNormalized);
    }
}

TEST_F(PadAuditionEnginePreparation, UncachedPreparationTouchesNoEngineState)
{
    const auto request = sampleRequest(sine("tom.wav"), fileFrames);
    // Calling through a const reference makes the compiler check that the uncached path is a const
    // method.
    const auto& constEngine = *engine;
    const auto playback = constEngine.preparePadPlaybackUncached(request);
    ASSERT_TRUE(playback);
    EXPECT_TRUE(playback->valid);
    EXPECT_EQ(playback->audio->getNumSamples(), fileFrames);

    EXPECT_EQ(cache().decodedFileCount(), 0u);
    EXPECT_EQ(cache().regionEntryCount(), 0u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
    const auto published = Access::publishedSequencerPad(*engine, 0); // the empty table of construction
    ASSERT_TRUE(published.has_value());
    EXPECT_FALSE(published->valid);
    EXPECT_FALSE(Access::sequencerPad(*engine, 0).valid);

    // The cached path decodes on its own; nothing was shared with the uncached one.
    const auto cached = engine->preparePadPlayback(request);
    ASSERT_TRUE(cached);
    // The uncached result is still held here, so its buffer's address cannot have been reused;
    // different pointers really mean two separate buffers.
    EXPECT_NE(cached->audio, playback->audio);
    EXPECT_EQ(cached->regionLengthSamples, playback->regionLengthSamples);
}

// A header may claim any length; decoding it would size an allocation from a lie. The file plays
// what it holds, and a header over no audio at all is unplayable.
TEST_F(PadAuditionEnginePreparation, AHeaderClaimingMoreThanTheFileHoldsPlaysWhatItHolds)
{
    const auto file = folder.file("liar.wav");
    GeneratedAudio audio;
    audio.sampleRate = fileRate;
    audio.numChannels = 1;
    audio.numFrames = 4800;
    audio.bitsPerSample = 16;
    audio.sample = GeneratedAudioFiles::sine(440.0, fileRate, 0.5f);
    // The header declares 2147483647 frames over 4800 real ones, and the requests below repeat
    // that claim, so neither number can be relied on for the length.
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(file, audio, 2147483647u));

    const auto playback = engine->preparePadPlaybackUncached(sampleRequest(file, 2147483647));
    ASSERT_TRUE(playback.has_value());
    EXPECT_EQ(playback->audio->getNumSamples(), 4800);
    // Looks at the last 800 of the real samples, about seven periods of the sine, to show that the
    // tail holds sound up to the end and not padding.
    EXPECT_NEAR(playback->audio->getMagnitude(0, 4000, 800), 0.5f, 0.01f);
    EXPECT_EQ(engine->audition(sampleRequest(file, 2147483647)), PadAuditionEngine::auditionPosted);

    const auto empty = folder.file("empty liar.wav");
    audio.numFrames = 0;
    ASSERT_TRUE(GeneratedSampleFiles::writeWavDeclaringFrames(empty, audio, 2147483647u));
    EXPECT_EQ(engine->audition(sampleRequest(empty, 2147483647)), PadAuditionEngine::auditionUnplayable);
    EXPECT_FALSE(engine->preparePadPlaybackUncached(sampleRequest(empty, 2147483647)).has_value());
    // Only the audition of the first file left an entry: uncached preparation stores nothing, and
    // neither does a file without audio.
    EXPECT_EQ(cache().decodedFileCount(), 1u);
}

// JUCE's WAV reader never finishes a read of frames wider than its buffer: such a header is
// refused before anything reads the file.
TEST_F(PadAuditionEnginePreparation, AFileClaimingThousandsOfChannelsGives3)
{
    const auto file = folder.file("wide.wav");
    ASSERT_TRUE(GeneratedSampleFiles::writeSilentWavWithChannels(file, 2000, 4));
    EXPECT_EQ(engine->audition(sampleRequest(file, 4)), PadAuditionEngine::auditionUnplayable);
    EXPECT_FALSE(engine->preparePadPlaybackUncached(sampleRequest(file, 4)).has_value());
    EXPECT_EQ(cache().decodedFileCount(), 0u);

    // Rewrites the same path with 64 channels, which is accepted, so the earlier refusal does not
    // stick to the path.
    ASSERT_TRUE(GeneratedSampleFiles::writeSilentWavWithChannels(file, 64, 4));
    EXPECT_EQ(engine->audition(sampleRequest(file, 4)), PadAuditionEngine::auditionPosted);
}

TEST_F(PadAuditionEnginePreparation, FilesOverTheDecodedLengthCapGive3)
{
    PadAuditionEngineOptions options;
    // The decoder is left empty, so rebuild still installs the counting one next to this limit.
    options.preparedAudio.maximumDecodedFrames = 1000;
    rebuild(options);

    EXPECT_EQ(engine->audition(sampleRequest(sine("long.wav", 1001), 1001)), PadAuditionEngine::auditionUnplayable);
    EXPECT_EQ(cache().decodedFileCount(), 0u);
    // The limit is inclusive: 1000 frames are decoded and cached, while 1001 were refused without
    // leaving an entry.
    EXPECT_EQ(engine->audition(sampleRequest(sine("short.wav", 1000), 1000)), PadAuditionEngine::auditionPosted);
    EXPECT_EQ(cache().decodedFileCount(), 1u);
}

TEST_F(PadAuditionEnginePreparation, AllocationFailureGives3AndNoException)
{
    PadAuditionEngineOptions options;
    // Stands in for a file too large for memory. The sine file itself is valid, so every failure
    // below comes from this exception.
    options.preparedAudio.decoder = [](const juce::File&, std::int64_t) -> DecodedSampleFile {
        throw std::bad_alloc();
    };
    rebuild(options);

    const auto request = sampleRequest(sine("huge.wav"), fileFrames);
    EXPECT_EQ(engine->audition(request), PadAuditionEngine::auditionUnplayable);
    // Each way to prepare audio has to turn the exception into an empty result by itself, since a
    // test that let it escape would fail.
    EXPECT_FALSE(engine->preparePadPlayback(request).has_value());
    EXPECT_FALSE(engine->prepareCachedAudio(request).has_value());
    EXPECT_FALSE(engine->preparePadPlaybackUncached(request).has_value());
    EXPECT_EQ(cache().decodedFileCount(), 0u);
    EXPECT_EQ(Access::pendingCommandCount(*engine), 0u);
}

TEST_F(PadAuditionEnginePreparation, LeastRecentlyUsedFilesAreEvictedAboveTheMemoryBudget)
{
    PadAuditionEngineOptions options;
    // Two files of two channels with 4800 floats each make 76800 bytes, so a third file always
    // forces one out.
    options.preparedAudio.memoryBudgetBytes = 2 * 2 * fileFrames * sizeof(float); // two stereo files
    rebuild(options);

    const auto a = sampleRequest(sine("a.wav"), fileFrames);
    const auto b = sampleRequest(sine("b.wav"), fileFrames);
    const auto c = sampleRequest(sine("c.wav"), fileFrames);
    // Only a weak pointer is kept and the returned playback ends with this statement, so from here
    // on the cache alone decides how long the buffer lives.
    std::weak_ptr<const juce::AudioBuffer<float>> aBuffer = engine->preparePadPlayback(a)->audio;
    ASSERT_TRUE(engine->preparePadPlayback(b));
    ASSERT_TRUE(engine->preparePadPlayback(a)); // A is used again: B is now the oldest
    ASSERT_TRUE(engine->preparePadPlayback(c));
    EXPECT_EQ(cache().decodedFileCount(), 2u);
    EXPECT_EQ(decodes(), 3);
    EXPECT_FALSE(aBuffer.expired());

    ASSERT_TRUE(engine->preparePadPlayback(b)); // decoded again; A is the oldest now
    EXPECT_EQ(decodes(), 4);
    // Served from the cache, which shows that decoding B again pushed out A and not C.
    ASSERT_TRUE(engine->preparePadPlayback(c));
    EXPECT_EQ(decodes(), 4);
    EXPECT_TRUE(aBuffer.expired()); // nobody held it, so it went at once
    EXPECT_EQ(cache().retiredBufferCount(), 0u);
}

TEST_F(PadAuditionEnginePreparation, ChopSliceAndPreviewAuditionsLeaveTheSequencerPadsAlone)
{
    const auto a = sine("a.wav");
    const auto b = sine("b.wav");
    ASSERT_EQ(engine->audition(sampleRequest(a, fileFrames, "pad-track-1-2")), PadAuditionEngine::auditionPosted);
    const auto stored = Access::sequencerPad(*engine, 1).audio;
    ASSERT_NE(stored, nullptr);

    // Aims at the same pad as the stored sample but with another file, so an update of the
    // sequencer pad by mistake would change its buffer.
    auto slice = sampleRequest(b, fileFrames, "pad-track-1-2");
    slice.chopSliceAudition = true;
    slice.triggerId = 3;
    EXPECT_EQ(engine->audition(slice), PadAuditionEngine::auditionPosted);
    EXPECT_EQ(engine->audition(sampleRequest(b, fileFrames, "browser-preview")), PadAuditionEngine::auditionPosted);

    EXPECT_EQ(Access::sequencerPad(*engine, 1).audio, stored);
    EXPECT_EQ(Access::publishedSequencerPad(*engine, 1)->audio, stored);
    // The preview's id belongs to no pad, so this also proves that it did not end up in some other
    // slot.
    for (int pad = 0; pad < sequencer::globalPadCount; ++pad)
    {
        if (pad != 1)
        {
            EXPECT_FALSE(Access::sequencerPad(*engine, pad).valid) << pad;
        }
    }

    OfflineAudioDriver driver(*engine, device);
    driver.start();
    driver.renderBlock(256);
    // One block delivers all three commands in the order they were posted. The slice audition
    // carries its trigger id of 3 as the chop slice, while the ordinary audition has 0.
    ASSERT_EQ(handlers.recorded.size(), 3u);
    EXPECT_EQ(handlers.recorded[0].trigger.chopSlice, 0);
    EXPECT_EQ(handlers.recorded[1].trigger.chopSlice, 3);
    EXPECT_EQ(handlers.recorded[2].padTrackId, "browser-preview");
}

TEST(GlobalPadIndex, FollowsGroupAndPadNumbers)
{
    auto engine = makeEngine();
    const struct
    {
        // Ids count groups 1 to 8 and pads 1 to 16, and the index is (group - 1) * 16 + pad - 1,
        // so pad-track-8-16 is 7 * 16 + 15 = 127. Both numbers need their own range check: pad 17
        // of group 1 would otherwise give 16, the index of pad-track-2-1. Ids outside the ranges
        // or of another form give -1.
        const char* id;
        int expected;
    } cases[] = {
        { "pad-track-1-1", 0 },   { "pad-track-1-16", 15 }, { "pad-track-2-1", 16 }, { "pad-track-8-16", 127 },
        { "pad-track-9-1", -1 },  { "pad-track-1-17", -1 }, { "pad-track-0-1", -1 }, { "browser-preview", -1 },
        { "", -1 },               { "pad-track-300-1", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine->globalPadIndexFromPadTrackId(domain::PadTrackId(c.id)), c.expected) << c.id;
}

} // namespace
} // namespace nolk::audio::test
