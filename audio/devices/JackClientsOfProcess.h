#pragma once

#include <jack/jack.h>

namespace nolk::audio
{

// The client library keeps one state per process for all its clients, and after its server died
// the next client it opens first frees every client still open (as "left over by a dead
// server"), behind their owners' backs: an owner that touches its client afterwards crashes, and
// a client opened beside a dead one may attach to the dead server's shared state and never be
// called. So every client of this process is opened here, and before each open the clients whose
// server died are closed by their owners. Message thread only, except where noted.
class JackClientsOfProcess
{
public:
    // An owner of a client.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // Closes the client when its server died (waiting for the server's shutdown notice to
        // end); keeps a live one.
        virtual void releaseClientIfServerGone() = 0;
    };

    static void add(Owner& owner);
    static void remove(Owner& owner);

    // A client that never starts a server, opened once no client of a dead server is left; null
    // when no server runs. `quietly` keeps the library's complaints about a missing server off
    // the error output, for the polls that expect it.
    static jack_client_t* open(const char* name, bool quietly = false);
    static void closeAllOfGoneServer();

    // Any thread: a client's server died, and no server has been seen offering devices since.
    static void noteServerLost() noexcept;
    static void noteServerBack() noexcept;
    static bool serverLost() noexcept;

    // How many times a client of this process was activated.
    static void noteActivation() noexcept;
    static int activations() noexcept;
};

} // namespace nolk::audio
