// The real controller on a private 1280 x 720 display with a fresh home, on a JACK dummy server
// whose capture is silent but whose device inputs also hear a 220 Hz tone from a client of the
// test's own. An audio track is armed with its ARM cell and recorded with REC and PLAY: while the
// song records, the take is drawn on the track's row in the record colours with its waveform,
// growing to the right, over the clip it will replace; after STOP the imported clip takes its
// place. Screenshots of each stage are kept. No sound server answers there, so a track that
// records the computer's own audio ("system:audio") cannot start: the problem card says so.
#include "../ControllerOnJackTest.h"
#include "../ScreenshotColourProbes.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/JackToneSource.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::desktop;
using namespace nolk::test;
using Role = nolk::ui::ThemeColourRole;

class LiveTakeEndToEndTest : public ControllerOnJackTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // "AUDIO 1" with a clip of two bars at the song's start, which the take will cut into.
        GeneratedAudio loop;
        loop.sampleRate = 48000.0;
        loop.numFrames = 4 * 48000;
        loop.sample = GeneratedAudioFiles::constant(0.1f);
        ASSERT_NO_FATAL_FAILURE(startController({}, {}, "Old Take.wav", loop));
    }

    void TearDown() override
    {
        tone.reset();
        ControllerOnJackTest::TearDown();
    }

    // The window as the screen shows it, kept under that name.
    juce::Image screenshot(const char* name)
    {
        pumpPendingMessages();
        XConnection x(displayName());
        auto shot = x.captureScreen(window.getScreenBounds());
        saveTestArtifact(shot, name);
        return shot;
    }

    // The application's JACK input ports, once armed tracks opened them.
    juce::StringArray applicationInputs() const
    {
        juce::StringArray ports;
        for (const auto& line : jack->portsWithConnections())
            if (!line.startsWithChar(' ') && !line.startsWith("system:") && !line.startsWith("nolk_")
                && line.contains(":in_"))
                ports.add(line.trim());
        return ports;
    }

    // The columns of the row whose middle shows the take's live waveform: the record text
    // colour (the box itself is a faint tint of the row).
    int takeColumns(const juce::Image& shot, juce::Rectangle<int> rowInWindow, juce::Rectangle<int> canvasInWindow)
    {
        const auto waveform = role(Role::transportRecordArmedText);
        const int middle = rowInWindow.getY() + 5 + (rowInWindow.getHeight() - 11) / 2;
        int columns = 0;
        for (int x = canvasInWindow.getX(); x < canvasInWindow.getRight(); ++x)
            columns += near(shot.getPixelAt(x, middle), waveform, 48) ? 1 : 0;
        return columns;
    }

    // Before the controller, which asks for a sound server when it is made.
    ScopedSoundServerEnvironment noSoundServer;
    std::unique_ptr<JackToneSource> tone;
};

TEST_F(LiveTakeEndToEndTest, TheTakeIsDrawnWhileItGrowsAndTheImportedClipTakesItsPlace)
{
    const auto row = rowOf(audioTrackId);
    ASSERT_TRUE(row.has_value());
    ASSERT_TRUE(clickOn(area(), area().trackArmCellBounds(*row)));
    ASSERT_TRUE(pumpUntil([&] { return ui().armedAudioTrackIds().count(audioTrackId) == 1; })) << "not armed";
    ASSERT_TRUE(pumpUntil([&] { return applicationInputs().size() == 2; }, 120s))
        << jack->portsWithConnections().joinIntoString("\n");
    tone = std::make_unique<JackToneSource>(220.0, 0.8f);
    ASSERT_TRUE(tone->isOpen()) << tone->problem();
    const auto inputs = applicationInputs();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(waitUntil([&] { return jack->connect(tone->outputPorts()[i], inputs[i]); }, 30s)) << inputs[i];

    const auto rowInWindow = window.getLocalArea(&area(), *row).withX(0);
    const auto canvasInWindow = window.getLocalArea(&area(), area().canvasBounds());
    const auto before = screenshot("live-take-armed.png");
    EXPECT_EQ(takeColumns(before, rowInWindow, canvasInWindow), 0);

    auto& footer = ui().transportFooter;
    ASSERT_TRUE(clickOn(footer.recordButton));
    ASSERT_TRUE(clickOn(footer.playButton));
    ASSERT_TRUE(pumpUntil([&] { return session().getTransportSnapshot() == 3 && Access::inputRecorder(impl()).isRecording(); }, 120s))
        << "recording did not start";

    // About a second, then about three, on the recorder's own count, whatever the machine's load.
    const auto recordedSeconds = [&] {
        const auto& takes = Access::inputRecorder(impl()).liveTakes();
        return takes.sampleRate > 0.0 ? static_cast<double>(takes.totalSamples) / takes.sampleRate : 0.0;
    };
    ASSERT_TRUE(pumpUntil([&] { return recordedSeconds() >= 1.0; }, 120s));
    const auto early = screenshot("live-take-one-second.png");
    ASSERT_TRUE(pumpUntil([&] { return recordedSeconds() >= 3.0; }, 120s));
    const auto later = screenshot("live-take-three-seconds.png");
    const auto loud = Access::inputRecorder(impl()).liveTakes().takes.at(0).peaks;

    const int earlyColumns = takeColumns(early, rowInWindow, canvasInWindow);
    const int laterColumns = takeColumns(later, rowInWindow, canvasInWindow);
    EXPECT_GE(earlyColumns, 30) << "one second is 44 pixels at the default zoom";
    EXPECT_GE(laterColumns, earlyColumns + 60) << "the take grows to the right";
    // Its waveform is as loud as the tone: well above and below the row's middle.
    const int middle = rowInWindow.getY() + 5 + (rowInWindow.getHeight() - 11) / 2;
    const int swing = (rowInWindow.getHeight() - 11) / 4;
    EXPECT_GT(countNear(later, { canvasInWindow.getX() + 4, middle - swing, 40, 1 }, role(Role::transportRecordArmedText), 48), 30);
    EXPECT_GT(countNear(later, { canvasInWindow.getX() + 4, middle + swing, 40, 1 }, role(Role::transportRecordArmedText), 48), 30);
    ASSERT_FALSE(loud.empty());
    EXPECT_GT(loud.back().max, 0.5f);

    ASSERT_TRUE(clickOn(footer.stopButton));
    ASSERT_TRUE(pumpUntil([&] { return !Access::inputRecorder(impl()).isRecording(); }, 120s));
    const auto& arrangement = Access::core(impl()).engine->getSequencerArrangement();
    ASSERT_TRUE(pumpUntil([&] {
        for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
            if (const auto* lane = arrangement.getAudioLaneAt(i); lane->outputRouteId == audioTrackId)
                return lane->audioClipIds.size() == 2;
        return false;
    }, 120s)) << "the take was not imported";
    ASSERT_TRUE(clickOn(area(), area().trackArmCellBounds(*row)));
    const auto after = screenshot("live-take-imported.png");
    EXPECT_EQ(takeColumns(after, rowInWindow, canvasInWindow), 0) << "the imported clip took the take's place";
}

TEST_F(LiveTakeEndToEndTest, ASystemAudioTrackThatCannotRecordShowsRecordingFailed)
{
    const auto row = rowOf(audioTrackId);
    ASSERT_TRUE(row.has_value());
    // A track that kept the input from a session where a sound server ran.
    ui().timelineWorkspace.setAudioTrackInputSourceId(audioTrackId, "system:audio");
    ASSERT_TRUE(clickOn(area(), area().trackArmCellBounds(*row)));
    ASSERT_TRUE(pumpUntil([&] { return ui().armedAudioTrackIds().count(audioTrackId) == 1; })) << "not armed";

    auto& footer = ui().transportFooter;
    ASSERT_TRUE(clickOn(footer.recordButton));
    ASSERT_TRUE(clickOn(footer.playButton));
    auto& card = Access::pluginProblemOverlay(impl());
    ASSERT_TRUE(pumpUntil([&] { return card.isShowing(); }, 120s)) << "the failed recording showed nothing";
    EXPECT_FALSE(Access::inputRecorder(impl()).isRecording());
    EXPECT_EQ(card.shownTitle(), "Recording failed");
    EXPECT_TRUE(card.message.contains("sound server")) << card.message;

    // The card paints when the message loop gets to it, which a loaded machine may do late.
    const auto cardInWindow = window.getLocalArea(&card, DesktopExternalPluginProblemOverlay::cardBounds(card.getLocalBounds()));
    int textPixels = 0;
    XConnection x(displayName());
    EXPECT_TRUE(pumpUntil([&] {
        textPixels = countNear(x.captureScreen(window.getScreenBounds()), cardInWindow, role(Role::primaryText), 40);
        return textPixels > 60;
    })) << "the card's texts: " << textPixels << " pixels of their colour";
    screenshot("system-audio-recording-failed.png");

    ASSERT_TRUE(clickOn(card, DesktopExternalPluginProblemOverlay::okBounds(card.getLocalBounds())));
    ASSERT_TRUE(pumpUntil([&] { return !card.isShowing(); })) << "OK left the card";
    ASSERT_TRUE(clickOn(footer.stopButton));
    const auto& arrangement = Access::core(impl()).engine->getSequencerArrangement();
    for (int i = 0; i < arrangement.getAudioLaneCount(); ++i)
    {
        if (const auto* lane = arrangement.getAudioLaneAt(i); lane->outputRouteId == audioTrackId)
        {
            EXPECT_EQ(lane->audioClipIds.size(), 1u) << "no take was added";
        }
    }
}

} // namespace
