// How instance creation reports the failures of the lookup and of the plug-in format, with a
// scripted format in place of a real one.
#include "desktop/pluginhost/ExternalPluginInstanceFactory.h"
#include "desktop/pluginhost/ExternalPluginLog.h"
#include "tests/desktop/StubPluginFormat.h"
#include "tests/support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

namespace nolk::test
{
namespace
{

// Each creation does what the test scripted: throw, or hand back nothing with an error text.
class ScriptedPluginFormat final : public StubPluginFormat
{
public:
    ScriptedPluginFormat() : StubPluginFormat("Scripted") {}

    // Left empty, it means that creation does not throw and goes straight on to the callback.
    std::function<void()> creation;
    juce::String errorText;

private:
    void createPluginInstance(const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
    {
        // Calling an empty std::function throws, so the check keeps that exception from being
        // mistaken for a scripted one. When the script throws, the callback is not reached and the
        // exception leaves through the caller.
        if (creation)
            creation();
        // The callback runs before this method returns, with a null instance each time, so this
        // format can only exercise failures.
        callback(nullptr, errorText);
    }
};

class ExternalPluginInstanceFactoryTest : public ::testing::Test
{
protected:
    ExternalPluginInstanceFactoryTest()
    {
        // The manager picks a format by name, so the description's format name must equal the
        // "Scripted" given to the format's constructor, or creation would fail before reaching the
        // script.
        formats.addFormat(format);
        described.name = "Raw";
        described.pluginFormatName = "Scripted";
        state.name = "Raw";
        // Differs from the plain name on purpose: the expected log lines say "Pretty", which shows
        // that the descriptive name is the one logged.
        state.descriptiveName = "Pretty";
        state.formatName = "Scripted";
        state.identifier = "Scripted-Raw-1-2";
    }

    // Declared first and so destroyed last, which keeps the framework running while the format
    // manager and the factory are torn down.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    CapturingLogger log;
    juce::AudioPluginFormatManager formats;
    ScriptedPluginFormat* format = new ScriptedPluginFormat(); // owned by the manager
    juce::CriticalSection formatLock;
    // Reads the description at the time of the call, so it does not matter that the member is
    // declared further down.
    std::function<std::optional<juce::PluginDescription>()> lookup = [this] { return described; };
    // The factory gets a lambda that forwards to the lookup member rather than a copy of it, so a
    // test can replace the lookup after the factory has been built.
    desktop::ExternalPluginInstanceFactory factory { formats, formatLock,
                                                     [this](const domain::ExternalPluginInsertState&) { return lookup(); } };
    juce::PluginDescription described;
    domain::ExternalPluginInsertState state;
};

TEST_F(ExternalPluginInstanceFactoryTest, EachFailureGivesNoInstanceItsTextAndItsLogLine)
{
    struct Case
    {
        const char* situation;
        std::function<std::optional<juce::PluginDescription>()> lookup;
        std::function<void()> creation;
        juce::String creationError;
        juce::String error;
        juce::String lastLine;
    };
    const juce::PluginDescription found = described;
    // Throwing an int reaches the handling for things that are not std::exception, where there is
    // no message, so the error has no colon and the log no "message=". An empty error text from
    // the format likewise drops the colon, but its log line still ends in "error=".
    const Case cases[] = {
        { "lookup throws", [] () -> std::optional<juce::PluginDescription> { throw std::runtime_error("list broken"); },
          {}, {}, "PLUGIN LOOKUP FAILED: list broken", "createInstance lookup exception plugin=Pretty message=list broken" },
        { "lookup throws no exception", [] () -> std::optional<juce::PluginDescription> { throw 7; }, {}, {},
          "PLUGIN LOOKUP FAILED", "createInstance lookup exception plugin=Pretty" },
        { "not found", [] { return std::optional<juce::PluginDescription> {}; }, {}, {}, "PLUGIN DESCRIPTION NOT FOUND",
          "createInstance lookup failed plugin=Pretty" },
        { "format throws", [found] { return found; }, [] { throw std::runtime_error("format broken"); }, {},
          "PLUGIN INSTANCE CREATE FAILED: format broken",
          "createPluginInstance exception plugin=Pretty message=format broken" },
        { "format throws no exception", [found] { return found; }, [] { throw 7; }, {},
          "PLUGIN INSTANCE CREATE FAILED", "createPluginInstance exception plugin=Pretty" },
        { "format has no instance", [found] { return found; }, {}, "no such file",
          "PLUGIN INSTANCE CREATE FAILED: no such file", "createPluginInstance failed plugin=Pretty error=no such file" },
        { "format has no instance and says nothing", [found] { return found; }, {}, {},
          "PLUGIN INSTANCE CREATE FAILED", "createPluginInstance failed plugin=Pretty error=" },
    };
    // One factory runs through all the cases, so a failure must also leave it usable for the next
    // creation.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.situation);
        log.clear();
        lookup = c.lookup;
        format->creation = c.creation;
        format->errorText = c.creationError;

        // A new string for each case keeps an error left by the previous one from passing as this
        // one's.
        juce::String error;
        EXPECT_EQ(factory.createInstance(state, 44100.0, 256, error), nullptr);
        EXPECT_EQ(error, c.error);
        // Only the first and last lines are compared, since cases that get past the lookup log
        // other lines in between. The first has nothing after "file=" because the state names no
        // file.
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Nolk Studio VST runtime: createInstance lookup begin plugin=Pretty format=Scripted "
                                 "file= identifier=Scripted-Raw-1-2");
        EXPECT_EQ(lines.back(), "Nolk Studio VST runtime: " + c.lastLine);
    }
}

TEST_F(ExternalPluginInstanceFactoryTest, CreationIsLoggedWithRateBlockAndThread)
{
    // Creation may fail here: the line under test is written before the format answers.
    format->errorText = "no such file";
    juce::String error;
    factory.createInstance(state, 44100.0, 256, error);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: createPluginInstance begin"),
              (std::vector<juce::String> {
                  "Nolk Studio VST runtime: createPluginInstance begin plugin=Pretty rate=44100.0 block=256 "
                  "thread=message" }));
}

TEST(PluginHostThreadLabelTest, NamesTheMessageThreadAFrameworkThreadOrNothing)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // The initialiser makes the thread that creates it the message thread, which here is the
    // test's own.
    EXPECT_EQ(desktop::pluginHostThreadLabel(), "message");

    juce::String fromStdThread;
    // Joining before the string is read makes the other thread's write complete and visible. A
    // bare std::thread is not a framework thread, so it has no name to give.
    std::thread([&] { fromStdThread = desktop::pluginHostThreadLabel(); }).join();
    EXPECT_EQ(fromStdThread, "unknown");

    struct NamedThread final : juce::Thread
    {
        NamedThread() : juce::Thread("plugin-prepare") {}
        void run() override { label = desktop::pluginHostThreadLabel(); }
        juce::String label;
    } named;
    ASSERT_TRUE(named.startThread());
    // The label is written on the other thread, so it may only be read after that thread has
    // ended. The wait is limited to ten seconds so that a hang fails the test.
    ASSERT_TRUE(named.waitForThreadToExit(10000));
    EXPECT_EQ(named.label, "plugin-prepare");
}

} // namespace
} // namespace nolk::test
