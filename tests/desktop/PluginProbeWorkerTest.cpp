// The probe worker: the real executable started with the probe switch on a virtual display,
// over the test plug-ins and requests that are malformed or ask for odd configurations.
#include "DesktopTestProcesses.h"
#include "TestPluginBundles.h"
#include "desktop/pluginhost/OutOfProcessPluginProbe.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace nolk::test
{
namespace
{
using namespace std::chrono_literals;

// Gives each test its own display and an empty home and work folder under one temporary folder.
// The worker is started in work, so tests pass it bare file names and read its result back from
// the same place. After a run they check three things: the exit code, the attributes of the result
// element, and which files were left behind.
class PluginProbeWorkerTest : public ::testing::Test
{
protected:
    // What a host saves of Test Gain, read from an instance in this process.
    juce::MemoryBlock savedGainState()
    {
        // The state has to come from a real instance, since the plug-in alone decides what its
        // saved bytes look like.
        juce::VST3PluginFormat format;
        juce::String error;
        const auto instance = format.createInstanceFromDescription(
            readDescription(juce::File(NOLK_TEST_GAIN_VST3)), 48000.0, 512, error);
        juce::MemoryBlock state;
        // Recorded with ADD_FAILURE because the ASSERT macros return without a value and so do not
        // compile in a method that returns one. After a failure the caller gets an empty block and
        // the test goes on, marked as failed.
        if (instance == nullptr)
            ADD_FAILURE() << error;
        else
            instance->getStateInformation(state);
        return state;
    }

    void SetUp() override
    {
        // Both folders must exist before a worker is started with them. A failed ASSERT here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(home.createDirectory());
        ASSERT_TRUE(work.createDirectory());
    }

    std::optional<int> runWorker(const std::vector<std::string>& arguments)
    {
        // The executable's own path goes first, as in any argument vector; the switch and file
        // names follow it.
        std::vector<std::string> command { NOLK_STUDIO_EXECUTABLE };
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess worker(command, applicationEnvironment(home, display.name), -1, work.getFullPathName().toStdString());
        // The exit code stays optional. An empty optional is unequal to every int, so a run
        // without an exit code fails the comparisons instead of passing for exit 0.
        return worker.waitForExit(120s);
    }

    // Writes the request and runs the worker on it; the result file's element, when any.
    std::unique_ptr<juce::XmlElement> probe(const juce::XmlElement& request, std::optional<int>& exitCode)
    {
        request.writeTo(work.getChildFile("request.xml"));
        exitCode = runWorker({ "--nolkstudio-probe-vst3", "request.xml", "result.xml" });
        // parseXML gives null for a missing file as well as for one that is not XML, so callers
        // assert on the pointer before they use it.
        return juce::parseXML(work.getChildFile("result.xml"));
    }

    // Order matters here: JUCE comes up first and goes down last, and folder has to stand before
    // home and work, whose initialisers call it.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VirtualDisplay display;
    TemporaryFolder folder;
    juce::File home = folder.file("home");
    juce::File work = folder.file("work");
};

TEST_F(PluginProbeWorkerTest, RequestsAreProbedWithTheirClampedConfigurationAndRecorded)
{
    struct Case
    {
        const char* name;
        juce::String bundle;
        // Changes the finished request just before it is written; an empty function leaves it as
        // built.
        std::function<void(juce::XmlElement&)> edit;
        int exitCode;
        std::vector<std::pair<const char*, juce::String>> attributes;
        // Attributes that must be missing altogether, which is not the same as being present and
        // empty.
        std::vector<const char*> absent;
    };
    // Fields not set here keep the defaults of the struct. The 48000.0 expected for Test Gain
    // comes from this rate.
    const auto context = [](int inputs, int outputs, bool instrument) {
        desktop::PluginProbeAudioContext made;
        made.sampleRate = 48000.0;
        made.inputChannels = inputs;
        made.outputChannels = outputs;
        made.instrumentLayout = instrument;
        return made;
    };
    const Case cases[] = {
        { "Test Gain", NOLK_TEST_GAIN_VST3, {}, 0,
          { { "status", "ok" }, { "hasEditor", "1" }, { "editorCreated", "1" }, { "name", "Test Gain" },
            { "descriptionCount", "1" }, { "sampleRate", "48000.0" }, { "processPasses", "3" }, { "debugger", "0" },
            { "plugin", NOLK_TEST_GAIN_VST3 }, { "identifier", "VST3-Test Gain" }, { "format", "VST3" } },
          { "error", "stateBytes" } },
        { "12 outputs and no passes", NOLK_TEST_GAIN_VST3,
          [](juce::XmlElement& request) {
              // Both values lie outside what the worker accepts: 12 outputs come back as 8, and 0
              // passes as 1. Test Gain stays at two channels each way, so the clamped request ends
              // in a mismatch, 2/8 wanted against 2/2 obtained.
              request.setAttribute("outputChannels", 12);
              request.setAttribute("processPasses", 0);
          },
          1, { { "outputChannels", "8" }, { "processPasses", "1" }, { "status", "layout-mismatch" },
               { "error", "expected 2/8 got 2/2" } }, {} },
        { "no inputs and no layout flag", NOLK_TEST_SYNTH_VST3,
          [](juce::XmlElement& request) { request.removeAttribute("instrumentLayout"); }, 0,
          { { "inputChannels", "0" }, { "instrumentLayout", "1" }, { "status", "ok" } }, {} },
        { "no editor", bundlePath("No Editor"), {}, 0, { { "hasEditor", "0" }, { "status", "ok" } },
          { "editorCreated", "editorWidth" } },
        { "a state the plug-in throws on", bundlePath("Throw On Set State"),
            [savedState = savedGainState()](juce::XmlElement& request) {
              // The state is read once, when the table is built, and travels as Base64 text in a
              // child element. The expected stateBytes is the size of the raw block, not the
              // longer length of that text.
              request.createNewChildElement("STATE_BASE64")->addTextElement(savedState.toBase64Encoding());
          },
          1,
          { { "stateBytes", juce::String(savedGainState().getSize()) }, { "status", "state-restore-exception" },
            { "error", "Test plug-in failed in setStateInformation" } },
          { "hasEditor" } },
        { "a processBlock that throws", bundlePath("Throw On Process"), {}, 1,
          { { "status", "process-exception" }, { "error", "Test plug-in failed in processBlock" } }, {} },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The synth is asked for no inputs, two outputs and the instrument flag, everything else
        // for stereo in and out. When its case then removes the flag, the request still has zero
        // inputs, and the worker must report instrumentLayout as 1.
        const bool synth = juce::String(testCase.bundle) == NOLK_TEST_SYNTH_VST3;
        auto request = desktop::pluginProbeRequestXml(probedStateFor(testCase.bundle),
                                                      synth ? context(0, 2, true) : context(2, 2, false));
        if (testCase.edit)
            testCase.edit(*request);
        std::optional<int> exitCode;
        const auto result = probe(*request, exitCode);

        EXPECT_EQ(exitCode, testCase.exitCode);
        // The checks below dereference the result, so a null one ends the whole test, including
        // the cases still to come.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->getTagName(), "NOLKSTUDIO_PLUGIN_PROBE_RESULT");
        // getStringAttribute returns an empty string for a missing attribute, so it cannot show
        // absence; the loop after this one asks hasAttribute instead.
        for (const auto& [attribute, value] : testCase.attributes)
            EXPECT_EQ(result->getStringAttribute(attribute), value) << attribute;
        for (const auto* attribute : testCase.absent)
            EXPECT_FALSE(result->hasAttribute(attribute)) << attribute;
    }
}

TEST_F(PluginProbeWorkerTest, MalformedCommandLinesFailWithExitOne)
{
    work.getChildFile("garbage.xml").replaceWithText("this is not a probe request");
    // The request is unreadable but the result path is known, so the worker can still write down
    // why it failed.
    EXPECT_EQ(runWorker({ "--nolkstudio-probe-vst3", "garbage.xml", "result.xml" }), 1);
    const auto result = juce::parseXML(work.getChildFile("result.xml"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getStringAttribute("status"), "invalid-request");
    EXPECT_EQ(result->getStringAttribute("error"), "probe request could not be parsed");
    EXPECT_FALSE(result->hasAttribute("plugin")) << "nothing to probe";
    // Removed so that the file count below shows whether one of the next two runs writes a result.
    work.getChildFile("result.xml").deleteFile();

    // Neither command has enough arguments to name both a request and a result, so the exit code
    // is the whole answer.
    EXPECT_EQ(runWorker({ "--nolkstudio-probe-vst3" }), 1);
    EXPECT_EQ(runWorker({ "--nolkstudio-probe-vst3", "result.xml" }), 1);
    EXPECT_EQ(work.findChildFiles(juce::File::findFilesAndDirectories, false).size(), 1) << "only garbage.xml";
    // The search is recursive, so a settings or cache file deep inside home would show up too.
    EXPECT_TRUE(home.findChildFiles(juce::File::findFilesAndDirectories, true).isEmpty())
        << "a worker writes nothing but its result file";
}

TEST_F(PluginProbeWorkerTest, TheOlderFormTakesPluginIdentifierAndResultWithTheDefaults)
{
    // Three arguments after the switch select this form, where two mean request and result. The
    // identifier "any" does not keep the plug-in from being probed.
    EXPECT_EQ(runWorker({ "--nolkstudio-probe-vst3", NOLK_TEST_GAIN_VST3, "any", "result.xml" }), 0);
    const auto result = juce::parseXML(work.getChildFile("result.xml"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getStringAttribute("status"), "ok");
    // No request file supplies these values, so they are the worker's defaults: 44100 here,
    // against the 48000 that the requests above ask for.
    EXPECT_EQ(result->getStringAttribute("sampleRate"), "44100.0");
    EXPECT_EQ(result->getStringAttribute("blockSize"), "512");
    EXPECT_EQ(result->getStringAttribute("instrumentLayout"), "0");
}

} // namespace
} // namespace nolk::test
