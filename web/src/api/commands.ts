import { z } from "zod/mini";
import en from "zod/v4/locales/en.js";
import { call } from "../bridge";
import { invoke } from "./invoke";
import type { ConfigOp } from "./configOps";
import type { AppConfig, EngineState, ImportSummary, OpOutcome, RunningApp } from "./types";

// One function per native command the page calls.

// The replies' checks are built with the small form of the schema kit, which
// brings no texts of its own: its English texts are installed here.
z.config(en());

export const iconMapSchema = z.record(z.string(), z.nullable(z.string()));
export const importSummarySchema = z.object({
  profiles: z.number(),
  rules: z.number(),
  displays: z.number(),
  hotkeys: z.number(),
  triggers: z.number(),
});
export const booleanSchema = z.boolean();

export const ICONS_TIMEOUT_MS = 2000;

export const getState = () => invoke<EngineState>("get_state");
export const getConfig = () => invoke<AppConfig>("get_config");
export const setEnabled = (enabled: boolean) => invoke<null>("set_enabled", { enabled });
export const setIntensity = (intensity: number) => invoke<null>("set_intensity", { intensity });
export const setActiveProfile = (profileId: string) => invoke<null>("set_active_profile", { profileId });
export const skipForceBreak = () => invoke<null>("skip_force_break");
export const applyConfigOp = (op: ConfigOp) => invoke<OpOutcome>("apply_config_op", { op });
export const listRunningApps = () => invoke<RunningApp[]>("list_running_apps");
export const getAppIcons = (names: string[]) =>
  invoke<Record<string, string | null>>(
    "get_app_icons",
    { names },
    { schema: iconMapSchema, timeout: ICONS_TIMEOUT_MS },
  );
export const getBuiltinExempts = () => invoke<string[]>("get_builtin_exempts");
export const systemAppearanceChanged = (dark: boolean) => invoke<null>("system_appearance_changed", { dark });
export const getAccessibilityStatus = () => invoke<boolean>("get_accessibility_status");
export const requestAccessibility = () => invoke<boolean>("request_accessibility");
export const exportConfig = (path: string) => invoke<null>("export_config_command", { path });
export const importConfig = (path: string) =>
  invoke<ImportSummary>("import_config_command", { path }, { schema: importSummarySchema });
export const getAnalyticsEnabled = () => invoke<boolean>("get_analytics_enabled", {}, { schema: booleanSchema });
export const setAnalyticsEnabled = (enabled: boolean) => invoke<null>("set_analytics_enabled", { enabled });
export const exportLogs = () => invoke<string>("export_logs_command");
export const openSettings = () => invoke<null>("open_settings");

// These two use the bare bridge call: their failures are not InvokeErrors.

/** Writes one front-end error record to the native error log. */
export const writeFrontendError = (error: string) => call("write_frontend_error_command", { error });

/** Sends one analytics event through the analytics plug-in. */
export const trackEvent = (name: string, props: Record<string, unknown> | null) =>
  call("plugin:kitemetrics|track_event", { name, props });
