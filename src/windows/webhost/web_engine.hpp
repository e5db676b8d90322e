#pragma once
// The web engine (WebKitGTK and the libraries it brings: JavaScriptCore,
// libsoup, GStreamer and their codecs) is loaded when the first web view is
// made, not with the program: loading and relocating it takes longer than
// the rest of the program's start together, and the engine dims before any
// web view exists. The host calls the engine through this table of its
// functions, resolved from the loaded library; the program itself does not
// link the engine. Loading is safe from any thread and happens once; the
// engine stays loaded until the process ends.

#include <webkit2/webkit2.h>

#include "result.hpp"

namespace tessmar::windows::webhost {

// The engine's library, by its name in the system's library path.
inline constexpr const char* kWebEngineLibrary = "libwebkit2gtk-4.1.so.0";

// Every function of the engine (and of its JavaScriptCore and libsoup) the host calls.
#define TESSMAR_WEB_ENGINE_FUNCTIONS(X)                                     \
  X(webkit_get_major_version)                                               \
  X(webkit_get_minor_version)                                               \
  X(webkit_get_micro_version)                                               \
  X(webkit_memory_pressure_settings_new)                                    \
  X(webkit_memory_pressure_settings_set_poll_interval)                      \
  X(webkit_memory_pressure_settings_free)                                   \
  X(webkit_web_context_get_type)                                            \
  X(webkit_web_context_set_cache_model)                                     \
  X(webkit_web_context_get_security_manager)                                \
  X(webkit_web_context_register_uri_scheme)                                 \
  X(webkit_security_manager_register_uri_scheme_as_secure)                  \
  X(webkit_security_manager_register_uri_scheme_as_cors_enabled)            \
  X(webkit_user_content_manager_new)                                        \
  X(webkit_user_content_manager_add_script)                                 \
  X(webkit_user_content_manager_register_script_message_handler_with_reply) \
  X(webkit_user_script_new)                                                 \
  X(webkit_user_script_unref)                                               \
  X(webkit_web_view_get_type)                                               \
  X(webkit_web_view_get_settings)                                           \
  X(webkit_web_view_get_uri)                                                \
  X(webkit_web_view_get_user_content_manager)                               \
  X(webkit_web_view_load_uri)                                               \
  X(webkit_web_view_evaluate_javascript)                                    \
  X(webkit_settings_set_enable_developer_extras)                            \
  X(webkit_settings_set_javascript_can_open_windows_automatically)          \
  X(webkit_settings_set_javascript_can_access_clipboard)                    \
  X(webkit_settings_set_allow_file_access_from_file_urls)                   \
  X(webkit_settings_set_allow_universal_access_from_file_urls)              \
  X(webkit_settings_set_hardware_acceleration_policy)                       \
  X(webkit_uri_scheme_request_get_uri)                                      \
  X(webkit_uri_scheme_request_get_path)                                     \
  X(webkit_uri_scheme_request_finish_with_response)                         \
  X(webkit_uri_scheme_response_new)                                         \
  X(webkit_uri_scheme_response_set_status)                                  \
  X(webkit_uri_scheme_response_set_content_type)                            \
  X(webkit_uri_scheme_response_set_http_headers)                            \
  X(webkit_script_message_reply_ref)                                        \
  X(webkit_script_message_reply_unref)                                      \
  X(webkit_script_message_reply_return_value)                               \
  X(webkit_navigation_policy_decision_get_navigation_action)                \
  X(webkit_navigation_action_get_request)                                   \
  X(webkit_navigation_action_is_user_gesture)                               \
  X(webkit_uri_request_get_uri)                                             \
  X(webkit_policy_decision_use)                                             \
  X(webkit_policy_decision_ignore)                                          \
  X(jsc_value_get_context)                                                  \
  X(jsc_value_is_string)                                                    \
  X(jsc_value_is_object)                                                    \
  X(jsc_value_to_string)                                                    \
  X(jsc_value_to_json)                                                      \
  X(jsc_value_new_string)                                                   \
  X(soup_message_headers_new)                                               \
  X(soup_message_headers_append)

struct WebEngine {
// `name` is a function's name, spelled after `&::`, where parentheses cannot go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TESSMAR_WEB_ENGINE_MEMBER(name) decltype(&::name) name = nullptr;
  TESSMAR_WEB_ENGINE_FUNCTIONS(TESSMAR_WEB_ENGINE_MEMBER)
#undef TESSMAR_WEB_ENGINE_MEMBER
};

// Loads the engine (the first call; later calls answer the same outcome):
// the table, or why the engine cannot be used (its library or one of its
// functions missing).
Result<const WebEngine*> load_web_engine();

// The loaded engine; only after load_web_engine succeeded.
const WebEngine& web_engine();

}  // namespace tessmar::windows::webhost
