import { beforeEach, describe, expect, it } from "vitest";
import { dispatch } from "../bridge";
import type { DownloadEvent, UpdateManifest } from "../api/host";
import { InvokeError } from "../api/invoke";
import { installFakeHost } from "../testing/fakeHost";
import { INITIAL_UPDATE_STATE, useUpdateStore } from "../state/updateStore";
import {
  checkForUpdate,
  checkUpdate,
  progressFollower,
  updateApp,
  updateContent,
  type ConfirmRequest,
} from "./updater";

const update: UpdateManifest = { version: "1.2.0", currentVersion: "1.0.1", date: null, body: "Faster fades." };

beforeEach(() => {
  useUpdateStore.setState(INITIAL_UPDATE_STATE);
});

describe("download progress", () => {
  const follow = (events: DownloadEvent[]) => {
    const seen: number[] = [];
    const f = progressFollower((p) => seen.push(p));
    events.forEach(f);
    return seen;
  };

  it("1,000 bytes in chunks of 250 move through 25, 50, 75, 100 and 100 at the end", () => {
    const chunk = { event: "Progress", chunkLength: 250 } as const;
    expect(
      follow([{ event: "Started", contentLength: 1000 }, chunk, chunk, chunk, chunk, { event: "Finished" }]),
    ).toEqual([25, 50, 75, 100, 100]);
  });

  it.each([
    ["no size", { event: "Started" } as DownloadEvent],
    ["size null", { event: "Started", contentLength: null } as DownloadEvent],
    ["size 0", { event: "Started", contentLength: 0 } as DownloadEvent],
  ])("without a size (%s) stays put until Finished", (_name, started) => {
    expect(follow([started, { event: "Progress", chunkLength: 100 }, { event: "Finished" }])).toEqual([100]);
  });
});

describe("update check", () => {
  it("records a found update", async () => {
    installFakeHost((c) => (c.cmd === "host:updater_check" ? { ok: true, value: update } : { ok: true, value: null }));
    expect(await checkUpdate()).toEqual(update);
    expect(useUpdateStore.getState()).toMatchObject({ availableUpdate: true, manifest: update, checked: true });
  });

  it("records that none exists", async () => {
    installFakeHost(() => ({ ok: true, value: null }));
    expect(await checkUpdate()).toBeNull();
    expect(useUpdateStore.getState()).toMatchObject({ availableUpdate: false, manifest: null, checked: true });
  });

  it("keeps the earlier finding after a failed check and reports the failure", async () => {
    useUpdateStore.setState({ availableUpdate: true, manifest: update });
    installFakeHost(() => ({ ok: false, error: "manifest unreachable" }));
    const result = await checkForUpdate();
    expect(result).toEqual({
      update: null,
      error: new InvokeError("invoke-error", "manifest unreachable", "manifest unreachable"),
    });
    expect(useUpdateStore.getState()).toMatchObject({ availableUpdate: true, manifest: update, checked: true });
  });
});

describe("installing an update", () => {
  const ui = (answers: boolean[]) => {
    const asked: ConfirmRequest[] = [];
    const errors: string[] = [];
    return {
      asked,
      errors,
      confirm: async (r: ConfirmRequest) => {
        asked.push(r);
        return answers.shift() ?? false;
      },
      error: (t: string) => errors.push(t),
    };
  };

  it("shows the notes as text and an empty line when there are none", () => {
    expect(updateContent(update)).toBe("Version 1.2.0 is ready to install.\n\nFaster fades.");
    expect(updateContent({ ...update, body: null })).toBe("Version 1.2.0 is ready to install.\n\n");
    expect(updateContent({ ...update, body: "<img src=x onerror=alert(1)>" })).toContain(
      "<img src=x onerror=alert(1)>",
    );
  });

  it("asks, downloads with progress, clears the finding and restarts when confirmed", async () => {
    const progress: Array<number | null> = [];
    const stop = useUpdateStore.subscribe((s) => progress.push(s.progress));
    const host = installFakeHost((c) => {
      if (c.cmd === "host:updater_download_install") {
        dispatch("host:updater-progress", { event: "Started", contentLength: 1000 });
        dispatch("host:updater-progress", { event: "Progress", chunkLength: 500 });
        dispatch("host:updater-progress", { event: "Finished" });
      }
      return { ok: true, value: null };
    });
    useUpdateStore.setState({ availableUpdate: true, manifest: update });
    const u = ui([true, true]);
    await updateApp(u);
    stop();
    expect(u.asked.map((r) => r.title)).toEqual(["A new version is available", "Restart to finish updating"]);
    expect(u.asked[0]).toMatchObject({ okText: "Update now", cancelText: "Cancel" });
    expect(progress.filter((p) => p !== null)).toEqual([0, 50, 100]);
    expect(useUpdateStore.getState()).toMatchObject({
      updating: false,
      progress: null,
      availableUpdate: false,
      manifest: null,
    });
    expect(host.of("host:restart")).toHaveLength(1);
  });

  it("does nothing without an update or when declined", async () => {
    const host = installFakeHost();
    const none = ui([true]);
    await updateApp(none);
    expect(none.asked).toHaveLength(0);
    const declined = ui([false]);
    await updateApp(declined, update);
    expect(host.of("host:updater_download_install")).toHaveLength(0);
  });

  it("a second installation while one runs does nothing", async () => {
    let finish: (v: unknown) => void = () => {};
    const host = installFakeHost((c) =>
      c.cmd === "host:updater_download_install" ? new Promise((r) => (finish = r)) : { ok: true, value: null },
    );
    const first = updateApp(ui([true, false]), update);
    await new Promise((r) => setTimeout(r, 0));
    expect(useUpdateStore.getState().updating).toBe(true);
    const second = ui([true]);
    await updateApp(second, update);
    expect(second.asked).toHaveLength(0);
    finish({ ok: true, value: null });
    await first;
    expect(host.of("host:updater_download_install")).toHaveLength(1);
  });

  it("a failed installation shows the error and opens the build's download page", async () => {
    const host = installFakeHost((c) =>
      c.cmd === "host:updater_download_install"
        ? { ok: false, error: "signature mismatch" }
        : { ok: true, value: null },
    );
    const u = ui([true]);
    await updateApp(u, update);
    expect(u.errors).toEqual(["Update failed: signature mismatch"]);
    // The program opens the address its build names; the page names none of its own.
    expect(host.of("host:open_download_page")).toEqual([{ cmd: "host:open_download_page", args: {} }]);
    expect(host.of("host:open_url")).toHaveLength(0);
    expect(useUpdateStore.getState()).toMatchObject({ updating: false, progress: null });
    expect(host.of("host:restart")).toHaveLength(0);
  });
});
