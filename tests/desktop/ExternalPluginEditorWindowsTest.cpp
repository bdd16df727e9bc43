// The host's editor windows over the real test plug-ins: one window per effect id, shown again
// on a second open, the other unpinned windows closed (but not during an audio-drag hold or
// with Shift and a mouse button held), a close that hides at once and destroys at the next
// tick, the audio thread kept away from the plug-in while its window is built (also with the
// engine playing through it), and the failures.
#include "audio/engine/AudioRenderingThread.h"
#include "desktop/controller/DesktopHostedPluginEditorWindows.h"
#include "domain/ProjectModel.h"
#include "tests/desktop/HostedPluginEngine.h"
#include "tests/desktop/PluginEditorWindowFixture.h"

#include <algorithm>
#include <thread>

namespace nolk::test
{
namespace
{
using desktop::ExternalPluginLoadResult;

// Opens, reuses and closes the host's plug-in editor windows and watches what that does to the
// audio. An open goes through the host, which prepares the insert if needed, pauses its processing
// while the window is built and closes other unpinned windows unless something holds them. A close
// button only queues the effect id, and the next tick destroys the window and lets the plug-in
// process again. Tests drive ticks and the clock by hand and read the host's window list, slots
// and log. A derived fixture repeats the pause with the real engine rendering.
const ExternalPluginLoadResult windowReady { true, "PLUGIN WINDOW READY" };

class ExternalPluginEditorWindowsTest : public PluginEditorWindowTest
{
protected:
    void SetUp() override
    {
        PluginEditorWindowTest::SetUp();
        // The host reads this clock instead of real time, so the audio-drag hold ends only when a
        // test moves clockMs.
        impl().editorClockMs = [this] { return clockMs; };
    }

    void TearDown() override
    {
        // Released held keys and buttons, whatever a test left.
        InProcessGuiTest::screenInput().keyUp("shift");
        InProcessGuiTest::screenInput().release();
    }

    // The default setter is non-empty because an empty one hides the window's BYPASS. The state is
    // passed on each open, so a test may open an insert that it has not prepared first.
    ExternalPluginLoadResult openInsert(const std::string& effectId, bool bypassed = false,
                                        std::function<bool(bool)> setBypassed = [](bool) { return true; },
                                        std::function<bool()> playOverride = {})
    {
        return host.showEditorForEffectId(effectId, gainState, bypassed, std::move(setBypassed),
                                          std::move(playOverride));
    }

    // The pointer is borrowed from the host's list and dangles once a close, a tick or another
    // open destroys the window.
    Window* windowOf(const std::string& effectId)
    {
        for (auto& window : impl().editorWindows)
            if (window != nullptr && window->getEffectId() == effectId)
                return window.get();
        return nullptr;
    }

    // Lists the windows in the order the host holds them. A null entry shows up as a marker, so
    // one left behind fails a comparison instead of being skipped.
    std::vector<std::string> openEffectIds()
    {
        std::vector<std::string> ids;
        for (auto& window : impl().editorWindows)
            ids.push_back(window != nullptr ? window->getEffectId() : "<empty>");
        return ids;
    }

    // The toggle must exist even when it is hidden, because the result of the cast is dereferenced
    // unchecked.
    static desktop::PluginWindowToggle& bypassToggleOf(Window& window)
    {
        return *dynamic_cast<desktop::PluginWindowToggle*>(childNamed(*window.getContent(), "BYPASS"));
    }

    // Runs the host's periodic work at once on the calling thread, so that no test has to wait for
    // a timer.
    void tick() { desktop::DesktopExternalPluginHostTestAccess::tick(host); }

    // One block of a steady 0.5 through the insert at bank 0, position 0: 0.25 when Test Gain
    // (at its default gain) ran, 0.5 when the insert passed it dry.
    float processedLevel(const std::string& effectId)
    {
        auto buffer = filled(2, 512, 0.5f);
        host.processExternalPluginInsert(0, 0, effectId, buffer);
        return buffer.getMagnitude(0, 0, 512);
    }

    // Starts above zero, since a hold deadline of 0.0 stands for no hold.
    double clockMs { 1000.0 };
};

TEST_F(ExternalPluginEditorWindowsTest, ASecondOpenShowsTheSameWindowWithTheNewCallbacks)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    int firstPlays = 0;
    int secondPlays = 0;
    std::vector<bool> secondSetter;
    // The override counts its calls and returns true, so a later call to the wrong one shows up in
    // firstPlays.
    ASSERT_EQ(openInsert("fx-1", false, [](bool) { return true; }, [&] { return ++firstPlays > 0; }), windowReady);
    auto* window = windowOf("fx-1");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(bypassToggleOf(*window).isVisible());
    EXPECT_FALSE(bypassToggleOf(*window).isActive());
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), windowReady);

    // Hidden directly and not through the close button, so no close is queued and the window stays
    // in the host's list.
    window->setVisible(false);
    log.clear();
    EXPECT_EQ(openInsert(
                  "fx-1", true, [&](bool bypassed) { secondSetter.push_back(bypassed); return true; },
                  [&] { return ++secondPlays > 0; }),
              windowReady);
    EXPECT_EQ(openEffectIds(), std::vector<std::string> { "fx-1" });
    EXPECT_EQ(windowOf("fx-1"), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(bypassToggleOf(*window).isActive());
    // Reuse must not prepare the plug-in again, which would interrupt its sound.
    EXPECT_TRUE(log.linesStartingWith("Nolk Studio VST runtime: prepare begin").empty());
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: editor reuse"),
              std::vector<juce::String> { "Nolk Studio VST runtime: editor reuse effect=fx-1 plugin=Test Gain" });

    // The new setter and override answer; the old ones are gone.
    window->getContent()->getTransportPlayOverride()();
    EXPECT_EQ(firstPlays, 0);
    EXPECT_EQ(secondPlays, 1);
    // The second open passed bypassed as true, so this click turns the toggle off and the setter
    // receives false.
    PeerInput(*window).click(centreInWindow(*window, bypassToggleOf(*window)));
    EXPECT_EQ(secondSetter, std::vector<bool> { false });

    // The display follows the project without calling the setter; no window, nothing to do.
    host.setOpenEditorBypassed("fx-1", true);
    EXPECT_TRUE(bypassToggleOf(*window).isActive());
    host.setOpenEditorBypassed("fx-unknown", false);
    EXPECT_TRUE(bypassToggleOf(*window).isActive());
    EXPECT_EQ(secondSetter.size(), 1u);

    // Reused with an empty setter, the window hides its BYPASS.
    EXPECT_EQ(openInsert("fx-1", false, {}), windowReady);
    EXPECT_FALSE(bypassToggleOf(*window).isVisible());
}

TEST_F(ExternalPluginEditorWindowsTest, AnInstrumentsWindowHasNoBypass)
{
    // Opening an instrument takes no bypass setter, and its slot is prepared without inputs.
    EXPECT_EQ(host.showEditorForInstrument("inst-1", synthState, {}), windowReady);
    auto* window = windowOf("inst-1");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(bypassToggleOf(*window).isVisible());
    EXPECT_EQ(slotOf("inst-1")->preparedInputChannels, 0);
}

TEST_F(ExternalPluginEditorWindowsTest, OpeningAnotherPluginClosesTheUnpinnedWindowsOnly)
{
    struct Case
    {
        const char* name;
        bool pinFirst;
        std::vector<std::string> open;
    };
    const Case cases[] = {
        { "unpinned", false, { "fx-2" } },
        { "pinned", true, { "fx-1", "fx-2" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        ASSERT_EQ(openInsert("fx-1"), windowReady);
        // Pinning also puts the window on top, which is checked before the second open.
        windowOf("fx-1")->setPinnedState(each.pinFirst);
        EXPECT_EQ(windowOf("fx-1")->isAlwaysOnTop(), each.pinFirst);
        ASSERT_EQ(openInsert("fx-2"), windowReady);
        EXPECT_EQ(openEffectIds(), each.open);
        // The destroyed window's plug-in is processed again.
        EXPECT_FALSE(slotOf("fx-1")->editorProcessingPaused);
        // Closes at once, without a tick, so that the next case starts with no windows. In the
        // unpinned case fx-1 has lost its window already, and the call must cope with that.
        impl().closeEditorForEffectId("fx-1");
        impl().closeEditorForEffectId("fx-2");
    }
}

TEST_F(ExternalPluginEditorWindowsTest, AnAudioDragHoldKeepsEveryWindowUntilTheTickThatEndsIt)
{
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    ASSERT_EQ(openInsert("fx-2"), windowReady);
    // Pinned before fx-3 opens, so the hold begins with one pinned window and one unpinned; fx-1
    // went when fx-2 opened.
    windowOf("fx-2")->setPinnedState(true);
    ASSERT_EQ(openInsert("fx-3"), windowReady);
    ASSERT_EQ(openEffectIds(), (std::vector<std::string> { "fx-2", "fx-3" }));

    // Only unpinned windows are raised for the drag, since a pinned one is on top already.
    host.preserveUnpinnedEditorsForAudioDrag();
    EXPECT_TRUE(windowOf("fx-3")->isKeptOnTopForAudioDrag());
    EXPECT_TRUE(windowOf("fx-3")->isAlwaysOnTop());
    EXPECT_FALSE(windowOf("fx-2")->isKeptOnTopForAudioDrag());

    // Up to and including the hold's last millisecond, even across ticks, nothing is closed.
    clockMs += 8000.0;
    tick();
    ASSERT_EQ(openInsert("fx-4"), windowReady);
    EXPECT_EQ(openEffectIds(), (std::vector<std::string> { "fx-2", "fx-3", "fx-4" }));
    EXPECT_TRUE(windowOf("fx-3")->isAlwaysOnTop());

    clockMs += 1.0;
    tick();
    EXPECT_EQ(impl().preserveUnpinnedEditorsUntilMs, 0.0);
    for (const auto& id : { "fx-2", "fx-3", "fx-4" })
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(windowOf(id)->isKeptOnTopForAudioDrag());
        // On-top falls back to the pin: true for fx-2, false for fx-3 and fx-4.
        EXPECT_EQ(windowOf(id)->isAlwaysOnTop(), windowOf(id)->isPinned());
    }
    // The end of the hold closes nothing by itself. The next open does, taking fx-3 and fx-4 and
    // sparing the pinned fx-2.
    ASSERT_EQ(openInsert("fx-5"), windowReady);
    EXPECT_EQ(openEffectIds(), (std::vector<std::string> { "fx-2", "fx-5" }));
}

TEST_F(ExternalPluginEditorWindowsTest, ShiftWithAMouseButtonHeldClosesNothing)
{
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    ASSERT_TRUE(InProcessGuiTest::screenInput().keyDown("shift"));
    ASSERT_TRUE(InProcessGuiTest::passPointerOver(windowOf("fx-1")->getScreenBounds().getCentre().withY(windowOf("fx-1")->getScreenY() + 20)));
    // Away from every window, so that the press lands on none of them.
    ASSERT_TRUE(InProcessGuiTest::screenInput().moveTo({ 1, 1 }));
    ASSERT_TRUE(InProcessGuiTest::screenInput().press());
    // Injected input arrives with a delay, so the test waits until JUCE reports both the key and
    // the button before it opens the next plug-in.
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([] {
        const auto held = juce::ModifierKeys::getCurrentModifiersRealtime();
        return held.isShiftDown() && held.isLeftButtonDown();
    }));
    ASSERT_EQ(openInsert("fx-2"), windowReady);
    EXPECT_EQ(openEffectIds(), (std::vector<std::string> { "fx-1", "fx-2" }));

    // Only the button goes up. Shift stays down until TearDown, so the last open also shows that
    // Shift alone keeps no window.
    ASSERT_TRUE(InProcessGuiTest::screenInput().release());
    ASSERT_TRUE(InProcessGuiTest::pumpUntil([] { return ! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); }));
    ASSERT_EQ(openInsert("fx-3"), windowReady);
    EXPECT_EQ(openEffectIds(), std::vector<std::string> { "fx-3" });
}

TEST_F(ExternalPluginEditorWindowsTest, ACloseHidesAtOnceAndDestroysAtTheNextTick)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    auto* window = windowOf("fx-1");
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(impl().pendingEditorCloses, std::vector<std::string> { "fx-1" });
    // The hidden window still exists, so its plug-in is kept off the audio path and the insert
    // passes 0.5 unchanged until the tick.
    EXPECT_EQ(processedLevel("fx-1"), 0.5f);

    tick();
    EXPECT_TRUE(impl().editorWindows.empty());
    EXPECT_TRUE(impl().pendingEditorCloses.empty());
    EXPECT_EQ(processedLevel("fx-1"), 0.25f);
}

TEST_F(ExternalPluginEditorWindowsTest, AnOpenBeforeTheTickBuildsANewWindow)
{
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    // The close is queued and no tick follows, so the open itself has to finish it: the old window
    // goes first, then a new one is built.
    windowOf("fx-1")->closeButtonPressed();
    log.clear();
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    EXPECT_EQ(openEffectIds(), std::vector<std::string> { "fx-1" });
    EXPECT_TRUE(windowOf("fx-1")->isVisible());
    const auto lines = log.linesStartingWith("Nolk Studio VST runtime: editor ");
    // Gives the line's index, or the number of lines when it is missing. The second check below
    // proves that the create line is there, and the first then proves the same for the destroy
    // line, because its index must be smaller.
    const auto at = [&](const juce::String& line) {
        return std::find(lines.begin(), lines.end(), "Nolk Studio VST runtime: " + line) - lines.begin();
    };
    EXPECT_LT(at("editor window close destroy done effect=fx-1"), at("editor window create begin effect=fx-1"));
    EXPECT_LT(at("editor window create begin effect=fx-1"), static_cast<long>(lines.size()));
}

TEST_F(ExternalPluginEditorWindowsTest, ACloseWhileTheSlotIsInvalidOnlyHides)
{
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    auto* window = windowOf("fx-1");
    // While the slot is marked invalid the close queues nothing, so the tick leaves the window
    // alive and the pointer stays usable.
    slotOf("fx-1")->valid = false;
    window->closeButtonPressed();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(impl().pendingEditorCloses.empty());
    tick();
    EXPECT_EQ(windowOf("fx-1"), window);

    slotOf("fx-1")->valid = true;
    // With the slot valid again the open shows the same hidden window instead of building another.
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    EXPECT_EQ(windowOf("fx-1"), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ExternalPluginEditorWindowsTest, TheInsertPassesDryWhileItsWindowIsBuilt)
{
    ASSERT_TRUE(prepareInsert("fx-1", gainState));
    std::vector<float> levelsDuringConstruction;
    // The hook stands around the real construction: it receives the builder and must return what
    // the builder returns. Rendering before that call puts the blocks inside the pause.
    impl().editorWindowConstruction = [&](const auto& build) {
        // The engine's render thread, twice, while the window is being built.
        std::thread render([&] {
            for (int block = 0; block < 2; ++block)
                levelsDuringConstruction.push_back(processedLevel("fx-1"));
        });
        // Joined before the build goes on, so both blocks fall inside the pause and the vector is
        // not touched by two threads at once.
        render.join();
        return build();
    };
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    EXPECT_EQ(levelsDuringConstruction, (std::vector<float> { 0.5f, 0.5f }));
    tick();
    // Two blocks were skipped but one line is expected, read after a tick.
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: process skipped editor-lifecycle"),
              std::vector<juce::String> { "Nolk Studio VST runtime: process skipped editor-lifecycle effect=fx-1" });
    EXPECT_EQ(processedLevel("fx-1"), 0.25f);
}

// The engine plays a long sine through Test Gain as the insert "fx-1" of the first pad; the
// offline driver renders its blocks on a render thread of their own.
class EditorPauseWithEngineTest : public ExternalPluginEditorWindowsTest
{
protected:
    static constexpr int block = HostedPluginEngine::block;

    // The peak of each block's first channel.
    std::vector<float> renderPeaksOnRenderThread(int blocks)
    {
        std::vector<float> peaks;
        // Reserved up front, so that collecting the peaks does not allocate on the render thread.
        peaks.reserve(static_cast<std::size_t>(blocks));
        std::thread render([&] {
            const audio::ScopedAudioRenderingThread rendering;
            for (int index = 0; index < blocks; ++index)
            {
                playback.driver.renderBlock(block);
                peaks.push_back(playback.driver.output().getMagnitude(0, 0, block));
            }
        });
        // The caller waits here, so the driver is used by one thread at a time and the peaks are
        // complete when returned.
        render.join();
        return peaks;
    }

    // A member of the derived fixture, so it is built after the host it plays through and
    // destroyed before it.
    HostedPluginEngine playback { host };
};

TEST_F(EditorPauseWithEngineTest, TheEnginesInsertPassesDryWhileItsWindowIsBuiltAndTheGainReturns)
{
    // The dry level first: the sine without the insert.
    playback.engine->publishMixerRoutingSnapshot(*playback.routing, true);
    // 400 blocks of sine outlast the 34 that this test renders, so the sound cannot end during a
    // measurement.
    ASSERT_TRUE(playback.auditionSine(folder.file("sine.wav"), static_cast<std::int64_t>(block) * 400));
    renderPeaksOnRenderThread(4); // the voice starts within the first block
    const auto dryPeaks = renderPeaksOnRenderThread(8);
    const float dry = *std::min_element(dryPeaks.begin(), dryPeaks.end());
    // Guards the later comparisons: near silence, the dry and the halved level could not be told
    // apart.
    ASSERT_GT(dry, 0.1f);

    // The insert takes effect only with the publication after it, which also has the host prepare
    // the plug-in.
    HostedPluginEngine::addInsert(playback.routing->padRoutes[0].route, "fx-1", gainState);
    playback.engine->publishMixerRoutingSnapshot(*playback.routing, true);
    ASSERT_TRUE(host.loadStatusForEffectId("fx-1").ok) << host.loadStatusForEffectId("fx-1").message;
    // Accepts a peak within one per cent of the dry level around its half: for dry 0.8, from 0.392
    // to 0.408. An empty list fails, so a render that gave no blocks cannot pass.
    const auto halved = [dry](const std::vector<float>& peaks) {
        for (const auto peak : peaks)
            if (std::abs(peak - 0.5f * dry) > 0.01f * dry)
                return false;
        return ! peaks.empty();
    };
    renderPeaksOnRenderThread(2); // the new routing takes over
    const auto before = renderPeaksOnRenderThread(8);
    EXPECT_TRUE(halved(before)) << ::testing::PrintToString(before) << " dry " << dry;

    std::vector<float> duringConstruction;
    impl().editorWindowConstruction = [&](const auto& build) {
        duringConstruction = renderPeaksOnRenderThread(4);
        return build();
    };
    log.clear();
    ASSERT_EQ(openInsert("fx-1"), windowReady);
    // Without this check the loop below would pass on an empty list if the hook had not run.
    ASSERT_EQ(duringConstruction.size(), 4u);
    for (const auto peak : duringConstruction)
        EXPECT_NEAR(peak, dry, 0.01f * dry) << "the insert did not pass dry";

    tick();
    const auto after = renderPeaksOnRenderThread(8);
    EXPECT_TRUE(halved(after)) << ::testing::PrintToString(after) << " dry " << dry;
    // A second tick after the later blocks, so that a skip they caused would be in the log as
    // well; the single line must be the one from the construction.
    tick();
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: process skipped"),
              std::vector<juce::String> { "Nolk Studio VST runtime: process skipped editor-lifecycle effect=fx-1" });
}

TEST_F(ExternalPluginEditorWindowsTest, FailedOpensAreReportedAndLeaveNothingBehind)
{
    // Two inputs give this result: an empty id, for which nothing is recorded, and a default
    // plug-in state, whose failure is recorded under its id.
    const ExternalPluginLoadResult invalid { false, "INVALID PLUGIN INSERT" };
    EXPECT_EQ(openInsert(""), invalid);
    EXPECT_EQ(host.loadStatusForEffectId(""), (ExternalPluginLoadResult { false, "PLUGIN NOT LOADED" }));
    EXPECT_EQ(host.showEditorForEffectId("fx-invalid", {}, false, {}, {}), invalid);
    EXPECT_EQ(host.loadStatusForEffectId("fx-invalid"), invalid);

    // Throws in place of building, and the exception's text must reach the result, the recorded
    // status and the log.
    impl().editorWindowConstruction = [](const auto&) -> std::unique_ptr<Window> {
        throw std::runtime_error("boom");
    };
    const ExternalPluginLoadResult failed { false, "PLUGIN EDITOR CREATE FAILED: boom" };
    EXPECT_EQ(openInsert("fx-1"), failed);
    EXPECT_EQ(host.loadStatusForEffectId("fx-1"), failed);
    EXPECT_TRUE(impl().editorWindows.empty());
    // The pause set for the construction must be lifted on failure too, or the insert would stay
    // dry with no window to end it.
    EXPECT_FALSE(slotOf("fx-1")->editorProcessingPaused);
    EXPECT_EQ(log.linesStartingWith("Nolk Studio VST runtime: editor window create exception"),
              std::vector<juce::String> {
                  "Nolk Studio VST runtime: editor window create exception effect=fx-1 message=boom" });
}

// The controller's openers reach the host through its editor windows; after an undo or redo
// the open windows show each insert's bypass flag of the project.
TEST_F(ExternalPluginEditorWindowsTest, TheControllersWindowsOpenThroughTheHostAndFollowTheProjectsBypass)
{
    desktop::DesktopHostedPluginEditorWindows windows(host);
    ASSERT_EQ(windows.showEditorForEffectId("fx-1", gainState, false, [](bool) { return true; }, {}), windowReady);
    // Pinned so that opening the instrument next does not close it.
    windowOf("fx-1")->setPinnedState(true);
    ASSERT_EQ(windows.showEditorForInstrument("inst-1", synthState, {}), windowReady);

    auto project = domain::createDefaultDesktopProject();
    domain::InsertEffectState insert;
    insert.id = "fx-1";
    insert.kind = domain::InsertEffectKind::externalPlugin;
    insert.plugin = gainState;
    // The window was opened with bypass off, so an active toggle afterwards can only come from the
    // project.
    insert.bypassed = true;
    ASSERT_TRUE(project.setMasterInsertChain({ { insert } }));
    windows.showBypassStates(project);
    EXPECT_TRUE(bypassToggleOf(*windowOf("fx-1")).isActive());
    // No insert of the project carries this id, so its toggle stays as it was.
    EXPECT_FALSE(bypassToggleOf(*windowOf("inst-1")).isActive());
}

} // namespace
} // namespace nolk::test
