/*
 * Adds missing variables to the process environment and remembers their names, so that launches
 * can leave them out. The list sits behind a mutex in a function-local static, created on first
 * use.
 */
#include "infra/system/own_environment.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace tessmar::infra::system {
namespace {

struct OwnVariables {
  std::mutex mutex;
  std::vector<std::string> names;
};

OwnVariables& own_variables() {
  static OwnVariables variables;
  return variables;
}

}  // namespace

void set_for_own_helpers(const std::string& name, const std::string& value) {
  if (std::getenv(name.c_str()) != nullptr) return;
  // Called only while the program has no other thread (see the header).
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  if (::setenv(name.c_str(), value.c_str(), 0) != 0) return;
  auto& own = own_variables();
  std::lock_guard lock(own.mutex);
  // A variable unset and then set again would otherwise be listed twice.
  if (std::find(own.names.begin(), own.names.end(), name) == own.names.end()) own.names.push_back(name);
}

std::vector<std::string> own_helper_variables() {
  auto& own = own_variables();
  std::lock_guard lock(own.mutex);
  // The copy is made before the lock is released.
  return own.names;
}

}  // namespace tessmar::infra::system
