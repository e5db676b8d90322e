import { App as KitApp } from "antd";
import { useCallback, useMemo } from "react";
import type { UpdateManifest } from "../api/host";
import { useUpdateStore } from "../state/updateStore";
import { checkUpdate, updateApp, type ConfirmRequest, type UpdaterUi } from "./updater";

/** The kit's dialogs and toasts as the update service's interface. */
export function useUpdaterUi(): UpdaterUi {
  const { modal, message } = KitApp.useApp();
  return useMemo(
    () => ({
      confirm: (r: ConfirmRequest) =>
        new Promise<boolean>((resolve) => {
          modal.confirm({
            title: r.title,
            content: <div style={{ whiteSpace: "pre-wrap" }}>{r.content}</div>,
            okText: r.okText,
            cancelText: r.cancelText,
            onOk: () => resolve(true),
            onCancel: () => resolve(false),
          });
        }),
      error: (text: string) => {
        message.error(text);
      },
    }),
    [modal, message],
  );
}

export function useAppUpdater() {
  const ui = useUpdaterUi();
  const { availableUpdate, manifest, checked, updating, progress } = useUpdateStore();
  const update = useCallback((u?: UpdateManifest | null) => updateApp(ui, u), [ui]);
  return { availableUpdate, manifest, checked, updating, progress, checkUpdate, updateApp: update };
}
