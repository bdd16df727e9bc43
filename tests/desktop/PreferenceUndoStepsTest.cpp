// Preferences as undo steps through the real controller: the switches, the palette preset, the
// audio import format and the device's input channel and block sizes, on a scripted fake device.
#include "DesktopControllerFixture.h"
#include "DesktopPlayerComponentTestAccess.h"

#include "desktop/controller/DesktopAudioImportSettings.h"
#include "desktop/controller/undo/DesktopSettingUndoActions.h"
#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"
#include "desktop/shell/DesktopDetachedWorkspaceWindow.h"
#include "ui/theme/ThemeColourRole.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace nolk;
using namespace nolk::desktop;
using nolk::test::FakeAudioIODeviceType;
using nolk::test::FakeScriptedDevice;

// Runs the real controller in the test's own process and checks that a changed preference takes
// effect, is stored and becomes one named undo step. The constructor hands the controller a
// scripted audio device. The tests then call the record methods or the metronome dialog's
// callbacks, move through the history with undo and redo, and compare the step names, the settings
// read back from the file, and the state of dialogs, device and engine. A test that needs an exact
// list of steps after other changes clears the history first.
class PreferenceUndoStepsTest : public nolk::test::DesktopControllerFixture
{
protected:
    // The defaults give a device that offers 128 and 256 samples and opens at 256. A derived
    // fixture passes other sizes to test a device with a different buffer.
    explicit PreferenceUndoStepsTest(juce::Array<int> bufferSizes = { 128, 256 }, int defaultBufferSize = 256)
    {
        DesktopControllerServices services;
        // The sizes are captured by value because the function is moved into the services and may
        // outlive the constructor's parameters; this is captured so that deviceType can be set.
        services.prepareDeviceManager = [this, bufferSizes, defaultBufferSize](juce::AudioDeviceManager& deviceManager) {
            FakeScriptedDevice device { "Fake duplex", { "In 1", "In 2", "In 3", "In 4" }, { "Out 1", "Out 2" } };
            device.bufferSizes = bufferSizes;
            device.defaultBufferSize = defaultBufferSize;
            auto type = std::make_unique<FakeAudioIODeviceType>("Fake", std::vector<FakeScriptedDevice> { device });
            // The pointer has to be taken before the move below, which leaves type empty. The
            // device manager owns the object from then on.
            deviceType = type.get();
            deviceManager.addAudioDeviceType(std::move(type));
        };
        controller = makeControllerWithSystemDevices(std::move(services));
    }

    using Access = DesktopPlayerComponentTestAccess;
    // decltype(auto) passes on exactly what the access function returns, so a reference stays a
    // reference and the tests work on the controller's own object.
    decltype(auto) impl() { return DesktopPlayerComponentTestAccess::controllerImpl(*controller); }
    DesktopPreferenceChanges& changes() { return Access::preferenceChanges(impl()); }
    DesktopUndoRedoService& history() { return Access::core(impl()).undoService; }
    const std::vector<juce::String>& steps() { return history().visibleUndoNames(); }
    // The marker tells a key that was never written from one that is stored with its default
    // value. Several tests depend on that difference.
    juce::String stored(const char* key) { return readBack()->getValue(key, "<absent>"); }
    int deviceBufferSize()
    {
        // There is no null check, so this may be called only while a device is open.
        return Access::core(impl()).deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    }
    SettingsModal& dialog() { return *Access::ui(impl()).settingsModal; }

    // Not owned. The test of a refused device uses it to make later openings fail.
    FakeAudioIODeviceType* deviceType = nullptr;
    std::unique_ptr<DesktopPlayerComponent> controller;
};

TEST(DesktopSettingUndoActionTest, TheFirstPerformOnlyArmsTheStep)
{
    std::vector<bool> applied;
    // Arguments are the apply function, the old value and the new one. The function notes each
    // value it gets, so the list shows which calls really applied something.
    DesktopBooleanSettingUndoAction step([&](const bool& value) { applied.push_back(value); return true; }, false, true);
    EXPECT_TRUE(step.perform()) << "recording performs it once: the change is already in effect";
    EXPECT_TRUE(applied.empty());
    EXPECT_TRUE(step.undo());
    EXPECT_TRUE(step.perform());
    // Three calls succeeded but only two values were applied: undo gave the old value false and
    // the second perform the new value true.
    EXPECT_EQ(applied, (std::vector<bool> { false, true }));

    DesktopIntSettingUndoAction refusing([](const int&) { return false; }, 128, 256);
    // Arms the step. Without this call the undo below would not be the undo of a recorded change.
    refusing.perform();
    EXPECT_FALSE(refusing.undo()) << "the apply function's answer is the step's";
    // A step without an apply function reports failure from undo and redo, where calling an empty
    // std::function would throw.
    DesktopStringSettingUndoAction empty({}, "device:0", "device:2");
    empty.perform();
    EXPECT_FALSE(empty.undo());
    EXPECT_FALSE(empty.perform());
}

// One row of the table below. The member pointer lets a single loop drive every switch, and the
// subject is the step's name without its leading Enable or Disable.
struct SwitchCase
{
    const char* key;
    bool defaultValue;
    void (DesktopPreferenceChanges::*record)(bool);
    const char* subject;
};

TEST_F(PreferenceUndoStepsTest, EachSwitchIsAStepNamedForItsNewValueAndUndoRestoresTheKey)
{
    const std::vector<SwitchCase> switches {
        { "desktop.diagnostics.includeProjectPaths", false,
          &DesktopPreferenceChanges::recordDiagnosticProjectPathsChange, "diagnostic project paths in support bundle" },
        { "desktop.diagnostics.includeMcpHistory", true, &DesktopPreferenceChanges::recordDiagnosticMcpHistoryChange,
          "diagnostic MCP history in support bundle" },
        { "desktop.ui.invertPads", false, &DesktopPreferenceChanges::recordInvertPadsChange, "invert pads" },
        { "desktop.timeline.waveformLodOnMovement", true,
          &DesktopPreferenceChanges::recordTimelineWaveformLodOnMovementChange, "waveform LOD on timeline movement" },
        { "desktop.timeline.waveformLodOnAudioClipEdit", false,
          &DesktopPreferenceChanges::recordTimelineWaveformLodOnAudioClipEditChange,
          "waveform LOD while editing timeline audio clips" },
        { "desktop.timeline.waveformLodOnPlay", false, &DesktopPreferenceChanges::recordTimelineWaveformLodOnPlayChange,
          "waveform LOD during song playback" },
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE(s.key);
        // Each switch starts with an empty history, so the expected list holds its own step alone.
        history().clearHistory();
        ASSERT_EQ(stored(s.key), "<absent>");
        (changes().*s.record)(s.defaultValue);
        EXPECT_TRUE(steps().empty()) << "the absent key reads as its default: nothing changes";

        (changes().*s.record)(!s.defaultValue);
        // The name follows the new value. The MCP history switch is on by default, so its first
        // real change is to off and reads Disable diagnostic MCP history in support bundle.
        const juce::String expectedName = juce::String(s.defaultValue ? "Disable " : "Enable ") + s.subject;
        EXPECT_EQ(steps(), (std::vector<juce::String> { expectedName }));
        // The fallback is the opposite of the expected value, here and after undo and redo, so the
        // check passes only if the key is really in the file.
        EXPECT_EQ(readBack()->getBoolValue(s.key, s.defaultValue), !s.defaultValue);

        ASSERT_TRUE(history().undo());
        EXPECT_EQ(readBack()->getBoolValue(s.key, !s.defaultValue), s.defaultValue);
        ASSERT_TRUE(history().redo());
        EXPECT_EQ(readBack()->getBoolValue(s.key, s.defaultValue), !s.defaultValue);
        ASSERT_TRUE(history().undo());
    }
}

TEST_F(PreferenceUndoStepsTest, InvertPadsReachesEveryPadsViewAlsoInTheDetachedWindow)
{
    // Two of the views below belong to the detached window, so it has to be open before they are
    // collected.
    Access::mcpService(impl())->getCallbacks().setWorkspaceDetached(true);
    ASSERT_NE(Access::detachedWorkspaceWindow(impl()), nullptr);
    history().clearHistory();
    auto& detached = Access::detachedWorkspaceWindow(impl())->content();
    // Three views in the main window's lower workspace and two in the detached one. Pads embedded
    // in another page are separate components and have to be told as well.
    const std::vector<ui::PadsWorkspaceComponent*> views {
        &Access::ui(impl()).lowerWorkspaceHost.padsWorkspace(),
        &Access::ui(impl()).lowerWorkspaceHost.stepsWorkspace().embeddedPadsWorkspace(),
        &Access::ui(impl()).lowerWorkspaceHost.browserWorkspace().embeddedPadsWorkspace(),
        &detached.topHost().padsWorkspace(),
        &detached.bottomHost().sequenceWorkspace().embeddedPadsWorkspace(),
    };
    // Collects the states as a list, so a failure shows which view was left behind.
    const auto inverted = [&] {
        std::vector<bool> states;
        for (auto* view : views)
            states.push_back(view->getInvertPads());
        return states;
    };
    const std::vector<bool> allOn(views.size(), true), allOff(views.size(), false);

    changes().recordInvertPadsChange(true);
    EXPECT_EQ(inverted(), allOn);
    EXPECT_TRUE(dialog().invertPadsRow.isOn());
    changes().recordInvertPadsChange(false);
    // Both changes are steps of their own; going back to the earlier value does not cancel the
    // first one.
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Enable invert pads", "Disable invert pads" }));

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(stored("desktop.ui.invertPads"), "1");
    EXPECT_EQ(inverted(), allOn);
    ASSERT_TRUE(history().undo());
    // Undo writes the old value instead of removing the key, so it now reads 0 and not absent.
    EXPECT_EQ(stored("desktop.ui.invertPads"), "0");
    EXPECT_EQ(inverted(), allOff);
    // Closes the detached window last, because the views and the reference to its content are used
    // up to here.
    Access::mcpService(impl())->getCallbacks().setWorkspaceDetached(false);
}

TEST_F(PreferenceUndoStepsTest, APalettePresetStepUndoesToTheExactPaletteBefore)
{
    auto& theme = Access::themeSettings(impl());
    ASSERT_EQ(theme.palette(), ui::ThemePalette::preset(ui::ThemePalettePreset::dark));
    // Lights the wrong button on purpose. Choosing DARK while DARK is shown records no step but
    // must still correct the button.
    dialog().activeThemePalettePreset = static_cast<int>(ui::ThemePalettePreset::light2);
    changes().recordThemePalettePresetChange(ui::ThemePalettePreset::dark);
    EXPECT_TRUE(steps().empty()) << "the palette shown already is DARK";
    EXPECT_EQ(dialog().activeThemePalettePreset, static_cast<int>(ui::ThemePalettePreset::dark))
        << "its button lights all the same";

    // One changed colour makes the palette differ from the DARK preset. It is set directly on the
    // theme, so it adds no step, and undo has to bring back this palette and not a preset.
    auto custom = theme.palette();
    custom.setColour(ui::ThemeColourRole::appBackground, juce::Colour(0xff123456));
    theme.setPalette(custom);
    changes().recordThemePalettePresetChange(ui::ThemePalettePreset::light);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change UI palette to LIGHT" }));
    EXPECT_EQ(theme.palette(), ui::ThemePalette::preset(ui::ThemePalettePreset::light));
    EXPECT_EQ(dialog().activeThemePalettePreset, static_cast<int>(ui::ThemePalettePreset::light));
    // Loads the file into a fresh object, so the result cannot come from the controller's own
    // theme.
    const auto storedPalette = [this] {
        ui::ThemeSettings fromFile;
        fromFile.loadFrom(*readBack());
        return fromFile.palette();
    };
    EXPECT_EQ(storedPalette(), theme.palette()) << "the palette keys are stored";

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(theme.palette(), custom) << "the customised palette comes back, not DARK";
    EXPECT_EQ(storedPalette(), custom);
    ASSERT_TRUE(history().redo());
    EXPECT_EQ(theme.palette(), ui::ThemePalette::preset(ui::ThemePalettePreset::light));
}

TEST_F(PreferenceUndoStepsTest, TheImportFormatIsNormalisedNamedByWhatChangedAndStored)
{
    // One request and what must come of it: the rate and format passed in, then the values
    // expected in the file and the name of the step.
    struct ImportCase
    {
        double rate;
        int format;
        double storedRate;
        const char* storedBitRate;
        const char* step; // empty: no step
    };
    // Starting from 44100 Hz, 24 bit.
    const std::vector<ImportCase> cases {
        { 44000.0, 7, 44100.0, "<absent>", "" },
        { 44100.0, 3, 44100.0, "32f", "Change BIT RATE to 32 BIT FLOAT for audio import" },
        { 47999.5, 3, 48000.0, "32f", "Change SAMPLE RATE to 48000 HZ for audio import" },
        { 44100.0, 1, 44100.0, "16", "Change audio import format to 44100 HZ / 16 BIT" },
        { 48000.0, 1, 48000.0, "16", "Change SAMPLE RATE to 48000 HZ for audio import" },
        { 44000.0, 7, 44100.0, "24", "Change audio import format to 44100 HZ / 24 BIT" },
    };
    std::vector<juce::String> expectedSteps;
    // Each row starts from the state the row before it left. The first asks for 44000 and format
    // 7, which become 44100 and 24 bit, the values already in force, so nothing is recorded. In
    // the third, 47999.5 becomes 48000 and only the rate changes, so only the rate is named. The
    // fourth changes both, and the name gives both.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        changes().recordAudioImportSettingsChange({ c.rate, c.format });
        // The history is not cleared between rows, so the expected list grows with them and an
        // unwanted extra step is noticed at once.
        if (juce::String(c.step).isNotEmpty())
            expectedSteps.push_back(c.step);
        EXPECT_EQ(steps(), expectedSteps);
        // The first row stores nothing, so there is no rate in the file to compare and only the
        // absence of the key is checked.
        if (juce::String(c.storedBitRate) != "<absent>")
        {
            EXPECT_EQ(readBack()->getDoubleValue(audioImportSampleRateKey), c.storedRate);
            EXPECT_EQ(stored(audioImportBitRateKey), c.storedBitRate);
            // The session's import options and the dialog must follow the stored value, or the
            // next import would use another rate than the settings show.
            EXPECT_EQ(Access::core(impl()).session.audioAssetImportOptions().sampleRate, c.storedRate);
            EXPECT_EQ(dialog().audioImportOptions.sampleRate, c.storedRate);
        }
        else
            EXPECT_EQ(stored(audioImportBitRateKey), "<absent>");
    }

    // Rate and format together to 48000 / 16, then back by undo.
    history().clearHistory();
    // The last row left 44100 and 24 bit, so both values change here and a single step names both.
    // One undo must therefore restore both.
    changes().recordAudioImportSettingsChange({ 48000.0, 1 });
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change audio import format to 48000 HZ / 16 BIT" }));
    EXPECT_EQ(stored(audioImportBitRateKey), "16");
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(stored(audioImportBitRateKey), "24");
    EXPECT_EQ(readBack()->getDoubleValue(audioImportSampleRateKey), 44100.0);
    EXPECT_FALSE(history().canUndo()) << "undo applied the old format without recording";
}

TEST_F(PreferenceUndoStepsTest, BlockSizeStepsRecordTheSizeTheDeviceReports)
{
    ASSERT_EQ(deviceBufferSize(), 256);
    // An empty string means that there is no error to show; it is returned as well when nothing
    // had to change.
    EXPECT_EQ(changes().recordAudioBlockSizeChange(256), "");
    EXPECT_TRUE(steps().empty()) << "the device runs at that size already";

    EXPECT_EQ(changes().recordAudioBlockSizeChange(128), "");
    // The device offers 128 and 256 only. Asked for 200 it runs at 256, and the step is named for
    // that size, so redo later returns to 256.
    EXPECT_EQ(changes().recordAudioBlockSizeChange(200), "");
    EXPECT_EQ(deviceBufferSize(), 256);
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change BLOCK SIZE to 128 SAMPLES",
                                                    "Change BLOCK SIZE to 256 SAMPLES" }))
        << "200 ran as 256";
    // Goes from 256 back to 128, the size before the second step, and not to the size the device
    // started with.
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(deviceBufferSize(), 128);
    ASSERT_TRUE(history().redo());
    EXPECT_EQ(deviceBufferSize(), 256);

    // Process block size: AUTO follows the device's buffer.
    history().clearHistory();
    EXPECT_EQ(changes().recordAudioProcessBlockSizeChange(1024), "");
    EXPECT_EQ(Access::core(impl()).engine->getRenderAheadProcessBlockSize(), 1024);
    // 0 stands for AUTO. With the device's buffer of 256 samples the engine gets 512, while the
    // fixture with a buffer of 3000 gets 4096.
    EXPECT_EQ(changes().recordAudioProcessBlockSizeChange(0), "");
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change PROCESS BLOCK SIZE to 1024 SAMPLES",
                                                    "Change PROCESS BLOCK SIZE to AUTO (512 SAMPLES)" }));
    EXPECT_EQ(Access::core(impl()).engine->getRenderAheadProcessBlockSize(), 512);
    ASSERT_TRUE(history().undo());
    // The setting and the engine are checked separately, since undo has to change both.
    EXPECT_EQ(Access::core(impl()).audioDeviceCoordinator.settings().currentProcessBlockSize(), 1024);
    EXPECT_EQ(Access::core(impl()).engine->getRenderAheadProcessBlockSize(), 1024);
}

class PreferenceUndoStepsOnALargeBufferTest : public PreferenceUndoStepsTest
{
protected:
    // A single size that is not a power of two. The device can run at nothing else, so the
    // automatic choice has to cope with it.
    PreferenceUndoStepsOnALargeBufferTest() : PreferenceUndoStepsTest({ 3000 }, 3000) {}
};

TEST_F(PreferenceUndoStepsOnALargeBufferTest, AutoProcessesInBlocksOf4096)
{
    ASSERT_EQ(deviceBufferSize(), 3000);
    EXPECT_EQ(changes().audioProcessBlockSizeLabel(0), "AUTO (4096 SAMPLES)");
    // The explicit 2048 makes the 0 after it a change for certain, so that a step is recorded for
    // AUTO.
    EXPECT_EQ(changes().recordAudioProcessBlockSizeChange(2048), "");
    EXPECT_EQ(changes().recordAudioProcessBlockSizeChange(0), "");
    EXPECT_EQ(Access::core(impl()).engine->getRenderAheadProcessBlockSize(), 4096);
    EXPECT_EQ(steps().back(), "Change PROCESS BLOCK SIZE to AUTO (4096 SAMPLES)");
}

TEST_F(PreferenceUndoStepsTest, ADeviceThatRefusesDuringUndoShowsItsErrorAndKeepsTheHistory)
{
    auto& session = Access::core(impl()).session;
    const domain::PadTrackId pad("pad-track-1-1");
    // auto makes a copy, so the old name survives the renaming and can be compared at the end.
    const auto oldName = session.findPadTrack(pad)->name();
    // The snapshot is begun before the renaming and finished after it, so the step covers the
    // change. It puts a project step below the device step in the history.
    impl().beginProjectSnapshotUndoGesture("Rename project");
    ASSERT_TRUE(session.renamePadTrack(pad, "Before device"));
    impl().finishProjectSnapshotUndoGesture("Rename project");
    ASSERT_EQ(changes().recordAudioBlockSizeChange(128), "");
    ASSERT_EQ(steps().size(), 2u);

    // Set only after the change to 128 has succeeded. From here on openings are refused, so
    // undoing back to 256 fails.
    deviceType->openFailure = [](const nolk::test::FakeOpenRequest&) { return juce::String("Refused by the test"); };
    EXPECT_TRUE(history().undo()) << "a refused size is shown, not handed to the history";
    EXPECT_TRUE(dialog().audioStatusText.startsWith("ERROR: ")) << dialog().audioStatusText;
    // The refused step is gone from the list although the size was not restored, so the next undo
    // reaches the project step.
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Rename project" }));
    ASSERT_TRUE(history().undo()) << "the project step before it still undoes";
    EXPECT_EQ(session.findPadTrack(pad)->name(), oldName);
}

TEST_F(PreferenceUndoStepsTest, InputChannelRequestsBuildAndCheckTheirSourceIds)
{
    using Changes = DesktopPreferenceChanges;
    // The pair is the first channel and the number of channels. The prefix device gives two
    // channels and device-mono one; text that is no number reads as channel 0.
    EXPECT_EQ(Changes::parseAudioInputChannelSourceId("device:ab"), (std::optional<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ(Changes::parseAudioInputChannelSourceId("device-mono:3"),
              (std::optional<std::pair<int, int>> { { 3, 1 } }));
    // A negative channel is raised to 0 when an id is read, and likewise when one is built, as the
    // next check shows with -1.
    EXPECT_EQ(Changes::parseAudioInputChannelSourceId("device:-4"), (std::optional<std::pair<int, int>> { { 0, 2 } }));
    EXPECT_EQ(Changes::audioInputChannelSourceId(-1, 1), "device-mono:0");
    EXPECT_EQ(Changes::audioInputChannelSourceId(2, 2), "device:2");

    // An id with neither prefix is turned down with a message, and nothing is recorded.
    EXPECT_EQ(changes().recordAudioInputChannelChange("system:audio"), "INPUT CHANNEL UNAVAILABLE");
    EXPECT_EQ(changes().audioInputChannelLabel("system:audio"), "NOT AVAILABLE");
    EXPECT_TRUE(steps().empty());

    const auto before = changes().currentAudioInputChannelSourceId();
    // The device's first choice is not assumed; the test takes whichever of two pairs is not in
    // use. With four inputs, device:2 means In 3 and In 4.
    const auto other = before == "device:2" ? juce::String("device:0") : juce::String("device:2");
    EXPECT_EQ(changes().recordAudioInputChannelChange(other), "");
    EXPECT_EQ(changes().currentAudioInputChannelSourceId(), other);
    ASSERT_EQ(steps().size(), 1u);
    EXPECT_TRUE(steps()[0].startsWith("Change INPUT CHANNELS to ")) << steps()[0];
    EXPECT_EQ(changes().recordAudioInputChannelChange(other), "") << "the same choice again";
    // An empty answer alone does not show whether a step was added, so the number of steps is
    // checked too.
    EXPECT_EQ(steps().size(), 1u);
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(changes().currentAudioInputChannelSourceId(), before);
}

// Each accent nudged by a commit; a nudge of 0.0001 or less is no change worth a step or a save.
TEST_F(PreferenceUndoStepsTest, MetronomeCommitsDifferingOnlyByTinyAccentNudgesRecordAndSaveNothing)
{
    using Accent = float DesktopMetronomeSettings::*;
    // Pointers to the four accent members, so the same nudges run on each of them.
    const struct
    {
        const char* name;
        Accent accent;
    } accents[] = { { "bar", &DesktopMetronomeSettings::barAccent },
                    { "quarter", &DesktopMetronomeSettings::quarterAccent },
                    { "eighth", &DesktopMetronomeSettings::eighthAccent },
                    { "sixteenth", &DesktopMetronomeSettings::sixteenthAccent } };
    auto& modal = Access::ui(impl()).metronomeModal;
    // A copy, which stays the same while the live settings change below.
    const auto before = Access::metronomeSettings(impl());
    for (const auto& a : accents)
    {
        // Both directions at the limit itself and one value below it. On an accent of 1.0 the
        // first nudge gives 0.9999.
        for (const float nudge : { 0.0001f, -0.0001f, 0.00005f })
        {
            SCOPED_TRACE(juce::String(a.name) + " accent nudged by " + juce::String(nudge, 5));
            history().clearHistory();
            auto after = before;
            // Near 1.0 only a step down stays inside the levels' range.
            after.*a.accent = before.*a.accent >= 1.0f ? before.*a.accent - std::abs(nudge) : before.*a.accent + nudge;
            // As the dialog does: the change applies live, then commits.
            modal.onSettingsChanged(after);
            modal.onSettingsCommitted(before, after, {});
            // Puts the live settings back, so the next nudge starts from the same values.
            modal.onSettingsChanged(before);
            EXPECT_TRUE(steps().empty());
            // The division was not changed at all. Checking its key as well shows that no part of
            // the settings was saved.
            EXPECT_EQ(stored(DesktopMetronomeSettings::barAccentKey), "<absent>");
            EXPECT_EQ(stored(DesktopMetronomeSettings::divisionKey), "<absent>");
        }
    }

    // A visible nudge, twice the tolerance, is a step and is stored.
    auto after = before;
    after.eighthAccent = before.eighthAccent + 0.0002f;
    modal.onSettingsChanged(after);
    modal.onSettingsCommitted(before, after, {});
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change METRONOME settings" }));
    // The value goes through the settings file as text, so a small difference is allowed. The
    // limit of 0.000001 is far below the nudge of 0.0002, so the old value would not pass.
    EXPECT_NEAR(readBack()->getDoubleValue(DesktopMetronomeSettings::eighthAccentKey), after.eighthAccent, 1.0e-6);
}

TEST_F(PreferenceUndoStepsTest, MetronomeStepsUpdateTheOpenDialogAndClosingItSwitchesTheToggleOff)
{
    auto& modeBar = Access::ui(impl()).modeBar;
    auto& modal = Access::ui(impl()).metronomeModal;
    modeBar.toggleMetronome();
    ASSERT_TRUE(modal.isVisible());

    auto before = Access::metronomeSettings(impl());
    auto after = before;
    after.division = 8;
    after.type = DesktopMetronomeSettings::playAndRecordType;
    after.countIn = 8;
    // Above the upper limit of 1.0. The step is still recorded, and the stored value is cut to
    // 1.0.
    after.barAccent = 1.5f;
    modal.onSettingsChanged(after);
    EXPECT_EQ(stored(DesktopMetronomeSettings::divisionKey), "<absent>") << "a live change is not stored";
    // The commit gets the settings from before the live change, which undo needs: the controller
    // already holds the new ones by now.
    modal.onSettingsCommitted(before, after, {});
    EXPECT_EQ(steps(), (std::vector<juce::String> { "Change METRONOME settings" }));
    EXPECT_EQ(stored(DesktopMetronomeSettings::divisionKey), "1/8");
    EXPECT_EQ(stored(DesktopMetronomeSettings::typeKey), "PLAY + REC");
    EXPECT_EQ(stored(DesktopMetronomeSettings::countInKey), "8 BEATS");
    EXPECT_EQ(readBack()->getDoubleValue(DesktopMetronomeSettings::barAccentKey), 1.0);

    ASSERT_TRUE(history().undo());
    // Undo writes the old division out as 1/4, although the key was absent before the commit.
    EXPECT_EQ(stored(DesktopMetronomeSettings::divisionKey), "1/4");
    EXPECT_EQ(modal.shownSettings().division, 4) << "the open dialog shows the settings undo put back";

    // Called directly, as if the dialog had been closed. The mode bar's toggle has to go off along
    // with the dialog.
    modal.onClose();
    EXPECT_FALSE(modeBar.metronomeState());
    EXPECT_FALSE(modal.isVisible());
    // A close handler that merely flipped the toggle would turn the metronome on here.
    modal.onClose();
    EXPECT_FALSE(modeBar.metronomeState()) << "already off: closing again switches nothing on";
    modeBar.toggleMetronome();
    EXPECT_TRUE(modal.isVisible()) << "the toggle opens the dialog again";
}

} // namespace
