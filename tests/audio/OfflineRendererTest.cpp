/*
 * Checks the rendering of an arrangement into a WAV file without a live device, first piece by
 * piece and then as a whole. The pieces are the decoding of samples ahead of the render, the stub
 * devices, the conversion of ticks to frames and the effect tail. The fixture then writes a tone,
 * places it as a clip in a short-lived engine and keeps just that engine's saved state as text.
 * makeRun puts the text into a fresh run, which OfflineRenderer turns into a file. The tests read
 * that file back from disk and compare it with the tone, or check that a refused or stopped run
 * left neither a file nor a log line.
 */
#include "audio/engine/OfflineArrangementRun.h"
#include "audio/engine/OfflineAudioIODevice.h"
#include "audio/engine/OfflineEffectTail.h"
#include "audio/engine/OfflineRenderLength.h"
#include "audio/engine/OfflineRenderStop.h"
#include "audio/engine/OfflineRenderer.h"
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PrefetchedSampleDecodes.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFileCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace nolk::audio
{
namespace
{

// --- Samples decoded before the render -----------------------------------------------------

// Many files, one of them named twice, a missing one and one that is no audio: each audio file
// is decoded once, several at a time, into what a decode on its own gives; the decoder answers
// with those very buffers and decodes anything else (or a different bound) as usual.
TEST(PrefetchedSampleDecodes, DecodesEachFileOnceAndAnswersWithIt)
{
    nolk::test::TemporaryFolder folder;
    std::vector<juce::File> files;
    for (int index = 0; index < 12; ++index)
    {
        nolk::test::GeneratedAudio audio;
        audio.numFrames = 1000 + 37 * index;
        audio.bitsPerSample = 32;
        audio.sample = [index](int channel, std::int64_t frame) {
            // A ramp of 101 steps from -0.5 to about 0.49, whose slope depends on the file and
            // whose start depends on the channel. At frame 0 of file 0 the left channel holds -0.5
            // and the right about -0.49, so swapped files or channels would show in the comparison
            // below.
            return static_cast<float>((frame * (index + 1) + channel) % 101) / 101.0f - 0.5f;
        };
        files.push_back(folder.file("sample-" + juce::String(index) + ".wav"));
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(files.back(), audio));
    }
    // The twelfth file exists on disk but is held back from the list, so that the decoder can be
    // asked for a file it was never given in advance.
    const auto later = files.back();
    files.pop_back();
    files.push_back(files.front());
    files.push_back(folder.file("missing.wav"));
    const auto text = folder.file("notes.wav");
    // The name ends in .wav, so only the content can tell that this is no audio.
    ASSERT_TRUE(text.replaceWithText("not audio"));
    files.push_back(text);

    PrefetchedSampleDecodes prefetched(48000);
    prefetched.decode(files);
    // The list has 14 entries: 11 different audio files, the first of them again, the missing file
    // and the text. Only the 11 may count.
    EXPECT_EQ(prefetched.decodedFileCount(), 11u);

    const auto decoder = prefetched.decoder();
    for (int index = 0; index < 11; ++index)
    {
        const auto& file = files[static_cast<std::size_t>(index)];
        const auto first = decoder(file, 48000);
        ASSERT_NE(first.audio, nullptr) << index;
        EXPECT_EQ(decoder(file, 48000).audio, first.audio) << "shared, not decoded again";
        // A decode outside the prefetch is the yardstick: the lengths and then each sample must be
        // equal, without tolerance, so decoding on several threads may not alter anything.
        const auto alone = decodeWholeSampleFile(file, 48000);
        ASSERT_EQ(first.audio->getNumSamples(), alone.audio->getNumSamples());
        for (int channel = 0; channel < alone.audio->getNumChannels(); ++channel)
            for (int frame = 0; frame < alone.audio->getNumSamples(); ++frame)
                ASSERT_EQ(first.audio->getSample(channel, frame), alone.audio->getSample(channel, frame));
        // The bound belongs to the match as much as the file does. Even file 0, whose 1000 frames
        // fit into a bound of 1000, must not be answered with the buffer decoded for 48000.
        EXPECT_NE(decoder(file, 1000).audio, first.audio) << "another bound decodes again";
    }
    EXPECT_NE(decoder(later, 48000).audio, nullptr);
    EXPECT_EQ(decoder(text, 48000).audio, nullptr);
}

// The stop is asked by every decoding thread before each block: once it says stop, no file
// decodes further and what was cut short is left out.
TEST(PrefetchedSampleDecodes, AStopLeavesWhatIsNotDecodedYetOut)
{
    nolk::test::TemporaryFolder folder;
    std::vector<juce::File> files;
    for (int index = 0; index < 12; ++index)
    {
        nolk::test::GeneratedAudio audio;
        audio.numChannels = 1;
        // 65537 frames are one block of 65536 and a second one holding a single frame, so a file
        // needs two questions to the stop before it is complete.
        audio.numFrames = (1 << 16) + 1; // two decode blocks
        audio.sample = [](int, std::int64_t) { return 0.25f; };
        files.push_back(folder.file("long-" + juce::String(index) + ".wav"));
        ASSERT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(files.back(), audio));
    }

    // Atomic because the decoding threads count their questions concurrently.
    std::atomic<int> asked { 0 };
    PrefetchedSampleDecodes prefetched(1 << 20);
    // The first four questions are answered with "go on" and the fifth and later ones with "stop".
    // As the answer never goes back, a thread that asks late is stopped as well.
    prefetched.decode(files, [&asked] { return ++asked > 4; });
    EXPECT_LE(prefetched.decodedFileCount(), 2u) << "four blocks were allowed, two per file";
    EXPECT_LE(asked.load(), 4 + 12) << "each file asks once more at most";

    // The same files without a stop all decode, which shows that the low count above comes from
    // the stop and not from the files or the bound.
    PrefetchedSampleDecodes unstopped(1 << 20);
    unstopped.decode(files, [] { return false; });
    EXPECT_EQ(unstopped.decodedFileCount(), 12u);
}

// --- The stub devices ---------------------------------------------------------------------

TEST(OfflineAudioIODevice, AnswersWithItsOneSetupAndNeverPlays)
{
    // Bits 0 and 1 stand for the left and right output; the devices must hand back this same set
    // as their active channels.
    juce::BigInteger outputs;
    outputs.setRange(0, 2, true);
    OfflineBounceAudioIODevice bounce(48000.0, 512, outputs);
    OfflineRenderAudioIODevice render(44100.0, 512, outputs);

    const struct
    {
        // Held as the base type so that both devices go through the same checks; only the name and
        // the rate differ between the rows.
        OfflineAudioIODevice& device;
        const char* name;
        double rate;
    } cases[] = { { bounce, "Offline Bounce", 48000.0 }, { render, "Offline Render", 44100.0 } };
    for (const auto& c : cases)
    {
        auto& device = c.device;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device.getName(), c.name);
        EXPECT_EQ(device.getTypeName(), "Offline");
        EXPECT_EQ(device.getOutputChannelNames(), juce::StringArray({ "Left", "Right" }));
        EXPECT_TRUE(device.getInputChannelNames().isEmpty());
        EXPECT_EQ(device.getAvailableSampleRates(), juce::Array<double>({ c.rate }));
        EXPECT_EQ(device.getAvailableBufferSizes(), juce::Array<int>({ 512 }));
        EXPECT_EQ(device.getDefaultBufferSize(), 512);
        EXPECT_EQ(device.getCurrentBufferSizeSamples(), 512);
        EXPECT_EQ(device.getCurrentSampleRate(), c.rate);
        EXPECT_EQ(device.getCurrentBitDepth(), 32);
        EXPECT_EQ(device.getActiveOutputChannels(), outputs);
        EXPECT_TRUE(device.getActiveInputChannels().isZero());
        EXPECT_EQ(device.getOutputLatencyInSamples(), 0);
        EXPECT_EQ(device.getInputLatencyInSamples(), 0);

        // Asks for a rate and a block size the device does not have. An empty string means no
        // error, and the checks after it show that the request changed nothing: 64 frames were
        // asked for and 512 remain.
        EXPECT_TRUE(device.open({}, {}, 96000.0, 64).isEmpty());
        device.start(nullptr);
        device.close();
        // Still open although close() was just called, and not playing although start() was:
        // neither call changes what the device reports.
        EXPECT_TRUE(device.isOpen());
        EXPECT_FALSE(device.isPlaying());
        EXPECT_TRUE(device.getLastError().isEmpty());
        EXPECT_EQ(device.getCurrentSampleRate(), c.rate);
        EXPECT_EQ(device.getCurrentBufferSizeSamples(), 512);
    }
}

// --- Lengths --------------------------------------------------------------------------------

TEST(OfflineRenderLength, TicksBecomeFramesAtTheTempo)
{
    const struct
    {
        std::int64_t ticks;
        double tempo;
        double rate;
        double frames;
    } cases[] = {
        { 1, 120.0, 44100.0, 230.0 },          // 229.6875 rounds up
        { 384, 120.0, 48000.0, 96000.0 },      // one 4/4 bar
        { 4 * 384, 120.0, 44100.0, 352800.0 }, // four bars
        { 384, 0.0, 48000.0, 96000.0 },        // a tempo not above 0 counts as 120
        { 384, -60.0, 48000.0, 96000.0 },
        { 384, 60.0, 48000.0, 192000.0 },
        { 700 * 192, 120.0, 44100.0, 30870000.0 }, // 700 s: nothing is cut at 10 minutes
        { 0, 120.0, 44100.0, 1.0 },                // at least one frame
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks at " << c.tempo << " BPM, " << c.rate << " Hz");
        // The range starts at tick 1000, so only the distance between the two ticks may count. At
        // 60 BPM the 384 ticks are four beats of one second each, which makes 4 * 48000 = 192000
        // frames.
        EXPECT_EQ(OfflineRenderLength::rangeFrames(1000, 1000 + c.ticks, c.tempo, c.rate), c.frames);
    }
    // Ticks far apart do not overflow.
    EXPECT_GT(OfflineRenderLength::rangeFrames(std::numeric_limits<std::int64_t>::min(),
                                               std::numeric_limits<std::int64_t>::max(), 120.0, 44100.0),
              1.0e20);
    // These two lengths return in the tail tests below: 30 s is the longest tail they allow
    // (1323000 frames), and 0.15 s is what is kept after the last audible block (6615 frames).
    EXPECT_EQ(OfflineRenderLength::secondsFrames(30.0, 44100.0), 1323000);
    EXPECT_EQ(OfflineRenderLength::secondsFrames(0.15, 44100.0), 6615);
}

// --- Effect tail ----------------------------------------------------------------------------

juce::AudioBuffer<float> blockOf(float level, int frames = 512)
{
    juce::AudioBuffer<float> block(2, frames);
    block.clear();
    // Only channel 1 carries the level while channel 0 stays silent, so a tail that listened to
    // the first channel alone would end too early.
    for (int frame = 0; frame < frames; ++frame)
        block.setSample(1, frame, level);
    return block;
}

// Feeds blocks of the level until the tail ends; returns how many it took.
int runTail(OfflineEffectTail& tail, const std::function<float(std::int64_t renderedFrames)>& levelAt)
{
    int blocks = 0;
    // The tail decides both the size of the next block and the end: 0 frames means it wants no
    // more. Each block must therefore be appended before the next size is asked for, or the loop
    // would not advance.
    while (const int frames = tail.nextBlockFrames(512))
    {
        // levelAt gets the frames rendered before this block, so a level that changes at 10 * 512
        // changes exactly at the eleventh block.
        EXPECT_TRUE(tail.append(blockOf(levelAt(tail.renderedFrames()), frames), frames));
        ++blocks;
    }
    return blocks;
}

// A peak equal to the threshold still counts as silence. 86 blocks are 44032 frames, short of the
// 44100 in one second, so the 87th block has to be rendered before the tail may end. Of these
// 44544 frames just 6615 are kept.
TEST(OfflineEffectTail, SilenceEndsItAfterOneSecondAndKeepsAFewHundredths)
{
    OfflineEffectTail tail(44100.0, 1323000);
    runTail(tail, [](std::int64_t) { return OfflineEffectTail::audiblePeak; }); // not above the threshold
    EXPECT_EQ(tail.renderedFrames(), 87 * 512); // the first block count reaching 44100
    EXPECT_EQ(tail.keptFrames(), 6615);
}

// Ten blocks at 0.01 are audible and give 5120 frames; the silence after them ends the tail. The
// kept length counts from the end of the last audible block: 5120 + 6615 = 11735 frames.
TEST(OfflineEffectTail, ARingingSoundKeepsItGoingUntilItDies)
{
    OfflineEffectTail tail(44100.0, 1323000);
    runTail(tail, [](std::int64_t rendered) { return rendered < 10 * 512 ? 0.01f : 0.0f; });
    EXPECT_EQ(tail.keptFrames(), 10 * 512 + 6615);
    // The last audible frame must have survived both the growth of the buffer and the cut at the
    // end.
    EXPECT_FLOAT_EQ(tail.audio().getSample(1, 10 * 512 - 1), 0.01f);
}

// The level never falls, so only the limit can end this tail. 2583 whole blocks make 1322496
// frames, which leaves 504 for the last one: a block is shortened so that the limit is met exactly
// and not passed.
TEST(OfflineEffectTail, ADroneStopsAtTheLongestTail)
{
    OfflineEffectTail tail(44100.0, 1323000);
    runTail(tail, [](std::int64_t) { return 0.5f; });
    EXPECT_EQ(tail.renderedFrames(), 1323000);
    EXPECT_EQ(tail.keptFrames(), 1323000);
    EXPECT_EQ(tail.nextBlockFrames(512), 0);
}

// With a limit of 0 not even a first block is asked for, so there is nothing to keep either.
TEST(OfflineEffectTail, NoRoomMeansNoTail)
{
    OfflineEffectTail tail(44100.0, 0);
    EXPECT_EQ(tail.nextBlockFrames(512), 0);
    EXPECT_EQ(tail.keptFrames(), 0);
}

// The size needed wins over the growth step, and the maximum wins over both. 4096 grows by 2048 to
// 6144, but to 20000 if that many are needed; 1000000 would grow to 1500000 and is held at
// 1323000. Half of 512 is only 256, so there the smallest step of 512 applies.
TEST(OfflineEffectTail, ItsBufferGrowsByHalfItsSizeAtLeast512)
{
    const struct
    {
        std::int64_t current, needed, maximum, grown;
    } cases[] = {
        { 0, 512, 1323000, 512 },        { 512, 1024, 1323000, 1024 },      { 1024, 1536, 1323000, 1536 },
        { 4096, 4608, 1323000, 6144 },   { 4096, 20000, 1323000, 20000 },   { 1000000, 1000512, 1323000, 1323000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfflineEffectTail::grownSize(c.current, c.needed, c.maximum), c.grown)
            << c.current << " for " << c.needed;
}

// --- The arrangement run --------------------------------------------------------------------

constexpr std::uint64_t renderedTrackId = 7;

// A run of one clip of a 0.5 sine on track 7 from tick 0, rendering into "renders".
class OfflineArrangementRunTest : public testing::Test
{
protected:
    // The tone lasts 88200 frames at 44100 Hz, which is two seconds or 384 ticks at 120 BPM, just
    // the length of the clip. The render therefore needs no change of speed, and the tests can
    // compare its output with the tone frame by frame.
    OfflineArrangementRunTest()
    {
        nolk::test::GeneratedAudio tone;
        tone.sampleRate = 44100.0;
        tone.numChannels = 2;
        tone.numFrames = 88200;
        tone.bitsPerSample = 32;
        tone.sample = nolk::test::GeneratedAudioFiles::sine(440.0, 44100.0, 0.5f);
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(folder.file("assets/tone.wav"), tone));

        auto source = std::make_unique<PadAuditionEngine>(PadAuditionEngineOptions {});
        auto& arrangement = source->sequencerArrangement();
        sequencer::AudioAssetMetadata asset;
        asset.audioAssetId = 1;
        asset.sourceLengthSamples = 88200;
        asset.sourceSampleRate = 44100.0;
        asset.numChannels = 2;
        // A path relative to the test folder; resolveTimelineFile in makeRun turns it back into
        // the file written above.
        asset.asset.packageRelativeAssetPath = "assets/tone.wav";
        EXPECT_TRUE(arrangement.registerAudioAssetMetadata(asset));
        const auto lane = arrangement.createAudioLane(renderedTrackId, false);
        EXPECT_NE(arrangement.createAudioClip(lane, 1, 0, 384, 0, 88200), 0u);
        // The engine ends with the constructor. The runs get this text and nothing else of it, so
        // each render has to rebuild the arrangement from the saved state.
        sequencerState = source->saveSequencerStateJson();
    }

    std::unique_ptr<OfflineArrangementRun> makeRun(std::int64_t endTick)
    {
        // Each refusal gets a text of its own, so a test can tell from the message at which step a
        // run gave up. A test changes the fields it is about before it renders.
        auto run = std::make_unique<OfflineArrangementRun>();
        run->texts.logLabel = "Offline test:";
        run->texts.engineRefused = "engine refused";
        run->texts.playbackRefused = "playback refused";
        run->texts.fileNotCreated = "not created";
        run->texts.fileNotWritten = "not written";
        run->sampleRate = 44100.0;
        run->sequencerStateJson = sequencerState;
        run->endTick = endTick;
        run->routing = std::make_unique<MixerRoutingSnapshot>();
        run->routing->audioTrackRouteCount = 1;
        // The route must name the track the clip's lane was created for, or the mix would have no
        // route for the clip.
        run->routing->audioTrackRoutes[0].trackId = renderedTrackId;
        // Captures the fixture, which must therefore outlive the run; this matters for the run
        // rendered on another thread further down.
        run->resolveTimelineFile = [this](const domain::AudioAssetReference& reference) {
            return folder.file(reference.packageRelativeAssetPath);
        };
        // The folder is not created here, so a successful render has to make it.
        run->folder = folder.file("renders");
        run->fileStem = "timeline-render";
        return run;
    }

    juce::Array<juce::File> rendered() const { return folder.file("renders").findChildFiles(juce::File::findFiles, false); }

    nolk::test::TemporaryFolder folder;
    std::string sequencerState;
    nolk::test::CapturingLogger logger;
};

// Both passes use the same stem and folder, so the second one has to move on to "(2)" and leave
// the first file alone.
TEST_F(OfflineArrangementRunTest, StreamsTheRangeIntoTheNextFreeFile)
{
    for (const char* name : { "timeline-render.wav", "timeline-render(2).wav" })
    {
        auto run = makeRun(384);
        const auto result = OfflineRenderer().renderArrangement(*run);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.file, folder.file("renders").getChildFile(name));
        EXPECT_EQ(result.rangeFrames, 88200);
        EXPECT_EQ(result.frames, 88200);

        // The mix as it is: the device's DC blocker, trim and soft clip stay out of the file.
        const auto wav = nolk::test::CheckedWav::read(result.file);
        EXPECT_TRUE(wav.isStereoFloat(44100.0, 88200));
        EXPECT_EQ(wav.peak, result.peak);
        const auto source = nolk::test::CheckedWav::read(folder.file("assets/tone.wav"));
        // Every seventh frame is compared, 12600 for each channel, and for exact equality: any
        // gain or filter on the way would show.
        for (int channel = 0; channel < 2; ++channel)
            for (int frame = 0; frame < 88200; frame += 7)
                ASSERT_EQ(wav.audio.getSample(channel, frame), source.audio.getSample(channel, frame)) << frame;
        EXPECT_EQ(result.health.callbackBlocks, 173u); // 172 whole blocks and one of 136 frames
    }
    const auto lines = logger.linesStartingWith("Offline test:");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].startsWith("Offline test: frames=88200 peak=0.")) << lines[0];
    // Nothing in this run renders a tail, so the log line must not mention one.
    EXPECT_FALSE(lines[0].contains("detectedTailFrames"));
    EXPECT_TRUE(lines[0].endsWith(" blocks=173")) << lines[0];
}

TEST_F(OfflineArrangementRunTest, ARangeBeyondTheLimitFailsNamingItAndRendersNothing)
{
    // 700 s at 44100 Hz against a limit of 10 minutes: a failure, never 26,460,000 frames.
    auto tooLong = makeRun(700 * 192);
    tooLong->maximumFrames = 26460000;
    const auto refused = OfflineRenderer().renderArrangement(*tooLong);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "The selected range would render 30870000 frames, more than the limit of 26460000 "
                               "frames (600 s at 44100 Hz), so nothing was rendered.");
    // No block was rendered at all: the length is checked before the engine starts to work, not
    // while the file grows.
    EXPECT_EQ(refused.health.callbackBlocks, 0u);
    EXPECT_TRUE(rendered().isEmpty());
    EXPECT_TRUE(logger.linesStartingWith("Offline test:").empty());

    // Up to the limit the range is rendered whole.
    auto atLimit = makeRun(384);
    atLimit->maximumFrames = 88200;
    const auto whole = OfflineRenderer().renderArrangement(*atLimit);
    ASSERT_TRUE(whole.ok) << whole.message;
    EXPECT_TRUE(nolk::test::CheckedWav::read(whole.file).isStereoFloat(44100.0, 88200));

    auto justOver = makeRun(384);
    // The limit itself is still allowed, as the run before this shows; a single frame more than
    // the limit is refused.
    justOver->maximumFrames = 88199;
    EXPECT_FALSE(OfflineRenderer().renderArrangement(*justOver).ok);
    EXPECT_EQ(rendered().size(), 1);
}

TEST_F(OfflineArrangementRunTest, ARateThatIsNoUsableNumberBecomesOneItCanWrite)
{
    const struct
    {
        double asked;
        double written;
        // A tick lasts 1/192 s at 120 BPM. 44100 / 192 = 229.69 gives 230 frames, 384000 / 192
        // gives 2000 and 8000 / 192 = 41.67 gives 42. A rate that is not finite or not above 0
        // falls back to 44100, the others are moved to the nearest limit.
        std::int64_t frames; // of one tick at 120 BPM
    } cases[] = {
        { std::numeric_limits<double>::quiet_NaN(), 44100.0, 230 },
        { -48000.0, 44100.0, 230 },
        { std::numeric_limits<double>::infinity(), 44100.0, 230 },
        { 1.0e12, 384000.0, 2000 },
        { 100.0, 8000.0, 42 },
    };
    for (const auto& c : cases)
    {
        auto run = makeRun(1);
        run->sampleRate = c.asked;
        const auto result = OfflineRenderer().renderArrangement(*run);
        ASSERT_TRUE(result.ok) << c.asked << ": " << result.message;
        EXPECT_TRUE(nolk::test::CheckedWav::read(result.file).isStereoFloat(c.written, c.frames)) << c.asked;
    }
}

TEST_F(OfflineArrangementRunTest, EveryRefusalLeavesNoFile)
{
    // A range of no ticks is refused here, although rangeFrames on its own would answer with at
    // least one frame.
    auto emptyRange = makeRun(0);
    EXPECT_EQ(OfflineRenderer().renderArrangement(*emptyRange).message, "Selected clips have no renderable range.");

    auto badState = makeRun(384);
    badState->sequencerStateJson = "{ not json";
    EXPECT_EQ(OfflineRenderer().renderArrangement(*badState).message, "engine refused");

    auto nothingSelected = makeRun(384);
    // Selecting reports failure by returning a text, and that text becomes the message of the
    // result unchanged.
    nothingSelected->selectItems = [](sequencer::SequencerArrangementEngine&, MixerRoutingSnapshot&) {
        return std::string("nothing selected");
    };
    EXPECT_EQ(OfflineRenderer().renderArrangement(*nothingSelected).message, "nothing selected");

    // A folder that cannot be made.
    ASSERT_TRUE(folder.file("blocked").replaceWithText("a file, not a folder"));
    auto blocked = makeRun(384);
    // The parent of the folder is an ordinary file, so the folder cannot be created below it.
    blocked->folder = folder.file("blocked").getChildFile("renders");
    EXPECT_EQ(OfflineRenderer().renderArrangement(*blocked).message, "not created");

    EXPECT_TRUE(rendered().isEmpty());
    EXPECT_TRUE(logger.linesStartingWith("Offline test:").empty());
}

TEST_F(OfflineArrangementRunTest, AStopInScopeEndsTheRunBetweenBlocksAndLeavesNoFile)
{
    // Asked before each of the clip's two decode blocks, once the clips are decoded, then before
    // each block of the range and of the tail: the stop ends the run at the question it answers.
    const struct
    {
        const char* description;
        // Questions 1 and 2 fall into the decoding, 3 comes after it and 4 before the first block.
        // A stop at 20 thus comes before the 17th block, with 16 of the 173 already rendered.
        int stopAt;
    } cases[] = {
        { "while the clip decodes", 2 },
        { "once the clip is decoded", 3 },
        { "in the range", 20 },
    };
    for (const auto& c : cases)
    {
        int asked = 0;
        // It applies until the end of this pass of the loop, so it has to exist before the render
        // and is gone before the next case sets its own.
        const ScopedOfflineRenderStop stop([&asked, &c] { return ++asked >= c.stopAt; });
        auto run = makeRun(384);
        const auto stopped = OfflineRenderer().renderArrangement(*run);
        EXPECT_FALSE(stopped.ok) << c.description;
        EXPECT_EQ(stopped.message, "The render was stopped.") << c.description;
        // A stop at question 2 cuts the decoding short, yet the run still asks once more after it
        // and ends there. That is why the count is 3 and not 2; the later stops end the run at
        // their own question.
        EXPECT_EQ(asked, std::max(c.stopAt, 3)) << c.description << ": asked no more after the stop";
        EXPECT_TRUE(rendered().isEmpty()) << c.description;
    }

    // Out of scope, and on another thread, nothing stops.
    const ScopedOfflineRenderStop always([] { return true; });
    std::thread other([this] {
        auto run = makeRun(384);
        EXPECT_TRUE(OfflineRenderer().renderArrangement(*run).ok);
    });
    // Joined first, because the thread uses the fixture and its file must be finished before the
    // files are counted.
    other.join();
    EXPECT_EQ(rendered().size(), 1);
}

} // namespace
} // namespace nolk::audio
