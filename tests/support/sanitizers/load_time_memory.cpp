// Under LeakSanitizer, what the shared libraries allocate while they are
// loaded, before the test's own code runs, is not counted as leaked: GLib,
// for one, allocates its first table of quarks when it loads and drops it
// without freeing once the table grows (GTK and WebKit make it grow); no
// pointer of ours ever reaches that memory, and its report names no more
// than g_malloc, so no suppression could tell it from a leak of our own.
// Linked into every test binary of a sanitizer build (CMakeLists.txt).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>

namespace {

// The dynamic loader runs the executable's pre-initialisers before any
// shared library's constructor (the sanitizer runtime's own come first)...
void stop_counting() { __lsan_disable(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*const stop_counting_entry)() = &stop_counting;

// ...and the executable's constructors after them all, before main.
[[gnu::constructor(101)]] void count_again() { __lsan_enable(); }

}  // namespace

#endif
#endif
