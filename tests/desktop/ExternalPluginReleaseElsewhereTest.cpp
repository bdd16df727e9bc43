// The release of every hosted plug-in on a thread other than the message thread, as a sound
// server's death stops the device on the library's notice thread while the message thread may
// be waiting in a device stop for that thread: the plug-ins leave the audio path there, and
// their editor windows and instances stay for the message thread, which closes and destroys
// them; prepared again, the inserts play and their editors open again.
#include "tests/desktop/PluginEditorWindowFixture.h"

#include <thread>

namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;

class ExternalPluginReleaseElsewhereTest : public PluginEditorWindowTest
{
protected:
    const ExternalPluginLoadResult windowReady { true, "PLUGIN WINDOW READY" };

    ExternalPluginLoadResult openInsert(const std::string& effectId)
    {
        return host.showEditorForEffectId(effectId, gainState, false, [](bool) { return true; }, {});
    }

    Window* windowOf(const std::string& effectId)
    {
        for (auto& window : impl().editorWindows)
            if (window != nullptr && window->getEffectId() == effectId)
                return window.get();
        return nullptr;
    }

    // One block of a steady 0.5 through the insert at bank 0 and its position: 0.25 when Test
    // Gain (at its default gain) ran, 0.5 when the insert passed it dry.
    float processedLevel(const std::string& effectId, int position)
    {
        auto buffer = filled(2, 512, 0.5f);
        host.processExternalPluginInsert(0, position, effectId, buffer);
        return buffer.getMagnitude(0, 0, 512);
    }

    // Releases on a thread of its own while the message thread only waits for it, as in a
    // device stop. Should the release wait for the message thread, the wait gives up after a
    // minute, says so, and runs the message loop until the release ends.
    void releaseElsewhereWhileTheMessageThreadWaits()
    {
        juce::WaitableEvent released;
        std::thread elsewhere([&] {
            host.releaseExternalPluginInserts();
            released.signal();
        });
        if (! released.wait(60000))
        {
            ADD_FAILURE() << "the release waited for the message thread";
            InProcessGuiTest::pumpUntil([&] { return released.wait(0); });
        }
        elsewhere.join();
    }

    std::vector<juce::String> finishLines() const
    {
        return log.linesStartingWith("Nolk Studio VST runtime: release finish");
    }
};

TEST_F(ExternalPluginReleaseElsewhereTest, WindowsAndInstancesWaitForTheMessageThreadAndThePluginsComeBack)
{
    // Two instances: keeping the second destroys the first, which a VST3 instance does only on
    // the message thread.
    ASSERT_TRUE(prepareInsert("fx-1", gainState, 0, 0));
    ASSERT_TRUE(prepareInsert("fx-2", gainState, 0, 1));
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    auto* window = windowOf("fx-1");
    ASSERT_NE(window, nullptr);
    log.clear();

    releaseElsewhereWhileTheMessageThreadWaits();

    // Off the audio path at once, the window still open over its living plug-in.
    EXPECT_EQ(processedLevel("fx-1", 0), 0.5f);
    EXPECT_EQ(processedLevel("fx-2", 1), 0.5f);
    EXPECT_EQ(slotOf("fx-1"), nullptr);
    EXPECT_EQ(windowOf("fx-1"), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(impl().detachedPlugins.size(), 2u);
    EXPECT_TRUE(finishLines().empty());

    // The message thread's next tick closes the window and destroys both plug-ins there.
    desktop::DesktopExternalPluginHostTestAccess::tick(host);
    EXPECT_TRUE(impl().editorWindows.empty());
    EXPECT_EQ(impl().detachedPlugins.size(), 0u);
    EXPECT_EQ(finishLines(), (std::vector<juce::String> {
                                 "Nolk Studio VST runtime: release finish effect=fx-1 plugin=Test Gain thread=message",
                                 "Nolk Studio VST runtime: release finish effect=fx-2 plugin=Test Gain thread=message" }));

    // The device is back: both play again and the editor opens again.
    ASSERT_TRUE(prepareInsert("fx-1", gainState, 0, 0));
    ASSERT_TRUE(prepareInsert("fx-2", gainState, 0, 1));
    EXPECT_EQ(processedLevel("fx-1", 0), 0.25f);
    EXPECT_EQ(processedLevel("fx-2", 1), 0.25f);
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    ASSERT_NE(windowOf("fx-1"), nullptr);
    EXPECT_TRUE(windowOf("fx-1")->isVisible());
}

// The next host call on the message thread comes before the tick: the window left over the
// detached plug-in goes first, and never passes for the window of the effect id's new instance.
TEST_F(ExternalPluginReleaseElsewhereTest, TheNextCallBeforeTheTickClosesTheWindowOfTheDetachedPlugin)
{
    struct Case
    {
        const char* name;
        bool openEditor; // else prepared by the device's start
    };
    const Case cases[] = { { "prepared", false }, { "editor opened", true } };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(prepareInsert("fx-1", gainState));
        ASSERT_EQ(openInsert("fx-1"), windowReady);
        releaseElsewhereWhileTheMessageThreadWaits();
        ASSERT_NE(windowOf("fx-1"), nullptr);

        if (each.openEditor)
            ASSERT_EQ(openInsert("fx-1"), windowReady);
        else
            ASSERT_TRUE(prepareInsert("fx-1", gainState));
        EXPECT_EQ(impl().detachedPlugins.size(), 0u);
        ASSERT_NE(slotOf("fx-1"), nullptr);
        ASSERT_NE(slotOf("fx-1")->instance, nullptr);
        auto* window = windowOf("fx-1");
        EXPECT_EQ(window != nullptr, each.openEditor);
        if (window != nullptr)
            EXPECT_TRUE(window->edits(*slotOf("fx-1")->instance));
        EXPECT_EQ(impl().editorWindows.size(), each.openEditor ? 1u : 0u);
        desktop::DesktopExternalPluginHostTestAccess::tick(host);
        EXPECT_EQ(processedLevel("fx-1", 0), 0.25f);
        impl().closeEditorForEffectId("fx-1");
    }
}

} // namespace
} // namespace nolk::test
