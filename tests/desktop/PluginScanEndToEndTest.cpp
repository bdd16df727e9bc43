// Whole scans through the host: the real application as the worker over the test plug-ins and
// their crashing and hanging copies, and the scan thread's start and stop rules with a scripted
// stand-in worker.
#include "DesktopTestProcesses.h"
#include "PluginHostTestFixture.h"
#include "desktop/shell/NolkStudioDesktopApplication.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TestProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace nolk::test
{
namespace
{
using Status = desktop::ExternalPluginScanStatus;
using Access = desktop::DesktopExternalPluginHostTestAccess;

// Reports as the message thread receives them.
struct ReportLog
{
    // The callback holds a pointer to this log, so the log must stay in place until the last
    // report has arrived. Tests therefore wait for finished() before they leave its scope.
    std::function<void(Status)> callback()
    {
        return [this](Status status) { reports.push_back(std::move(status)); };
    }
    // An empty log counts as unfinished, which also keeps back() from being called on an empty
    // vector.
    bool finished() const { return !reports.empty() && !reports.back().active; }

    std::vector<Status> reports;
};

// Only a guard against a hang: a timed-out candidate alone takes 30 s.
bool dispatchUntil(const std::function<bool()>& condition)
{
    // Reports arrive through the message loop, so waiting has to dispatch messages; a plain sleep
    // would never see the scan finish.
    return dispatchMessagesUntil(condition, std::chrono::minutes(3));
}

int countOf(const juce::String& text, const juce::String& part)
{
    // The search resumes one character after the start of the last match, so overlapping matches
    // count as well: "aa" occurs twice in "aaa".
    int count = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(at + 1, part))
        ++count;
    return count;
}

class PluginScanEndToEndTest : public ::testing::Test
{
protected:
    PluginScanEndToEndTest()
    {
        // The application's own settings place, under the temporary configuration folder.
        properties.setStorageParameters(desktop::NolkStudioDesktopApplication::settingsStoreOptions());
        // Built after the storage parameters are set, because ApplicationProperties has no
        // settings file to offer before that.
        host = std::make_unique<desktop::DesktopExternalPluginHost>(properties, theme);
    }

    // Has to be called before the scan starts, so that its candidates go to the chosen worker.
    void useWorker(const juce::File& executable) { Access::impl(*host).scanWorkerExecutable = executable; }

    // A candidate for the stand-in: a file with the plug-in ending that holds its script.
    juce::File standInCandidate(const juce::String& name, const juce::String& script) const
    {
        // The host finds the file by its .vst3 ending although it is plain text. createDirectory
        // also succeeds when the folder already exists, so a test can add several candidates.
        const auto file = folder.file("plugins/" + name + ".vst3");
        file.getParentDirectory().createDirectory();
        file.replaceWithText(script);
        return file;
    }

    juce::String storedSetting(const juce::String& key)
    {
        // Opens the settings file afresh, so the answer is what was saved to disk and not a value
        // held in memory. A missing key reads as an empty string.
        return juce::PropertiesFile(properties.getUserSettings()->getFile(), juce::PropertiesFile::Options())
            .getValue(key);
    }

    // The environment is redirected during member initialisation, before the constructor body asks
    // for the settings location. The host comes last so that it is destroyed first, while
    // properties and theme still exist.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    IsolatedEnvironment environment { folder };
    juce::ApplicationProperties properties;
    ui::ThemeSettings theme;
    std::unique_ptr<desktop::DesktopExternalPluginHost> host;
};

TEST_F(PluginScanEndToEndTest, RealWorkerListsGoodPluginsAndQuarantinesCrashAndHang)
{
    const auto custom = folder.file("custom plugins");
    ASSERT_TRUE(custom.createDirectory());
    const juce::File variants(NOLK_TEST_PLUGIN_VARIANTS_DIR);
    // Copying puts all four bundles into one folder that belongs to this test, so the paths in the
    // reports, the quarantine and the log are known in advance.
    for (const auto& bundle : { juce::File(NOLK_TEST_GAIN_VST3), juce::File(NOLK_TEST_SYNTH_VST3),
                                variants.getChildFile("Test Gain Crash On Load.vst3"),
                                variants.getChildFile("Test Gain Hang On Load.vst3") })
        ASSERT_TRUE(bundle.copyDirectoryTo(custom.getChildFile(bundle.getFileName()))) << bundle.getFullPathName();
    const auto crasher = custom.getChildFile("Test Gain Crash On Load.vst3").getFullPathName();
    const auto hanger = custom.getChildFile("Test Gain Hang On Load.vst3").getFullPathName();
    useWorker(juce::File(NOLK_STUDIO_EXECUTABLE));
    ASSERT_TRUE(host->addCustomScanPath(custom));

    // Earlier tests of this process may keep helpers (a display, a sound server) running.
    auto childrenBefore = childProcessesOf(::getpid());
    // Sorted here and again after the scan, so that the comparison does not depend on the order in
    // which processes are listed.
    std::sort(childrenBefore.begin(), childrenBefore.end());
    ReportLog first;
    host->scanKnownPluginsAsync(first.callback());
    ASSERT_TRUE(dispatchUntil([&] { return first.finished(); }));

    const auto& reports = first.reports;
    // One report for the start, one for each of the four candidates and one for the end make six.
    // This is an ASSERT because the checks below index up to 5.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_TRUE(reports[0].active);
    EXPECT_EQ(reports[0].progress, 0.0f);
    EXPECT_EQ(reports[0].message, "STARTING VST PLUGIN SCAN");
    juce::StringArray scanned;
    // Starts below zero so that the first candidate may report a progress of 0; from then on each
    // value must be larger than the one before.
    float lastProgress = -1.0f;
    int lastKnown = 0;
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_TRUE(reports[i].active);
        EXPECT_GT(reports[i].progress, lastProgress);
        EXPECT_LT(reports[i].progress, 1.0f);
        // The count may stand still from one report to the next, since a candidate that crashes or
        // hangs adds no plug-in.
        EXPECT_GE(reports[i].knownCount, lastKnown);
        lastProgress = reports[i].progress;
        lastKnown = reports[i].knownCount;
        ASSERT_TRUE(reports[i].message.startsWith("SCANNING ")) << reports[i].message;
        // What follows the prefix is the candidate's full path. The paths are sorted before they
        // are compared, so the test sets no order for the scan.
        scanned.add(reports[i].message.fromFirstOccurrenceOf("SCANNING ", false, false));
    }
    scanned.sort(false);
    juce::StringArray candidates { crasher, hanger, custom.getChildFile("Test Gain.vst3").getFullPathName(),
                                   custom.getChildFile("Test Synth.vst3").getFullPathName() };
    candidates.sort(false);
    EXPECT_EQ(scanned, candidates);
    EXPECT_FALSE(reports[5].active);
    EXPECT_EQ(reports[5].progress, 1.0f);
    // Four candidates less the crashing and the hanging one.
    EXPECT_EQ(reports[5].knownCount, 2);
    EXPECT_EQ(reports[5].message, "SCAN COMPLETE");

    const auto effects = host->availableEffectPlugins();
    const auto instruments = host->availableInstrumentPlugins();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].state.name, "Test Gain");
    ASSERT_EQ(instruments.size(), 1u);
    EXPECT_EQ(instruments[0].state.name, "Test Synth");

    // The quarantine is stored with one entry per line: format name, a tab, then the full path.
    auto quarantine = juce::StringArray::fromLines(storedSetting("desktop.externalPlugins.scanQuarantine"));
    quarantine.sort(false);
    juce::StringArray expectedQuarantine { "VST3\t" + crasher, "VST3\t" + hanger };
    expectedQuarantine.sort(false);
    EXPECT_EQ(quarantine, expectedQuarantine);
    EXPECT_NE(storedSetting("desktop.externalPlugins.knownList"), "");

    const auto logFile = host->scanLogFile();
    // The log is kept beside the settings file, so it too stays inside the temporary folder.
    EXPECT_EQ(logFile.getParentDirectory(), properties.getUserSettings()->getFile().getParentDirectory());
    const auto logText = logFile.loadFileAsString();
    const auto lines = juce::StringArray::fromLines(logText);
    // Finds the first line with this exact ending and requires some text before its first
    // separator. The text in that place varies from run to run, so its content is not compared.
    const auto lineEnding = [&](const juce::String& end) {
        for (const auto& line : lines)
            if (line.endsWith(" | scan | " + end))
                return line.upToFirstOccurrenceOf(" | ", false, false).isNotEmpty();
        return false;
    };
    // The crashing copy dies of a segmentation fault, which AddressSanitizer reports and turns
    // into exit code 1.
#if NOLK_ADDRESS_SANITIZER
    const juce::String crashReason = "crashed exit 1";
#else
    // Death by a signal is logged as 128 plus the signal number; where SIGSEGV is 11 that gives
    // "crashed exit 139".
    const juce::String crashReason = "crashed exit " + juce::String(128 + SIGSEGV);
#endif
    EXPECT_TRUE(lineEnding("worker quarantined format=VST3 plugin=" + hanger + " reason=timeout")) << logText;
    EXPECT_TRUE(lineEnding("worker quarantined format=VST3 plugin=" + crasher + " reason=" + crashReason)) << logText;
    EXPECT_TRUE(lineEnding("complete known=2")) << logText;

    // Nothing of the scan is left running or lying around.
    auto childrenAfter = childProcessesOf(::getpid());
    std::sort(childrenAfter.begin(), childrenAfter.end());
    // A worker that outlived its candidate, such as the hanging one, would appear here as an extra
    // child.
    EXPECT_EQ(childrenAfter, childrenBefore);
    // The scan's scratch folder carries the effective user id in its name. The search goes through
    // subfolders, and a folder that does not exist counts as empty.
    EXPECT_TRUE(folder.file("tmp/nolk-" + juce::String(static_cast<juce::int64>(::geteuid())))
                    .findChildFiles(juce::File::findFilesAndDirectories, true)
                    .isEmpty());

    // The next scan skips the quarantined copies without starting a worker for them.
    ReportLog second;
    host->scanKnownPluginsAsync(second.callback());
    ASSERT_TRUE(dispatchUntil([&] { return second.finished(); }));
    EXPECT_EQ(second.reports.back().knownCount, 2);
    // The second scan appends to the same file, so cutting off the length of the earlier text
    // leaves just its own lines.
    const auto secondScan = logFile.loadFileAsString().substring(logText.length());
    for (const auto& skipped : { crasher, hanger })
    {
        // The newline at the end makes the path match to its end, so a longer path that begins the
        // same way is not counted.
        EXPECT_EQ(countOf(secondScan, "worker quarantine skipped format=VST3 plugin=" + skipped + "\n"), 1) << skipped;
        EXPECT_EQ(countOf(secondScan, "worker start format=VST3 plugin=" + skipped + "\n"), 0) << skipped;
    }
    // Workers were started for the two good plug-ins and nothing else.
    EXPECT_EQ(countOf(secondScan, "worker start format=VST3"), 2);
}

TEST_F(PluginScanEndToEndTest, StartDuringAScanOnlyReportsItIsAlreadyRunning)
{
    // While this file is missing the worker stays inside its candidate, so the second start is
    // certain to meet a running scan.
    const auto release = folder.file("release");
    standInCandidate("slow", "wait-for " + release.getFullPathName() + "\nresult\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\"/>");
    host->addCustomScanPath(folder.file("plugins"));
    useWorker(juce::File(NOLK_SCAN_WORKER_STAND_IN));

    ReportLog running;
    ReportLog refused;
    host->scanKnownPluginsAsync(running.callback());
    const auto firstThread = Access::impl(*host).scanThread.get_id();
    host->scanKnownPluginsAsync(refused.callback());
    // An unchanged thread id shows that the refused call did not replace the scan thread.
    EXPECT_EQ(Access::impl(*host).scanThread.get_id(), firstThread);
    ASSERT_TRUE(release.create());
    ASSERT_TRUE(dispatchUntil([&] { return running.finished(); }));

    // The refused caller hears back once and gets none of the running scan's later reports.
    ASSERT_EQ(refused.reports.size(), 1u);
    EXPECT_TRUE(refused.reports[0].active);
    EXPECT_EQ(refused.reports[0].progress, 0.0f);
    EXPECT_EQ(refused.reports[0].knownCount, 0);
    EXPECT_EQ(refused.reports[0].message, "SCAN ALREADY RUNNING");
    EXPECT_EQ(running.reports.back().message, "SCAN COMPLETE");
    // Start, one candidate, end: the refused call added nothing to the first caller's reports
    // either.
    EXPECT_EQ(running.reports.size(), 3u);
}

TEST_F(PluginScanEndToEndTest, DestroyingTheHostStopsBeforeTheNextCandidateAndKeepsTheStoredList)
{
    juce::PluginDescription kept;
    kept.name = "Kept";
    kept.pluginFormatName = "VST3";
    kept.fileOrIdentifier = "/plugins/Kept.vst3";
    // Puts one entry on disk before the scan, so that there is something to lose if a stopped scan
    // were to store its list.
    Access::impl(*host).knownPlugins.addType(kept);
    Access::impl(*host).storeKnownPluginList();
    const auto storedBefore = storedSetting("desktop.externalPlugins.knownList");

    // Whichever candidate comes first holds the scan until the host has asked it to stop.
    const auto release = folder.file("release");
    // Each script first creates its own marker file, which shows from outside which candidate was
    // started, and then waits for the shared release file.
    for (const auto* name : { "first", "second" })
        standInCandidate(name, "touch " + folder.file(juce::String(name) + " started").getFullPathName()
                                   + "\nwait-for " + release.getFullPathName()
                                   + "\nresult\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\"/>");
    host->addCustomScanPath(folder.file("plugins"));
    useWorker(juce::File(NOLK_SCAN_WORKER_STAND_IN));
    // Capturing starts after the list was stored above, so that call cannot add to the count of
    // store lines checked below.
    CapturingLogger log;

    ReportLog reports;
    host->scanKnownPluginsAsync(reports.callback());
    // Destroying the host any earlier could stop the scan before its first candidate, and then no
    // marker would exist.
    ASSERT_TRUE(waitUntil(
        [&] { return folder.file("first started").exists() || folder.file("second started").exists(); },
        std::chrono::minutes(2)));
    // The flag outlives the wait: the destructor joins the scan before its members go.
    const auto& stopRequested = Access::impl(*host).scanCancelRequested;
    // A second thread is needed because this one blocks in the destructor until the scan thread
    // ends, and the scan is waiting for the release file. Creating that file once the stop flag is
    // set guarantees that the candidate finishes after the request to stop.
    std::thread releaser([&] {
        waitUntil([&] { return stopRequested.load(); }, std::chrono::minutes(2));
        release.create();
    });
    host.reset();
    releaser.join();
    // The last report is still delivered through the message loop although the host is already
    // gone.
    ASSERT_TRUE(dispatchUntil([&] { return reports.finished(); }));

    // Unequal means that exactly one of the two markers exists, whichever candidate came first.
    EXPECT_NE(folder.file("first started").exists(), folder.file("second started").exists())
        << "the second candidate never started";
    EXPECT_EQ(reports.reports.back().message, "SCAN STOPPED");
    EXPECT_EQ(reports.reports.back().progress, 1.0f);
    EXPECT_EQ(storedSetting("desktop.externalPlugins.knownList"), storedBefore);
    const auto lines = log.linesStartingWith("Nolk Studio VST scan: ");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Nolk Studio VST scan: store known plugin list"), 0);
    // The stopped scan counts 0 known plug-ins while the stored list still holds Kept, which is
    // why it must end without storing.
    EXPECT_EQ(lines.back(), "Nolk Studio VST scan: stopped known=0");
}

} // namespace
} // namespace nolk::test
