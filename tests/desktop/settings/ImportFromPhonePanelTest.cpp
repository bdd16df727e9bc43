// The import-from-phone panel: the texts of each published state, the decision buttons, the
// one report per opening, keys, views, geometry and the hand-over from the server's thread.
#include "desktop/settings/NolkImportFromPhoneSettingsPanel.h"
#include "desktop/settings/NolkImportFromPhoneView.h"
#include "link/NolkTransferServerTimeLimits.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/IsolatedEnvironment.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using nolk::desktop::describeImportFromPhoneView;
using nolk::desktop::NolkImportFromPhoneSettingsPanel;
using nolk::desktop::phoneImportProgressText;
using State = nolk::link::NolkProjectTransferServerState;
using namespace std::chrono_literals;

// Tests the phone import at two levels. The view tests pass a hand-built state to
// describeImportFromPhoneView and read back its texts, with no window or server involved. The
// panel tests send states through the server's own stateListener and then run the message loop,
// because that is where the panel applies them. Tests that need a live session call open() and
// wait for a state that says the server is running; others publish made-up states to a panel that
// was not opened. The last two destroy the panel early, once with a state still queued and once
// with a phone connection open.
TEST(ImportFromPhoneViewTest, ProgressReadsBytesAndOneDecimalPercent)
{
    // A total of 0 gives a dash whatever was received, so there is no division by zero. 1 of 3 is
    // 33.33 and reads 33.3%.
    const struct
    {
        std::uint64_t received, total;
        const char* text;
    } cases[] = {
        { 0, 0, "-" },
        { 5, 0, "-" },
        { 1, 3, "1 / 3 bytes  33.3%" },
        { 512, 1024, "512 / 1024 bytes  50.0%" },
        { 1024, 1024, "1024 / 1024 bytes  100.0%" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(phoneImportProgressText(c.received, c.total), c.text);
        // The same numbers go through the whole view as well, to show that its PROGRESS line
        // carries this very text.
        State state;
        state.bytesReceived = c.received;
        state.totalBytes = c.total;
        EXPECT_EQ(describeImportFromPhoneView(state, false).valueOf("PROGRESS"), c.text);
    }
}

TEST(ImportFromPhoneViewTest, ResumeLinesShowOnlyWhatTheServerHas)
{
    // COMMITTED needs either the flag or an offset above 0: the second row has just the flag, the
    // third just the offset. For the chunk, -1 means none, while 0 is a real index and is shown.
    const struct
    {
        std::uint64_t offset;
        bool available;
        int chunk;
        bool committedShown;
        const char* committed;
        bool ackShown;
        const char* ack;
    } cases[] = {
        { 0, false, -1, false, "", false, "" },
        { 0, true, 0, true, "0", true, "0" },
        { 4096, false, 3, true, "4096", true, "3" },
    };
    for (const auto& c : cases)
    {
        State state;
        state.resumeOffset = c.offset;
        state.resumeAvailable = c.available;
        state.resumeChunkIndex = c.chunk;
        const auto view = describeImportFromPhoneView(state, false);
        EXPECT_EQ(view.shows("COMMITTED"), c.committedShown) << c.offset << " " << c.available;
        // A line that is not shown has an empty value.
        EXPECT_EQ(view.valueOf("COMMITTED"), c.committed);
        EXPECT_EQ(view.shows("LAST ACK"), c.ackShown) << c.chunk;
        EXPECT_EQ(view.valueOf("LAST ACK"), c.ack);
    }
}

TEST(ImportFromPhoneViewTest, TheIncomingProjectLinesGoTogether)
{
    State state;
    state.transferId = "0123456789ab-cdef-0123-4567-89abcdef0123";
    // Cuts the 40 characters above down to 36.
    state.transferId.resize(36);
    state.manifest.fileCount = 0;
    auto view = describeImportFromPhoneView(state, false);
    for (const auto* label : { "PROJECT", "TRANSFER", "FILES" })
        EXPECT_FALSE(view.shows(label)) << label << " without a project name";

    state.manifest.projectName = "PHONE TEST PROJECT";
    view = describeImportFromPhoneView(state, false);
    EXPECT_EQ(view.valueOf("PROJECT"), "PHONE TEST PROJECT");
    // The first 12 of the 36 characters, which here end right before the first hyphen.
    EXPECT_EQ(view.valueOf("TRANSFER"), "0123456789ab");
    // A count of 0 reads as a dash, not as "0".
    EXPECT_EQ(view.valueOf("FILES"), "-");
    state.manifest.fileCount = 4;
    EXPECT_EQ(describeImportFromPhoneView(state, false).valueOf("FILES"), "4");
}

TEST(ImportFromPhoneViewTest, ViewsCardsFallBacksAndTheMessage)
{
    State state;
    // Emptied by hand so that the fall-backs do not depend on what a new state starts with.
    state.host.clear();
    state.port = 0;
    state.pairingCode.clear();
    state.lastMessage = "No free transfer port in 49320-49380.";
    state.discoveryHint = "Use manual IP and port if this desktop is not listed.";

    // The second argument picks the view: true for manual, false for automatic.
    const auto manual = describeImportFromPhoneView(state, true);
    EXPECT_EQ(manual.leftCard.label, "DESKTOP IP");
    EXPECT_EQ(manual.leftCard.value, "-");
    EXPECT_EQ(manual.rightCard.label, "PORT");
    EXPECT_EQ(manual.rightCard.value, "-");
    EXPECT_EQ(manual.code, "EXPIRED");
    EXPECT_EQ(manual.codeHint, "Type this code in the app.");
    EXPECT_FALSE(manual.shows("DEVICE"));
    EXPECT_EQ(manual.message, "No free transfer port in 49320-49380.") << "the failure, not the hint";
    EXPECT_TRUE(manual.messageIsError);

    // With the failure gone, the discovery hint takes its place and is not marked as an error.
    state.lastMessage.clear();
    state.host = "192.168.1.20";
    state.port = 49321;
    state.discoveryText = "Discovery unavailable";
    const auto automatic = describeImportFromPhoneView(state, false);
    EXPECT_EQ(automatic.leftCard.value, "Discovery unavailable");
    EXPECT_EQ(automatic.rightCard.value, "-") << "no service name";
    EXPECT_EQ(automatic.valueOf("PROTO"), "2 / transfer=4 / secure=1");
    EXPECT_EQ(automatic.valueOf("SECURE"), "Secure server ready");
    EXPECT_EQ(automatic.valueOf("DEVICE"), "-");
    EXPECT_EQ(automatic.message, juce::String(state.discoveryHint));
    EXPECT_FALSE(automatic.messageIsError);
    // The same state seen through the manual view: the cards now hold the address and port in
    // place of the discovery texts.
    EXPECT_EQ(describeImportFromPhoneView(state, true).rightCard.value, "49321");
    EXPECT_EQ(describeImportFromPhoneView(state, true).leftCard.value, "192.168.1.20");

    // Without the system's discovery daemon the registration fails with its layer's code: the
    // user reads why phones cannot find the computer and what to do instead.
    state.discoveryHint = "DNSServiceRegister failed: -65537";
    const auto unannounced = describeImportFromPhoneView(state, false).message;
    EXPECT_TRUE(unannounced.startsWith("Phones cannot find this computer")) << unannounced;
    EXPECT_TRUE(unannounced.contains("Avahi") && unannounced.contains("MANUAL")) << unannounced;
    EXPECT_FALSE(unannounced.contains("65537")) << unannounced;
}

class ImportFromPhonePanelTest : public nolk::test::InProcessGuiTest
{
protected:
    // A state as the server's thread publishes it, applied once the message loop got to it.
    void publish(const State& state)
    {
        // Called directly, as the server would call it. The panel changes when the posted message
        // is delivered, hence the pump right after.
        panel->server.stateListener(state);
        pumpPendingMessages();
    }

    // The start is reported through the message loop, so this has to dispatch messages while it
    // waits. It returns as soon as the state arrives; 60 seconds is the limit.
    bool running()
    {
        return nolk::test::dispatchMessagesUntil([&] { return panel->shownState().running; }, 60s);
    }

    nolk::test::TemporaryFolder root;
    // Built on the folder above, so it has to come after it and is gone before the folder is.
    nolk::test::IsolatedEnvironment environment { root };
    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 800, 700 } };
    // Comes last because its initialiser uses the theme and the window. It is held by pointer so
    // that a test can destroy it early. It is not opened here, so no server runs until a test asks
    // for one.
    std::unique_ptr<NolkImportFromPhoneSettingsPanel> panel = [this] {
        auto made = std::make_unique<NolkImportFromPhoneSettingsPanel>(theme);
        window.addChildComponent(*made);
        made->setBounds(window.getLocalBounds());
        return made;
    }();
};

TEST_F(ImportFromPhonePanelTest, ImportAndRejectWorkExactlyWhileTheServerWaits)
{
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->importButton.isEnabled());
    EXPECT_FALSE(panel->rejectButton.isEnabled());

    State waiting;
    waiting.awaitingDecision = true;
    waiting.connectionText = "Waiting for import confirmation";
    publish(waiting);
    EXPECT_TRUE(panel->importButton.isEnabled());
    EXPECT_TRUE(panel->rejectButton.isEnabled());
    EXPECT_EQ(panel->shownState().connectionText, "Waiting for import confirmation");

    // A fresh state that does not ask for a decision, which is enough to disable both buttons
    // again.
    State receiving;
    receiving.connectionText = "Receiving project";
    publish(receiving);
    EXPECT_FALSE(panel->importButton.isEnabled());
    EXPECT_FALSE(panel->rejectButton.isEnabled());
    EXPECT_TRUE(panel->importButton.isVisible()) << "shown in every state";
}

// The panel shows the sentence; the machine code behind it goes to the log, once per failure,
// and from there into support bundles.
TEST_F(ImportFromPhonePanelTest, AFailuresCodeGoesToTheLogAndItsSentenceToTheCard)
{
    nolk::test::CapturingLogger log;
    State failed;
    failed.connectionText = "Secure handshake failed";
    failed.lastMessage = "The code did not match. 2 attempts left.";
    failed.lastCode = "socket-read-failed";
    publish(failed);
    // The identical state a second time must not add a second log line.
    publish(failed);

    // Same code but a new sentence: this counts as another failure and is logged again.
    State next = failed;
    next.lastMessage = "The code did not match. 1 attempt left.";
    publish(next);

    EXPECT_EQ(describeImportFromPhoneView(panel->shownState(), false).message, "The code did not match. 1 attempt left.");
    EXPECT_EQ(log.linesStartingWith("Nolk Studio phone import: "),
              (std::vector<juce::String> { "Nolk Studio phone import: The code did not match. 2 attempts left. (socket-read-failed)",
                                           "Nolk Studio phone import: The code did not match. 1 attempt left. (socket-read-failed)" }));
}

TEST_F(ImportFromPhonePanelTest, StatesAreAppliedInTheOrderTheyWerePosted)
{
    for (int i = 1; i <= 20; ++i)
    {
        State state;
        state.bytesReceived = static_cast<std::uint64_t>(i);
        // Not through publish(), which would pump after every state and so would not leave two
        // waiting at once. Here twenty are queued together, and delivery in reverse would end on
        // 1.
        panel->server.stateListener(state);
    }
    pumpPendingMessages();
    EXPECT_EQ(panel->shownState().bytesReceived, 20u);
}

TEST_F(ImportFromPhonePanelTest, OneReportPerOpening)
{
    std::vector<juce::File> received;
    panel->onProjectReceived = [&](juce::File f) { received.push_back(f); };
    panel->open();
    ASSERT_TRUE(running());

    State done;
    done.importComplete = true;
    done.importedPath = root.file("Songs/PHONE TEST PROJECT.nolkstudio").getFullPathName().toStdString();
    publish(done);
    publish(done);
    ASSERT_EQ(received.size(), 1u) << "the same package twice reports once";
    EXPECT_EQ(received[0].getFileName(), "PHONE TEST PROJECT.nolkstudio");
    EXPECT_TRUE(panel->isVisible()) << "the final state stays up";

    // Completed, but with no path to hand over.
    State noPath;
    noPath.importComplete = true;
    // Closing and opening again is what allows another report.
    panel->close();
    panel->open();
    // This state neither reports nor uses up the report of this opening: the complete one after it
    // still gets through.
    publish(noPath);
    EXPECT_EQ(received.size(), 1u) << "no package path, no report";
    publish(done);
    EXPECT_EQ(received.size(), 2u) << "after reopening, the next import reports again";
    panel->close();
}

TEST_F(ImportFromPhonePanelTest, EscapeStopsAndHidesOtherKeysGoToTheParent)
{
    panel->open();
    ASSERT_TRUE(running());
    // The code exists once the server runs, which is why the wait comes first.
    EXPECT_EQ(panel->shownState().pairingCode.size(), 6u);
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(panel->isVisible());
    // Escape hides the panel at once, but the stop is reported later through the message loop.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return !panel->shownState().running; }, 60s));
    EXPECT_EQ(panel->shownState().statusText, "Server stopped") << "the last state reaches the hidden panel";
    EXPECT_TRUE(panel->shownState().pairingCode.empty());
}

TEST_F(ImportFromPhonePanelTest, ReopeningAfterManualShowsAuto)
{
    panel->open();
    nolk::test::PeerInput input(window);
    auto& manual = panel->modeSelector.button(1);
    // A real click at the button's place in the window, so the selector's own handling changes the
    // view.
    input.click(window.getLocalArea(&manual, manual.getLocalBounds()).getCentre().toFloat());
    EXPECT_TRUE(panel->isManualView());
    EXPECT_EQ(panel->modeSelector.getSelectedIndex(), 1);

    panel->closeButton.triggerClick();
    // triggerClick posts the click, so the panel is still open until the messages are pumped.
    pumpPendingMessages();
    EXPECT_FALSE(panel->isVisible());
    panel->open();
    // The view, the selected index and the button's look are checked one by one, since all three
    // must go back to the first mode.
    EXPECT_FALSE(panel->isManualView());
    EXPECT_EQ(panel->modeSelector.getSelectedIndex(), 0);
    EXPECT_TRUE(panel->modeSelector.button(0).isSelected());
    panel->close();
}

TEST_F(ImportFromPhonePanelTest, A500PixelParentGivesA464Card)
{
    panel->setBounds(0, 0, 500, 500);
    // 500 - 2 * 18 = 464, and the content is 18 further in on both sides: x from 36, width 428.
    EXPECT_EQ(panel->cardBounds(), juce::Rectangle<int>(18, 18, 464, 464));
    EXPECT_EQ(panel->contentBounds().getWidth(), 428);
    // Laid out from the right edge at 464: REJECT starts at 368, and IMPORT, ten pixels to its
    // left, spans 254 to 358. Both end at y 466, 16 above the card's bottom at 482.
    EXPECT_EQ(panel->rejectButton.getBounds(), juce::Rectangle<int>(36 + 428 - 96, 466 - 38, 96, 38));
    EXPECT_EQ(panel->importButton.getBounds(), juce::Rectangle<int>(36 + 428 - 96 - 10 - 104, 466 - 38, 104, 38));
    EXPECT_EQ(panel->closeButton.getBounds(), juce::Rectangle<int>(36 + 428 - 40, 34, 40, 28));
    EXPECT_EQ(panel->modeSelector.getBounds(), juce::Rectangle<int>(36, 34 + 34, 428, 32));
}

TEST_F(ImportFromPhonePanelTest, AStatePostedAfterThePanelIsGoneIsDropped)
{
    auto listener = panel->server.stateListener;
    panel->onProjectReceived = [](juce::File) { FAIL() << "a destroyed panel reported"; };
    State done;
    done.importComplete = true;
    done.importedPath = "/tmp/x.nolkstudio";
    listener(done);
    // The order matters: the state is posted while the panel exists and delivered after it is
    // gone. The queued message must then find no panel to call.
    panel.reset();
    pumpPendingMessages();
    SUCCEED();
}

TEST_F(ImportFromPhonePanelTest, TheDestructorStopsTheSessionFirst)
{
    panel->open();
    ASSERT_TRUE(running());
    // The port is waited for separately, since it is needed for the connection below.
    ASSERT_TRUE(nolk::test::dispatchMessagesUntil([&] { return panel->shownState().port > 0; }, 60s));
    const int port = panel->shownState().port;
    // Both ends of the port range are allowed.
    EXPECT_GE(port, 49320);
    EXPECT_LE(port, 49380);
    juce::StreamingSocket probe;
    ASSERT_TRUE(probe.connect("127.0.0.1", port, 2000)) << "listening while open";
    panel.reset();
    // The session's own connection must end with the panel. Asking whether anything still
    // listens on the port would not prove it: another test process may take the freed port.
    // The wait is well past the stop's few seconds and short of the time after which the
    // session drops a silent phone by itself, which would pass the check without a stop.
    const auto waitMs = nolk::link::NolkTransferServerTimeLimits {}.clientHelloMs / 2;
    // True once the other side has ended the connection, false if it stays silent but open for the
    // whole wait. The wait starts again after every byte received.
    const auto ends = [=](juce::StreamingSocket& socket) {
        for (char byte = 0;;)
        {
            const auto ready = socket.waitUntilReady(true, waitMs);

            if (ready != 1)
                return ready < 0; // a reset shows as the socket's error; 0 is still open

            // Ready with nothing to read means an orderly close. A byte read is data sent before
            // the close, so the loop drains it and goes on waiting for the end.
            if (socket.read(&byte, 1, true) <= 0)
                return true;
        }
    };
    EXPECT_TRUE(ends(probe)) << "the session's connection is closed once the panel is gone";
}

} // namespace
