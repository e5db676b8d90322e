import { exportConfig, importConfig } from "../../api/commands";
import { openJsonFile, saveJsonFile } from "../../api/host";
import type { ImportSummary } from "../../api/types";

// Export and import of the whole settings file: the dialogs, the confirmation
// and the command, with every outcome reported through one callback.

export type ExportResult = { kind: "cancelled" } | { kind: "exported" } | { kind: "failed"; error: unknown };

export interface ConfigIoDeps {
  save: () => Promise<string | null>;
  open: () => Promise<string | string[] | null>;
  exportTo: (path: string) => Promise<unknown>;
  importFrom: (path: string) => Promise<ImportSummary>;
}

/** The dialogs' titles: the page's own texts for the two actions. */
export interface ConfigIoTitles {
  export: string;
  import: string;
}

/** Export and import through the host's file dialogs, titled by their action. */
export const hostConfigIo = (titles: ConfigIoTitles): ConfigIoDeps => ({
  save: () => saveJsonFile(titles.export),
  open: () => openJsonFile(titles.import),
  exportTo: exportConfig,
  importFrom: importConfig,
});

export async function runExport(deps: ConfigIoDeps): Promise<ExportResult> {
  try {
    const path = await deps.save();
    if (!path) return { kind: "cancelled" };
    await deps.exportTo(path);
    return { kind: "exported" };
  } catch (error) {
    return { kind: "failed", error };
  }
}

export type ImportResult =
  | { kind: "cancelled" }
  | { kind: "dialogFailed"; error: unknown }
  | { kind: "imported"; summary: ImportSummary }
  | { kind: "failed"; error: unknown };

/** Picks a file, asks `confirm`, then imports; one file only, a list of paths ends it. */
export async function runImport(deps: ConfigIoDeps, confirm: () => Promise<boolean>): Promise<ImportResult> {
  let path: string | string[] | null;
  try {
    path = await deps.open();
  } catch (error) {
    return { kind: "dialogFailed", error };
  }
  if (!path || typeof path !== "string") return { kind: "cancelled" };
  if (!(await confirm())) return { kind: "cancelled" };
  try {
    return { kind: "imported", summary: await deps.importFrom(path) };
  } catch (error) {
    return { kind: "failed", error };
  }
}
