// Recording "system:audio" through the controller's own recorder and its capture of this
// platform, against a sound server of the test's own: a tone played into the server's default
// output lands in the take at its level and frequency, late by the latency printed; without a
// server (from the start, or gone since) the input is not offered and a recording that includes
// it does not start and says why.
#include "tests/desktop/undo/ProjectUndoControllerFixture.h"

#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/OfflineAudioDriver.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ToneMeasurement.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <functional>
#include <iostream>

namespace nolk::test
{
namespace
{

using namespace std::chrono_literals;

constexpr const char* systemAudioSource = "system:audio";
constexpr const char* noSoundServerReason =
    "System audio capture needs a running sound server (PulseAudio or PipeWire), and none answered: Connection refused";

// The controller asks whether a sound server answers when it is made, so the server and the
// client library's address come first.
struct WithSoundServer
{
    PrivateSoundServer server;
    ScopedSoundServerEnvironment environment { server };
};

struct WithoutSoundServer
{
    ScopedSoundServerEnvironment environment;
};

// The controller on a fake duplex device whose blocks the test renders through the engine.
class SystemAudioRecordingController : public ProjectUndoControllerFixture
{
protected:
    static constexpr int blockFrames = 256;

    SystemAudioRecordingController()
        : ProjectUndoControllerFixture([](juce::AudioDeviceManager& deviceManager) {
              deviceManager.addAudioDeviceType(std::make_unique<FakeAudioIODeviceType>(
                  "Fake", std::vector<FakeScriptedDevice> { { "Fake duplex", { "In 1", "In 2" }, { "Out 1", "Out 2" } } }));
          })
    {
        sequencer().setSequencerTempoBpm(120.0);
        session().setActivePlaybackTarget(domain::PlaybackTarget::song());
        // The blocks come at the rate of the device the controller opened, which the recording takes.
        if (auto* opened = core().deviceManager.getCurrentAudioDevice())
            device.setSetup({ opened->getCurrentSampleRate(), blockFrames, 2, 2 });
        driver = std::make_unique<OfflineAudioDriver>(*core().engine, device, OfflineDriverBuffers { 2, 2, 4096 });
        driver->start();
    }

    desktop::DesktopControllerUi& ui() { return desktop::DesktopPlayerComponentTestAccess::ui(*controller); }

    std::uint64_t newArmedTrack()
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(session().createAudioTrackForSongTimeline(sequencer(), id, domain::AudioTrackChannelMode::stereo));
        ui().armedTracks = { id };
        return id;
    }

    bool systemAudioOffered()
    {
        for (const auto& choice : ui().timelineWorkspace.trackArea().inputSourceChoicesProvider())
            if (choice.id == systemAudioSource)
                return true;
        return false;
    }

    // What the transport's record button does: the song records, and the controller follows the
    // transport.
    void startRecording()
    {
        core().engine->playSequencerTransportFromTick(0);
        session().toggleRecordArm();
        session().playTransport();
        recordingStarted = std::chrono::steady_clock::now();
        framesRendered = 0;
    }

    double secondsRecording() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - recordingStarted).count();
    }

    // Renders the device's blocks as a real device would, as many as the time since the
    // recording started holds, and gives the message loop (the recorder's drain timer) its turns,
    // until the condition holds; false when the guard passed first.
    bool recordUntil(const std::function<bool()>& condition, double guardSeconds = 60.0)
    {
        for (;;)
        {
            const double now = secondsRecording();
            const auto due = static_cast<std::int64_t>(now * device.getCurrentSampleRate());
            for (; framesRendered + blockFrames <= due; framesRendered += blockFrames)
                driver->renderBlock(blockFrames);
            if (condition())
                return true;
            if (now >= guardSeconds)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        }
    }

    // The recorder's live peaks (1024 frames each) of the take so far that hold a loud sound.
    int loudLivePeaks()
    {
        int loud = 0;
        for (const auto& take : Access::inputRecorder(impl()).liveTakes().takes)
            for (const auto& peak : take.peaks)
                loud += peak.max > 0.3f ? 1 : 0;
        return loud;
    }

    // The problem card says why the recording did not start.
    void expectRecordingFailedCard()
    {
        const auto& card = Access::pluginProblemOverlay(impl());
        ASSERT_TRUE(card.isVisible());
        EXPECT_EQ(card.shownTitle(), "Recording failed");
        EXPECT_EQ(card.message, noSoundServerReason);
    }

    juce::File recordings() { return session().getStagingRoot().getChildFile("recordings"); }

    struct StoredTake
    {
        juce::AudioBuffer<float> samples;
        double sampleRate { 0.0 };
        int files { 0 };
    };

    // The take's audio as the project stores it (converted to the project's import format).
    StoredTake storedTake()
    {
        StoredTake take;
        for (const auto& file : session().getStagingRoot().findChildFiles(juce::File::findFiles, true, "*.wav"))
        {
            if (file.isAChildOf(recordings()))
                continue;
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
            if (reader == nullptr)
                continue;
            ++take.files;
            take.sampleRate = reader->sampleRate;
            take.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
            reader->read(&take.samples, 0, take.samples.getNumSamples(), 0, true, true);
        }
        return take;
    }

    FakeAudioIODevice device { FakeAudioDeviceSetup { 48000.0, blockFrames, 2, 2 } };
    std::unique_ptr<OfflineAudioDriver> driver;
    std::chrono::steady_clock::time_point recordingStarted;
    std::int64_t framesRendered { 0 };
};

class SoundServerSystemAudioRecordingTest : public WithSoundServer, public SystemAudioRecordingController
{
};

class NoSoundServerSystemAudioRecordingTest : public WithoutSoundServer, public SystemAudioRecordingController
{
};

TEST_F(SoundServerSystemAudioRecordingTest, ATonePlayedIntoTheDefaultOutputLandsInTheTake)
{
    ASSERT_TRUE(server.isRunning()) << server.problem();
    ASSERT_TRUE(Access::systemAudioCapture(impl()).isSupported());
    EXPECT_TRUE(systemAudioOffered());
    const auto track = newArmedTrack();
    ASSERT_TRUE(Access::trackInputCommands(impl()).setAudioTrackInputSourceWithUndo(track, systemAudioSource));
    const SoundServerTonePlayer::Tone tone { 1000.0, 1500.0, 0.5f };
    SoundServerTonePlayer player(server, tone);
    ASSERT_TRUE(player.isPlaying()) << player.problem();

    startRecording();
    ASSERT_TRUE(Access::inputRecorder(impl()).isRecording()) << Access::inputRecorder(impl()).getLastError();
    EXPECT_EQ(Access::systemAudioCapture(impl()).status().state, "ACTIVE");
    recordUntil([&] { return secondsRecording() >= 0.4; });
    player.startTone();
    const double toneHandedOver = secondsRecording();
    // A third of a second of the tone in the take.
    ASSERT_TRUE(recordUntil([&] { return loudLivePeaks() >= 16; })) << "the tone did not reach the take";
    session().stopTransport();

    EXPECT_FALSE(Access::pluginProblemOverlay(impl()).isVisible());
    EXPECT_EQ(undoNames().back(), "Record audio");
    // The live peaks the timeline draws while recording saw the tone too.
    const auto imported = log.linesStartingWith("Nolk Studio timeline recording: import track=");
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_GT(imported[0].fromFirstOccurrenceOf(" peak=", false, false).getFloatValue(), 0.4f) << imported[0];
    const auto stored = storedTake();
    ASSERT_EQ(stored.files, 1);
    const auto& take = stored.samples;
    ASSERT_EQ(take.getNumChannels(), 2);
    const auto rate = stored.sampleRate;
    const auto* left = take.getReadPointer(0);
    const auto onset = firstSampleAbove(left, take.getNumSamples(), 0.05f);
    ASSERT_GT(onset, 0) << "the tone is not in the take";
    // The steady tone: from 50 ms after it began to the take's end.
    const auto steadyFrom = onset + static_cast<std::int64_t>(rate / 20);
    const auto steady = take.getNumSamples() - steadyFrom;
    ASSERT_GT(steady, static_cast<std::int64_t>(rate / 4));
    const double level = sinePeakDecibels(medianWindowRms(left + steadyFrom, steady, 480));
    const double leftHz = sineFrequency(left + steadyFrom, steady, rate);
    const double rightHz = sineFrequency(take.getReadPointer(1) + steadyFrom, steady, rate);
    const double latencyMs = (static_cast<double>(onset) / rate - toneHandedOver) * 1000.0;
    std::cout << "system audio take: level " << level << " dBFS (played -6.02), left " << leftHz << " Hz (played "
              << tone.leftHz << "), right " << rightHz << " Hz (played " << tone.rightHz
              << "), latency from the tone's hand-over to the server to the take " << latencyMs << " ms\n";
    EXPECT_NEAR(level, 20.0 * std::log10(tone.amplitude), 0.1);
    EXPECT_NEAR(leftHz, tone.leftHz, 0.5);
    EXPECT_NEAR(rightHz, tone.rightHz, 0.5);
    // The server holds the tone for its buffers (the player's 20 ms, the monitor's 20 ms
    // fragments); a block that arrives late for the recorder's drain delays the rest of the take
    // by what was missing, which on a loaded machine adds up to hundreds of milliseconds.
    EXPECT_GT(latencyMs, 0.0);
    EXPECT_LT(latencyMs, 5000.0);
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

// A server that answered when the application started and ended since: the recording says
// why it did not start, and the input is no longer offered.
TEST_F(SoundServerSystemAudioRecordingTest, AServerGoneSinceTheStartFailsTheRecordingWithTheReason)
{
    ASSERT_TRUE(server.isRunning()) << server.problem();
    const auto track = newArmedTrack();
    ASSERT_TRUE(Access::trackInputCommands(impl()).setAudioTrackInputSourceWithUndo(track, systemAudioSource));
    ASSERT_TRUE(server.kill());

    startRecording();
    EXPECT_FALSE(Access::inputRecorder(impl()).isRecording());
    expectRecordingFailedCard();
    EXPECT_FALSE(Access::systemAudioCapture(impl()).isSupported());
    EXPECT_FALSE(systemAudioOffered());
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

TEST_F(NoSoundServerSystemAudioRecordingTest, TheInputIsNotOfferedAndARecordingWithItDoesNotStart)
{
    EXPECT_FALSE(Access::systemAudioCapture(impl()).isSupported());
    EXPECT_FALSE(Access::systemAudioCapture(impl()).status().supported);
    EXPECT_FALSE(systemAudioOffered());
    const auto track = newArmedTrack();
    EXPECT_FALSE(Access::trackInputCommands(impl()).setAudioTrackInputSourceWithUndo(track, systemAudioSource));

    // A track that kept the input from a time a server ran.
    ui().timelineWorkspace.setAudioTrackInputSourceId(track, systemAudioSource);
    startRecording();
    EXPECT_FALSE(Access::inputRecorder(impl()).isRecording());
    expectRecordingFailedCard();
    EXPECT_EQ(log.linesStartingWith("Nolk Studio timeline recording: failed to start system audio capture").size(), 1u);
    EXPECT_TRUE(recordings().findChildFiles(juce::File::findFiles, false).isEmpty());
}

} // namespace
} // namespace nolk::test
