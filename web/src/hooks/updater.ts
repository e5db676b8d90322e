import {
  openDownloadPage,
  restart,
  updaterCheck,
  updaterDownloadInstall,
  type DownloadEvent,
  type UpdateManifest,
} from "../api/host";
import { failureMessage } from "../api/nativeErrors";
import i18n from "../i18n";
import { useUpdateStore } from "../state/updateStore";

// The update service: check, confirmed download with progress, restart.

/** What a dialog needs: title, content (text, line breaks kept), the two buttons. */
export interface ConfirmRequest {
  title: string;
  content: string;
  okText: string;
  cancelText: string;
}

export interface UpdaterUi {
  confirm: (request: ConfirmRequest) => Promise<boolean>;
  error: (text: string) => void;
}

export type CheckResult = { update: UpdateManifest | null } | { update: null; error: unknown };

/** Checks for an update and records the finding; a failure keeps the earlier finding. */
export async function checkForUpdate(): Promise<CheckResult> {
  const store = useUpdateStore.getState();
  try {
    const update = await updaterCheck();
    store.setManifest(update);
    store.setAvailableUpdate(update !== null);
    store.setChecked(true);
    return { update };
  } catch (error) {
    console.error("updater check failed:", error);
    store.setChecked(true);
    return { update: null, error };
  }
}

export async function checkUpdate(): Promise<UpdateManifest | null> {
  return (await checkForUpdate()).update;
}

/** Follows download events and reports the percentage to `set`. */
export function progressFollower(set: (progress: number) => void): (e: DownloadEvent) => void {
  let total = 0;
  let received = 0;
  return (e) => {
    switch (e.event) {
      case "Started":
        total = e.contentLength ?? 0;
        break;
      case "Progress":
        received += e.chunkLength;
        if (total > 0) set((received / total) * 100);
        break;
      case "Finished":
        set(100);
        break;
    }
  };
}

export function updateContent(update: UpdateManifest): string {
  return i18n.t("updater.askUpdateContent", { version: update.version, notes: update.body ?? "" });
}

/** Asks, downloads and installs `update` (default: the last finding), then offers a restart. */
export async function updateApp(ui: UpdaterUi, update?: UpdateManifest | null): Promise<void> {
  const store = useUpdateStore.getState();
  const target = update ?? store.manifest;
  if (!target || store.updating) return;
  const t = i18n.t.bind(i18n);
  const go = await ui.confirm({
    title: t("updater.askUpdateTitle"),
    content: updateContent(target),
    okText: t("updater.updateNow"),
    cancelText: t("common.cancel"),
  });
  if (!go || useUpdateStore.getState().updating) return;

  store.setUpdating(true);
  store.setProgress(0);
  try {
    await updaterDownloadInstall(progressFollower((p) => useUpdateStore.getState().setProgress(p)));
  } catch (e) {
    store.resetDownload();
    // The updater's own text, as the host gave it.
    ui.error(t("updater.failed", { error: failureMessage(e) }));
    openDownloadPage().catch(() => {});
    return;
  }
  store.resetDownload();
  store.setAvailableUpdate(false);
  store.setManifest(null);
  const relaunch = await ui.confirm({
    title: t("updater.askRelaunchTitle"),
    content: t("updater.askRelaunchContent"),
    okText: t("updater.relaunchNow"),
    cancelText: t("common.cancel"),
  });
  if (relaunch) await restart().catch((e) => console.error("restart failed:", e));
}
