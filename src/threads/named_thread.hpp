#pragma once
// Starting the program's threads: each one names itself first thing, so
// debuggers, process listings and crash records tell them apart.

#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "threads/thread_name.hpp"

namespace tessmar::threads {

// Starts a thread named `name` (cut to kThreadNameMaxBytes) that runs `body`.
// Throws std::system_error, as std::thread does, when no thread can start.
template <class F>
std::thread start_named(std::string_view name, F&& body) {
  return std::thread([name = std::string(name), body = std::decay_t<F>(std::forward<F>(body))]() mutable {
    set_current_thread_name(name);
    std::move(body)();
  });
}

// The same for a std::jthread: `body` receives the thread's stop token.
template <class F>
std::jthread start_named_jthread(std::string_view name, F&& body) {
  return std::jthread(
      [name = std::string(name), body = std::decay_t<F>(std::forward<F>(body))](std::stop_token stop) mutable {
        set_current_thread_name(name);
        std::move(body)(std::move(stop));
      });
}

}  // namespace tessmar::threads
