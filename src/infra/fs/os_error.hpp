#pragma once
// The text of an operating-system error as the logs and error replies show it.

#include <string>

namespace tessmar::infra::fs {

// "{description} (os error {n})", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

}  // namespace tessmar::infra::fs
