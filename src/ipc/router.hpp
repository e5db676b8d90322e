#pragma once
// The native end of the settings page's commands: 28 command names, each
// with its parameters taken in a fixed order (values the native side
// supplies itself first where the command takes them, then the page's
// arguments), its body, and exactly one answer per invocation.
//
// Transport-free: an invocation is a name, the page's argument object and an
// answer callback, so the web view bridge, tests and any later caller use
// the same entry. Every command runs on the calling thread (the main thread)
// and answers before `invoke` returns, except "list_running_apps" and
// "get_app_icons", which run on the worker pool and answer from a worker
// thread when done (their answers may overtake those of later commands).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "ipc/answer.hpp"
#include "ipc/app_icons_command.hpp"
#include "ipc/command_services.hpp"
#include "ipc/managed_state.hpp"
#include "ipc/post_edit.hpp"
#include "ipc/worker_pool.hpp"
#include "platform/app_handle.hpp"
#include "result.hpp"

namespace tessmar::ipc {

// "Command {name} not found"
std::string command_not_found(std::string_view name);

// What the router needs of the desktop: the trust check, the windows on
// screen and the icon renderer. desktop_access() fills it from a desktop.
struct DesktopAccess {
  std::function<bool()> is_trusted;      // without a prompt
  std::function<bool()> request_trust;   // with the system's prompt
  std::function<std::vector<std::string>()> running_apps;  // safe from a worker thread
  std::shared_ptr<IconRenderer> icons;   // safe from several workers at once
};

DesktopAccess desktop_access(platform::Desktop& desktop);

struct RouterOptions {
  // Where the engine handle and the MCP state are found; left empty, the
  // router's own ManagedState (state()) serves them.
  InjectedState injected;
  PostEdit post_edit;
  DesktopAccess desktop;
  CommandServices services;
  // The base folder of the icon disk cache (the application data folder).
  std::function<Result<std::filesystem::path>()> app_data_dir;
  std::shared_ptr<WorkerPool> pool;  // none: a pool of two threads of its own
};

class Router {
 public:
  // `app` is the application handle handed to the commands that take it; it
  // must outlive the router.
  Router(platform::AppHandle& app, RouterOptions options);

  // Whether the name is one of the commands (exact, case-sensitive).
  static bool handles(std::string_view name);
  // The 28 command names.
  static std::span<const std::string_view> command_names();

  // Runs the command and answers it exactly once; an unknown name answers
  // command_not_found. A command's argument error, or missing state, answers
  // its text and runs nothing.
  void invoke(std::string_view name, const core::json::Json& args, AnswerFn answer);

  // The router's own holder of injected state (used when no lookups were given).
  ManagedState& state() { return *own_state_; }

 private:
  struct Call;
  using Sync = Answer (Router::*)(const Call&);
  struct Entry;
  static std::span<const Entry> table();
  static const Entry* find(std::string_view name);

  Result<platform::engine_channel::EngineHandle> engine(const Call& c) const;
  Result<std::shared_ptr<McpCommands>> mcp(const Call& c) const;

  Answer get_os(const Call&);
  Answer get_state(const Call&);
  Answer get_config(const Call&);
  Answer list_profiles(const Call&);
  Answer set_enabled(const Call&);
  Answer set_intensity(const Call&);
  Answer set_active_profile(const Call&);
  Answer open_settings(const Call&);
  Answer skip_force_break(const Call&);
  Answer system_appearance_changed(const Call&);
  Answer apply_config_op(const Call&);
  Answer export_config_command(const Call&);
  Answer import_config_command(const Call&);
  Answer get_accessibility_status(const Call&);
  Answer request_accessibility(const Call&);
  Answer get_builtin_exempts(const Call&);
  Answer normalize_locale(const Call&);
  Answer detect_system_language(const Call&);
  Answer mcp_status(const Call&);
  Answer mcp_rotate_token(const Call&);
  Answer write_frontend_error_command(const Call&);
  Answer get_path_info(const Call&);
  Answer export_logs_command(const Call&);
  Answer get_analytics_enabled(const Call&);
  Answer set_analytics_enabled(const Call&);
  void list_running_apps(const core::json::Json& args, AnswerFn answer);
  void get_app_icons(const core::json::Json& args, AnswerFn answer);

  platform::AppHandle& app_;
  std::unique_ptr<ManagedState> own_state_ = std::make_unique<ManagedState>();
  RouterOptions options_;
};

}  // namespace tessmar::ipc
