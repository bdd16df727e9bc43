/*
 * Renders one pad through PadResampleRenderer and checks the printed WAV's length, format and
 * location, and the failure messages. Most tests write a generated sample, build a request for it
 * and render it with fake insert and live-rack stages. The fakes report to one StageLog in the
 * fixture, so a test can compare the result with what the stages received and see that none
 * outlived the render. The rack fake's decay factor sets the kind of tail under test: none, fading
 * or endless. Two tests print through the engine's own operation, and one of them also uses the
 * standard stages.
 */
#include "audio/engine/PadResampleRenderer.h"
#include "audio/files/PrivateTemporaryFolder.h"
#include "tests/audio/PadAuditionEngineTestHelpers.h"
#include "tests/audio/RecordingInstrumentHost.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/IdleExternalPluginHost.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace nolk::audio::test
{
namespace
{

// What the private processors of one render saw, and how many of them are alive.
struct StageLog
{
    // Raised and lowered by the constructors and destructors of both fakes, so 0 after a render
    // means every stage it created is gone, on failure paths too.
    int liveStages { 0 };
    double preparedRate { 0.0 };
    int preparedBlockSize { 0 };
    int largestProcessedBlock { 0 };
    // Counted from the start of the render across blocks; -1 means no non-zero sample ever
    // arrived.
    std::int64_t lastInputFrame { -1 }; // the last frame the voice sounded in
    float lastInputLevel { 0.0f };
};

// Accepts every chain, hosted inserts included, and leaves the audio untouched, so a failure in a
// test that uses it comes from the renderer's own checks and not from an insert.
class CountingInsertStage final : public PadResampleInsertStage
{
public:
    explicit CountingInsertStage(StageLog& stageLog) : log(stageLog) { ++log.liveStages; }
    ~CountingInsertStage() override { --log.liveStages; }
    bool prepare(const MixerInsertChainSnapshot&, double, int, int, double, std::string&) override { return true; }
    void process(const MixerInsertChainSnapshot&, juce::AudioBuffer<float>&, int, int, double) override {}

private:
    StageLog& log;
};

// A rack that keeps ringing after its input stops: each sample decays the last output by a
// factor, like a reverb tail; a factor of 1 rings for ever.
class RingingLiveRack final : public PadResampleLiveRack
{
public:
    // With a factor of 0 the ring is zero as soon as the input is, so the rack just copies the
    // first channel to both outputs.
    RingingLiveRack(StageLog& stageLog, float decayFactor) : log(stageLog), decay(decayFactor) { ++log.liveStages; }
    ~RingingLiveRack() override { --log.liveStages; }
    void prepare(double sampleRate, int blockSize, int) override
    {
        log.preparedRate = sampleRate;
        log.preparedBlockSize = blockSize;
    }
    void setControls(const live::LiveEffectsSnapshot&) override {}
    void process(juce::AudioBuffer<float>& buffer, int numSamples, const PadResampleTransport&) override
    {
        log.largestProcessedBlock = std::max(log.largestProcessedBlock, numSamples);
        for (int frame = 0; frame < numSamples; ++frame)
        {
            const float in = buffer.getSample(0, frame);
            if (std::abs(in) > 0.0f)
            {
                // The block offset is added to the frames of earlier blocks, which makes the
                // position comparable with the length of the whole print.
                log.lastInputFrame = framesSeen + frame;
                log.lastInputLevel = std::abs(in);
            }
            // Any non-zero input replaces the ring instead of mixing with it, so the tail starts
            // at exactly lastInputLevel and its length can be computed from that one value.
            ring = std::abs(in) > 0.0f ? in : ring * decay;
            buffer.setSample(0, frame, ring);
            buffer.setSample(1, frame, ring);
        }
        // Advances only after the loop, because the loop uses it as the position of the block's
        // first frame.
        framesSeen += numSamples;
    }

private:
    StageLog& log;
    float decay;
    float ring { 0.0f };
    std::int64_t framesSeen { 0 };
};

class PadResampleRenderTest : public testing::Test
{
protected:
    static constexpr double rate = 44100.0;

    // Callers must pass the same frame count to request(). The write is checked with EXPECT
    // because the ASSERT macros return void and cannot be used in a function that returns a file.
    juce::File sampleFile(const std::string& name, nolk::test::SampleGenerator generator, int frames = 44100,
                          int channels = 1)
    {
        const auto file = workspace.file(name);
        nolk::test::GeneratedAudio audio;
        audio.sampleRate = rate;
        audio.numChannels = channels;
        audio.numFrames = frames;
        audio.bitsPerSample = 32;
        audio.sample = std::move(generator);
        EXPECT_TRUE(nolk::test::GeneratedAudioFiles::writeWav(file, audio));
        return file;
    }

    // Source and output share one rate, so without a pitch change one source frame becomes one
    // printed frame and the expected lengths stay simple sums.
    PadResampleRenderRequest request(const juce::File& file, int frames = 44100)
    {
        PadResampleRenderRequest made;
        made.auditionRequest = sampleRequest(file, frames);
        made.auditionRequest.sampleMetadata.sampleRate = rate;
        made.globalPadIndex = 0;
        made.sampleRate = rate;
        return made;
    }

    PadResampleStages stages(float decay = 0.0f)
    {
        PadResampleStages made;
        // The factories capture the fixture and run during the render; each call makes a new stage
        // that writes to the same log.
        made.makeInsertStage = [this] { return std::make_unique<CountingInsertStage>(log); };
        made.makeLiveRack = [this, decay] { return std::make_unique<RingingLiveRack>(log, decay); };
        return made;
    }

    PadResampleRenderResult render(const PadResampleRenderRequest& made, PadResampleStages with,
                                   const ExternalPluginInsertProcessor* host = nullptr)
    {
        // The renderer is a temporary, destroyed before this helper returns, so liveStages can be
        // read straight after the call.
        return PadResampleRenderer(*engine, host, std::move(with), output).render(made);
    }

    juce::Array<juce::File> outputFiles() const
    {
        return output.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    }

    struct ReadBack
    {
        int channels { 0 };
        double sampleRate { 0.0 };
        int bits { 0 };
        bool isFloat { false };
        std::int64_t frames { 0 };
    };
    static ReadBack readBack(const juce::File& file)
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        return { static_cast<int>(reader->numChannels), reader->sampleRate, static_cast<int>(reader->bitsPerSample),
                 reader->usesFloatingPointData, reader->lengthInSamples };
    }

    // Must stay declared before output, whose initializer asks this folder for its path.
    nolk::test::TemporaryFolder workspace;
    juce::File output { workspace.file("renders") };
    std::unique_ptr<PadAuditionEngine> engine { makeEngine() };
    StageLog log;
};

TEST_F(PadResampleRenderTest, AnOctaveUpPrintsHalfTheLengthPlusTheKeptTailAsStereoFloat)
{
    const auto file = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f));
    auto made = request(file);
    made.auditionRequest.pitchSemitones = 12;

    const auto result = render(made, stages());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(result.file.getParentDirectory(), output);
    EXPECT_EQ(result.sampleRate, rate);
    EXPECT_EQ(result.numChannels, 2);
    // An octave up reads 44100 frames in 22050, and 25 ms at 44100 Hz is 1102.5 frames, rounded up
    // to 1103.
    EXPECT_NEAR(static_cast<double>(result.lengthInSamples), 22050.0 + 1103.0, 3.0);
    EXPECT_DOUBLE_EQ(result.durationSeconds, static_cast<double>(result.lengthInSamples) / rate);

    const auto back = readBack(result.file);
    EXPECT_EQ(back.channels, 2); // from a mono source
    EXPECT_EQ(back.sampleRate, rate);
    EXPECT_EQ(back.bits, 32);
    EXPECT_TRUE(back.isFloat);
    EXPECT_EQ(back.frames, result.lengthInSamples);
    EXPECT_EQ(log.liveStages, 0);
}

TEST_F(PadResampleRenderTest, TheEngineOperationPrintsIntoThePrivateTemporaryFolder)
{
    const auto file = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    const auto result = engine->renderPadResampleToTemporaryFile(request(file, 4410));
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.file.getParentDirectory(), PrivateTemporaryFolder::forCurrentUser().folder());
    // This print lands outside the test's workspace, so the test has to delete it itself.
    EXPECT_TRUE(result.file.deleteFile());
}

TEST_F(PadResampleRenderTest, ASilentPrintKeepsItsNominalLength)
{
    const auto file = sampleFile("silence.wav", nolk::test::GeneratedAudioFiles::silence());
    auto made = request(file);
    made.auditionRequest.pitchSemitones = 12;
    const auto result = render(made, stages());
    ASSERT_TRUE(result.ok) << result.message;
    const auto playback = engine->preparePadPlaybackUncached(made.auditionRequest);
    ASSERT_TRUE(playback.has_value());
    // Halving rounds up: a region of 44100 frames gives 22050, one of 44101 would give 22051.
    // Silence is neither trimmed nor given the 25 ms that follow audible sound.
    EXPECT_EQ(result.lengthInSamples, (playback->regionLengthSamples + 1) / 2); // N, no tail
    EXPECT_NEAR(static_cast<double>(result.lengthInSamples), 22050.0, 1.0);
}

TEST_F(PadResampleRenderTest, RatesAndBlockSizesAreLimitedNotRefused)
{
    const auto file = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    auto made = request(file, 4410);
    // Both values lie below the lower limits and are raised, to 8000 Hz and 64 frames. The result,
    // the file and the rack must all agree on the raised rate.
    made.sampleRate = 4000.0;
    made.blockSize = 10;
    const auto result = render(made, stages());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.sampleRate, 8000.0);
    EXPECT_EQ(readBack(result.file).sampleRate, 8000.0);
    EXPECT_EQ(log.preparedRate, 8000.0);
    EXPECT_EQ(log.preparedBlockSize, 64);
    EXPECT_EQ(log.largestProcessedBlock, 64);
}

TEST_F(PadResampleRenderTest, ATailEndsTwentyFiveMillisecondsAfterItFallsSilent)
{
    const auto file = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    const float decay = 0.999f;
    const auto result = render(request(file, 4410), stages(decay));
    ASSERT_TRUE(result.ok) << result.message;

    // The voice's last level decays below 0.00003 after this many samples; 25 ms are kept.
    ASSERT_GT(log.lastInputFrame, 4000);
    // Solves level * 0.999^n = 0.00003 for n. A last level of 0.5 gives 9716.3, so 9716 samples
    // stay above the threshold.
    const auto decaySamples = std::floor(std::log(0.00003 / log.lastInputLevel) / std::log(0.999));
    // The added 1 turns a frame index into a length. With a last input at frame 4409 and level 0.5
    // this is 4409 + 9716 + 1 + 1103 = 15229.
    const auto expected = static_cast<double>(log.lastInputFrame) + decaySamples + 1 + 1103;
    EXPECT_NEAR(static_cast<double>(result.lengthInSamples), expected, 2.0);
    EXPECT_GT(result.lengthInSamples, log.lastInputFrame + 2000); // the tail is in the print
}

TEST_F(PadResampleRenderTest, ATailNeverOutlastsTwoSecondsAfterTheRegion)
{
    const auto file = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    const auto result = render(request(file, 4410), stages(1.0f));
    ASSERT_TRUE(result.ok) << result.message;
    // A factor of 1 never falls silent, so only the limit ends the print: 2 s at 44100 Hz is 88200
    // frames after the region.
    EXPECT_EQ(result.lengthInSamples, 4410 + 88200);
}

TEST_F(PadResampleRenderTest, EachFailureHasItsOwnMessageAndLeavesNoFileOrProcessor)
{
    const auto present = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    // Exists but holds no audio, which separates the "could not be prepared" case from the missing
    // file.
    const auto garbage = workspace.file("garbage.wav");
    ASSERT_TRUE(garbage.replaceWithText("this is not audio"));
    auto hostedInsert = request(present, 4410);
    hostedInsert.insertChain.count = 1;
    hostedInsert.insertChain.inserts[0].active = 1;
    hostedInsert.insertChain.inserts[0].externalPlugin = 1;
    auto overCap = request(present, 4410);
    // The limit is compared with the longest possible print, 4410 + 88200 = 92610 frames, although
    // this rack has no tail and would print far less.
    overCap.maximumOutputFrames = 1000;

    struct Case
    {
        const char* name;
        PadResampleRenderRequest made;
        std::string message;
    };
    // Valid pad indices run from 0 to 127, so -1 and 128 are the nearest values outside on either
    // side.
    auto below = request(present, 4410);
    below.globalPadIndex = -1;
    auto above = request(present, 4410);
    above.globalPadIndex = 128;
    const Case cases[] = {
        { "index -1", below, "Selected pad is not available for resampling." },
        { "index 128", above, "Selected pad is not available for resampling." },
        { "deleted", request(workspace.file("deleted.wav"), 4410), "Selected pad sample is missing." },
        { "unreadable", request(garbage, 4410), "Selected pad sample could not be prepared." },
        { "hosted insert", hostedInsert,
          "RESAMPLE needs an external plugin host to print this pad's external plugin inserts." },
        { "over the cap", overCap,
          "The resampled pad would be 92610 frames long, more than the limit of 1000 frames, so it was not "
          "rendered." },
    };
    for (const auto& failing : cases)
    {
        // Stages are built anew for each case because render() takes them over. No host is passed,
        // which is what the hosted insert case relies on.
        const auto result = render(failing.made, stages());
        EXPECT_FALSE(result.ok) << failing.name;
        EXPECT_EQ(result.message, failing.message) << failing.name;
        EXPECT_EQ(result.file, juce::File()) << failing.name;
        EXPECT_EQ(result.lengthInSamples, 0) << failing.name;
        EXPECT_EQ(log.liveStages, 0) << failing.name;
    }
    EXPECT_TRUE(outputFiles().isEmpty());
}

// The same insert is refused without a host in the failure table; here the mere presence of one
// lets the request through to the fake stage.
TEST_F(PadResampleRenderTest, AHostedInsertWithAHostGoesToTheInsertStage)
{
    const auto present = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    auto hostedInsert = request(present, 4410);
    hostedInsert.insertChain.count = 1;
    hostedInsert.insertChain.inserts[0].active = 1;
    hostedInsert.insertChain.inserts[0].externalPlugin = 1;
    RecordingInstrumentHost host;
    const auto result = render(hostedInsert, stages(), &host);
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(PadResampleRenderTest, TheEnginesOfflineBankPrintsBuiltInInsertsAndReportsHostedOnesItCannotPrepare)
{
    const auto present = sampleFile("tone.wav", nolk::test::GeneratedAudioFiles::constant(0.5f), 4410);
    auto builtInInsert = request(present, 4410);
    builtInInsert.insertChain.count = 1;
    builtInInsert.insertChain.inserts[0].active = 1;
    builtInInsert.insertChain.inserts[0].effectId = "insert-1";
    builtInInsert.insertChain.inserts[0].identityKey = 1;
    const auto printed = render(builtInInsert, PadResampleStages::standard(*engine));
    EXPECT_TRUE(printed.ok) << printed.message;

    // A host that cannot load the plug-in.
    nolk::test::IdleExternalPluginHost host;
    engine->setExternalPluginInsertProcessor(&host);
    // Copied from the insert that just printed, so the plug-in flag and name are the only
    // differences behind the refusal.
    auto hostedInsert = builtInInsert;
    hostedInsert.insertChain.inserts[0].externalPlugin = 1;
    hostedInsert.insertChain.inserts[0].pluginState.name = "Big Verb";
    const auto refused = engine->renderPadResampleToTemporaryFile(hostedInsert);
    // The engine belongs to the fixture and outlives the local host, so the pointer is cleared
    // before the host goes out of scope.
    engine->setExternalPluginInsertProcessor(nullptr);
    EXPECT_FALSE(refused.ok);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(refused.message.rfind("RESAMPLE could not prepare ", 0), 0u) << refused.message;
    EXPECT_EQ(refused.file, juce::File());
}

} // namespace
} // namespace nolk::audio::test
