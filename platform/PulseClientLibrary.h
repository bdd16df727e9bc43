#pragma once

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace nolk::platform
{

// The desktop sound server's client library, opened the first time a connection is asked for
// instead of when the program starts: with the dozen libraries it brings it is a large part
// of a process's start, and only recording system audio needs it.
struct PulseClientLibrary
{
    decltype(&::pa_threaded_mainloop_new) threaded_mainloop_new {};
    decltype(&::pa_threaded_mainloop_free) threaded_mainloop_free {};
    decltype(&::pa_threaded_mainloop_start) threaded_mainloop_start {};
    decltype(&::pa_threaded_mainloop_stop) threaded_mainloop_stop {};
    decltype(&::pa_threaded_mainloop_lock) threaded_mainloop_lock {};
    decltype(&::pa_threaded_mainloop_unlock) threaded_mainloop_unlock {};
    decltype(&::pa_threaded_mainloop_wait) threaded_mainloop_wait {};
    decltype(&::pa_threaded_mainloop_signal) threaded_mainloop_signal {};
    decltype(&::pa_threaded_mainloop_get_api) threaded_mainloop_get_api {};
    decltype(&::pa_context_new) context_new {};
    decltype(&::pa_context_connect) context_connect {};
    decltype(&::pa_context_disconnect) context_disconnect {};
    decltype(&::pa_context_unref) context_unref {};
    decltype(&::pa_context_get_state) context_get_state {};
    decltype(&::pa_context_set_state_callback) context_set_state_callback {};
    decltype(&::pa_context_errno) context_errno {};
    decltype(&::pa_context_rttime_new) context_rttime_new {};
    decltype(&::pa_rtclock_now) rtclock_now {};
    decltype(&::pa_strerror) strerror {};
    decltype(&::pa_channel_map_init_auto) channel_map_init_auto {};
    decltype(&::pa_frame_size) frame_size {};
    decltype(&::pa_usec_to_bytes) usec_to_bytes {};
    decltype(&::pa_stream_new) stream_new {};
    decltype(&::pa_stream_unref) stream_unref {};
    decltype(&::pa_stream_connect_record) stream_connect_record {};
    decltype(&::pa_stream_disconnect) stream_disconnect {};
    decltype(&::pa_stream_get_state) stream_get_state {};
    decltype(&::pa_stream_get_sample_spec) stream_get_sample_spec {};
    decltype(&::pa_stream_set_state_callback) stream_set_state_callback {};
    decltype(&::pa_stream_set_read_callback) stream_set_read_callback {};
    decltype(&::pa_stream_peek) stream_peek {};
    decltype(&::pa_stream_drop) stream_drop {};
};

// The library with every function above, opened once and kept for the life of the process; null
// when it is not installed or lacks one of them (then no sound server can be reached). Any thread.
const PulseClientLibrary* pulseClientLibrary() noexcept;

} // namespace nolk::platform
