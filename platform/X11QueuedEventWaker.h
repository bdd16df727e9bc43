#pragma once

#include <memory>

namespace nolk::platform
{

// Keeps window-system events from waiting unread in the display connection's queue.
//
// The framework's message loop dispatches X events only when the connection's socket turns
// readable. A call on the message thread that waits for a reply from the X server reads the
// events that arrive meanwhile into the queue, where they wait for the next unrelated event; on
// an idle window that took half a minute or more, and a click on the window's close box seemed
// ignored. Twenty times a second this looks at the queue and, when events wait there, sends the
// connection a small event of its own, whose arrival makes the loop dispatch them all.
//
// Create it on the message thread once the framework has its display; it does nothing where
// there is none.
class X11QueuedEventWaker
{
public:
    X11QueuedEventWaker();
    ~X11QueuedEventWaker();

    X11QueuedEventWaker(const X11QueuedEventWaker&) = delete;
    X11QueuedEventWaker& operator=(const X11QueuedEventWaker&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace nolk::platform
