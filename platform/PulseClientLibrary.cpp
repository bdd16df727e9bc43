/*
 * Fills one process-wide table of function pointers from the PulseAudio client library at run
 * time. The first request opens the library and looks up its functions by name; later requests get
 * the same answer, whether a table or null.
 */
#include "platform/PulseClientLibrary.h"

#include "platform/SharedLibraryFunctions.h"

namespace nolk::platform
{

namespace
{
bool bindPulseClientLibrary(SharedLibrarySymbols& symbols, PulseClientLibrary& functions) noexcept
{
// The field name also gives the symbol: frame_size is looked up as "pa_frame_size", so a field
// must keep the library's name without its prefix.
#define NOLK_BIND_PULSE(name) symbols.bind(functions.name, "pa_" #name)
    // The chain stops at the first function not found, leaving later fields null; the table is
    // then not handed out.
    return NOLK_BIND_PULSE(threaded_mainloop_new) && NOLK_BIND_PULSE(threaded_mainloop_free)
           && NOLK_BIND_PULSE(threaded_mainloop_start) && NOLK_BIND_PULSE(threaded_mainloop_stop)
           && NOLK_BIND_PULSE(threaded_mainloop_lock) && NOLK_BIND_PULSE(threaded_mainloop_unlock)
           && NOLK_BIND_PULSE(threaded_mainloop_wait) && NOLK_BIND_PULSE(threaded_mainloop_signal)
           && NOLK_BIND_PULSE(threaded_mainloop_get_api) && NOLK_BIND_PULSE(context_new)
           && NOLK_BIND_PULSE(context_connect) && NOLK_BIND_PULSE(context_disconnect)
           && NOLK_BIND_PULSE(context_unref) && NOLK_BIND_PULSE(context_get_state)
           && NOLK_BIND_PULSE(context_set_state_callback) && NOLK_BIND_PULSE(context_errno)
           && NOLK_BIND_PULSE(context_rttime_new) && NOLK_BIND_PULSE(rtclock_now) && NOLK_BIND_PULSE(strerror)
           && NOLK_BIND_PULSE(channel_map_init_auto) && NOLK_BIND_PULSE(frame_size)
           && NOLK_BIND_PULSE(usec_to_bytes) && NOLK_BIND_PULSE(stream_new) && NOLK_BIND_PULSE(stream_unref)
           && NOLK_BIND_PULSE(stream_connect_record) && NOLK_BIND_PULSE(stream_disconnect)
           && NOLK_BIND_PULSE(stream_get_state) && NOLK_BIND_PULSE(stream_get_sample_spec)
           && NOLK_BIND_PULSE(stream_set_state_callback) && NOLK_BIND_PULSE(stream_set_read_callback)
           && NOLK_BIND_PULSE(stream_peek) && NOLK_BIND_PULSE(stream_drop);
#undef NOLK_BIND_PULSE
}

} // namespace

const PulseClientLibrary* pulseClientLibrary() noexcept
{
    // Initialised once even when several threads ask first. A null is kept too, so a library
    // installed later is found only after a restart.
    static const auto* const library =
        openSharedLibraryTable<PulseClientLibrary>("libpulse.so.0", &bindPulseClientLibrary).functions;
    return library;
}

} // namespace nolk::platform
