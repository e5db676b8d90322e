#pragma once
// The diagnostics commands of the settings window on the crash log, the
// path information and the log export: "write_frontend_error_command",
// "get_path_info", "export_logs_command".

#include <memory>

#include "infra/paths/paths.hpp"
#include "ipc/command_services.hpp"

namespace tessmar::ipc {

// The folders come from `env` (the process environment in the program).
std::shared_ptr<DiagnosticsService> make_diagnostics_service(infra::paths::Env env = infra::paths::process_env());

}  // namespace tessmar::ipc
