#pragma once

// The libmpv calls of the program. libmpv is opened at run time
// (platform/video/media_library.h) instead of being linked: it brings two
// hundred-odd libraries whose loading took longer than the rest of the
// start-up together, and the first screen plays nothing. Every file that
// calls libmpv includes this header instead of <mpv/client.h> and
// <mpv/render.h>; its calls go to forwarding functions of this program that
// wait until the library is open. A file that includes libmpv's headers
// directly does not link.

#define mpv_command qv_mpv_command
#define mpv_command_async qv_mpv_command_async
#define mpv_create qv_mpv_create
#define mpv_error_string qv_mpv_error_string
#define mpv_free qv_mpv_free
#define mpv_get_property qv_mpv_get_property
#define mpv_get_property_string qv_mpv_get_property_string
#define mpv_initialize qv_mpv_initialize
#define mpv_observe_property qv_mpv_observe_property
#define mpv_set_option_string qv_mpv_set_option_string
#define mpv_set_property qv_mpv_set_property
#define mpv_set_property_async qv_mpv_set_property_async
#define mpv_set_property_string qv_mpv_set_property_string
#define mpv_set_wakeup_callback qv_mpv_set_wakeup_callback
#define mpv_terminate_destroy qv_mpv_terminate_destroy
#define mpv_wait_event qv_mpv_wait_event
#define mpv_render_context_create qv_mpv_render_context_create
#define mpv_render_context_free qv_mpv_render_context_free
#define mpv_render_context_render qv_mpv_render_context_render
#define mpv_render_context_set_update_callback qv_mpv_render_context_set_update_callback
#define mpv_render_context_update qv_mpv_render_context_update

#include <mpv/client.h>
#include <mpv/render.h>
