// The scan worker: the real executable started with the scan switches, without a
// display, and the scan itself through formats that fail.
#include "DesktopTestProcesses.h"
#include "desktop/shell/DesktopPluginScanWorker.h"
#include "tests/desktop/StubPluginFormat.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using namespace std::chrono_literals;

// Starts the built application as a child process with a scan switch, then checks its exit code
// and the XML result file. The fixture gives the worker an empty home and a work folder whose name
// has blanks. runWorker waits for the exit code, and readScanResult turns the result file into raw
// text plus a parsed element. The last test starts no process: it calls scanPluginForResult
// directly with a format that throws, and checks how the exception is reported.
struct ScanResult
{
    juce::String text;
    std::unique_ptr<juce::XmlElement> element;

    // Names come out in the order the element holds them, so comparing the list with a StringArray
    // checks the order and also that no extra attribute is there. The element must not be null,
    // which is why the tests assert that first.
    juce::StringArray attributeNames() const
    {
        juce::StringArray names;
        for (int i = 0; i < element->getNumAttributes(); ++i)
            names.add(element->getAttributeName(i));
        return names;
    }
};

ScanResult readScanResult(const juce::File& file)
{
    ScanResult result;
    result.text = file.loadFileAsString();
    // parseXML gives null for an empty, absent or malformed file, so a missing result shows up as
    // a failed null check in the test and not as a crash here.
    result.element = juce::parseXML(result.text);
    return result;
}

class PluginScanWorkerTest : public ::testing::Test
{
protected:
    // Runs the worker without a display, in the work folder, with an empty home.
    std::optional<int> runWorker(const std::vector<std::string>& arguments)
    {
        // Each argument stays an element of its own, so a path with blanks is one entry of the
        // command.
        std::vector<std::string> command { NOLK_STUDIO_EXECUTABLE };
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The last argument is the folder the worker runs in, so a relative result name such as
        // r.xml ends up in the work folder, where the tests look for it.
        nolk::test::ChildProcess worker(command, nolk::test::applicationEnvironment(home, {}), -1,
                                        work.getFullPathName().toStdString());
        // An empty optional equals neither 0 nor 1, so a worker that gives no exit code within the
        // two minutes fails the caller's ASSERT_EQ.
        return worker.waitForExit(120s);
    }

    // The search goes through subfolders and does not skip hidden entries, so a settings folder
    // such as .config would be found too.
    void expectHomeUntouched() const
    {
        EXPECT_TRUE(home.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty())
            << "a worker writes nothing but its result file";
    }

    // Must stay declared before home and work, whose initialisers call folder.file; members are
    // initialised in declaration order.
    nolk::test::TemporaryFolder folder;
    juce::File home = folder.file("home");
    juce::File work = folder.file("work with blank");

    void SetUp() override
    {
        ASSERT_TRUE(home.createDirectory());
        ASSERT_TRUE(work.createDirectory());
    }
};

TEST_F(PluginScanWorkerTest, UnknownFormatWritesMissingFormatAndExitsOne)
{
    // Exit code 1 does not mean there is no result: an unknown format still writes r.xml, whereas
    // too few arguments give the same code and no file.
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-plugin", "AudioUnit", "x.vst3", "r.xml" }), 1);

    const auto result = readScanResult(work.getChildFile("r.xml"));
    EXPECT_TRUE(result.text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    ASSERT_NE(result.element, nullptr);
    EXPECT_EQ(result.element->getTagName(), "NOLKSTUDIO_PLUGIN_SCAN_RESULT");
    // The exact list also proves that no count is written when the scan never ran.
    EXPECT_EQ(result.attributeNames(), juce::StringArray({ "format", "plugin", "status" }));
    EXPECT_EQ(result.element->getStringAttribute("format"), "AudioUnit");
    EXPECT_EQ(result.element->getStringAttribute("plugin"), "x.vst3");
    EXPECT_EQ(result.element->getStringAttribute("status"), "missing-format");
    EXPECT_EQ(result.element->getNumChildElements(), 0);
    expectHomeUntouched();
}

TEST_F(PluginScanWorkerTest, PathsWithBlanksArePassedWholeAndTheNewSwitchWins)
{
    const auto plugin = work.getChildFile("none.vst3").getFullPathName();
    const auto resultFile = folder.file("scan result.xml");
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-plugin", "vst3", plugin.toStdString(),
                          resultFile.getFullPathName().toStdString(), "--nolkstudio-scan-vst3", "a", "b" }),
              0);

    const auto result = readScanResult(resultFile);
    ASSERT_NE(result.element, nullptr);
    EXPECT_EQ(result.attributeNames(), juce::StringArray({ "format", "plugin", "status", "count" }));
    // The attribute repeats the format as it was given, in lower case here; the old switch, which
    // takes no format, writes VST3.
    EXPECT_EQ(result.element->getStringAttribute("format"), "vst3");
    EXPECT_EQ(result.element->getStringAttribute("plugin"), plugin);
    EXPECT_EQ(result.element->getStringAttribute("status"), "ok");
    EXPECT_EQ(result.element->getStringAttribute("count"), "0");
    EXPECT_EQ(result.element->getNumChildElements(), 0);
    // Had the old switch won, its arguments would have been plugin a and result b, and b would
    // stand in the work folder.
    EXPECT_FALSE(work.getChildFile("b").exists());
    expectHomeUntouched();
}

TEST_F(PluginScanWorkerTest, LegacySwitchScansAsVst3)
{
    const auto plugin = work.getChildFile("none.vst3").getFullPathName();
    // A parent that builds its command as one text hands paths over in quotes.
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-vst3", plugin.quoted().toStdString(), "\"legacy.xml\"" }), 0);

    // Finding the file under this name shows that the quotes were taken off the result path; the
    // plugin attribute below shows the same for the plugin path.
    const auto result = readScanResult(work.getChildFile("legacy.xml"));
    ASSERT_NE(result.element, nullptr);
    EXPECT_EQ(result.element->getStringAttribute("format"), "VST3");
    EXPECT_EQ(result.element->getStringAttribute("plugin"), plugin);
    EXPECT_EQ(result.element->getStringAttribute("status"), "ok");
    EXPECT_EQ(result.element->getStringAttribute("count"), "0");
}

TEST_F(PluginScanWorkerTest, RealPluginGivesOneDescriptionPerType)
{
    const juce::File plugin(NOLK_TEST_GAIN_VST3);
    ASSERT_TRUE(plugin.isDirectory()) << plugin.getFullPathName();
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-plugin", "VST3", plugin.getFullPathName().toStdString(), "gain.xml" }), 0)
        << "the worker wrote: " << work.getChildFile("gain.xml").loadFileAsString();

    const auto result = readScanResult(work.getChildFile("gain.xml"));
    ASSERT_NE(result.element, nullptr);
    EXPECT_EQ(result.element->getStringAttribute("status"), "ok");
    const int count = result.element->getIntAttribute("count");
    // getIntAttribute gives 0 for a missing attribute, so this also fails when count is absent.
    EXPECT_GE(count, 1);
    ASSERT_EQ(result.element->getNumChildElements(), count);
    for (auto* child : result.element->getChildIterator())
    {
        juce::PluginDescription description;
        ASSERT_TRUE(description.loadFromXml(*child));
        EXPECT_EQ(description.name, "Test Gain");
        EXPECT_EQ(description.pluginFormatName, "VST3");
        EXPECT_FALSE(description.isInstrument);
    }
    expectHomeUntouched();
}

TEST_F(PluginScanWorkerTest, TooFewArgumentsWriteNothingAndExitOne)
{
    // The new switch needs three values after it and the old one two; both calls are one short.
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-plugin", "vst3", "x.vst3" }), 1);
    ASSERT_EQ(runWorker({ "--nolkstudio-scan-vst3", "x.vst3" }), 1);

    EXPECT_TRUE(work.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty());
    expectHomeUntouched();
}

// A format whose scan fails, to reach the worker's exception path.
class FailingPluginFormat final : public nolk::test::StubPluginFormat
{
public:
    explicit FailingPluginFormat(std::function<void()> failure) : StubPluginFormat("Failing"), fail(std::move(failure))
    {
    }

    void findAllTypesForFile(juce::OwnedArray<juce::PluginDescription>& results, const juce::String&) override
    {
        // One description is already in the results when the failure comes. The test expects no
        // child elements, so what was found before an exception must not reach the result.
        results.add(new juce::PluginDescription());
        fail();
    }

private:
    std::function<void()> fail;
};

TEST(PluginScanResultTest, ExceptionsFromTheFormatAreReported)
{
    struct Case
    {
        const char* name;
        std::function<void()> failure;
        // The what() text for a std::exception, or unknown for a thrown value of another type,
        // such as the int 42.
        const char* error;
    };
    const Case cases[] = {
        { "standard exception", [] { throw std::runtime_error("bad bundle"); }, "bad bundle" },
        { "anything else", [] { throw 42; }, "unknown" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        juce::AudioPluginFormatManager formats;
        // The format manager takes ownership of the raw pointer, so nothing here deletes it.
        formats.addFormat(new FailingPluginFormat(testCase.failure));

        // The format is registered as Failing and asked for as failing. Reaching the exception
        // status and not missing-format shows that the lookup ignores case.
        const auto result = nolk::desktop::scanPluginForResult(formats, "failing", "/plugins/broken.vst3");
        EXPECT_EQ(result->getStringAttribute("format"), "failing");
        EXPECT_EQ(result->getStringAttribute("status"), "exception");
        EXPECT_EQ(result->getStringAttribute("error"), testCase.error);
        EXPECT_FALSE(result->hasAttribute("count"));
        EXPECT_EQ(result->getNumChildElements(), 0);
    }
}

} // namespace
