// The host side of a probe: the request it writes, the message it makes of every way a child can
// end (the real application over the misbehaving test plug-ins, and small scripts for endings no
// plug-in produces), and the time-out, after which nothing is left behind.
#include "DesktopTestProcesses.h"
#include "TestPluginBundles.h"
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace nolk::test
{
namespace
{

// Each test gives runPluginProbe a saved state, an audio context and worker options, then compares
// the outcome with the exact text a user or the quarantine list would get. The options run either
// the real application or a small script in its place. The members are built in the order they
// stand: the list of child processes is taken before the test can start one, and the environment
// is built on the temporary folder, so it must follow it. expectNothingLeft then holds the process
// list and the private folder against that starting point.
class OutOfProcessPluginProbeTest : public ::testing::Test
{
protected:
    // An executable shell script standing in for the worker; "$2" is the request, "$3" the result.
    juce::File script(const juce::String& name, const juce::String& body) const
    {
        const auto file = folder.file("scripts/" + name);
        file.getParentDirectory().createDirectory();
        // Written without a byte order mark and with bare line feeds, because the system only
        // recognises a script whose first two bytes are "#!".
        file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n");
        ::chmod(file.getFullPathName().toRawUTF8(), 0700);
        return file;
    }

    desktop::PluginScanWorkerOptions workerRunning(const juce::File& executable) const
    {
        // Only the program is replaced; the time limit and the poll interval stay those of the
        // real probe, which the time-out test relies on.
        auto options = desktop::defaultPluginProbeWorkerOptions();
        options.executable = [executable] { return executable; };
        return options;
    }

    juce::File privateTemporaryFolder() const
    {
        // Named after the effective user id, for example tmp/nolk-1000. The name has to match the
        // folder the probe uses, since a folder that does not exist lists no files and the check
        // for leftovers would pass without looking at anything.
        return folder.file("tmp/nolk-" + juce::String(static_cast<juce::int64>(::geteuid())));
    }

    void expectNothingLeft() const
    {
        EXPECT_EQ(childProcessesOf(::getpid()), childrenBefore) << "no worker left running";
        EXPECT_TRUE(privateTemporaryFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    }

    // Children of earlier tests in this process (a shared test server) may outlive them.
    const std::vector<pid_t> childrenBefore = childProcessesOf(::getpid());
    TemporaryFolder folder;
    IsolatedEnvironment environment { folder };
    CapturingLogger log;
    const juce::File application { NOLK_STUDIO_EXECUTABLE };
    desktop::PluginProbeAudioContext context;
};

TEST_F(OutOfProcessPluginProbeTest, TheRequestCarriesTheStateAndConfigurationInOrder)
{
    auto state = probedStateFor("/plugins/Echo.vst3");
    state.descriptiveName = "Echo Deluxe";
    state.stateBase64 = "AAAAPw==";
    state.uniqueId = 7;
    context = { 48000.0, 256, 0, 2, true };
    const auto request = desktop::pluginProbeRequestXml(state, context);

    juce::StringArray names;
    for (int i = 0; i < request->getNumAttributes(); ++i)
        names.add(request->getAttributeName(i));
    // The arrays are compared element by element, so an attribute that is added, renamed or moved
    // fails here as well as a missing one.
    EXPECT_EQ(names, juce::StringArray({ "name", "descriptiveName", "formatName", "identifier", "fileOrIdentifier",
                                         "manufacturerName", "category", "version", "sampleRate", "blockSize",
                                         "inputChannels", "outputChannels", "instrumentLayout", "createEditor",
                                         "processPasses", "uniqueId", "deprecatedUid" }));
    EXPECT_EQ(request->getStringAttribute("sampleRate"), "48000.0");
    EXPECT_EQ(request->getStringAttribute("instrumentLayout"), "1");
    EXPECT_EQ(request->getStringAttribute("fileOrIdentifier"), "/plugins/Echo.vst3");
    ASSERT_NE(request->getChildByName("STATE_BASE64"), nullptr);
    // The plug-in's state travels as the text of a child element, not as an attribute; with an
    // empty state that element is left out altogether, as the last check of this test shows.
    EXPECT_EQ(request->getChildByName("STATE_BASE64")->getAllSubText(), "AAAAPw==");

    state.stateBase64.clear();
    EXPECT_EQ(desktop::pluginProbeRequestXml(state, context)->getNumChildElements(), 0);
}

TEST_F(OutOfProcessPluginProbeTest, EveryEndingOfTheChildGivesItsMessageAndQuarantineReason)
{
    // The crashing copy dies of a segmentation fault, which AddressSanitizer reports and turns
    // into exit code 1.
#if NOLK_ADDRESS_SANITIZER
    const juce::String segfaultExit = "1";
#else
    // A child ended by a signal is reported as 128 plus the signal's number, as a shell does:
    // SIGSEGV is 11, which gives 139, and the abort below is 128 + 6 = 134.
    const juce::String segfaultExit = juce::String(128 + SIGSEGV);
#endif
    const auto marker = folder.file("started");
    struct Case
    {
        const char* name;
        juce::String bundle;
        juce::File executable;
        juce::String message;
        juce::String quarantineReason;
    };
    // An empty quarantine reason means the plug-in is not blamed. Here a crash and an exception in
    // processing are blamed, while an unreadable request, a missing or foreign result and a worker
    // that never started are not. The abort script signals its own process, so the probe's direct
    // child dies of the signal. The garble script spoils the request and then becomes the real
    // application through exec, with the same arguments, so the application's own parser has to
    // refuse it.
    const Case cases[] = {
        { "Test Gain", NOLK_TEST_GAIN_VST3, application, "PLUGIN PROBE OK", "" },
        { "processBlock throws", bundlePath("Throw On Process"), application,
          "PLUGIN PROBE FAILED: PROCESS-EXCEPTION Test plug-in failed in processBlock", "probe process-exception" },
        { "crash in prepareToPlay", bundlePath("Crash On Prepare"), application,
          "PLUGIN PROBE CRASHED EXIT " + segfaultExit, "probe crashed exit " + segfaultExit },
        { "abort", NOLK_TEST_GAIN_VST3, script("abort", "kill -ABRT $$"), "PLUGIN PROBE CRASHED EXIT 134",
          "probe crashed exit 134" },
        { "invalid request", NOLK_TEST_GAIN_VST3,
          script("garble", "printf garbage > \"$2\"\nexec \"" + application.getFullPathName() + "\" \"$@\""),
          "PLUGIN PROBE FAILED: INVALID-REQUEST probe request could not be parsed", "" },
        { "exit 3 with a result without status", NOLK_TEST_GAIN_VST3,
          script("exit3", "echo '<NOLKSTUDIO_PLUGIN_PROBE_RESULT error=\"bad\"/>' > \"$3\"\nexit 3"),
          "PLUGIN PROBE FAILED EXIT 3 bad", "" },
        { "exit 0 without a result", NOLK_TEST_GAIN_VST3, script("exit0", "exit 0"),
          "PLUGIN PROBE RETURNED INVALID RESULT", "" },
        { "exit 0 with another root", NOLK_TEST_GAIN_VST3,
          script("wrong-root", "echo '<OTHER status=\"ok\"/>' > \"$3\""), "PLUGIN PROBE RETURNED INVALID RESULT",
          "" },
        { "no such program", NOLK_TEST_GAIN_VST3, folder.file("missing/worker"), "PLUGIN PROBE COULD NOT START", "" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto outcome =
            desktop::runPluginProbe(probedStateFor(testCase.bundle), context, workerRunning(testCase.executable));
        // Success is tied to one message, so a row cannot expect a failure text and still pass
        // with ok set.
        EXPECT_EQ(outcome.result.ok, testCase.message == "PLUGIN PROBE OK");
        EXPECT_EQ(outcome.result.message, testCase.message);
        EXPECT_EQ(outcome.quarantineReason, testCase.quarantineReason);
        // Checked after each row, so a leftover process or file is reported under the row that
        // caused it.
        expectNothingLeft();
    }

    // A state that names no plug-in starts nothing at all.
    log.clear();
    // The script would create the marker file if it ever ran, so the marker's absence shows that
    // the empty state was refused before a process was started.
    const auto invalid = desktop::runPluginProbe({}, context, workerRunning(script("touch", "touch \"" + marker.getFullPathName() + "\"")));
    EXPECT_EQ(invalid.result, (desktop::ExternalPluginLoadResult { false, "INVALID PLUGIN STATE" }));
    EXPECT_FALSE(marker.exists());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(OutOfProcessPluginProbeTest, AHangInPrepareToPlayIsKilledOnePollAfterTheTimeOut)
{
    double clockMs = 1000.0;
    auto options = workerRunning(application);
    options.nowMs = [&clockMs] { return clockMs; };
    // The probe's clock moves only when the probe sleeps, so 45 seconds pass in far less real
    // time. The real sleep of 1 ms keeps the loop from spinning while the child runs.
    options.sleep = [&clockMs](int milliseconds) {
        clockMs += milliseconds;
        juce::Thread::sleep(1);
    };

    const auto outcome = desktop::runPluginProbe(probedStateFor(bundlePath("Hang On Prepare")), context, options);

    EXPECT_EQ(outcome.result, (desktop::ExternalPluginLoadResult { false, "PLUGIN PROBE TIMED OUT" }));
    EXPECT_EQ(outcome.quarantineReason, "probe timeout");
    // The limit has to be exceeded, not just reached: at exactly 45000 ms the worker still runs,
    // and the next poll ends it. That puts the elapsed time above 45000 and at most one poll
    // interval beyond it.
    EXPECT_GT(clockMs - 1000.0, 45000.0);
    EXPECT_LE(clockMs - 1000.0, 45000.0 + options.pollIntervalMs);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: probe worker timeout plugin=Test Gain").size(), 1u);
    expectNothingLeft();
}

} // namespace
} // namespace nolk::test
