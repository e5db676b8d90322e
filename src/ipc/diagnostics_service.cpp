/*
 * Answers the diagnostics commands by passing them on to the crash log, the path information and
 * the log export. The path and export calls find their folders through the environment lookup
 * stored when the service is made; the front-end error call passes on the text alone.
 */
#include "ipc/diagnostics_service.hpp"

#include "infra/log_export/log_export.hpp"
#include "infra/panic/panic_log.hpp"
#include "infra/system/path_info.hpp"

namespace tessmar::ipc {
namespace {

class Diagnostics final : public DiagnosticsService {
 public:
  explicit Diagnostics(infra::paths::Env env) : env_(std::move(env)) {}

  Result<void> write_frontend_error(std::string_view error) override {
    return infra::panic::write_frontend_error(error);
  }

  // The application handle is not needed: the answer comes from `env_` alone.
  Result<JsonValue> path_info(platform::AppHandle&) override {
    return json_value(infra::system::to_json(infra::system::get_path_info(env_)));
  }

  Result<std::string> export_logs(platform::AppHandle&) override {
    return infra::log_export::export_logs_command(env_);
  }

 private:
  infra::paths::Env env_;
};

}  // namespace

std::shared_ptr<DiagnosticsService> make_diagnostics_service(infra::paths::Env env) {
  return std::make_shared<Diagnostics>(std::move(env));
}

}  // namespace tessmar::ipc
