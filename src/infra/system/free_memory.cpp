/*
 * Trims the heap with zero padding, keeping no spare top memory.
 */
#include "infra/system/free_memory.hpp"

#include <malloc.h>

namespace tessmar::infra::system {

bool return_free_memory() { return ::malloc_trim(0) != 0; }

}  // namespace tessmar::infra::system
