#pragma once

#include <jack/jack.h>
#include <jack/thread.h>

#include <string>

namespace nolk::platform
{

// The JACK client library, opened the first time a JACK client is asked for instead of when the
// program starts: an export or a bounce never plays through JACK, and a process that never
// asks pays nothing for it.
struct JackClientLibrary
{
    decltype(&::jack_client_open) client_open {};
    decltype(&::jack_client_close) client_close {};
    decltype(&::jack_activate) activate {};
    decltype(&::jack_deactivate) deactivate {};
    decltype(&::jack_get_sample_rate) get_sample_rate {};
    decltype(&::jack_get_buffer_size) get_buffer_size {};
    decltype(&::jack_get_ports) get_ports {};
    decltype(&::jack_free) free {};
    decltype(&::jack_connect) connect {};
    decltype(&::jack_port_register) port_register {};
    decltype(&::jack_port_unregister) port_unregister {};
    decltype(&::jack_port_name) port_name {};
    decltype(&::jack_port_short_name) port_short_name {};
    decltype(&::jack_port_flags) port_flags {};
    decltype(&::jack_port_by_name) port_by_name {};
    decltype(&::jack_port_get_connections) port_get_connections {};
    decltype(&::jack_get_client_name) get_client_name {};
    decltype(&::jack_port_get_buffer) port_get_buffer {};
    decltype(&::jack_port_get_latency_range) port_get_latency_range {};
    decltype(&::jack_set_process_callback) set_process_callback {};
    decltype(&::jack_set_xrun_callback) set_xrun_callback {};
    decltype(&::jack_set_buffer_size_callback) set_buffer_size_callback {};
    decltype(&::jack_set_sample_rate_callback) set_sample_rate_callback {};
    decltype(&::jack_on_info_shutdown) on_info_shutdown {};
    decltype(&::jack_on_shutdown) on_shutdown {};
    decltype(&::jack_set_error_function) set_error_function {};
    decltype(&::jack_set_thread_creator) set_thread_creator {};
};

// The library with every function above, opened once and kept for the life of the process; null
// when it is not installed or lacks one of them (then no JACK server can be reached). Any thread;
// after the first call it only reads.
const JackClientLibrary* jackClientLibrary() noexcept;
// Why jackClientLibrary() is null, in the loader's words or naming the function the library
// lacks; empty when it is not. Opens the library if nothing asked before.
const std::string& jackClientLibraryFailure() noexcept;

} // namespace nolk::platform
