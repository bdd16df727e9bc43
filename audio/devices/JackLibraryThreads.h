#pragma once

#include <jack/jack.h>

namespace nolk::audio
{

// Which of the client library's threads still run. The library receives a server's notices on a
// thread of each client, which jack_client_close cancels asynchronously; cancelled inside a notice
// about another client it leaves the library's process-wide lock held by a dead thread, and that
// close, and every open and close after it, waits for ever. Once its server died, that thread ends
// by itself when the server's socket closes: a client of a dead server is safe to close only then.
// So every thread the library starts goes through here, and a client opened here knows its notice
// thread.
class JackLibraryThreads
{
public:
    // No thread to ask about: counts as ended.
    static constexpr int none = -1;

    // jack_client_open; `noticeThread` is the thread the library started for the client's notices
    // (the last one it started during the open: a first client's open also starts the library's
    // message thread before it), or `none`.
    static jack_client_t* openClient(const char* name, jack_options_t options, jack_status_t* status,
                                     int& noticeThread);
    // Any thread.
    static bool hasEnded(int thread) noexcept;
    // The owner no longer asks about the thread.
    static void forget(int thread) noexcept;
};

} // namespace nolk::audio
