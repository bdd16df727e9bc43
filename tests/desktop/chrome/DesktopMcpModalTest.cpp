// The MCP dialog: what it shows of the server, which buttons it enables, where its children
// go, what its COPY buttons put on the clipboard, and that its token stays masked and off the
// clipboard unless a COPY button is clicked.
#include "desktop/settings/DesktopMcpModal.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopMcpConnectionInfo;
using nolk::desktop::DesktopMcpModal;
using Box = juce::Rectangle<int>;

// Sixty-four lower-case hex digits, the only form for which the dialog builds its copy texts. It
// starts with 0123, which a later check looks for behind the mask.
constexpr const char* token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(DesktopMcpConnectionInfoTest, AnAddressOnlyWhileRunningOnAPort)
{
    // The server is enabled in all three rows, so only the running flag and the port decide. Port
    // 0 while running gives an empty address, and so does a known port on a stopped server.
    const struct
    {
        bool running;
        int port;
        const char* url;
    } cases[] = { { true, 55124, "http://127.0.0.1:55124/mcp" }, { true, 0, "" }, { false, 55124, "" } };
    for (const auto& c : cases)
        EXPECT_EQ((DesktopMcpConnectionInfo { true, c.running, c.port, token }.url()), c.url) << c.port;
}

// Puts the dialog into a real test window so that clicks can travel through the window. The window
// is declared before the dialog, so the dialog is destroyed first and can leave its parent while
// that still exists.
class DesktopMcpModalTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // Added without being made visible, so the dialog stays hidden until a test opens it. The
        // refresh test depends on this starting state.
        window.addChildComponent(modal);
        modal.setBounds(0, 0, 800, 600);
    }

    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 800, 600 } };
    DesktopMcpModal modal { theme };
};

TEST_F(DesktopMcpModalTest, ShowsTheServerStateInFieldsAndButtons)
{
    // The two ON and OFF buttons follow the enabled flag, not whether the server runs. Copying
    // needs both an address and a token, so "starting" fails for the first reason and "running
    // without a token" for the second. Regenerating needs only the enabled flag.
    const struct
    {
        const char* name;
        DesktopMcpConnectionInfo info;
        const char* address;
        bool on, copy, regenerate;
    } cases[] = {
        { "running", { true, true, 55124, token }, "http://127.0.0.1:55124/mcp", true, true, true },
        { "starting", { true, false, 0, token }, "-", true, false, true },
        { "running without a token", { true, true, 55124, {} }, "http://127.0.0.1:55124/mcp", true, false, true },
        { "off", { false, false, 0, {} }, "-", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        modal.open(c.info);
        EXPECT_TRUE(modal.isVisible());
        EXPECT_EQ(modal.addressField().getText(), c.address);
        EXPECT_EQ(modal.onButton().isSelected(), c.on);
        EXPECT_EQ(modal.offButton().isSelected(), !c.on);
        EXPECT_EQ(modal.copyClaudeButton().isEnabled(), c.copy);
        EXPECT_EQ(modal.copyCodexButton().isEnabled(), c.copy);
        EXPECT_EQ(modal.regenerateButton().isEnabled(), c.regenerate);
        // Only the empty token has a fixed text to compare with here. How a present token is
        // masked is checked in a test of its own.
        if (c.info.token.isEmpty())
        {
            EXPECT_EQ(modal.tokenField().getText(), "-");
        }
    }
}

TEST_F(DesktopMcpModalTest, LaysOutItsChildrenInsideThePanel)
{
    modal.open({ true, true, 55124, token });
    // The panel is centred in 800 by 600: (800 - 660) / 2 = 70 and (600 - 520) / 2 = 40. The inner
    // area is 28 in from the sides and 22 from the top and bottom, which gives 660 - 56 = 604 and
    // 520 - 44 = 476.
    EXPECT_EQ(modal.panelBounds(), Box(70, 40, 660, 520));
    EXPECT_EQ(modal.innerBounds(), Box(98, 62, 604, 476));
    // Flush with the inner area's right edge: 98 + 604 - 40 = 662.
    EXPECT_EQ(modal.closeButton().getBounds(), Box(662, 62, 40, 38));
    // Server block 112 high from y 112: its row 34 high, 12 above the block's bottom.
    EXPECT_EQ(modal.offButton().getBounds(), Box(618, 178, 68, 34));
    // OFF ends 16 inside the inner right edge, at 702 - 16 = 686. ON stands to its left with a gap
    // of 8, so it ends at 610.
    EXPECT_EQ(modal.onButton().getBounds(), Box(542, 178, 68, 34));
    // Address block from 236: field after 12 + 20, indented 92, ending 16 inside.
    EXPECT_EQ(modal.addressField().getBounds(), Box(190, 268, 496, 34));
    // The copy buttons are placed from the right: this one ends at 686, and the Claude button ends
    // at 544, leaving a gap of 10.
    EXPECT_EQ(modal.copyCodexButton().getBounds(), Box(554, 342, 132, 34));
    EXPECT_EQ(modal.copyClaudeButton().getBounds(), Box(398, 342, 146, 34));
    // Token block: the rest from 400 to 538.
    EXPECT_EQ(modal.tokenField().getBounds(), Box(190, 432, 496, 34));
    // Its bottom is 12 above the end of the block: 538 - 12 - 34 = 492.
    EXPECT_EQ(modal.regenerateButton().getBounds(), Box(554, 492, 132, 34));

    // A tiny modal: everything clamped at zero, nothing negative.
    modal.setSize(60, 40);
    for (auto* child : std::initializer_list<juce::Component*> { &modal.closeButton(), &modal.addressField(),
                                                                 &modal.tokenField(), &modal.regenerateButton(),
                                                                 &modal.onButton() })
        EXPECT_TRUE(child->getWidth() >= 0 && child->getHeight() >= 0) << child->getBounds().toString();
}

TEST_F(DesktopMcpModalTest, TheTokenIsMaskedUntilRevealedAndOnlyACopyButtonTouchesTheClipboard)
{
    // A known text goes on the clipboard first, so any write by opening the dialog would show as a
    // change.
    juce::SystemClipboard::copyTextToClipboard("before");
    modal.open({ true, true, 55124, token });
    // Clicks through the window can reach the dialog only once it is really on screen, so the test
    // waits for that and gives up if it never happens.
    ASSERT_TRUE(pumpUntil([&] { return modal.isShowing(); }));
    EXPECT_FALSE(modal.tokenField().getText().contains(token));
    // The mask may not show even the beginning of the token, which the check for the whole token
    // would miss.
    EXPECT_FALSE(modal.tokenField().getText().contains("0123"));
    EXPECT_TRUE(modal.tokenField().isReadOnly());
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "before");

    // Selecting and copying the masked field yields the mask, never the token.
    modal.tokenField().selectAll();
    modal.tokenField().copy();
    EXPECT_FALSE(juce::SystemClipboard::getTextFromClipboard().contains(token));

    nolk::test::PeerInput input(window);
    // The dialog fills the window from its origin, so a child's centre in the dialog is also the
    // right point in the window.
    input.click(modal.revealButton().getBounds().getCentre().toFloat());
    EXPECT_TRUE(modal.isTokenRevealed());
    EXPECT_EQ(modal.tokenField().getText(), token);
    input.click(modal.revealButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE(modal.tokenField().getText().contains(token));

    // Revealing and masking again have left the clipboard alone. The click that follows is the
    // first action to put the token there.
    EXPECT_FALSE(juce::SystemClipboard::getTextFromClipboard().contains(token));
    input.click(modal.copyClaudeButton().getBounds().getCentre().toFloat());
    EXPECT_TRUE(juce::SystemClipboard::getTextFromClipboard().contains(token));

    // Every opening starts masked again.
    modal.setTokenRevealed(true);
    modal.open({ true, true, 55124, token });
    EXPECT_FALSE(modal.tokenField().getText().contains(token));

    // The earlier copy left a message behind, so closing has to clear it as well as hide the
    // dialog.
    input.click(modal.closeButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(modal.message(), "");
}

TEST_F(DesktopMcpModalTest, CopyButtonsPutTheExactClientConfigurationsOnTheClipboard)
{
    modal.open({ true, true, 55124, token });
    ASSERT_TRUE(pumpUntil([&] { return modal.isShowing(); }));
    nolk::test::PeerInput input(window);
    const juce::String t(token);

    input.click(modal.copyClaudeButton().getBounds().getCentre().toFloat());
    // Compared as a whole, because the text is pasted straight into a shell. The quotes around the
    // header keep its spaces within one argument.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(),
              "claude mcp add --transport http nolk-studio http://127.0.0.1:55124/mcp --header \"Authorization: Bearer "
                  + t + "\"");
    EXPECT_EQ(modal.message(), "CLAUDE COMMAND COPIED");

    input.click(modal.copyCodexButton().getBounds().getCentre().toFloat());
    // Three lines of TOML joined by line feeds, with none after the last. The token appears once,
    // inside the quoted header value.
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(),
              "[mcp_servers.nolk-studio]\nurl = \"http://127.0.0.1:55124/mcp\"\nheaders = { Authorization = \"Bearer "
                  + t + "\" }");
    EXPECT_EQ(modal.message(), "CODEX TOML COPIED");

    // Escape hides and clears the message; reopening shows none.
    EXPECT_TRUE(modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(modal.isVisible());
    modal.open({ true, true, 55124, token });
    EXPECT_EQ(modal.message(), "");
    EXPECT_FALSE(modal.keyPressed(juce::KeyPress('a')));
}

TEST_F(DesktopMcpModalTest, ATokenThatIsNotSixtyFourLowerCaseHexDigitsCopiesNothing)
{
    // A quote, "$(...)", a back quote or a backslash would change what the pasted line does.
    const juce::String hex64(token);
    // The first five are exactly 64 characters long, such as 62 digits plus two others, so a
    // length check alone would let them through. The last two are plain lower-case hex with 65 and
    // 63 digits.
    const juce::String tokens[] = { hex64.substring(0, 62) + "\"x", hex64.substring(0, 58) + "$(id)\"",
                                    hex64.substring(0, 63) + "`", hex64.substring(0, 63) + "\\",
                                    hex64.toUpperCase(), hex64 + "0", hex64.substring(1) };
    for (const auto& bad : tokens)
    {
        SCOPED_TRACE(bad.toStdString());
        juce::SystemClipboard::copyTextToClipboard("before");
        modal.open({ true, true, 55124, bad });
        EXPECT_EQ(modal.claudeCommand(), "");
        EXPECT_EQ(modal.codexToml(), "");
        // JUCE delivers a triggered click later, as a message. The test therefore waits for the
        // dialog's answer before it looks at the clipboard, which would otherwise be unchanged
        // simply because the click had not run.
        modal.copyClaudeButton().triggerClick();
        EXPECT_TRUE(pumpUntil([&] { return modal.message() == "SERVER IS OFF"; }));
        EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "before");
        modal.close();
    }
}

TEST_F(DesktopMcpModalTest, OnAndOffAskOnlyForAChangeAndADisabledServerDisablesCopyAndRegenerate)
{
    std::vector<bool> asked;
    int regenerated = 0;
    // The dialog only reports the wish to switch. The state it shows changes when it is given new
    // connection info, which the test does by opening it again below.
    modal.onEnabledChanged = [&](bool on) { asked.push_back(on); };
    modal.onRegenerateToken = [&] { ++regenerated; };

    modal.open({ true, true, 55124, token });
    ASSERT_TRUE(pumpUntil([&] { return modal.isShowing(); }));
    nolk::test::PeerInput input(window);
    const auto click = [&](juce::Component& button) {
        // Moves the input time on before each click, so no two clicks fall on the same moment.
        input.advanceTime(1000);
        input.click(button);
    };
    click(modal.onButton());
    click(modal.regenerateButton());
    click(modal.offButton());
    // Stands in for the owner's reply to the OFF click. Without it the dialog would still show an
    // enabled server, and the next OFF click would count as another change.
    modal.open({ false, false, 0, {} });
    click(modal.offButton());
    click(modal.onButton());
    EXPECT_EQ(asked, (std::vector<bool> { false, true }));
    EXPECT_EQ(regenerated, 1);
    // Disabled: both copies and REGENERATE are off.
    EXPECT_FALSE(modal.copyClaudeButton().isEnabled());
    EXPECT_FALSE(modal.copyCodexButton().isEnabled());
    EXPECT_FALSE(modal.regenerateButton().isEnabled());
}

} // namespace

namespace
{
// Has just the three getters that the reading function calls, so the test needs no real server or
// open port.
struct FakeMcpServer
{
    bool running = false;
    int listeningPort = 0;
    juce::String accessToken;
    bool isRunning() const { return running; }
    int port() const { return listeningPort; }
    juce::String token() const { return accessToken; }
};

TEST(DesktopMcpConnectionInfoTest, ReadsTheSwitchAndTheServer)
{
    const FakeMcpServer server { true, 55124, token };
    EXPECT_EQ(nolk::desktop::readMcpConnectionInfo(true, &server),
              (DesktopMcpConnectionInfo { true, true, 55124, token }));
    // A null server is allowed and reads as not running, with port 0 and no token. The cast gives
    // the null pointer a type from which the template argument can be deduced.
    EXPECT_EQ(nolk::desktop::readMcpConnectionInfo(false, static_cast<const FakeMcpServer*>(nullptr)),
              (DesktopMcpConnectionInfo { false, false, 0, {} }));
}

TEST_F(DesktopMcpModalTest, ARefreshWhileHiddenDoesNothing)
{
    int asked = 0;
    // Counts its calls, because a hidden dialog must not even ask for the info, let alone show it.
    const auto current = [&] {
        ++asked;
        return DesktopMcpConnectionInfo { true, true, 55124, token };
    };
    modal.refreshIfShown(current);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(modal.connectionInfo(), DesktopMcpConnectionInfo {});

    // Opened in the starting state, without an address. One refresh then picks up the port, and
    // both the address field and the copy buttons follow without another opening.
    modal.open({ true, false, 0, token });
    modal.refreshIfShown(current);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(modal.addressField().getText(), "http://127.0.0.1:55124/mcp");
    EXPECT_TRUE(modal.copyCodexButton().isEnabled());
}
} // namespace
