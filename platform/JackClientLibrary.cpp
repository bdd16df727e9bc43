#include "platform/JackClientLibrary.h"

#include <dlfcn.h>

namespace nolk::platform
{

namespace
{
template <typename Function>
bool bindJackFunction(void* library, Function& function, const char* name) noexcept
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool bindJackClientLibrary(void* library, JackClientLibrary& functions) noexcept
{
#define NOLK_BIND_JACK(name) bindJackFunction(library, functions.name, "jack_" #name)
    return NOLK_BIND_JACK(client_open) && NOLK_BIND_JACK(client_close) && NOLK_BIND_JACK(activate)
           && NOLK_BIND_JACK(deactivate) && NOLK_BIND_JACK(get_sample_rate) && NOLK_BIND_JACK(get_buffer_size)
           && NOLK_BIND_JACK(get_ports) && NOLK_BIND_JACK(free) && NOLK_BIND_JACK(connect)
           && NOLK_BIND_JACK(port_register) && NOLK_BIND_JACK(port_name) && NOLK_BIND_JACK(port_get_buffer)
           && NOLK_BIND_JACK(port_get_latency_range) && NOLK_BIND_JACK(set_process_callback)
           && NOLK_BIND_JACK(set_xrun_callback) && NOLK_BIND_JACK(on_info_shutdown)
           && NOLK_BIND_JACK(set_error_function) && NOLK_BIND_JACK(set_thread_creator);
#undef NOLK_BIND_JACK
}

const JackClientLibrary* openJackClientLibrary() noexcept
{
    // The soname of the runtime package. Never closed: the library keeps one state for all the
    // clients of a process, and its threads may outlive any one of them. A process that links
    // the library itself (the tests' probe clients) gets that same copy.
    void* const library = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    static JackClientLibrary functions;
    return bindJackClientLibrary(library, functions) ? &functions : nullptr;
}
} // namespace

const JackClientLibrary* jackClientLibrary() noexcept
{
    static const JackClientLibrary* const library = openJackClientLibrary();
    return library;
}

} // namespace nolk::platform
