#pragma once
// Naming the calling thread, as debuggers and process listings show it.

#include <string>
#include <string_view>

namespace tessmar::threads {

// The system keeps at most 15 bytes of a thread's name: longer names are cut
// to their first 15 bytes ("tessmar-focus-poll" shows as "tessmar-focus-p").
inline constexpr std::size_t kThreadNameMaxBytes = 15;

// Names the calling thread; false when the system refused the name.
bool set_current_thread_name(std::string_view name);

// The calling thread's name as the system keeps it; empty when unreadable.
std::string current_thread_name();

}  // namespace tessmar::threads
