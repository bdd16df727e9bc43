// The audio device texts and the diagnostics record the controller hands to the session marker.
#include "desktop/controller/DesktopAudioDeviceReport.h"
#include "desktop/controller/DesktopDiagnosticsState.h"

#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace nolk::desktop
{
namespace
{

// Runs the audio device texts and the diagnostics record builder on hand-made input and compares
// the results exactly, or by prefix where the rest is left open. The device tests open a fake
// device and pass its pointer, or null, to the label, summary and usability functions. The state
// tests fill only the input fields they are about, so every other field shows its default, then
// read the record that buildDiagnosticsSessionState returns. Each test builds its own input, so
// they can run in any order.
TEST(DesktopAudioDeviceReportTest, ListLabels)
{
    EXPECT_EQ(sampleRateListLabel({}), "[]");
    EXPECT_EQ(sampleRateListLabel({ 48000.0 }), "[48000]");
    EXPECT_EQ(sampleRateListLabel({ 44100.0, 48000.0, 96000.0 }), "[44100,48000,96000]");
    EXPECT_EQ(bufferSizeListLabel({}), "[]");
    EXPECT_EQ(bufferSizeListLabel({ 64, 128, 1024 }), "[64,128,1024]");
}

// Takes the same functions through an open device, one without a sample rate, a closed one and
// none at all. A device has to pass each of these to count as usable.
TEST(DesktopAudioDeviceReportTest, TheStateLineAndSummaryDescribeTheDeviceOrTheCoordinatorsState)
{
    nolk::test::FakeAudioIODevice device({ 48000.0, 256, 2, 1 }, "Desk");
    // Channel masks: setRange(0, 2, true) sets bits 0 and 1, which makes two active outputs, and
    // the input mask gets bit 0 alone.
    juce::BigInteger outputs, inputs;
    outputs.setRange(0, 2, true);
    inputs.setRange(0, 1, true);
    // open takes the input mask first and returns an error text, so an empty string means success.
    // The checks below need the open device, hence the assert.
    ASSERT_TRUE(device.open(inputs, outputs, 48000.0, 256).isEmpty());

    const auto line = audioDeviceStateLine(&device, "device-change");
    EXPECT_TRUE(line.startsWith("Nolk Studio desktop audio: active reason=device-change name=Desk sampleRate=48000"))
        << line;
    // The match stops at the bracket, so the rates the fake offers are not fixed here.
    EXPECT_TRUE(line.contains(" blockSize=256 inputs=1 outputs=2 availableSampleRates=[")) << line;
    EXPECT_EQ(audioDeviceSummary(&device, {}), "Desk open=true sampleRate=48000 bufferSize=256 inputs=1 outputs=2");
    EXPECT_TRUE(isAudioDeviceUsable(&device));

    // Opens without an error but at rate 0, which shows that being open is not enough to be
    // usable.
    nolk::test::FakeAudioIODevice withoutRate({ 0.0, 256, 2, 1 }, "Dead client");
    ASSERT_TRUE(withoutRate.open(inputs, outputs, 0.0, 256).isEmpty());
    EXPECT_FALSE(isAudioDeviceUsable(&withoutRate));

    device.close();
    EXPECT_FALSE(isAudioDeviceUsable(&device));
    // Only the name and the open flag are fixed for a closed device; the figures after them are
    // left open.
    EXPECT_TRUE(audioDeviceSummary(&device, {}).startsWith("Desk open=false "));

    // The status is the summary's fallback for a null device. The state line takes no status, only
    // the reason passed to it.
    audio::SafeAudioDeviceStatus status;
    status.state = audio::SafeAudioDeviceStatus::errorState;
    status.reason = "initialise";
    EXPECT_EQ(audioDeviceSummary(nullptr, status), "none state=ERROR reason=initialise");
    EXPECT_EQ(audioDeviceStateLine(nullptr, "watchdog-recovered"),
              "Nolk Studio desktop audio: no active device reason=watchdog-recovered");
    EXPECT_FALSE(isAudioDeviceUsable(nullptr));
}

TEST(DesktopAudioDeviceReportTest, AnOpenDeviceWithoutActiveOutputsIsNotUsable)
{
    nolk::test::FakeAudioIODevice device({ 48000.0, 256, 0, 2 }, "Inputs only");
    juce::BigInteger inputs;
    inputs.setRange(0, 2, true);
    // The empty output mask leaves two active inputs and no output. The rate and block size are
    // valid, so the missing outputs alone make the device unusable.
    ASSERT_TRUE(device.open(inputs, {}, 48000.0, 256).isEmpty());
    EXPECT_FALSE(isAudioDeviceUsable(&device));
}

TEST(DesktopDiagnosticsStateTest, TheFingerprintHashesOnlyASavedProjectsFolderAndNoFieldHoldsThePath)
{
    nolk::test::TemporaryFolder folder;
    const auto project = folder.file("My Song.nolkproj");
    EXPECT_EQ(diagnosticsProjectFingerprint({}), "unsaved");
    EXPECT_EQ(diagnosticsProjectFingerprint(project), "unsaved") << "not on disk yet";
    // The project is a folder. Creating it is all that changes between the "unsaved" answer above
    // and the hash below, since the File is the same.
    ASSERT_TRUE(project.createDirectory());

    DiagnosticsSessionInputs inputs;
    inputs.projectDisplayName = "  My Song ";
    inputs.projectLocation = project;
    const auto state = buildDiagnosticsSessionState(inputs);
    // The hash follows the full path of the test's folder, so the expected text is computed here
    // and not written out.
    EXPECT_EQ(state.lastProjectFingerprint,
              "path-hash:" + juce::String::toHexString(project.hashCode64()).toLowerCase());
    // "path-hash:" is 10 characters long, so substring(10) leaves just the hash digits.
    EXPECT_TRUE(state.lastProjectFingerprint.substring(10).containsOnly("0123456789abcdef"));
    EXPECT_EQ(state.lastProjectName, "My Song");
    EXPECT_EQ(state.lastProjectPath, "not-recorded");
    // The display name may appear, so the search is for the folder's path and the project's file
    // extension. A new text field in the state belongs in this list too.
    for (const auto& text : { state.audioDeviceSummary, state.performanceSummary, state.lastProjectName,
                              state.lastProjectFingerprint, state.lastProjectPath, state.workspaceMode })
        EXPECT_FALSE(text.contains(folder.file({}).getFullPathName()) || text.contains("nolkproj")) << text;

    // A name of blanks is empty once trimmed and gets the placeholder.
    inputs.projectDisplayName = "   ";
    EXPECT_EQ(buildDiagnosticsSessionState(inputs).lastProjectName, "unknown");
}

TEST(DesktopDiagnosticsStateTest, WithoutHostedPluginsTheSlowestIsNoneAndTheListIsAnEmptyArray)
{
    DiagnosticsSessionInputs inputs;
    // A blank name counts as no name. The effect id is left at its default and must come out as
    // "none" as well.
    inputs.health.externalPluginProcessMaximumPluginName = "  ";
    const auto state = buildDiagnosticsSessionState(inputs);
    EXPECT_EQ(state.externalPluginProcessMaximumPluginName, "none");
    EXPECT_EQ(state.externalPluginProcessMaximumEffectId, "none");
    // A void var also reports size 0, so the type is checked first and the JSON text last; readers
    // of the record get [] and not null.
    ASSERT_TRUE(state.externalPlugins.isArray());
    EXPECT_EQ(state.externalPlugins.size(), 0);
    EXPECT_EQ(juce::JSON::toString(state.externalPlugins), "[]");
}

TEST(DesktopDiagnosticsStateTest, EveryHostedInsertIsListedInOrderWithItsMetrics)
{
    DiagnosticsSessionInputs inputs;
    inputs.health.externalPluginProcessMaximumPluginName = " Slow Verb ";
    inputs.health.externalPluginProcessMaximumEffectId = "insert-2";
    // The first entry leaves out the last value, the non-finite count. 5000000000 is above the
    // 32-bit limit of 4294967295, so a count narrowed on the way into the var would show.
    inputs.health.externalPlugins = { { 10, 0.25, 1.5, 512, "insert-1", "Quick EQ" },
                                      { 5000000000ULL, 0.75, 3.0, 1024, "insert-2", "Slow Verb", 9 } };
    const auto state = buildDiagnosticsSessionState(inputs);
    EXPECT_EQ(state.externalPluginProcessMaximumPluginName, "Slow Verb");
    EXPECT_EQ(state.externalPluginProcessMaximumEffectId, "insert-2");
    ASSERT_EQ(state.externalPlugins.size(), 2);
    const auto& second = state.externalPlugins[1];
    EXPECT_EQ(static_cast<juce::int64>(second["processCalls"]), 5000000000LL);
    EXPECT_DOUBLE_EQ(static_cast<double>(second["averageProcessMs"]), 0.75);
    EXPECT_DOUBLE_EQ(static_cast<double>(second["maximumProcessMs"]), 3.0);
    EXPECT_EQ(static_cast<int>(second["maximumProcessBlockSize"]), 1024);
    EXPECT_EQ(second["effectId"].toString(), "insert-2");
    EXPECT_EQ(second["pluginName"].toString(), "Slow Verb");
    EXPECT_EQ(static_cast<juce::int64>(second["nonFiniteSamples"]), 9);
    EXPECT_EQ(state.externalPlugins[0]["pluginName"].toString(), "Quick EQ");
    auto* object = second.getDynamicObject();
    ASSERT_NE(object, nullptr);
    // DynamicObject keeps its properties in the order they were set, so the joined names fix both
    // the set of keys and their order. A new metric has to be added to the expected text.
    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add(property.name.toString());
    EXPECT_EQ(keys.joinIntoString(","),
              "processCalls,averageProcessMs,maximumProcessMs,maximumProcessBlockSize,effectId,pluginName,"
              "nonFiniteSamples");
}

TEST(DesktopDiagnosticsStateTest, ThePerformanceBlockIsCopiedAndTheSummaryCountsXrunsAndDropouts)
{
    DiagnosticsSessionInputs inputs;
    auto& health = inputs.health;
    health.callbackBlocks = 9000;
    // The two miss counts differ on purpose: xruns=7 in the summary shows that it takes the
    // deadline misses, not these 2.
    health.callbackMisses = 2;
    health.callbackDeadlineMisses = 7;
    health.actualCallbackBlockSize = 128;
    health.callbackDeadlineMs = 2.6666;
    health.callbackLastMs = 0.4;
    health.callbackMaximumMs = 3.14159;
    health.renderAheadUnderruns = 3;
    health.renderAheadFifoSamples = 4096;
    health.externalPluginProcessAverageMs = 0.126;
    health.externalPluginProcessMaximumMs = 1.0;
    const auto state = buildDiagnosticsSessionState(inputs);

    // Times are rounded to two decimals: 2.6666 gives 2.67 and 0.126 gives 0.13. The 3 underruns
    // appear twice, as raUnderruns and as dropouts. No FIFO capacity is set above, so 32768 is the
    // default.
    EXPECT_EQ(state.performanceSummary, "cbMs=0.40/2.67 max=3.14 fifo=4096/32768 raUnderruns=3 xruns=7 dropouts=3 "
                                        "pluginAvgMaxMs=0.13/1.00");
    EXPECT_EQ(state.callbackBlocks, 9000);
    EXPECT_EQ(state.callbackMisses, 2);
    EXPECT_EQ(state.callbackDeadlineMisses, 7);
    EXPECT_EQ(state.actualCallbackBlockSize, 128);
    EXPECT_EQ(state.renderAheadUnderruns, 3);
    EXPECT_EQ(state.renderAheadFifoCapacitySamples, 32768);
}

// Samples that were not finite leave the meters at what remained: once any came, the summary
// says how many were replaced (in the engine and at the plug-ins) and how many effects reset.
TEST(DesktopDiagnosticsStateTest, NonFiniteSamplesAreCountedInTheStateAndTheSummaryOnceAnyCame)
{
    DiagnosticsSessionInputs inputs;
    const auto quiet = buildDiagnosticsSessionState(inputs);
    // With all counts at zero the part is left out, not written as 0/0.
    EXPECT_EQ(quiet.performanceSummary.indexOf("nonFinite"), -1);

    inputs.health.nonFiniteSamplesReplaced = 3;
    inputs.health.externalPluginNonFiniteSamples = 4;
    inputs.health.nonFiniteEffectResets = 2;
    const auto state = buildDiagnosticsSessionState(inputs);
    // The engine's 3 and the plug-ins' 4 are added to 7 in front of the slash, with the 2 effect
    // resets behind it. The record's fields keep the two sample counts apart.
    EXPECT_TRUE(state.performanceSummary.endsWith(" pluginAvgMaxMs=0.00/0.00 nonFinite=7/2")) << state.performanceSummary;
    EXPECT_EQ(state.nonFiniteSamplesReplaced, 3);
    EXPECT_EQ(state.externalPluginNonFiniteSamples, 4);
    EXPECT_EQ(state.nonFiniteEffectResets, 2);
}

TEST(DesktopDiagnosticsStateTest, WorkspaceModeAndOperationFlags)
{
    struct Case
    {
        Page page;
        const char* title;
    };
    // The last case casts a number that is no page, which must give a text and not fail.
    for (const auto& c : { Case { Page::PADS, "PADS" }, Case { Page::POOL, "POOL" }, Case { Page::BROWSER, "BROWSER" },
                           Case { static_cast<Page>(42), "unknown" } })
    {
        DiagnosticsSessionInputs inputs;
        inputs.activeLowerPage = c.page;
        EXPECT_EQ(buildDiagnosticsSessionState(inputs).workspaceMode, c.title);
    }

    DiagnosticsSessionInputs inputs;
    // This one flag sets both renderActive and exportActive below; the scan and import flags have
    // inputs of their own and stay false.
    inputs.renderExportRunning = true;
    inputs.inputRecording = true;
    const auto state = buildDiagnosticsSessionState(inputs);
    EXPECT_TRUE(state.renderActive);
    EXPECT_TRUE(state.exportActive);
    EXPECT_TRUE(state.recordingActive);
    EXPECT_FALSE(state.vstScanActive);
    EXPECT_FALSE(state.importActive);
}

TEST(DesktopDiagnosticsStateTest, MidiDevicesAreListedWithTheirIdentifiers)
{
    juce::Array<juce::MidiDeviceInfo> devices;
    devices.add({ "Keys", "hw:1,0" });
    devices.add({ "Pads", "hw:2,0" });
    // The identifier is kept next to the name, so two devices of the same name can still be told
    // apart.
    EXPECT_EQ(diagnosticsMidiDeviceSummaries(devices), juce::StringArray("Keys [hw:1,0]", "Pads [hw:2,0]"));
    EXPECT_TRUE(diagnosticsMidiDeviceSummaries({}).isEmpty());
}

} // namespace
} // namespace nolk::desktop
