// The out-of-process scanner against a scripted stand-in worker, the quarantine rules of the
// host, and what becomes of a worker whose scanning process is killed.
#include "DesktopTestProcesses.h"
#include "PluginHostTestFixture.h"
#include "desktop/pluginhost/OutOfProcessPluginScanner.h"
#include "tests/desktop/StubPluginFormat.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/IsolatedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;

// JUCE writes the element itself, so the scanner reads descriptions in the form a real worker
// would send. The header is left out because an XML declaration may not stand inside another
// element, and the single line lets the text follow the script's "result" line as one piece. The
// path is made from the name, for example /plugins/Meter.vst3, and no such file is needed.
juce::String pluginElement(const juce::String& name, const juce::String& category, int inputs, int outputs)
{
    juce::PluginDescription description;
    description.name = name;
    description.category = category;
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/plugins/" + name + ".vst3";
    description.numInputChannels = inputs;
    description.numOutputChannels = outputs;
    return description.createXml()->toString(juce::XmlElement::TextFormat().withoutHeader().singleLine());
}

juce::String okResult(const juce::String& children)
{
    // The count stays 1 whatever the children are. The case with an effect and a meter passes two
    // descriptions and expects one found and one skipped, so the scanner has to go by the elements
    // and not by this number.
    return "result\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT format=\"VST3\" status=\"ok\" count=\"1\">" + children
           + "</NOLKSTUDIO_PLUGIN_SCAN_RESULT>\n";
}

class OutOfProcessPluginScannerTest : public ::testing::Test
{
protected:
    // One call of the scanner's quarantine callback, with its arguments in the order they came.
    struct Quarantined
    {
        juce::String format;
        juce::String candidate;
        juce::String reason;
    };

    // A candidate file holding the stand-in's script.
    juce::String candidate(const juce::String& name, const juce::String& script) const
    {
        // The case names double as file names, so many candidate paths hold spaces, as in
        // "plugins/exit 3 without a file.vst3", and have to reach the worker and the log in one
        // piece.
        const auto file = folder.file("plugins/" + name + ".vst3");
        file.getParentDirectory().createDirectory();
        file.replaceWithText(script);
        return file.getFullPathName();
    }

    bool scan(const juce::String& plugin, juce::OwnedArray<juce::PluginDescription>& found)
    {
        // A new scanner is built for each call, so it takes the options as the test has set them
        // by then and carries nothing over from an earlier scan.
        desktop::OutOfProcessPluginScanner scanner(
            {}, [this](const juce::String& format, const juce::String& file, const juce::String& reason) {
                quarantined.push_back({ format, file, reason });
            },
            options);
        return scanner.findPluginTypesFor(format, found, plugin);
    }

    juce::File privateTemporaryFolder() const
    {
        // Has to be formed just as the scanner forms it, for example tmp/nolk-1000 for user 1000:
        // one test compares it with the folder a worker was really given.
        return folder.file("tmp/nolk-" + juce::String(static_cast<juce::int64>(::geteuid())));
    }

    std::vector<juce::String> scanLines() const { return log.linesStartingWith("Nolk Studio VST scan: worker "); }

    TemporaryFolder folder;
    IsolatedEnvironment environment { folder };
    CapturingLogger log;
    StubPluginFormat format { "VST3" };
    // The time limit and the poll interval are left at their defaults, and the time-out test
    // counts on them.
    desktop::PluginScanWorkerOptions options = [] {
        auto standIn = desktop::defaultPluginScanWorkerOptions();
        standIn.executable = [] { return juce::File(NOLK_SCAN_WORKER_STAND_IN); };
        return standIn;
    }();
    std::vector<Quarantined> quarantined;
};

// Each row is a script and all that must follow from it. A row without a reason expects no
// quarantine call at all. An "ok" result counts as handled even when it holds no plug-ins, while
// in each of the other rows the candidate is not handled and is quarantined once.
TEST_F(OutOfProcessPluginScannerTest, EachWorkerOutcomeGivesItsResultReasonAndLogLine)
{
    struct Case
    {
        const char* name;
        juce::String script;
        bool handled;
        std::optional<juce::String> reason;
        juce::String lastLine; // after "format=VST3 plugin=<candidate>"
        int found;
    };
    // The abort is reported as 128 + 6 = 134. The row without an error attribute expects its line
    // to end in a bare "error=", and an invalid result adds nothing after the candidate's path.
    const Case cases[] = {
        { "status exception",
          "result\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT format=\"VST3\" status=\"exception\" error=\"boom\"/>", false,
          "exception", " status=exception error=boom", 0 },
        { "status missing-format", "result\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"missing-format\"/>", false,
          "missing-format", " status=missing-format error=", 0 },
        { "ok without plug-ins", "result\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\" count=\"0\"/>", true,
          std::nullopt, " plugins=0 skipped=0", 0 },
        { "an effect and an unusable meter",
          okResult(pluginElement("Meter", "Analyzer", 2, 0) + pluginElement("Echo", "Fx", 2, 2)
                   + "<OTHER name=\"ignored\"/>"),
          true, std::nullopt, " plugins=1 skipped=1", 1 },
        { "exit 3 without a file", "exit 3", false, "crashed exit 3", " exit=3", 0 },
        { "abort", "abort", false, "crashed exit 134", " exit=134", 0 },
        { "wrong root", "result\n<SOMETHING_ELSE status=\"ok\"/>", false, "invalid result", "", 0 },
        { "exit 0 without writing", "exit 0", false, "invalid result", "", 0 },
        { "not XML", "result\nnot xml at all", false, "invalid result", "", 0 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        log.clear();
        quarantined.clear();
        const auto plugin = candidate(testCase.name, testCase.script);
        juce::OwnedArray<juce::PluginDescription> found;

        EXPECT_EQ(scan(plugin, found), testCase.handled);
        EXPECT_EQ(found.size(), testCase.found);
        if (testCase.reason)
        {
            ASSERT_EQ(quarantined.size(), 1u);
            EXPECT_EQ(quarantined[0].format, "VST3");
            EXPECT_EQ(quarantined[0].candidate, plugin);
            EXPECT_EQ(quarantined[0].reason, *testCase.reason);
        }
        else
        {
            EXPECT_TRUE(quarantined.empty());
        }
        const auto lines = scanLines();
        // One line for the start and one for the outcome, with a line for a skipped description
        // between them where there is one. Stopping here keeps front and back from being called on
        // an empty list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), "Nolk Studio VST scan: worker start format=VST3 plugin=" + plugin);
        EXPECT_TRUE(lines.back().endsWith("format=VST3 plugin=" + plugin + testCase.lastLine)) << lines.back();
        EXPECT_TRUE(privateTemporaryFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty())
            << "the result file is gone on every path";
    }
}

TEST_F(OutOfProcessPluginScannerTest, UnusableDescriptionIsLoggedWithNameCategoryAndChannels)
{
    const auto plugin = candidate("meter", okResult(pluginElement("Meter", "Analyzer", 2, 0)));
    juce::OwnedArray<juce::PluginDescription> found;
    ASSERT_TRUE(scan(plugin, found));

    EXPECT_EQ(scanLines().at(1), "Nolk Studio VST scan: worker skipped unusable-description format=VST3 plugin="
                                     + plugin + " name=Meter category=Analyzer isInstrument=0 inputs=2 outputs=0");
}

TEST_F(OutOfProcessPluginScannerTest, HangingWorkerIsKilledAfterTheTimeout)
{
    // Each look at the clock moves it 1 s on, so the limit passes after about thirty checks.
    double now = 0.0;
    int sleeps = 0;
    // The first look gives 1000 as the start. The checks then see 1000, 2000 and so on as elapsed
    // time; the thirtieth sees exactly 30000, which is not yet over the limit, and the
    // thirty-first sees 31000 and ends the worker. That leaves 30 sleeps between them.
    options.nowMs = [&] { return now += 1000.0; };
    // Neither waits nor moves the clock, so the test takes hardly any real time and the number of
    // sleeps depends on the looks at the clock alone.
    options.sleep = [&](int milliseconds) {
        EXPECT_EQ(milliseconds, 25);
        ++sleeps;
    };
    const auto started = folder.file("started");
    const auto plugin = candidate("hanger", "touch " + started.getFullPathName() + "\nhang");
    juce::OwnedArray<juce::PluginDescription> found;

    EXPECT_FALSE(scan(plugin, found));
    ASSERT_EQ(quarantined.size(), 1u);
    EXPECT_EQ(quarantined[0].reason, "timeout");
    EXPECT_EQ(sleeps, 30) << "checked every 25 ms until strictly more than 30000 ms passed";
    EXPECT_EQ(scanLines().back(), "Nolk Studio VST scan: worker timeout format=VST3 plugin=" + plugin);
    EXPECT_TRUE(privateTemporaryFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F(OutOfProcessPluginScannerTest, ResultFileIsCreatedInThePrivateFolderAndAPlantedOneIsNeverRead)
{
    const auto recorded = folder.file("result path");
    // The result file is gone once the scan returns, so its path can only be learned from the
    // worker, which writes it down before it reports success.
    const auto plugin = candidate("recorder", "record-result-path " + recorded.getFullPathName()
                                                  + "\nresult\n<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\"/>");
    juce::OwnedArray<juce::PluginDescription> found;
    ASSERT_TRUE(scan(plugin, found));
    const juce::File resultFile(recorded.loadFileAsString());
    EXPECT_EQ(resultFile.getParentDirectory(), privateTemporaryFolder());
    EXPECT_TRUE(resultFile.getFileName().startsWith("NolkStudioPluginScan-"));
    EXPECT_FALSE(resultFile.exists());

    // Another user owns the private folder's name: here a link to a folder of forged results.
    ASSERT_TRUE(privateTemporaryFolder().deleteRecursively());
    // The planted file has the prefix of a real result file and holds a well-formed result with a
    // usable effect, so a scanner that read it would find a plug-in.
    const auto forged = folder.file("forged");
    ASSERT_TRUE(forged.createDirectory());
    forged.getChildFile("NolkStudioPluginScan-forged.xml")
        .replaceWithText("<NOLKSTUDIO_PLUGIN_SCAN_RESULT status=\"ok\">" + pluginElement("Forged", "Fx", 2, 2)
                         + "</NOLKSTUDIO_PLUGIN_SCAN_RESULT>");
    // The link can only take the private folder's name because the real folder was deleted just
    // before; false means an existing file would not be replaced.
    ASSERT_TRUE(forged.createSymbolicLink(privateTemporaryFolder(), false));
    const auto started = folder.file("started");
    const auto second = candidate("second", "touch " + started.getFullPathName() + "\nexit 0");
    log.clear();

    EXPECT_FALSE(scan(second, found));
    // The first scan's result held no plug-ins, so the list was still empty and a single entry now
    // would have come from the forged file.
    EXPECT_EQ(found.size(), 0);
    EXPECT_TRUE(quarantined.empty()) << "not the candidate's fault";
    EXPECT_FALSE(started.exists()) << "no worker runs without a private result file";
    // This is the only line: without a result file not even the start of a worker is logged.
    EXPECT_EQ(scanLines(), std::vector<juce::String>(
                               { "Nolk Studio VST scan: worker no-result-file format=VST3 plugin=" + second }));
    // Still just the planted file, so nothing was written through the link either.
    EXPECT_EQ(forged.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(OutOfProcessPluginScannerTest, WorkerThatCannotStartIsNotQuarantined)
{
    options.executable = [this] { return folder.file("no such worker"); };
    juce::OwnedArray<juce::PluginDescription> found;
    const auto plugin = candidate("any", "exit 0");

    // A worker that cannot be started says nothing about the candidate, so the scan fails without
    // a quarantine call and a later scan may try the plug-in again.
    EXPECT_FALSE(scan(plugin, found));
    EXPECT_TRUE(quarantined.empty());
    EXPECT_EQ(scanLines().back(), "Nolk Studio VST scan: worker failed-to-start format=VST3 plugin=" + plugin);
    EXPECT_TRUE(privateTemporaryFolder().findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
}

using PluginScanQuarantineTest = PluginHostTest;

TEST_F(PluginScanQuarantineTest, KeysAreStoredAndLoggedOnceAndMatchWithCase)
{
    // The space after the format and the quotes around the path are dropped from the stored key
    // but kept in the log line, which is why that line shows two spaces after VST3. The second
    // call therefore makes the same key, and adds neither an entry nor a line, although its reason
    // differs.
    impl().quarantineScanCandidate("VST3 ", "\"/plugins/Bad.vst3\"", "timeout");
    impl().quarantineScanCandidate("VST3", "/plugins/Bad.vst3", "crashed exit 134");

    EXPECT_EQ(storedSetting("desktop.externalPlugins.scanQuarantine"), "VST3\t/plugins/Bad.vst3");
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST scan: "),
              std::vector<juce::String>(
                  { "Nolk Studio VST scan: worker quarantined format=VST3  plugin=\"/plugins/Bad.vst3\" reason=timeout" }));
    EXPECT_TRUE(impl().isScanCandidateQuarantined("VST3", "/plugins/Bad.vst3"));

    // A key that differs only in case is no match, yet stops a second entry.
    log.clear();
    EXPECT_FALSE(impl().isScanCandidateQuarantined("VST3", "/plugins/bad.vst3"));
    impl().quarantineScanCandidate("VST3", "/plugins/bad.vst3", "timeout");
    EXPECT_EQ(host.scanQuarantineKeys(), juce::StringArray({ "VST3\t/plugins/Bad.vst3" }));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PluginScanQuarantineTest, EachEntryKeepsItsReasonAndCauseAndOnlyTheProbesAreLifted)
{
    using Cause = desktop::PluginQuarantineCause;
    // A key stored before causes were kept.
    properties.getUserSettings()->setValue("desktop.externalPlugins.scanQuarantine", "VST3\t/plugins/Old.vst3");
    // This call names no cause and is kept as a scan's; the next one goes to the settings object
    // directly so that it can name the probe as its cause.
    impl().quarantineScanCandidate("VST3", "/plugins/Crash.vst3", "crashed exit 139");
    impl().scanSettings.quarantineScanCandidate("VST3", "/plugins/Hang.vst3", "probe timeout", Cause::probe);

    using Entry = desktop::PluginQuarantineEntry;
    // The entries come in the order they were stored. The old key has no reason on record, so it
    // reads as an empty reason with the scan as its cause, and lifting the probes' entries leaves
    // it alone.
    EXPECT_EQ(host.quarantinedPlugins(), (std::vector<Entry> { { "VST3", "/plugins/Old.vst3", "", Cause::scan },
                                                               { "VST3", "/plugins/Crash.vst3", "crashed exit 139", Cause::scan },
                                                               { "VST3", "/plugins/Hang.vst3", "probe timeout", Cause::probe } }));
    // Another reader of the settings file finds the same.
    desktop::DesktopExternalPluginHost second { properties, theme };
    // The second host shares only the settings with the first, so equal lists mean that reasons
    // and causes are stored and not just held in memory.
    EXPECT_EQ(second.quarantinedPlugins(), host.quarantinedPlugins());

    log.clear();
    // Returns the keys it removed. The two scan entries stay in their old order, one key to a line
    // in the setting.
    EXPECT_EQ(impl().scanSettings.liftProbeQuarantine(), juce::StringArray("VST3\t/plugins/Hang.vst3"));
    EXPECT_EQ(storedSetting("desktop.externalPlugins.scanQuarantine"), "VST3\t/plugins/Old.vst3\nVST3\t/plugins/Crash.vst3");
    EXPECT_FALSE(impl().isScanCandidateQuarantined("VST3", "/plugins/Hang.vst3"));
    EXPECT_EQ(host.quarantinedPlugins().size(), 2u);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST scan: "),
              std::vector<juce::String>({ "Nolk Studio VST scan: probe quarantine lifted format=VST3 plugin=/plugins/Hang.vst3" }));
}

// The scan thread quarantines its candidates while the message thread's probes quarantine
// theirs; each is a read, a change and a write of the same settings key.
TEST_F(PluginScanQuarantineTest, QuarantinesFromTwoThreadsAtOnceLoseNoEntry)
{
    constexpr int perThread = 100;
    std::atomic<bool> go { false };
    // Both threads spin until the flag is set, so neither has finished its hundred before the
    // other begins. Their prefixes differ, so no two keys are equal and a missing entry can only
    // be a lost write.
    const auto quarantineMany = [&](const char* prefix) {
        while (! go)
            std::this_thread::yield();
        for (int i = 0; i < perThread; ++i)
            impl().quarantineScanCandidate("VST3", juce::String(prefix) + juce::String(i) + ".vst3", "timeout");
    };
    std::thread scan(quarantineMany, "/scan/");
    std::thread probe(quarantineMany, "/probe/");
    go = true;
    scan.join();
    probe.join();
    // 2 * 100 = 200 entries. If one thread read the list, the other wrote it and the first then
    // wrote its own copy back, the other's entry would be gone and the count lower.
    EXPECT_EQ(host.scanQuarantineKeys().size(), 2 * perThread);
    EXPECT_EQ(host.quarantinedPlugins().size(), static_cast<std::size_t>(2 * perThread));
}

// Three processes take part: this test starts a driver, the driver scans, and its scan starts the
// real application as the worker. The plug-in hangs while it loads, so the worker cannot finish by
// itself and its end must follow from the driver's death.
TEST(PluginScanWorkerLifetimeTest, WorkerDiesWithTheProcessThatScans)
{
    TemporaryFolder folder;
    folder.file("home").createDirectory();
    folder.file("tmp").createDirectory();
    const auto hanger = juce::File(NOLK_TEST_PLUGIN_VARIANTS_DIR).getChildFile("Test Gain Hang On Load.vst3");
    ASSERT_TRUE(hanger.exists());
    ChildProcess driver({ NOLK_PLUGIN_SCAN_DRIVER, NOLK_STUDIO_EXECUTABLE, "VST3", hanger.getFullPathName().toStdString() },
                        { "HOME=" + folder.file("home").getFullPathName().toStdString(),
                          "TMPDIR=" + folder.file("tmp").getFullPathName().toStdString(), "XDG_CONFIG_HOME" });
    ASSERT_TRUE(driver.isStarted());

    std::vector<pid_t> workers;
    // The worker's process id has to be noted while the driver lives: once the driver is dead the
    // worker is no longer listed as its child.
    ASSERT_TRUE(waitUntil([&] { return !(workers = childProcessesOf(driver.pid())).empty(); }, 60s));
    ASSERT_EQ(workers.size(), 1u);
    // SIGKILL cannot be caught, so the driver gets no chance to stop its worker; the worker has to
    // end without its help. The driver's own exit is then reported as 128 + 9 = 137.
    driver.signal(SIGKILL);
    ASSERT_EQ(driver.waitForExit(60s), 128 + SIGKILL);

    EXPECT_TRUE(waitUntil([&] { return hasProcessEnded(workers[0]); }, 60s)) << "worker " << workers[0] << " outlived its scan";
}

} // namespace
} // namespace nolk::test
