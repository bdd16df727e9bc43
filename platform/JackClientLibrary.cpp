/*
 * Loads the JACK client library on first use and offers its functions as a table of pointers. Both
 * public functions read one shared static, so whichever is called first opens the library, and the
 * table and the failure text come from the same attempt.
 */
#include "platform/JackClientLibrary.h"

#include "platform/SharedLibraryFunctions.h"

namespace nolk::platform
{

namespace
{
bool bindJackClientLibrary(SharedLibrarySymbols& symbols, JackClientLibrary& functions) noexcept
{
// The field name doubles as the symbol name: client_open binds "jack_client_open".
#define NOLK_BIND_JACK(name) symbols.bind(functions.name, "jack_" #name)
    // The chain stops at the first function that cannot be bound. A field added to the struct
    // needs an entry here as well, or its pointer stays null.
    return NOLK_BIND_JACK(client_open) && NOLK_BIND_JACK(client_close) && NOLK_BIND_JACK(activate)
           && NOLK_BIND_JACK(deactivate) && NOLK_BIND_JACK(get_sample_rate) && NOLK_BIND_JACK(get_buffer_size)
           && NOLK_BIND_JACK(get_ports) && NOLK_BIND_JACK(free) && NOLK_BIND_JACK(connect)
           && NOLK_BIND_JACK(port_register) && NOLK_BIND_JACK(port_unregister) && NOLK_BIND_JACK(port_name)
           && NOLK_BIND_JACK(port_short_name) && NOLK_BIND_JACK(port_flags) && NOLK_BIND_JACK(port_by_name) && NOLK_BIND_JACK(port_get_connections)
           && NOLK_BIND_JACK(get_client_name)
           && NOLK_BIND_JACK(port_get_buffer) && NOLK_BIND_JACK(port_get_latency_range)
           && NOLK_BIND_JACK(set_process_callback) && NOLK_BIND_JACK(set_xrun_callback)
           && NOLK_BIND_JACK(set_buffer_size_callback) && NOLK_BIND_JACK(set_sample_rate_callback)
           && NOLK_BIND_JACK(on_info_shutdown) && NOLK_BIND_JACK(on_shutdown)
           && NOLK_BIND_JACK(set_error_function) && NOLK_BIND_JACK(set_thread_creator);
#undef NOLK_BIND_JACK
}

// Opened once, the first time either of the two below is asked.
const SharedLibraryTable<JackClientLibrary>& openedJackClientLibrary() noexcept
{
    // Initialisation of a local static runs once even when threads race for it, the others
    // waiting. A failed attempt is kept too, so installing the library later has no effect until
    // the process restarts.
    static const auto opened = openSharedLibraryTable<JackClientLibrary>("libjack.so.0", &bindJackClientLibrary);
    return opened;
}

} // namespace

const JackClientLibrary* jackClientLibrary() noexcept
{
    return openedJackClientLibrary().functions;
}

const std::string& jackClientLibraryFailure() noexcept
{
    return openedJackClientLibrary().failure;
}

} // namespace nolk::platform
