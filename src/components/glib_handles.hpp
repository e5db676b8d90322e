/*
 * Ties GLib allocations to C++ scope: each deleter pairs one kind of pointer with its release
 * call, and the error holder does the same for errors reported through a GError** parameter.
 */
#pragma once
// Owning holders for the GLib objects the components use.

#include <gio/gio.h>

#include <memory>
#include <string>

namespace tessmar::components {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GKeyFileFree {
  void operator()(GKeyFile* keys) const {
    if (keys != nullptr) g_key_file_free(keys);
  }
};
using KeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

// A GError taken over: its message, and it freed.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  ~GErrorHolder() { reset(); }
  // Frees the earlier error first, because GLib expects the location it is given to hold null. A
  // pointer taken from get() dangles after this.
  GError** out() {
    reset();
    return &error_;
  }
  GError* get() const { return error_; }
  // `fallback` must not be null when no error is held, since a std::string is built from it.
  std::string message(const char* fallback) const { return error_ != nullptr ? error_->message : fallback; }
  void reset() {
    if (error_ != nullptr) g_error_free(error_);
    error_ = nullptr;
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace tessmar::components
