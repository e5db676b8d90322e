#pragma once
// The web engine's knobs that only its processes' environment sets, for a
// view that stays loaded in the background for the program's whole life:
// - JSC_useJIT=0: the page's scripts run in the interpreter (a settings page
//   needs no compiled code; the compilers' threads and code memory cost about
//   14 MiB and wake the web process);
// - JSC_largeHeapSize: the scripts' heap is first collected once they have
//   allocated 512 KiB (kScriptHeapBytesBeforeCollection), not 32 MiB: a
//   page that allocates less than that is otherwise never collected while
//   it loads, and its garbage lies in the web process until a timer
//   collects it. At 1 MiB the web process holds 1.8 MiB less with the page
//   hidden as at start, at 512 KiB 1.1 MiB less again, with the page
//   loading and the window opening as fast; at 256 KiB it gains 0.4 MiB
//   more but the window opens later (the collections run while it paints);
// - WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR=1: no thread in the program that
//   reads the system's memory figures every few seconds;
// - WEBKIT_DISABLE_DMABUF_RENDERER=1 and WEBKIT_WEB_RENDER_DEVICE_FILE naming
//   no device: the program itself opens no EGL display. The engine would open
//   one when it makes the view (to see whether pages may hand it GPU
//   buffers) and when it starts the web process (to name the GPU's render
//   node), and with it load the system's graphics driver: Mesa's, with LLVM,
//   13 MiB of the program's own memory, for a view painted without hardware
//   acceleration that needs neither.
// The web view's processes inherit the program's environment.

#include <cstddef>
#include <string_view>

namespace tessmar::windows::webhost {

// What the scripts' heap allocates before its first collection.
inline constexpr std::size_t kScriptHeapBytesBeforeCollection = 512 * 1024;

// The render device the web process is told of: none that takes GPU buffers.
inline constexpr std::string_view kNoRenderDevice = "/dev/null";

// Puts the knobs in the program's environment (a value the user set stays).
// Before the first web view exists and before other threads start.
void set_engine_environment();

}  // namespace tessmar::windows::webhost
