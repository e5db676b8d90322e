// Freed heap memory goes back to the system: a large block freed in the
// middle of the heap (kept below the top, so the C library keeps its pages)
// no longer counts as the process's own once returned. A sanitizer build
// keeps its heap in the sanitizer's allocator, out of the C library's reach:
// there is nothing to see there.
#include "infra/system/free_memory.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/sanitizers/sanitizer_heap.hpp"

namespace tessmar::infra::system {
namespace {

// The process's written memory (Private_Dirty), in KiB.
long written_kib() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  long kib = 0;
  long sum = 0;
  while (in >> key) {
    if (key == "Private_Dirty:" && in >> kib) sum += kib;
  }
  return sum;
}

TEST(FreeMemory, FreedPagesInsideTheHeapGoBack) {
  if (testing::kSanitizerHeap) GTEST_SKIP() << "the heap is the sanitizer's, not the C library's";
  // Below the threshold at which blocks get their own mapping, so they come
  // from the heap; the block after keeps the freed one from being the top.
  constexpr std::size_t kBlock = 64 * 1024;
  constexpr int kBlocks = 256;  // 16 MiB
  ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  std::vector<void*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    void* b = std::malloc(kBlock);
    ASSERT_NE(b, nullptr);
    std::memset(b, 1, kBlock);
    blocks.push_back(b);
  }
  void* keeper = std::malloc(kBlock);
  std::memset(keeper, 1, kBlock);
  for (void* b : blocks) std::free(b);
  const long before = written_kib();
  EXPECT_TRUE(return_free_memory());
  const long after = written_kib();
  EXPECT_LT(after, before - 8 * 1024) << "before " << before << " KiB, after " << after << " KiB";
  std::free(keeper);
}

}  // namespace
}  // namespace tessmar::infra::system
