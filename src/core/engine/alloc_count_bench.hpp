#pragma once
// Heap allocations made by the benchmark binary so far (the binary replaces
// the global operator new to count them).

#include <cstdint>

namespace tessmar::core::engine::bench {

std::uint64_t allocations();

}  // namespace tessmar::core::engine::bench
