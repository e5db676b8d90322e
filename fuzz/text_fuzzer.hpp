#pragma once
// The libFuzzer entry point of a driver that reads its input as text. The
// driver includes this header once and defines `fuzz_text`, which checks the
// properties it fuzzes and stops the run (`fuzz_fail`) when one breaks.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The driver's check of one input.
void fuzz_text(std::string_view text);

// A broken property: libFuzzer records the input that broke it.
[[noreturn]] inline void fuzz_fail() { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_text(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
