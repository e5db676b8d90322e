#pragma once
// Returning the heap memory the program freed to the system: start-up (the
// toolkit's theme, the web engine's set-up) frees megabytes the C library
// would otherwise keep as the process's own for its whole life.

namespace tessmar::infra::system {

// Gives the free pages of every heap arena back (glibc's malloc_trim); a few
// milliseconds. Answers whether any memory went back.
bool return_free_memory();

}  // namespace tessmar::infra::system
