// The MCP hooks that reach the SONG page's audio-to-MIDI extraction and the VST page's FORMAT,
// through the callbacks bundle the MCP service is given, on the real controller.
#include "McpControllerFixture.h"

#include "desktop/controller/mcp/DesktopMcpHooks.h"
#include "desktop/pluginhost/DesktopExternalPluginHost.h"
#include "desktop/timeline/TimelineMidiExtractionServices.h"
#include "desktop/timeline/TimelineTrackArea.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace nolk;
using namespace nolk::desktop;
using Mode = runtime::TimelineAudioMidiExtractionMode;

// The hooks are called through the bundle that makeDesktopMcpServiceCallbacks builds for the
// fixture's controller, and the results are read from the track area, the settings dialog and the
// plug-in host. A hook that answers well but reaches none of them therefore fails.
class ControllerExtractionAndScanFormatHooksTest : public nolk::test::McpControllerFixture
{
protected:
    DesktopMcpServiceCallbacks callbacks() { return makeDesktopMcpServiceCallbacks(*Access::mcpHookTarget(impl())); }
    TimelineTrackArea& area() { return Access::ui(impl()).timelineWorkspace.trackArea(); }
};

TEST_F(ControllerExtractionAndScanFormatHooksTest, CancellingReachesTheRunningExtractionAsItsCancelButtonWould)
{
    // An analysis that polls its flag, as the real one does, and stops only when cancelled.
    std::atomic<bool> analysing { false };
    TimelineMidiExtractionServices services;
    // Answers with a valid source for whatever clip id it is asked, so clip 7 need not exist in
    // the project.
    services.prepare = [](audio::PadAuditionEngine&, std::uint64_t clipId, Mode mode) {
        runtime::TimelineAudioMidiExtractionSource source;
        source.audioClipId = clipId;
        source.mode = mode;
        source.valid = true;
        source.clipName = "LOOP";
        return source;
    };
    services.analyse = [&analysing](runtime::TimelineAudioMidiExtractionSource source, std::atomic<bool>* cancel) {
        // Tells the test that the job is now inside the analysis, so the cancel below meets a
        // running one.
        analysing = true;
        // Ends the loop after 60 seconds even if the cancel never arrives. The result then says it
        // was not cancelled, so the message check fails and the thread does not hang.
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!cancel->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        runtime::TimelineAudioMidiExtractionAnalysisResult result;
        result.audioClipId = source.audioClipId;
        result.cancelled = cancel->load();
        return result;
    };
    area().setMidiExtractionServices(services);
    const auto hooks = callbacks();
    // The callbacks may be empty, so the test makes sure that this one is set before it calls it.
    ASSERT_TRUE(hooks.cancelAudioMidiExtraction);

    // With nothing to cancel the hook still answers ok, and just says that it asked nothing and
    // nothing runs.
    const auto idle = hooks.cancelAudioMidiExtraction();
    EXPECT_EQ(text(idle), R"({"ok": true, "cancelRequested": false, "running": false})");

    ASSERT_TRUE(area().extractAudioClipsToMidi({ 7 }, Mode::melody));
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return analysing.load(); }, 60s));
    const auto asked = hooks.cancelAudioMidiExtraction();
    // The hook raises the flag and returns without waiting for the job, so running is still true
    // in the same answer.
    EXPECT_EQ(text(asked), R"({"ok": true, "cancelRequested": true, "running": true})")
        << "the job ends on its own thread";

    auto& card = area().midiExtractionOverlayComponent();
    // The card leaves its running state only while messages are dispatched, so the test pumps them
    // instead of waiting for the thread.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !card.isRunning(); }, 60s)) << "the job never stopped";
    EXPECT_EQ(card.messageText(), "Extraction cancelled.");
    // The earlier request leaves no trace: the answer is the idle one again.
    EXPECT_EQ(text(hooks.cancelAudioMidiExtraction()), R"({"ok": true, "cancelRequested": false, "running": false})");
}

TEST_F(ControllerExtractionAndScanFormatHooksTest, AnAgentsScanFormatShowsOnFormatAndTheMenuCanChooseTheOldOneAgain)
{
    // A cast to a reference throws if the host is of another type, so the test fails here and not
    // at a later call.
    auto& host = dynamic_cast<DesktopExternalPluginHost&>(*Access::core(impl()).pluginHost);
    auto& dialog = *Access::ui(impl()).settingsModal;
    // Host and dialog both have to start at VST, or the switch to VST + AU and back would prove
    // nothing.
    ASSERT_EQ(host.scanFormatModeId(), "vst");
    ASSERT_EQ(dialog.vstScanFormatButton.value(), "VST");

    const auto hooks = callbacks();
    ASSERT_TRUE(hooks.setScanFormatModeId);
    EXPECT_TRUE(hooks.setScanFormatModeId("vst_au"));
    EXPECT_EQ(host.scanFormatModeId(), "vst_au");
    // The dialog's stored mode has to follow the host along with the button text.
    EXPECT_EQ(dialog.vstScanFormatMode, "vst_au");
    EXPECT_EQ(dialog.vstScanFormatButton.value(), "VST + AU");

    // Choosing VST in the menu is a change again, and reaches the host.
    juce::String chosen;
    // Keeps the handler that was already installed. The wrapper notes the mode and passes it on,
    // as without that call the choice would never reach the host.
    const auto previous = dialog.onScanFormatChosen;
    dialog.onScanFormatChosen = [&](const juce::String& mode) {
        chosen = mode;
        if (previous)
            previous(mode);
    };
    auto& overlay = Access::ui(impl()).menuOverlay;
    dialog.showVstScanFormatMenu();
    auto* menu = overlay.activeMenuComponent();
    ASSERT_NE(menu, nullptr);
    // The first child is taken as the VST row; the cast gives null if it is no button, and the
    // title check confirms the row.
    auto* vstRow = dynamic_cast<juce::Button*>(menu->getChildComponent(0));
    ASSERT_NE(vstRow, nullptr);
    EXPECT_EQ(vstRow->getTitle(), "VST");
    vstRow->triggerClick();
    // triggerClick only posts the click, so the choice is made and the menu closes while messages
    // are dispatched.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !overlay.isMenuOpen(); }, 60s));
    EXPECT_EQ(chosen, "vst");
    EXPECT_EQ(host.scanFormatModeId(), "vst");
    EXPECT_EQ(dialog.vstScanFormatButton.value(), "VST");
}

} // namespace
