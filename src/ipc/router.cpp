/*
 * Turns a command name and the page's arguments into one answer. A static table maps each name to
 * a member function: most run inside `invoke` and return their answer, while two take the callback
 * with them to the worker pool. Bodies that need the engine look up its handle first, then read
 * their arguments, then act, so a failure at any step returns its text before anything is sent.
 * Engine, MCP state, desktop and services come from the options, with defaults filled in by the
 * constructor.
 */
#include "ipc/router.hpp"

#include <fmt/format.h>
#include <array>
#include <exception>

#include "commands/config_io/import_summary.hpp"
#include "core/config/app_config.hpp"
#include "core/engine/builtin_exempts.hpp"
#include "core/engine/engine_state.hpp"
#include "infra/paths/paths.hpp"
#include "ipc/page_args.hpp"
#include "ipc/settings_commands.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/focus/ax_actions.hpp"
#include "platform/running_apps.hpp"

namespace tessmar::ipc {

namespace {

using core::json::OrderedJson;
using platform::commands::UserCmd;
using platform::engine_channel::EngineHandle;

constexpr std::string_view kLogTarget = log::targets::kIpc;

// Quotes the text as a JSON string, so `de` reaches the page as `"de"`; an error passes through
// unchanged.
Answer text_answer(Result<std::string> r) {
  if (!r) return fail(std::move(r.error()));
  return json_string(*r);
}

// A desktop without icons: every name is drawn as nothing.
struct NoIcons final : IconRenderer {
  // The map is keyed by name, so asking for `A` twice gives a single `A` entry with no image.
  platform::icon::IconMap render(const std::vector<std::string>& names) override {
    platform::icon::IconMap none;
    for (const auto& n : names) none[n] = std::nullopt;
    return none;
  }
  void remember(const std::string&, platform::icon::Png) override {}
};

Answer null_answer(Result<void> r) {
  if (!r) return fail(std::move(r.error()));
  return json_null();
}

}  // namespace

// Lives only for one synchronous call: `args` refers to the caller's object, and both names view
// the table's literals.
struct Router::Call {
  std::string_view name;
  PageArgs args;
};

// Each row fills exactly one of the two pointers. `invoke` tests `task` first and otherwise calls
// `sync` without a null check, so a row with neither must not be added.
struct Router::Entry {
  std::string_view name;
  Sync sync = nullptr;                                                // runs on the calling thread
  void (Router::*task)(const core::json::Json&, AnswerFn) = nullptr;  // runs on the worker pool
};

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

std::span<const Router::Entry> Router::table() {
  // The size 28 is repeated in `command_names()` and must change with the rows. `get_settings` is
  // a second name for the `get_config` body.
  static const std::array<Entry, 28> table{{
      {"get_os", &Router::get_os},
      {"get_state", &Router::get_state},
      {"get_config", &Router::get_config},
      {"get_settings", &Router::get_config},
      {"list_profiles", &Router::list_profiles},
      {"set_enabled", &Router::set_enabled},
      {"set_intensity", &Router::set_intensity},
      {"set_active_profile", &Router::set_active_profile},
      {"open_settings", &Router::open_settings},
      {"skip_force_break", &Router::skip_force_break},
      {"system_appearance_changed", &Router::system_appearance_changed},
      {"apply_config_op", &Router::apply_config_op},
      {"export_config_command", &Router::export_config_command},
      {"import_config_command", &Router::import_config_command},
      {"get_accessibility_status", &Router::get_accessibility_status},
      {"request_accessibility", &Router::request_accessibility},
      {"get_builtin_exempts", &Router::get_builtin_exempts},
      {"normalize_locale", &Router::normalize_locale},
      {"detect_system_language", &Router::detect_system_language},
      {"mcp_status", &Router::mcp_status},
      {"mcp_rotate_token", &Router::mcp_rotate_token},
      {"write_frontend_error_command", &Router::write_frontend_error_command},
      {"get_path_info", &Router::get_path_info},
      {"export_logs_command", &Router::export_logs_command},
      {"get_analytics_enabled", &Router::get_analytics_enabled},
      {"set_analytics_enabled", &Router::set_analytics_enabled},
      {"list_running_apps", nullptr, &Router::list_running_apps},
      {"get_app_icons", nullptr, &Router::get_app_icons},
  }};
  return table;
}

const Router::Entry* Router::find(std::string_view name) {
  for (const auto& e : table()) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::span<const std::string_view> Router::command_names() {
  // Built once, on first use, in table order; the views stay valid because they refer to string
  // literals.
  static const auto names = [] {
    std::array<std::string_view, 28> out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = table()[i].name;
    return out;
  }();
  return names;
}

bool Router::handles(std::string_view name) { return find(name) != nullptr; }

// The closures hold the desktop by reference, so it must outlive every copy of them, including the
// `running_apps` copy that a queued worker task carries.
DesktopAccess desktop_access(platform::Desktop& desktop) {
  DesktopAccess access;
  access.is_trusted = [&desktop] { return desktop.accessibility().is_process_trusted(); };
  access.request_trust = [&desktop] { return platform::focus::ax_request_accessibility(desktop.accessibility()); };
  access.running_apps = [&desktop] { return platform::running_apps(desktop.window_server()); };
  access.icons = desktop_icon_renderer(desktop);
  return access;
}

Router::Router(platform::AppHandle& app, RouterOptions options) : app_(app), options_(std::move(options)) {
  // Each lookup falls back on its own: options that give only `engine_handle` still get the MCP
  // state from `own_state_`. That member is declared before `options_`, so it already exists here
  // and is destroyed after it.
  if (!options_.injected.engine_handle) options_.injected.engine_handle = own_state_->lookups().engine_handle;
  if (!options_.injected.mcp_state) options_.injected.mcp_state = own_state_->lookups().mcp_state;
  if (!options_.pool) options_.pool = std::make_shared<WorkerPool>(2);
  if (!options_.app_data_dir) options_.app_data_dir = [] { return infra::paths::app_data_dir(); };
}

void Router::invoke(std::string_view name, const core::json::Json& args, AnswerFn answer) {
  const Entry* entry = find(name);
  if (!entry) {
    answer(fail(command_not_found(name)));
    return;
  }
  // A task owns the callback from here on and may answer after `invoke` has returned. The try
  // block below does not cover it, so each task catches the failures of its own platform work.
  if (entry->task) {
    (this->*entry->task)(args, std::move(answer));
    return;
  }
  Answer result;
  // An exception from a body becomes an ordinary error answer, so the page still gets a reply and
  // the caller of `invoke` sees no throw from it.
  try {
    result = (this->*entry->sync)(Call{entry->name, PageArgs(entry->name, args)});
  } catch (const std::exception& e) {
    log::error(kLogTarget, "command {} failed: {}", entry->name, e.what());
    result = fail(fmt::format("command {} failed: {}", entry->name, e.what()));
  }
  // Called outside the try block: if the callback itself threw, catching it there would lead to a
  // second answer.
  answer(std::move(result));
}

// ---- injected parameters ---------------------------------------------------------

Result<EngineHandle> Router::engine(const Call& c) const {
  // Looked up on every call, so an engine registered after the router was built is found by the
  // next command.
  if (auto handle = options_.injected.engine_handle()) return std::move(*handle);
  return fail(state_not_managed("handle", c.name));
}

Result<std::shared_ptr<McpCommands>> Router::mcp(const Call& c) const {
  if (auto mcp = options_.injected.mcp_state()) return mcp;
  return fail(state_not_managed("mcpState", c.name));
}

// ---- engine reads and posted commands ------------------------------------------

Answer Router::get_os(const Call&) { return json_string("linux"); }

// Reads the published state, which has no failure case here: after the engine has stopped, the
// last state is still answered.
Answer Router::get_state(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  return JsonValue{core::json::to_text(handle->state())};
}

// Unlike the state, the settings can fail to arrive, for example with `engine stopped`. Called as
// `get_settings`, a missing engine is reported under that name, since `c.name` is the name of the
// matched row.
Answer Router::get_config(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto config = handle->config();
  if (!config) return fail(std::move(config.error()));
  return JsonValue{core::json::to_text(*config)};
}

Answer Router::list_profiles(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  std::string text = "[";
  for (const auto& profile : handle->state().profiles) {
    // The text starts as `[`, size 1, so the first profile gets no comma and each later one does.
    // No profiles gives `[]`. Each profile is written by `to_text`, which keeps its keys in
    // declaration order.
    if (text.size() > 1) text += ',';
    text += core::json::to_text(profile);
  }
  text += ']';
  return JsonValue{std::move(text)};
}

// The pattern of the posting commands: engine first, argument second, then send. The null answer
// means only that the command was handed over; it is the same when the engine has already ended.
Answer Router::set_enabled(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto enabled = c.args.boolean("enabled");
  if (!enabled) return fail(enabled.error());
  handle->send(UserCmd::set_enabled(*enabled));
  return json_null();
}

Answer Router::set_intensity(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  // Accepts 0 to 255 and passes the number on unchanged; 256, -1 and 40.5 are refused by the
  // reader.
  auto intensity = c.args.u8("intensity");
  if (!intensity) return fail(intensity.error());
  handle->send(UserCmd::set_intensity(*intensity));
  return json_null();
}

Answer Router::set_active_profile(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto id = c.args.text("profileId");
  if (!id) return fail(id.error());
  // The id is not checked against the known profiles; an unknown one is posted like any other.
  handle->send(UserCmd::activate_profile(std::move(*id)));
  return json_null();
}

Answer Router::open_settings(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  handle->send(UserCmd::show_main());
  return json_null();
}

Answer Router::skip_force_break(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  handle->send(UserCmd::end_force_break());
  return json_null();
}

Answer Router::system_appearance_changed(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto dark = c.args.boolean("dark");
  if (!dark) return fail(dark.error());
  handle->send(UserCmd::system_appearance(*dark));
  return json_null();
}

// ---- settings edits and files -------------------------------------------------------

Answer Router::apply_config_op(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto op = c.args.config_op("op");
  if (!op) return fail(op.error());
  // The `ipc::` is needed because the member function of the same name hides the free one.
  // `post_edit` goes along so that the follow-up work can run whether the reply is in time or
  // late.
  auto outcome = ipc::apply_config_op(*handle, std::move(*op), options_.post_edit);
  if (!outcome) return fail(std::move(outcome.error()));
  return JsonValue{core::json::to_text(*outcome)};
}

Answer Router::export_config_command(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto path = c.args.text("path");
  if (!path) return fail(path.error());
  // Success carries no value, so the page gets null; a failure gives its text.
  return null_answer(export_config(*handle, *path));
}

Answer Router::import_config_command(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto path = c.args.text("path");
  if (!path) return fail(path.error());
  // Takes `post_edit` just as a single edit does, because an import also changes the settings.
  auto summary = import_config(*handle, *path, options_.post_edit);
  if (!summary) return fail(std::move(summary.error()));
  return JsonValue{core::json::to_text(*summary)};
}

// ---- small answers ------------------------------------------------------------------

Answer Router::get_accessibility_status(const Call&) {
  // An unset function answers false; testing it first keeps an empty `std::function` from being
  // called, which would throw.
  return json_bool(options_.desktop.is_trusted && options_.desktop.is_trusted());
}

Answer Router::request_accessibility(const Call&) {
  return json_bool(options_.desktop.request_trust && options_.desktop.request_trust());
}

Answer Router::get_builtin_exempts(const Call&) {
  OrderedJson names = OrderedJson::array();
  for (auto name : core::engine::listed_builtin_exempts()) names.push_back(name);
  return json_value(names);
}

// ---- bodies provided by other services -------------------------------------------

Answer Router::normalize_locale(const Call& c) {
  // The argument is read before the service is looked for, so a missing `locale` is reported even
  // when no locale service was given.
  auto locale = c.args.text("locale");
  if (!locale) return fail(locale.error());
  if (!options_.services.locale) return fail(not_available(c.name));
  return text_answer(options_.services.locale->normalize_locale(*locale));
}

Answer Router::detect_system_language(const Call& c) {
  if (!options_.services.locale) return fail(not_available(c.name));
  return text_answer(options_.services.locale->detect_system_language());
}

Answer Router::mcp_status(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  // The engine is checked before the MCP state, so with both absent the error names `handle`, not
  // `mcpState`.
  auto state = mcp(c);
  if (!state) return fail(state.error());
  return (*state)->mcp_status(*handle);
}

Answer Router::mcp_rotate_token(const Call& c) {
  auto handle = engine(c);
  if (!handle) return fail(handle.error());
  auto state = mcp(c);
  if (!state) return fail(state.error());
  return text_answer((*state)->mcp_rotate_token(app_, *handle));
}

Answer Router::write_frontend_error_command(const Call& c) {
  auto error = c.args.text("error");
  if (!error) return fail(error.error());
  if (!options_.services.diagnostics) return fail(not_available(c.name));
  return null_answer(options_.services.diagnostics->write_frontend_error(*error));
}

Answer Router::get_path_info(const Call& c) {
  if (!options_.services.diagnostics) return fail(not_available(c.name));
  // The service returns finished JSON, so it is passed on as it is, without the quoting of
  // `text_answer`.
  return options_.services.diagnostics->path_info(app_);
}

Answer Router::export_logs_command(const Call& c) {
  if (!options_.services.diagnostics) return fail(not_available(c.name));
  return text_answer(options_.services.diagnostics->export_logs(app_));
}

Answer Router::get_analytics_enabled(const Call& c) {
  if (!options_.services.analytics) return fail(not_available(c.name));
  auto enabled = options_.services.analytics->analytics_enabled(app_);
  if (!enabled) return fail(std::move(enabled.error()));
  return json_bool(*enabled);
}

Answer Router::set_analytics_enabled(const Call& c) {
  auto enabled = c.args.boolean("enabled");
  if (!enabled) return fail(enabled.error());
  if (!options_.services.analytics) return fail(not_available(c.name));
  return null_answer(options_.services.analytics->set_analytics_enabled(app_, *enabled));
}

// ---- commands on the worker pool ------------------------------------------------

void Router::list_running_apps(const core::json::Json&, AnswerFn answer) {
  // The task copies the function and takes the callback, and does not capture `this`. The lambda
  // is mutable so that it can call and move what it holds.
  options_.pool->post([running = options_.desktop.running_apps, answer = std::move(answer)]() mutable {
    JsonValue value{"[]"};  // also when the platform work fails
    try {
      if (running) value = running_apps_answer(running());
    } catch (const std::exception& e) {
      log::error(kLogTarget, "list_running_apps failed: {}", e.what());
    }
    // Reached on success and after a caught failure alike, which keeps it to one answer per
    // invocation.
    answer(std::move(value));
  });
}

void Router::get_app_icons(const core::json::Json& args, AnswerFn answer) {
  // The arguments are copied because the caller's object may be gone by the time a worker runs.
  // Copying `icons` shares ownership of the renderer for the length of the task.
  options_.pool->post(
      [args, icons = options_.desktop.icons, base_dir = options_.app_data_dir, answer = std::move(answer)]() mutable {
        // Argument errors are found on the worker too, so even a missing `names` is answered from
        // there and not from within `invoke`.
        auto names = PageArgs("get_app_icons", args).texts("names");
        if (!names) {
          answer(fail(std::move(names.error())));
          return;
        }
        JsonValue value{"{}"};  // also when the platform work fails
        try {
          // Stays empty when the data folder cannot be found; the icons are then still asked for,
          // just without a base folder.
          std::optional<std::filesystem::path> base;
          if (auto dir = base_dir()) base = std::move(*dir);
          // Declared outside the call below because that call may use it by reference.
          NoIcons none;
          value = ipc::get_app_icons(icons ? *icons : static_cast<IconRenderer&>(none), base, *names);
        } catch (const std::exception& e) {
          log::error(kLogTarget, "get_app_icons failed: {}", e.what());
        }
        answer(std::move(value));
      });
}

}  // namespace tessmar::ipc
