#pragma once
// The log target of every module, in one table: a line's target names the
// module that wrote it. The platform layer's own targets name this system
// ("linux"); its backends name theirs ("x11", "sim").

#include <string_view>

namespace tessmar::log::targets {

// Start-up, the settings store and the application shell.
inline constexpr std::string_view kLib = "tessmar_lib";
inline constexpr std::string_view kEngine = "tessmar_lib::core::engine";
inline constexpr std::string_view kIpc = "tessmar_lib::ipc";
inline constexpr std::string_view kAnalytics = "tessmar_lib::infra::analytics";
inline constexpr std::string_view kMcp = "tessmar_lib::infra::mcp";
inline constexpr std::string_view kIconCache = "tessmar_lib::infra::icon_cache";
// The analytics plug-in: its configuration, event queue and upload, and client.
inline constexpr std::string_view kKitemetricsConfig = "kitemetrics::config";
inline constexpr std::string_view kKitemetricsDispatcher = "kitemetrics::dispatcher";
inline constexpr std::string_view kKitemetricsClient = "kitemetrics::client";
// The maintenance clean-ups and the log export.
inline constexpr std::string_view kLogRetention = "tessmar_lib::infra::log_retention";
inline constexpr std::string_view kTempCleanup = "tessmar_lib::infra::temp_cleanup";
inline constexpr std::string_view kUpdaterClean = "tessmar_lib::infra::updater_clean";
inline constexpr std::string_view kLogExport = "tessmar_lib::infra::log_export";
// Update checks and installation.
inline constexpr std::string_view kUpdater = "tessmar_lib::infra::updater";
// The platform start, the engine thread, displays and user commands.
inline constexpr std::string_view kPlatform = "tessmar_lib::platform::linux";
inline constexpr std::string_view kFocus = "tessmar_lib::platform::linux::focus";
inline constexpr std::string_view kOverlay = "tessmar_lib::platform::linux::overlay";
inline constexpr std::string_view kReveal = "tessmar_lib::platform::linux::reveal";
inline constexpr std::string_view kIcon = "tessmar_lib::platform::linux::icon";
inline constexpr std::string_view kMainLoop = "tessmar_lib::platform::main_loop";
inline constexpr std::string_view kSim = "tessmar_lib::platform::sim";
inline constexpr std::string_view kX11 = "tessmar_lib::platform::x11";
inline constexpr std::string_view kX11Reveal = "tessmar_lib::platform::x11::reveal";
inline constexpr std::string_view kX11Overlay = "tessmar_lib::platform::x11::overlay";

}  // namespace tessmar::log::targets
