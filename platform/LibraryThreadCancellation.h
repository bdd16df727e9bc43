#pragma once

namespace nolk::platform
{

// Our code on a C library's threads that the library cancels asynchronously (the JACK client
// library does, in jack_deactivate and jack_client_close) runs with cancellation off: a thread
// cancelled inside it would unwind through noexcept functions and end the process. A cancel asked
// for meanwhile takes effect when the thread turns it back on: the unwinding then starts inside
// `restoreThreadCancellation`, so neither it nor any caller between it and the library may be
// noexcept. Not RAII: the unwinding would start inside a destructor, which may not throw.
int disableThreadCancellation();
void restoreThreadCancellation(int previous);

// Runs `body` with cancellation off and turns it back on after it, also when it throws (a
// template, so not noexcept): a thread left with cancellation off would never end when the
// library cancels it later.
template <typename Body>
void withThreadCancellationHeldOff(Body&& body)
{
    const int previous = disableThreadCancellation();
    try
    {
        body();
    }
    catch (...)
    {
        restoreThreadCancellation(previous);
        throw;
    }
    restoreThreadCancellation(previous);
}

} // namespace nolk::platform
