#pragma once
// Whether this build's heap is a sanitizer's: AddressSanitizer and
// ThreadSanitizer replace malloc and free with allocators of their own, so
// what the C library's allocator does with freed memory cannot be seen there.

namespace tessmar::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitizerHeap = true;
#else
inline constexpr bool kSanitizerHeap = false;
#endif
#else
inline constexpr bool kSanitizerHeap = false;
#endif

}  // namespace tessmar::testing
