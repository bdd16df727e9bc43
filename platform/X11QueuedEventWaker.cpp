// The framework's X declarations (its display and its Xlib entry points) come in through
// JUCE_GUI_BASICS_INCLUDE_XHEADERS, defined for this file alone by the folder's CMakeLists.
#include "platform/X11QueuedEventWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::platform
{

class X11QueuedEventWaker::Impl final : private juce::Timer
{
public:
    Impl()
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return;
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // An input-only window no one sees: the wake-up event is addressed to it, so no
        // component ever receives it.
        XSetWindowAttributes attributes {};
        target = x->xCreateWindow(display, x->xDefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent,
                                  InputOnly, CopyFromParent, 0, &attributes);
        wakeAtom = x->xInternAtom(display, "NOLK_STUDIO_WAKE", False);
        startTimerHz(20);
    }

    ~Impl() override
    {
        stopTimer();
        if (display == nullptr || target == 0)
            return;
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xDestroyWindow(display, target);
    }

private:
    void timerCallback() override
    {
        auto* x = juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready reads nothing from the socket, so this looks without stranding more.
        if (x->xEventsQueued(display, QueuedAlready) == 0)
            return;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = wakeAtom;
        event.xclient.format = 32;
        x->xSendEvent(display, target, False, NoEventMask, &event);
        x->xFlush(display);
    }

    ::Display* display = nullptr;
    ::Window target = 0;
    Atom wakeAtom = 0;
};

X11QueuedEventWaker::X11QueuedEventWaker() : impl(std::make_unique<Impl>()) {}

X11QueuedEventWaker::~X11QueuedEventWaker() = default;

} // namespace nolk::platform
