// The pad editor on a real window with a live session: what each kind of pad shows, when the
// view resets and peaks reload, the header's BPM and key, status messages, the typed BPM, the
// layout of the action column and steppers, and when the playhead refresh runs.
#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/PadAuditionEngineOptions.h"
#include "domain/PadSource.h"
#include "domain/ProjectModel.h"
#include "runtime/ProjectSession.h"
#include "tests/support/PadAuditionEngineTestAccess.h"
#include "tests/support/ScopedConfigFolder.h"
#include "tests/ui/WaveformEditorFixture.h"
#include "ui/padeditor/PadDetailsComponent.h"
#include "ui/padeditor/PadDetailsHeaderText.h"
#include "ui/padeditor/PadDetailsLayout.h"

namespace
{
using nolk::domain::PadTrackId;
using nolk::ui::PadDetailsComponent;
using Access = nolk::audio::PadAuditionEngineTestAccess;

// Frames the test fires by hand; counts the callbacks that are attached.
struct ManualFrames
{
    // Registers itself in `live` for exactly as long as it exists, so the size of that list tells
    // whether the editor holds a frame callback. The ManualFrames object must outlive its
    // attachments, since they refer back to it.
    struct Attachment final : nolk::ui::UiFrameCallback
    {
        Attachment(ManualFrames& owner, std::function<void()> frame) : frames(owner), onFrame(std::move(frame))
        {
            frames.live.push_back(this);
        }
        // The search always succeeds, because the constructor added this pointer and nothing else
        // removes it.
        ~Attachment() override { frames.live.erase(std::find(frames.live.begin(), frames.live.end(), this)); }
        ManualFrames& frames;
        std::function<void()> onFrame;
    };

    // The factory captures `this`, so the object has to stay in place while an editor can still
    // attach. The component it is given is not used: frames come only from `fire`.
    nolk::ui::UiFrameCallbackFactory factory()
    {
        return [this](juce::Component&, std::function<void()> onFrame) -> std::unique_ptr<nolk::ui::UiFrameCallback> {
            return std::make_unique<Attachment>(*this, std::move(onFrame));
        };
    }
    void fire()
    {
        // Goes through a copy, because a callback may attach or detach and so change `live` during
        // the loop.
        for (auto* attachment : std::vector<Attachment*>(live))
            attachment->onFrame();
    }
    // Not owned: the editor holds the attachments through the pointers that the factory returned.
    std::vector<Attachment*> live;
};

// The path is the same for every hash, so two calls with different hashes describe new content
// under an unchanged file name. The hash goes into the asset and its analysis alike, so the two
// agree.
nolk::domain::AudioSampleSource sampleSource(const std::string& hash)
{
    nolk::domain::AudioSampleSource sample;
    sample.asset.assetId = "asset-1";
    sample.asset.packageRelativeAssetPath = "assets/square.wav";
    sample.asset.displayName = "square";
    sample.asset.fileExtension = "wav";
    sample.asset.contentHash = hash;
    sample.metadata = { 44100.0, 1, 44100, 1.0 };
    nolk::domain::AudioSampleAnalysis analysis;
    // The second decimal is there for the header, which rounds to one: 120.04 reads 120.
    analysis.bpm = 120.04;
    analysis.bpmConfidence = 0.8f;
    analysis.keyRoot = 1;
    analysis.keyMode = nolk::domain::AudioSampleKeyMode::minor;
    analysis.keyConfidence = 0.7f;
    analysis.analysisVersion = 1;
    analysis.assetContentHash = hash;
    sample.analysis = analysis;
    return sample;
}

// Time and frames come from `clock` and `frames`, so nothing expires or animates until a test says
// so. Peaks are the exception: they load in the background and need `waitForPeaks`. Tests set up
// the pad and its selection in the session first and then call `build`.
class PadDetailsComponentTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        ASSERT_TRUE(nolk::test::writeSquareWav(folder.file("square.wav")));
        // A second file under another path, for the test that makes the editor load again.
        ASSERT_TRUE(nolk::test::writeSquareWav(folder.file("other.wav"), 22050));
        window = std::make_unique<nolk::test::TestWindow>(juce::Rectangle<int>(30, 30, 900, 420));
        input = std::make_unique<nolk::test::PeerInput>(*window);
    }

    void TearDown() override
    {
        // The window is the editor's parent but does not own it, so the editor is taken down while
        // its parent still exists.
        editor.reset();
        window.reset();
    }

    PadDetailsComponent& build(bool framed, bool expanded, int width = 700, int height = 320)
    {
        PadDetailsComponent::Timing timing;
        // The editor's time runs 1000 ahead of the manual clock and moves only through
        // `clock.advance`.
        timing.clock = [this] { return 1000.0 + static_cast<double>(clock.now()); };
        timing.timers = clock.timers();
        timing.frames = frames.factory();
        editor = std::make_unique<PadDetailsComponent>(theme, session, framed, expanded, false, timing);
        window->addAndMakeVisible(*editor);
        // The offset of 10, 10 matters for mouse input: positions inside the editor must be moved
        // by it before they are sent to the window.
        editor->setBounds(10, 10, width, height);
        // Turns "assets/square.wav" into square.wav in the temporary folder, so a test changes the
        // file the pad refers to by changing the relative path or by deleting the file.
        editor->setAssetResolver([this](const nolk::domain::AudioSampleSource& sample) {
            return folder.folder().getChildFile(juce::String(sample.asset.packageRelativeAssetPath)
                                                    .fromFirstOccurrenceOf("assets/", false, false));
        });
        return *editor;
    }

    void giveSample(const PadTrackId& id, const std::string& hash = "hash-1")
    {
        ASSERT_TRUE(session.setPadSource(id, nolk::domain::PadSource::audioSampleSource(sampleSource(hash))));
    }

    // Ends as soon as the state is no longer loading, which includes missing. A true result
    // therefore does not mean ready, and a test that needs ready checks it itself.
    bool waitForPeaks()
    {
        return pumpUntil([this] {
            return editor->getWaveform().model().state() != nolk::audio::WaveformPreviewState::loading;
        });
    }

    // Paints the editor once so that the header records its hit areas.
    juce::Image paintEditor() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    nolk::test::ScopedConfigFolder config; // the peak cache goes here
    nolk::test::TemporaryFolder folder;
    nolk::test::ManualUiClock clock;
    ManualFrames frames;
    nolk::ui::ThemeSettings theme;
    nolk::runtime::ProjectSession session { nolk::domain::createDefaultDesktopProject() };
    const PadTrackId pad1 { nolk::domain::GroupId { 1 }, 1 };
    // Stays without a source in these tests and serves as the empty pad.
    const PadTrackId pad3 { nolk::domain::GroupId { 1 }, 3 };
    std::unique_ptr<nolk::test::TestWindow> window;
    std::unique_ptr<nolk::test::PeerInput> input;
    // Declared last, so it is destroyed before the theme, session, clock and frames it was built
    // with.
    std::unique_ptr<PadDetailsComponent> editor;
};

TEST_F(PadDetailsComponentTest, EachKindOfPadShowsItsWaveformState)
{
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    ASSERT_TRUE(waitForPeaks());
    EXPECT_EQ(details.getWaveform().model().state(), nolk::audio::WaveformPreviewState::ready);
    EXPECT_EQ(details.getWaveform().model().peaks().size(), 2048u);
    EXPECT_FALSE(details.getBrowseButton().isVisible());
    EXPECT_TRUE(details.getSampleOptionsButton().isVisible());

    // An empty pad: the empty model, BROWSE and PAD TYPE.
    ASSERT_TRUE(session.selectPadTrack(pad3));
    // No wait is needed: the empty state is there as soon as the selection has changed.
    EXPECT_EQ(details.getWaveform().model().state(), nolk::audio::WaveformPreviewState::empty);
    EXPECT_TRUE(details.getBrowseButton().isVisible());
    EXPECT_TRUE(details.getPadTypeButton().isVisible());
    EXPECT_FALSE(details.getSampleOptionsButton().isVisible());

    // A deleted file: the missing state, "MISSING ASSET" in the empty-pad colour.
    ASSERT_TRUE(folder.file("square.wav").deleteFile());
    ASSERT_TRUE(session.selectPadTrack(pad1));
    EXPECT_EQ(details.getWaveform().model().state(), nolk::audio::WaveformPreviewState::missing);
    // The header areas read below are recorded by painting, so this has to come first.
    const auto image = paintEditor();
    // Pins the theme colour, because the pixel loop below compares with its three components as
    // plain numbers.
    EXPECT_EQ(theme.colour(nolk::ui::ThemeColourRole::padEmptyText), juce::Colour(0xFF6F8087u));
    EXPECT_TRUE(details.getBpmValueArea().isEmpty()) << "no BPM for a missing sample";
    int greyPixels = 0;
    const auto source = details.getSourceLabelArea();
    for (int y = source.getY(); y < source.getBottom(); ++y)
        for (int x = source.getX(); x < source.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // The differences of the three channels are added up, which lets slightly blended
            // pixels of the text count: (0x71, 0x82, 0x89) is off by 2 + 2 + 2 = 6 and passes, the
            // limit being 12.
            greyPixels += std::abs(p.getRed() - 0x6F) + std::abs(p.getGreen() - 0x80) + std::abs(p.getBlue() - 0x87) < 12
                              ? 1
                              : 0;
        }
    EXPECT_GT(greyPixels, 10) << "the source kind is drawn in #6F8087";
}

TEST_F(PadDetailsComponentTest, ANewContentHashResetsTheViewAndStopsThePadButALoopChangeDoesNot)
{
    // Engines live on the heap.
    std::unique_ptr<nolk::audio::PadAuditionEngine> ownedEngine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::audio::PadAuditionEngine& engine = *ownedEngine;
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    details.setAuditionEngine(&engine);
    ASSERT_TRUE(waitForPeaks());
    const auto loadedPath = details.getLoadedFilePath();
    EXPECT_TRUE(loadedPath.endsWith("square.wav"));

    // Each change goes through the session, as an edit elsewhere would, and `stops` tells whether
    // it must send the engine a command.
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool stops;
    } cases[] = {
        { "loop only",
          [&] {
              auto loop = session.findPadTrack(pad1)->audioSampleSource()->playback.loop;
              loop.loopActive = true;
              ASSERT_TRUE(session.setPadLoopSettings(pad1, loop));
          },
          false },
        { "new content hash", [&] { giveSample(pad1, "hash-2"); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Commands from setting up may still be waiting, so only the growth of the queue is
        // compared.
        const auto pending = Access::pendingCommandCount(engine);
        c.change();
        EXPECT_EQ(Access::pendingCommandCount(engine) - pending, c.stops ? 1u : 0u);
        EXPECT_EQ(details.getLoadedFilePath(), loadedPath) << "the same path loads no peaks again";
        // Checked without waiting: had the peaks been loaded again, the state could be loading
        // here.
        EXPECT_EQ(details.getWaveform().model().state(), nolk::audio::WaveformPreviewState::ready);
    }

    // Another path reloads.
    auto moved = sampleSource("hash-3");
    // A new hash alone kept the loaded path, so it is the changed path that brings the reload.
    moved.asset.packageRelativeAssetPath = "assets/other.wav";
    ASSERT_TRUE(session.setPadSource(pad1, nolk::domain::PadSource::audioSampleSource(moved)));
    EXPECT_TRUE(details.getLoadedFilePath().endsWith("other.wav"));
    // The editor lives until TearDown but the engine only until the end of this test, so the
    // editor must let go of it here.
    details.setAuditionEngine(nullptr);
}

TEST_F(PadDetailsComponentTest, TheHeaderShowsBpmKeyAndTitles)
{
    using nolk::ui::padeditor::bpmText;
    // One decimal, dropped when it is zero: 120.04 rounds to 120.0 and reads 120, 120.06 rounds to
    // 120.1, and 119.96 rounds up to 120.0.
    EXPECT_EQ(bpmText(120.04), "120");
    EXPECT_EQ(bpmText(120.06), "120.1");
    EXPECT_EQ(bpmText(119.96), "120");
    EXPECT_EQ(bpmText(0.0), "UNKNOWN");
    nolk::domain::AudioSampleAnalysis analysis;
    // The root counts semitones from C, so 1 is C sharp; a negative root means that the key is not
    // known.
    analysis.keyRoot = 1;
    analysis.keyMode = nolk::domain::AudioSampleKeyMode::minor;
    EXPECT_EQ(nolk::ui::padeditor::keyText(analysis), "   KEY C# MIN");
    analysis.keyRoot = -1;
    EXPECT_EQ(nolk::ui::padeditor::keyText(analysis), "   KEY UNKNOWN");
    EXPECT_EQ(nolk::ui::padeditor::padTitle(3, "Snare", true), "PAD 03");
    EXPECT_EQ(nolk::ui::padeditor::padTitle(3, "Snare", false), "PAD 03 - Snare");

    // The BPM block shows only when there is room for it after the source kind.
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    ASSERT_TRUE(waitForPeaks());
    // The limit lies between 290 and 340 pixels. The widths go downwards, so the block must also
    // disappear again after it has been shown.
    const struct
    {
        int width;
        bool shown;
    } widths[] = { { 700, true }, { 340, true }, { 290, false }, { 200, false } };
    for (const auto& w : widths)
    {
        SCOPED_TRACE(w.width);
        details.setSize(w.width, 320);
        // Without a new paint the area would still be the one recorded at the previous width.
        paintEditor();
        EXPECT_EQ(! details.getBpmValueArea().isEmpty(), w.shown);
    }
}

TEST_F(PadDetailsComponentTest, StatusMessagesLastTheirOwn1600Milliseconds)
{
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    details.showTransientStatus("FIRST");
    // SECOND starts at 1000, so the end of FIRST at 1600 falls into its time and must not remove
    // it. SECOND is still there at 2599 and gone at 2600.
    clock.advance(1000);
    EXPECT_EQ(details.visibleStatusText(), "FIRST");
    details.showTransientStatus("SECOND");
    clock.advance(1599);
    EXPECT_EQ(details.visibleStatusText(), "SECOND");
    clock.advance(1);
    EXPECT_EQ(details.visibleStatusText(), "");

    details.showTransientStatus("THIRD");
    ASSERT_TRUE(session.selectPadTrack(pad3));
    EXPECT_EQ(details.visibleStatusText(), "") << "a selection change removes it at once";
}

TEST_F(PadDetailsComponentTest, TheLiveRecordingDisplayTakesTheInstrumentPanelsPlaceOnAnInstrumentPad)
{
    nolk::domain::MidiInstrumentSource instrument;
    instrument.rootNoteMidi = 60;
    ASSERT_TRUE(session.setPadSource(pad1, nolk::domain::PadSource::midiInstrumentSource(instrument)));
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    const auto panel = details.getInstrumentPanel().getBounds();
    ASSERT_FALSE(panel.isEmpty());
    // The waveform has no area on an instrument pad, so the recording display cannot take its
    // place from there.
    ASSERT_TRUE(details.getWaveform().getBounds().isEmpty());
    const auto before = paintEditor();

    // All peaks reach from -0.8 to 0.8, so the take is an even band and the centre of the panel
    // lies inside it. The provider hands out a pointer, so the vector must live as long as the
    // display reads it.
    std::vector<PadDetailsComponent::LiveRecordingPeak> peaks(400, { -0.8f, 0.8f });
    details.setLiveRecordingPeaksProvider([&peaks] { return &peaks; });
    details.setLiveRecordingActive(true);
    const auto recording = paintEditor();
    // The panel is covered by the display: its background over the panel, the take's waveform
    // across its middle in the record colour.
    const auto background = theme.colour(nolk::ui::ThemeColourRole::panelBackground);
    // Moved in from the edges, so that the samples along the top row hit the panel's surface and
    // not its border, yet stay clear of the band in the middle.
    const auto inner = panel.reduced(6, 8);
    int covered = 0;
    for (int x = inner.getX(); x < inner.getRight(); x += 7)
        covered += recording.getPixelAt(x, inner.getY()) == before.getPixelAt(x, inner.getY()) ? 0 : 1;
    // More than half of the samples must have changed. With an inner width of 350 there are 50
    // samples, and at least 26 have to differ.
    EXPECT_GT(covered, inner.getWidth() / 7 / 2);
    const auto waveform = theme.colour(nolk::ui::ThemeColourRole::transportRecordArmedText);
    const auto middle = recording.getPixelAt(panel.getCentreX(), panel.getCentreY());
    // The expected pixel is the record colour at 92 % over the panel background. Only red is
    // compared, within 24 levels, to leave room for how the band is drawn.
    EXPECT_LT(std::abs(middle.getRed() - background.overlaidWith(waveform.withAlpha(0.92f)).getRed()), 24);

    details.setLiveRecordingActive(false);
    EXPECT_TRUE(paintEditor().getPixelAt(panel.getCentreX(), panel.getCentreY())
                == before.getPixelAt(panel.getCentreX(), panel.getCentreY()));
}

TEST_F(PadDetailsComponentTest, TheTypedBpmIsStoredOnlyWhenInRange)
{
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    ASSERT_TRUE(waitForPeaks());
    // The field can take typed keys, and lose the focus in the blur case, only in a window that
    // has the focus.
    ASSERT_TRUE(focusWindow(*window));
    const auto storedBpm = [this] { return session.findPadTrack(pad1)->audioSampleSource()->analysis->bpm; };

    // The rows share one pad and run in order, so `stored` is a running value: 98.5 from the first
    // row has to survive the refused, cancelled and empty entries until 140 replaces it. A comma
    // works as the decimal sign, and losing the focus stores like return does.
    const struct
    {
        const char* typed;
        const char* finish; // "return", "escape" or "blur"
        double stored;
        const char* status;
    } cases[] = {
        { "98,5", "return", 98.5, "" },
        { "98.5", "return", 98.5, "" }, // unchanged: no error
        { "500", "return", 98.5, "BPM 20-320" },
        { "130", "escape", 98.5, "" },
        { "", "return", 98.5, "BPM 20-320" },
        { "140", "blur", 140.0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.typed) + " " + c.finish);
        // Longer than the 1600 ms of a status message, so the error of one row cannot be taken for
        // a result of the next.
        clock.advance(2000);
        // Painted again for each row, since the stored BPM, and with it the text to click on, may
        // have changed.
        paintEditor();
        const auto area = details.getBpmValueArea();
        ASSERT_FALSE(area.isEmpty());
        // The recorded area is relative to the editor, while the click goes to the window.
        input->doubleClick((area.getCentre() + details.getPosition()).toFloat());
        ASSERT_TRUE(details.isBpmEditing());
        auto& field = details.getBpmEditor();
        EXPECT_TRUE(field.hasKeyboardFocus(false));
        // One backspace empties the field because its whole text is selected when editing starts.
        // The row with nothing typed relies on this to hand in an empty text.
        input->key(juce::KeyPress(juce::KeyPress::backspaceKey));
        input->type(c.typed);
        if (juce::String(c.finish) == "return")
            input->key(juce::KeyPress(juce::KeyPress::returnKey));
        else if (juce::String(c.finish) == "escape")
            input->key(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            field.giveAwayKeyboardFocus();
        // The text field tells its listeners through the message loop.
        pumpPendingMessages();
        EXPECT_FALSE(details.isBpmEditing());
        EXPECT_DOUBLE_EQ(storedBpm(), c.stored);
        EXPECT_EQ(details.visibleStatusText(), c.status);
    }
}

TEST_F(PadDetailsComponentTest, ActionColumnAndStepperLayout)
{
    const struct
    {
        // The expected widths fit a fifth of the editor, held between 92 and 122: 600 gives 120,
        // 459 would fall just short of 92, and 700 would give 140 but stops at 122.
        int width, column;
    } columns[] = { { 459, 92 }, { 460, 92 }, { 600, 120 }, { 700, 122 } };
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, true);
    for (const auto& c : columns)
    {
        SCOPED_TRACE(c.width);
        details.setSize(c.width, 400);
        const auto& first = *details.getSampleActionButtons().front();
        EXPECT_TRUE(first.isVisible());
        EXPECT_EQ(first.getWidth(), c.column);
        EXPECT_EQ(first.getRight(), c.width);
    }

    using nolk::ui::padeditor::actionButtonStack;
    // Ten buttons have nine gaps of 4, so (300 - 36) / 10 leaves 26 whole pixels for each.
    const auto tall = actionButtonStack({ 0, 0, 92, 300 }, 10);
    ASSERT_EQ(tall.size(), 10u);
    EXPECT_EQ(tall[0].getHeight(), 26);
    EXPECT_EQ(tall[1].getY() - tall[0].getBottom(), 4);
    // (100 - 36) / 10 would be 6, below the least height of 18, so the stack keeps usable buttons
    // and grows past its column.
    const auto low = actionButtonStack({ 0, 0, 92, 100 }, 10);
    EXPECT_EQ(low[0].getHeight(), 18);
    EXPECT_GT(low.back().getBottom(), 100) << "the buttons overflow the column";
    // Three buttons in 400 pixels could be 130 high each but stop at 38.
    EXPECT_EQ(actionButtonStack({ 0, 0, 92, 400 }, 3)[0].getHeight(), 38);

    std::vector<int> widths;
    for (const auto& column : nolk::ui::padeditor::stepperColumns({ 0, 0, 100, 48 }, 7))
        widths.push_back(column.getWidth());
    // Each edge is i * 100 / 7 rounded down: 0, 14, 28, 42, 57, 71, 85, 100. The spare pixels are
    // spread over the row, and the last column ends exactly at 100.
    EXPECT_EQ(widths, (std::vector<int> { 14, 14, 14, 15, 14, 14, 15 }));

    // The editor's own row, PAGE to MUTE: seven columns left of the action column and its gap.
    details.setSize(700, 400);
    // 570 pixels remain, so the columns start at 0, 81, 162 and so on. Multiplying before dividing
    // keeps the rounding from adding up.
    const auto rowWidth = 700 - 122 - 8;
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(details.stepper(i).getX(), rowWidth * i / 7);
        EXPECT_EQ(details.stepper(i).getBottom(), 400);
        EXPECT_EQ(details.stepper(i).getHeight(), 48);
    }
}

TEST_F(PadDetailsComponentTest, ThePlayheadRefreshRunsOnlyWhileItCanShowSomething)
{
    // Engines live on the heap.
    std::unique_ptr<nolk::audio::PadAuditionEngine> ownedEngine = std::make_unique<nolk::audio::PadAuditionEngine>(nolk::audio::PadAuditionEngineOptions {});
    nolk::audio::PadAuditionEngine& engine = *ownedEngine;
    giveSample(pad1);
    ASSERT_TRUE(session.selectPadTrack(pad1));
    auto& details = build(false, false);
    ASSERT_TRUE(waitForPeaks());
    EXPECT_FALSE(details.isPlayheadAnimationRunning()) << "no engine";

    details.setAuditionEngine(&engine);
    EXPECT_TRUE(details.isPlayheadAnimationRunning());
    EXPECT_EQ(frames.live.size(), 1u);
    // The frame callback and the refresh timer replace each other; both at once would refresh
    // twice.
    EXPECT_FALSE(details.isRefreshTimerRunning());

    details.setLowPowerMode(true);
    EXPECT_FALSE(details.isPlayheadAnimationRunning());
    EXPECT_TRUE(details.isRefreshTimerRunning());
    // Twelve times a second, in whole milliseconds: 83.
    EXPECT_EQ(details.refreshTimerIntervalMilliseconds(), 1000 / 12);
    details.setLowPowerMode(false);

    // Each condition alone stops it; the line is cleared.
    const struct
    {
        const char* name;
        std::function<void()> off;
        std::function<void()> on;
    } cases[] = {
        { "page inactive", [&] { details.setUiActive(false); }, [&] { details.setUiActive(true); } },
        { "hidden", [&] { details.setVisible(false); }, [&] { details.setVisible(true); } },
        { "no engine", [&] { details.setAuditionEngine(nullptr); }, [&] { details.setAuditionEngine(&engine); } },
        { "empty pad", [&] { session.selectPadTrack(pad3); }, [&] { session.selectPadTrack(pad1); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The line is put up first, so that its absence after `off` shows it was really cleared.
        details.getWaveform().setPlaybackPlayhead(0.5, true);
        details.setLowPowerMode(true);
        details.setLowPowerMode(false);
        c.off();
        EXPECT_FALSE(details.isPlayheadAnimationRunning());
        // The flag alone is not enough: the callback itself must have been given back.
        EXPECT_TRUE(frames.live.empty());
        EXPECT_FALSE(details.isRefreshTimerRunning());
        EXPECT_FALSE(details.getWaveform().isPlaybackPlayheadVisible());
        // Low power normally swaps the frames for the timer, so switching it on while the
        // condition is still unmet must start neither.
        details.setLowPowerMode(true);
        EXPECT_FALSE(details.isRefreshTimerRunning()) << "nor the low-power timer";
        details.setLowPowerMode(false);
        c.on();
        EXPECT_TRUE(details.isPlayheadAnimationRunning());
    }

    // A frame without a sounding voice keeps the line away.
    details.getWaveform().setPlaybackPlayhead(0.5, true);
    // The engine is attached but plays nothing, so one frame is enough to take the line away
    // again.
    frames.fire();
    EXPECT_FALSE(details.getWaveform().isPlaybackPlayheadVisible());
    // Let go of before the engine is destroyed at the end of this test.
    details.setAuditionEngine(nullptr);
}

} // namespace
