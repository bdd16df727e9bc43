// The BROWSER page's sample preview: its texts, PLAY, STOP, waveform clicks and the volume knob
// against a recording engine double and a test clock, the waveform's gain and the playhead.
#include "desktop/browser/DesktopBrowserSamplePreviewPanel.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionRequest.h"
#include "tests/support/GeneratedAudioFiles.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <memory>
#include <vector>

namespace nolk::test
{
namespace
{

using Panel = desktop::DesktopBrowserSamplePreviewPanel;

// Checks the text helpers without building a panel.
TEST(DesktopBrowserSamplePreviewTextsTest, FormatSizeAndLength)
{
    struct Case
    {
        double sampleRate;
        std::uint16_t channels;
        double seconds;
        const char* expected;
    };
    // Lengths are rounded to whole seconds before they are split into minutes: 65.4 gives 1:05,
    // and 59.6 becomes 60 and so 1:00, never 0:60. One and two channels have names, other counts
    // are written as numbers.
    const Case cases[] = {
        { 44100.0, 2, 65.4, "44.1 KHZ, STEREO, 1:05" },
        { 48000.0, 1, 600.0, "48.0 KHZ, MONO, 10:00" },
        { 96000.0, 6, 59.6, "96.0 KHZ, 6 CH, 1:00" },
        { 0.0, 1, 0.0, "0.0 KHZ, MONO, 0:00" },
    };
    for (const auto& each : cases)
    {
        audio::AudioFileProbeResult info;
        info.sampleRate = each.sampleRate;
        info.numChannels = each.channels;
        info.durationSeconds = each.seconds;
        EXPECT_EQ(Panel::metadataText(info), each.expected);
    }
    // 3145728 is 3 x 1024 x 1024, so a megabyte counts 1024 x 1024 bytes here.
    EXPECT_EQ(Panel::fileSizeText(3145728), "3.0 MB");
    // A negative length is shown as zero.
    EXPECT_EQ(Panel::durationText(-1.0), "0:00");
}

TEST(DesktopBrowserSamplePreviewTextsTest, QuietWaveformsAreDrawnUpToThreeTimesLouderLoudOnesNeverQuieter)
{
    // A peak of 0.48 is doubled to 0.96. Raising 0.2 to the same height would take 4.8, so the
    // limit of 3 applies, and 1.0 would need less than 1 and stays as it is. Near silence keeps a
    // gain of 1, so that it is not drawn as sound.
    const struct
    {
        float peak;
        float gain;
    } cases[] = { { 0.00005f, 1.0f }, { 0.0f, 1.0f }, { 0.2f, 3.0f }, { 0.48f, 2.0f }, { 1.0f, 1.0f } };
    for (const auto& each : cases)
    {
        // The negative side is twice as large as the positive one, so the gain has to come from
        // the absolute value of both. From the positive side alone, 0.48 would count as 0.24 and
        // end at the limit of 3.
        const std::vector<audio::WaveformPeak> peaks { { 0.0f, 0.0f }, { -each.peak, each.peak / 2.0f } };
        EXPECT_FLOAT_EQ(Panel::waveformDisplayGain(peaks), each.gain) << each.peak;
    }
}

// The commands the panel sends, and what audition answers.
struct RecordingEngine
{
    // One audition request, reduced to what the tests compare.
    struct Start
    {
        double start;
        double end;
        float gain;
        juce::String pad;
    };
    std::vector<Start> starts;
    int stops = 0;
    std::vector<float> gains;
    // What the next auditions answer; a test changes it to make the engine refuse.
    int auditionStatus = audio::PadAuditionEngine::auditionPosted;

    // The commands hold a pointer to this object, so it must outlive the panel they are given to.
    Panel::AuditionCommands commands()
    {
        return { .audition =
                     [this](const audio::PadAuditionRequest& request) {
                         // Recorded before the answer is returned, so a refused audition appears
                         // in the list too.
                         starts.push_back({ request.region.startNormalized, request.region.endNormalized,
                                            request.velocityGain, juce::String(request.padTrackId.value()) });
                         return auditionStatus;
                     },
                 .stopManualPad = [this](const domain::PadTrackId&) { ++stops; },
                 .updateManualAuditionVelocityGain = [this](const domain::PadTrackId&, float gain) {
                     gains.push_back(gain);
                 } };
    }
};

// Hosts the panel in a test window for real mouse input, with the engine double behind it and a
// clock that moves only when a test changes nowMs.
class DesktopBrowserSamplePreviewPanelTest : public InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<TestWindow>(juce::Rectangle<int>(0, 0, 404, 220));
        panel = std::make_unique<Panel>(theme);
        panel->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*panel);
        panel->setAuditionCommands(engine.commands());
        // The clock reads the member at each call, so assigning nowMs is enough to move the
        // panel's time.
        panel->setClock([this] { return nowMs; });
        input = std::make_unique<PeerInput>(*window);
        // One second of silence at 44.1 kHz. The info below is filled in by hand to match, because
        // the panel is given both; with this length, 100 ms of clock time are a tenth of the
        // waveform.
        ASSERT_TRUE(GeneratedAudioFiles::writeWav(sample, { 44100.0, 1, 44100, 16, GeneratedAudioFiles::silence() }));
        info.sampleRate = 44100.0;
        info.numChannels = 1;
        info.lengthInSamples = 44100;
        info.durationSeconds = 1.0;
    }

    // Goes from user to used: the input was made for the window, and the panel is a child of it.
    void TearDown() override
    {
        input.reset();
        panel.reset();
        window.reset();
    }

    // Gives a point at the waveform's mid-height for a fraction of its width. The panel fills the
    // window from its top left corner, so panel coordinates serve as window coordinates.
    juce::Point<float> waveformAt(double fraction) const
    {
        const auto bounds = panel->waveformBounds();
        return { static_cast<float>(bounds.getX() + fraction * bounds.getWidth()),
                 static_cast<float>(bounds.getCentreY()) };
    }
    // Sets the clock before the click, since the panel tells single from double clicks by the time
    // between them.
    void clickPlay(double atMs)
    {
        nowMs = atMs;
        panel->handlePlayButtonClick();
    }
    void clickStop(double atMs)
    {
        nowMs = atMs;
        panel->handleStopButtonClick();
    }
    // Where the last audition began, or -1, which no real start can be, when there was none.
    double lastStart() const { return engine.starts.empty() ? -1.0 : engine.starts.back().start; }

    ui::ThemeSettings theme;
    RecordingEngine engine;
    double nowMs = 10000.0;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<PeerInput> input;
    TemporaryFolder folder;
    // Built from folder, which therefore has to be declared before it.
    juce::File sample = folder.file("Pad.wav");
    audio::AudioFileProbeResult info;
};

// Also covers the state before any sample is set, when PLAY is hidden.
TEST_F(DesktopBrowserSamplePreviewPanelTest, ASampleAutoPlaysOnThePreviewPadAndShowsItsControls)
{
    EXPECT_FALSE(panel->playButton().isVisible());
    panel->setSample(sample, info, true);
    ASSERT_EQ(engine.starts.size(), 1u);
    EXPECT_EQ(engine.starts[0].pad, "desktop-browser-preview");
    EXPECT_DOUBLE_EQ(engine.starts[0].start, 0.0);
    EXPECT_DOUBLE_EQ(engine.starts[0].end, 1.0);
    // The volume starts at 80 of 100 and is sent as a gain of 0.8.
    EXPECT_FLOAT_EQ(engine.starts[0].gain, 0.8f);
    EXPECT_TRUE(panel->isPlaying());
    EXPECT_TRUE(panel->playButton().isVisible() && panel->stopButton().isVisible() && panel->volumeKnob().isVisible());

    // The next start is refused while the sample is already playing, so the panel must end up
    // stopped and not keep its earlier state.
    engine.auditionStatus = audio::PadAuditionEngine::auditionUnplayable;
    panel->setSample(sample, info, true);
    EXPECT_FALSE(panel->isPlaying()) << "a refused audition leaves it stopped";
}

TEST_F(DesktopBrowserSamplePreviewPanelTest, WaveformClicksPlayAndStopChooseWherePlayingStarts)
{
    // Without automatic playing the sample is loaded but nothing is sent to the engine.
    panel->setSample(sample, info, false);
    ASSERT_TRUE(engine.starts.empty());

    // Stopped: a click moves the playhead only; PLAY starts there.
    input->click(waveformAt(0.25));
    EXPECT_TRUE(engine.starts.empty());
    EXPECT_DOUBLE_EQ(panel->startFraction(), 0.25);
    EXPECT_DOUBLE_EQ(panel->playhead().position(), 0.25);
    clickPlay(10000.0);
    EXPECT_DOUBLE_EQ(lastStart(), 0.25);

    // Playing: the same click restarts there.
    input->click(waveformAt(0.5));
    EXPECT_EQ(engine.starts.size(), 2u);
    EXPECT_DOUBLE_EQ(lastStart(), 0.5);
    input->click(waveformAt(0.25));
    EXPECT_DOUBLE_EQ(lastStart(), 0.25);

    // One PLAY click while playing does nothing; two within 350 ms restart from 0.
    const auto starts = engine.starts.size();
    clickPlay(20000.0);
    EXPECT_EQ(engine.starts.size(), starts);
    clickPlay(20400.0);
    EXPECT_EQ(engine.starts.size(), starts) << "401 ms later is no double click";
    // This is 300 ms after the click at 20400. That click did nothing by itself but still counts
    // as the first of the pair.
    clickPlay(20700.0);
    EXPECT_EQ(engine.starts.size(), starts + 1);
    EXPECT_DOUBLE_EQ(lastStart(), 0.0);
}

// Follows one position through playing, stopping, resuming, rewinding and running out, with the
// clock moved by hand.
TEST_F(DesktopBrowserSamplePreviewPanelTest, StopThenPlayResumesAndADoubleStopRewinds)
{
    // The playhead is animated only while the page is active, so this comes before the timer
    // check.
    panel->setUiActive(true);
    panel->setSample(sample, info, true);
    panel->updateTimerState();
    ASSERT_TRUE(panel->isPlayheadAnimated());
    nowMs += 400.0;
    // Called by hand in place of the timer. 400 ms of a one-second sample put the position at 0.4.
    panel->updatePreviewPlayhead();
    EXPECT_NEAR(panel->startFraction(), 0.4, 1e-9);

    clickStop(10400.0);
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_FALSE(panel->isPlayheadAnimated());
    clickPlay(11400.0);
    EXPECT_NEAR(lastStart(), 0.4, 1e-9) << "resumes where it stopped";

    // A second has passed since PLAY, but the playhead was not updated in between. STOP keeps the
    // last updated position and does not work out a new one from the clock.
    clickStop(12400.0);
    EXPECT_NEAR(panel->startFraction(), 0.4, 1e-9) << "one STOP keeps the position";
    // 300 ms after the previous STOP, so the two make a double click.
    clickStop(12700.0);
    EXPECT_DOUBLE_EQ(panel->startFraction(), 0.0);
    clickPlay(13000.0);
    EXPECT_DOUBLE_EQ(lastStart(), 0.0);

    // Run to the end: the playhead stops by itself; a start of 1.0 is sent as 0.999, while
    // PLAY begins again from 0.
    nowMs += 5000.0;
    panel->updatePreviewPlayhead();
    EXPECT_FALSE(panel->isPlaying());
    EXPECT_DOUBLE_EQ(panel->startFraction(), 1.0);
    // Called directly, this starts from the position as it is. The region ends at 1.0, so a start
    // of 1.0 would leave nothing to play. The PLAY button goes back to 0 instead.
    panel->playPreview();
    EXPECT_DOUBLE_EQ(lastStart(), 0.999);
    // The last STOP was long before, so this is a single one and leaves the position at the end.
    clickStop(nowMs);
    EXPECT_DOUBLE_EQ(panel->startFraction(), 1.0);
    clickPlay(nowMs + 1000.0);
    EXPECT_DOUBLE_EQ(lastStart(), 0.0) << "PLAY after the end starts over";
}

// Moves the knob by drag, wheel and double click, first while stopped and then while playing, and
// checks when the engine hears of it.
TEST_F(DesktopBrowserSamplePreviewPanelTest, TheKnobStepsAndAChangeWhilePlayingReachesTheEngineAtOnce)
{
    panel->setSample(sample, info, false);
    auto& knob = panel->volumeKnob();
    const auto centre = window->getLocalPoint(&knob, knob.getLocalBounds().getCentre()).toFloat();
    input->press(centre);
    // Dragging up raises the value: 14 pixels take it from 80 to 90.
    input->dragTo(centre.translated(0.0f, -14.0f));
    input->release(centre.translated(0.0f, -14.0f));
    EXPECT_EQ(knob.value(), 90);
    EXPECT_EQ(panel->volume(), 90);
    EXPECT_TRUE(engine.gains.empty()) << "nothing plays";

    input->press(centre);
    // Far more than the way down to 0, to show that the value stops there; the wheel step below
    // must not take it under 0 either.
    input->dragTo(centre.translated(0.0f, 200.0f));
    input->release(centre.translated(0.0f, 200.0f));
    EXPECT_EQ(knob.value(), 0);
    input->wheel(centre, -0.1f);
    EXPECT_EQ(knob.value(), 0);
    // Moves the input's time on, so that the earlier presses do not count towards the double
    // click, which brings the knob back to 80.
    input->advanceTime(1000);
    input->doubleClick(centre);
    EXPECT_EQ(knob.value(), 80);

    clickPlay(nowMs);
    EXPECT_FLOAT_EQ(engine.starts.back().gain, 0.8f);
    input->advanceTime(1000);
    // One wheel movement is one step, from 80 to 81, and is sent to the engine exactly once as
    // 0.81, without a new start.
    input->wheel(centre, 0.5f);
    EXPECT_EQ(panel->volume(), 81);
    ASSERT_EQ(engine.gains.size(), 1u);
    EXPECT_FLOAT_EQ(engine.gains[0], 0.81f);
}

// Records the areas a component asks to repaint.
struct RepaintRecorder final : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    // A repaint of the whole component is noted as a huge area, so it cannot pass the width check
    // for a strip. Returning false tells JUCE not to pass the repaint on, which is fine as nothing
    // has to be drawn here.
    bool invalidateAll() override
    {
        areas.push_back({ 0, 0, 100000, 100000 });
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.push_back(area);
        return false;
    }
    void releaseResources() override {}
    std::vector<juce::Rectangle<int>> areas;
};

TEST_F(DesktopBrowserSamplePreviewPanelTest, ThePlayheadRepaintsTwoStripsAndAnimatesOnlyWhenActiveShowingAndPlaying)
{
    panel->setSample(sample, info, false);
    // The component takes ownership of the recorder, so the test keeps only a plain pointer and
    // must not delete it.
    auto* recorder = new RepaintRecorder();
    panel->playhead().setCachedComponentImage(recorder);
    // Drops anything noted while the recorder was put in place, so that the two areas below come
    // from the click alone.
    recorder->areas.clear();
    input->click(waveformAt(0.5));
    ASSERT_EQ(recorder->areas.size(), 2u);
    for (const auto& area : recorder->areas)
        EXPECT_LE(area.getWidth(), 12) << "a strip, never the waveform";
    // The order of the two strips is left open; one of them has to cover the left edge, where the
    // line stood before the click.
    EXPECT_TRUE(recorder->areas[0].contains(0, 1) || recorder->areas[1].contains(0, 1)) << "the old line at 0";

    struct Case
    {
        bool active;
        bool showing;
        bool engine;
        bool playing;
    };
    // The first case has all four conditions, and each of the others lacks exactly one, so a
    // condition that is ignored fails its own case.
    const Case cases[] = { { true, true, true, true },   { false, true, true, true }, { true, false, true, true },
                           { true, true, false, true }, { true, true, true, false } };
    for (const auto& each : cases)
    {
        // Undoes what the case before may have left: a removed engine or a hidden panel would
        // otherwise carry over.
        panel->setAuditionCommands(engine.commands());
        panel->setVisible(true);
        panel->setUiActive(each.active);
        // Playing is set while the panel is still visible and has its engine. Hiding it or taking
        // the engine away comes after, so that those cases begin from a preview that was really
        // started.
        if (each.playing)
            panel->playPreview();
        else
            panel->stopPreview();
        panel->setVisible(each.showing);
        if (!each.engine)
            panel->setAuditionCommands({});
        // Asks the panel to decide again once all four conditions are in place.
        panel->updateTimerState();
        EXPECT_EQ(panel->isPlayheadAnimated(), each.active && each.showing && each.engine && each.playing)
            << each.active << each.showing << each.engine << each.playing;
    }
}

} // namespace
} // namespace nolk::test
