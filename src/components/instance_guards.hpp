#pragma once
// The two guards behind claim_single_instance.

#include <optional>

#include "components/single_instance.hpp"
#include "result.hpp"

namespace tessmar::components {

// Outcome of one guard: the claim, or why the guard cannot serve.
using GuardClaim = Result<Claim>;

// The GApplication convention on the session bus.
GuardClaim claim_on_session_bus(const Launch& self, SecondLaunchHandler on_second_launch,
                                const SingleInstanceOptions& options);

// The lock file and Unix socket in the runtime folder `dir` (the program's
// own sub-folder is made there).
GuardClaim claim_runtime_socket(const std::filesystem::path& runtime_dir, const Launch& self,
                                SecondLaunchHandler on_second_launch, const SingleInstanceOptions& options);

// The hand-over message: the working folder, then each argument, each
// followed by one NUL byte. Answers nothing for a malformed message.
std::string encode_launch(const Launch& launch);
std::optional<Launch> decode_launch(std::string_view bytes);

}  // namespace tessmar::components
