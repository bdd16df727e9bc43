#pragma once

#include "platform/JackClientLibrary.h"

#include <jack/jack.h>

namespace nolk::audio
{

// The client library's functions, for code that holds one of its clients: a client is opened
// only once the library is loaded (JackClientsOfProcess::open), and from then on this only reads.
inline const platform::JackClientLibrary& jackLibrary() noexcept
{
    return *platform::jackClientLibrary();
}

// The client library keeps one state per process for all its clients, and after its server died
// the next client it opens first frees every client still open (as "left over by a dead
// server"), behind their owners' backs: an owner that touches its client afterwards crashes, and
// a client opened beside a dead one may attach to the dead server's shared state and never be
// called. So every client of this process is opened here, and no client opens while an owner
// still holds one whose server died. Such a client is closed only once the library's notice
// thread of it has ended (see JackLibraryThreads), which takes a moment after the server died:
// an open asked for meanwhile fails at once, and its caller tries again later, so the message
// thread never waits on the library. Message thread only, except where noted.
class JackClientsOfProcess
{
public:
    // An owner of a client.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Closes the client when its server died and the library is done with it; keeps a live
        // one. Whether no client of a dead server is left.
        virtual bool releaseClientIfServerGone() = 0;
    };

    static void add(Owner& owner);
    static void remove(Owner& owner);

    struct Opened
    {
        jack_client_t* client = nullptr;
        // The library's thread for the client's notices (JackLibraryThreads).
        int noticeThread = -1;
    };

    // A client that never starts a server, opened once no client of a dead server is left; no
    // client when the client library is not installed, no server runs or a dead server's client
    // is still closing. `quietly` keeps the library's complaints about a missing server off the
    // error output, for the polls that expect it.
    static Opened open(const char* name, bool quietly = false);
    // Whether no client of a dead server is left.
    static bool closeAllOfGoneServer();

    // Any thread: a client's server died.
    static void noteServerLost() noexcept;
    // A server runs again for a client connected after `lossesSeenBefore` losses (it was
    // activated, or it listed devices): those losses are over. A loss noted meanwhile stays
    // noted, so that the return of the server after it is still seen.
    static void noteServerBack(int lossesSeenBefore) noexcept;
    // Whether a loss was noted that no running server seen since has ended.
    static bool serverLost() noexcept;
    // How many times a client's server died: a client opened before the last one belongs to a
    // dead server, even while the library has not yet told it.
    static int serverLosses() noexcept;

    // How many times a client of this process was activated.
    static void noteActivation() noexcept;
    static int activations() noexcept;
};

} // namespace nolk::audio
