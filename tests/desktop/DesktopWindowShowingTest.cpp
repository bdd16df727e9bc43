// A window moved by someone else the moment it appears stays where it was moved, and learns of
// it, even when its first paint comes before it has handled the move (as on a busy machine).
#include "desktop/shell/DesktopWindowShowing.h"

#include "tests/support/InProcessGuiTest.h"
#include "tests/support/XDisplayInspection.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace std::chrono_literals;
using nolk::test::InProcessGuiTest;

class DesktopWindowShowingTest : public InProcessGuiTest
{
};

TEST_F(DesktopWindowShowingTest, AMoveMadeAsTheWindowAppearsIsKept)
{
    juce::Component window;
    window.setName("window shown for a move");
    window.setOpaque(true);
    window.setBounds(100, 100, 400, 300);
    window.addToDesktop(0);
    ASSERT_NE(window.getPeer(), nullptr);
    const auto handle = static_cast<nolk::test::Window>(
        reinterpret_cast<juce::pointer_sized_uint>(window.getPeer()->getNativeHandle()));

    nolk::desktop::showWithFirstFramePainted(window);
    // A round trip on the framework's connection sends the requests it still holds, the window's
    // mapping among them; nothing of this process is handled until the move is made.
    juce::Desktop::getMousePosition();
    const nolk::test::XConnection other(displayName());
    ASSERT_EQ(other.waitForViewableWindow(window.getName().toStdString(), 30s), handle);
    ASSERT_TRUE(xdotool({ "windowmove", std::to_string(handle), "300", "200" }));
    ASSERT_EQ(other.windowBounds(handle).getPosition(), juce::Point<int>(300, 200));

    window.getPeer()->performAnyPendingRepaintsNow();
    EXPECT_TRUE(pumpUntil([&] { return window.getScreenPosition() == juce::Point<int>(300, 200); }, 30s))
        << "the window never learnt of the move; it is at " << window.getScreenPosition().toString();
    EXPECT_EQ(other.windowBounds(handle), juce::Rectangle<int>(300, 200, 400, 300)) << "the move was undone";
}

} // namespace
