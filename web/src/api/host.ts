import { listen, type Unlisten } from "../bridge";
import { invoke } from "./invoke";

// Services of the web view host, reached as bridge commands of the host's own
// (named "host:...", so they never clash with the native command table),
// through the same call wrapper as every native command.
// web/README.md lists each with its arguments and answer.

export type ThemeMode = "dark" | "light";

export const HOST = {
  setWindowTitle: "host:set_window_title",
  setWindowTheme: "host:set_window_theme",
  getSystemTheme: "host:get_system_theme",
  openFileDialog: "host:open_file_dialog",
  saveFileDialog: "host:save_file_dialog",
  openUrl: "host:open_url",
  openDownloadPage: "host:open_download_page",
  revealFile: "host:reveal_file",
  notificationGranted: "host:notification_granted",
  requestNotification: "host:request_notification_permission",
  notify: "host:notify",
  log: "host:log",
  restart: "host:restart",
  updaterCheck: "host:updater_check",
  updaterDownloadInstall: "host:updater_download_install",
} as const;

export const HOST_EVENTS = {
  systemThemeChanged: "host:system-theme-changed",
  updaterProgress: "host:updater-progress",
  logRecord: "host:log-record",
} as const;

/** Native log levels. */
export const LogLevel = { Trace: 1, Debug: 2, Info: 3, Warn: 4, Error: 5 } as const;
export type LogLevel = (typeof LogLevel)[keyof typeof LogLevel];

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const JSON_FILTER: FileFilter = { name: "JSON", extensions: ["json"] };
export const EXPORT_FILE_NAME = "tessmar-config.json";

export const setWindowTitle = (title: string) => invoke(HOST.setWindowTitle, { title });
export const setWindowTheme = (theme: ThemeMode) => invoke(HOST.setWindowTheme, { theme });

/** The desktop's colour scheme ("dark" or "light"), not our own window theme. */
export const getSystemTheme = async (): Promise<ThemeMode> =>
  (await invoke(HOST.getSystemTheme)) === "dark" ? "dark" : "light";

export function onSystemThemeChanged(fn: (theme: ThemeMode) => void): Unlisten {
  return listen(HOST_EVENTS.systemThemeChanged, (payload) => fn(payload === "dark" ? "dark" : "light"));
}

/** Asks for one JSON file to open in a dialog titled `title`; null when the user cancelled. */
export const openJsonFile = async (title: string): Promise<string | null> =>
  (await invoke<string | null>(HOST.openFileDialog, { title, filters: [JSON_FILTER] })) ?? null;

/** Asks where to save the settings export in a dialog titled `title`; null when the user cancelled. */
export const saveJsonFile = async (title: string, defaultName = EXPORT_FILE_NAME): Promise<string | null> =>
  (await invoke<string | null>(HOST.saveFileDialog, { title, defaultName, filters: [JSON_FILTER] })) ?? null;

/** Opens an http(s) address with the desktop's default handler. */
export const openUrl = (url: string) => invoke(HOST.openUrl, { url });
/** Opens the product web site's download section that the program's build names. */
export const openDownloadPage = () => invoke(HOST.openDownloadPage);
export const revealFile = (path: string) => invoke(HOST.revealFile, { path });
export const notificationGranted = async () => (await invoke(HOST.notificationGranted)) === true;
export const requestNotificationPermission = async (): Promise<"granted" | "denied"> =>
  (await invoke(HOST.requestNotification)) === "granted" ? "granted" : "denied";
export const notify = (title: string, body: string) => invoke(HOST.notify, { title, body });
export const nativeLog = (level: LogLevel, message: string) => invoke(HOST.log, { level, message });
export const restart = () => invoke(HOST.restart);

/** What the updater found: the new version and its notes. */
export interface UpdateManifest {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

export type DownloadEvent =
  | { event: "Started"; contentLength?: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

/** Checks the update manifest; null when no newer version exists. */
export const updaterCheck = async (): Promise<UpdateManifest | null> =>
  (await invoke<UpdateManifest | null>(HOST.updaterCheck)) ?? null;

/** Downloads, verifies and installs the update the last check found, reporting progress. */
export async function updaterDownloadInstall(onEvent: (e: DownloadEvent) => void): Promise<void> {
  const stop = listen(HOST_EVENTS.updaterProgress, (payload) => onEvent(payload as DownloadEvent));
  try {
    await invoke(HOST.updaterDownloadInstall);
  } finally {
    stop();
  }
}
