/*
 * Sets and reads the calling thread's name through pthreads.
 */
#include "threads/thread_name.hpp"

#include <pthread.h>

namespace tessmar::threads {

bool set_current_thread_name(std::string_view name) {
  // Cut first because pthreads refuses longer names; the copy also supplies the terminating null.
  std::string cut(name.substr(0, kThreadNameMaxBytes));
  return pthread_setname_np(pthread_self(), cut.c_str()) == 0;
}

std::string current_thread_name() {
  char buffer[kThreadNameMaxBytes + 1] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
  return buffer;
}

}  // namespace tessmar::threads
