// A close request that a reply-waiting call read into the display connection's queue still
// reaches its window, although no further event arrives on the connection's socket.
#include <gtest/gtest.h>

#include "platform/X11QueuedEventWaker.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestProcesses.h"
#include "tests/support/XDisplayInspection.h"

// The framework's display and Xlib entry points; after the test framework, whose names the X
// headers' macros would clash with.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;

class CloseRecorder final : public juce::Component
{
public:
    void userTriedToCloseWindow() override { closeRequested = true; }

    bool closeRequested = false;
};

// The framework opens its display from DISPLAY on first use.
class ScopedDisplayVariable
{
public:
    explicit ScopedDisplayVariable(const std::string& name)
    {
        if (const char* old = std::getenv("DISPLAY"))
            previous = old;
        ::setenv("DISPLAY", name.c_str(), 1);
    }
    ~ScopedDisplayVariable() { ::setenv("DISPLAY", previous.c_str(), 1); }

private:
    std::string previous;
};

TEST(X11QueuedEventWakerTest, ACloseRequestReadIntoTheQueueByAReplyWaitReachesTheWindow)
{
    VirtualDisplay virtualDisplay { "640x480x24" };
    ASSERT_FALSE(virtualDisplay.name.empty()) << "Xvfb did not start";
    const ScopedDisplayVariable displayVariable(virtualDisplay.name);
    const juce::ScopedJuceInitialiser_GUI framework;
    XConnection other(virtualDisplay.name);
    ASSERT_TRUE(other);

    CloseRecorder window;
    window.setBounds(20, 20, 200, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    ASSERT_NE(window.getPeer(), nullptr);
    const auto handle = static_cast<nolk::test::Window>(reinterpret_cast<juce::pointer_sized_uint>(window.getPeer()->getNativeHandle()));
    ASSERT_TRUE(dispatchMessagesUntil([&] { return other.windowBounds(handle).getWidth() == 200; }, 30s));
    const nolk::platform::X11QueuedEventWaker waker;
    // Let the window's first paint and its answers settle.
    dispatchMessagesUntil([] { return false; }, 500ms);

    other.sendDeleteWindow(handle);
    // A round trip on the other connection: the server has passed the request on.
    other.windowBounds(handle);
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Waiting for this reply reads the request off the socket into the queue.
        x->xSync(display, False);
        ASSERT_GT(x->xEventsQueued(display, QueuedAlready), 0) << "the request is not waiting in the queue";
    }
    EXPECT_TRUE(dispatchMessagesUntil([&] { return window.closeRequested; }, 30s))
        << "the close request stayed in the queue";
}

} // namespace
