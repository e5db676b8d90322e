// Single instance on the session bus, by the GApplication convention: the
// primary owns the application id on the bus; g_application_run in a later
// launch forwards its command line to the primary and answers the code the
// primary's handler set.
#include <gio/gio.h>

#include <exception>

#include "components/glib_handles.hpp"
#include "components/instance_guards.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {
namespace {

class BusInstance final : public SingleInstance {
 public:
  BusInstance(GObjectPtr<GApplication> app, SecondLaunchHandler handler)
      : app_(std::move(app)), handler_(std::move(handler)) {
    signal_ = g_signal_connect(app_.get(), "command-line", G_CALLBACK(on_command_line), this);
  }
  ~BusInstance() override { g_signal_handler_disconnect(app_.get(), signal_); }
  std::string_view guard() const override { return "session bus"; }

  static gint on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
    auto* self = static_cast<BusInstance*>(data);
    // The primary's own command line is never sent here (it does not run
    // g_application_run); only forwarded ones are.
    if (!g_application_command_line_get_is_remote(cmdline)) return 0;
    Launch launch;
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(cmdline, &argc);
    for (gint i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
    g_strfreev(argv);
    if (const gchar* cwd = g_application_command_line_get_cwd(cmdline)) launch.working_dir = cwd;
    try {
      if (self->handler_) self->handler_(launch);
    } catch (const std::exception& e) {
      log::error(log::targets::kLib, "second-launch handler failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kLib, "second-launch handler failed");
    }
    return 0;
  }

 private:
  GObjectPtr<GApplication> app_;
  SecondLaunchHandler handler_;
  gulong signal_ = 0;
};

}  // namespace

GuardClaim claim_on_session_bus(const Launch& self, SecondLaunchHandler on_second_launch,
                                const SingleInstanceOptions& options) {
  if (!g_application_id_is_valid(options.application_id.c_str())) return fail("invalid application id");
  GObjectPtr<GApplication> app(g_application_new(options.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  GErrorHolder error;
  if (!g_application_register(app.get(), nullptr, error.out())) return fail(error.message("registration failed"));
  Claim claim;
  if (g_application_get_is_remote(app.get())) {
    std::vector<char*> argv;
    argv.reserve(self.args.size() + 1);
    for (const auto& a : self.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    claim.primary = false;
    claim.exit_code = g_application_run(app.get(), static_cast<int>(self.args.size()), argv.data());
    return claim;
  }
  claim.component = std::make_unique<BusInstance>(std::move(app), std::move(on_second_launch));
  return claim;
}

}  // namespace tessmar::components
