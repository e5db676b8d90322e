#pragma once
// The web engine's knobs that only its processes' environment sets, for a
// view that stays loaded in the background for the program's whole life:
// - JSC_useJIT=0: the page's scripts run in the interpreter (a settings page
//   needs no compiled code; the compilers' threads and code memory cost about
//   14 MiB and wake the web process);
// - WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=1: no thread in the program that
//   reads the system's memory figures every few seconds.
// The web view's processes inherit the program's environment.

namespace tessmar::windows::webhost {

// Puts the knobs in the program's environment (a value the user set stays).
// Before the first web view exists and before other threads start.
void set_engine_environment();

}  // namespace tessmar::windows::webhost
