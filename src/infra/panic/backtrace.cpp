// The captured trace of ordinary (not signal) panic records. With GCC's
// libbacktrace (TESSMAR_HAVE_LIBBACKTRACE) frames carry file and line.
#ifdef TESSMAR_HAVE_LIBBACKTRACE
#define BOOST_STACKTRACE_USE_BACKTRACE
#endif
#include <boost/stacktrace.hpp>

#include "infra/panic/crash_hook.hpp"

namespace tessmar::infra::panic {

std::string current_backtrace() {
  try {
    return boost::stacktrace::to_string(boost::stacktrace::stacktrace());
  } catch (...) {
    return {};
  }
}

}  // namespace tessmar::infra::panic
