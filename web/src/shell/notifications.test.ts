import { beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({
  granted: vi.fn<() => Promise<boolean>>(),
  request: vi.fn<() => Promise<"granted" | "denied">>(),
  notify: vi.fn<(title: string, body: string) => Promise<unknown>>(),
}));
vi.mock("../api/host", () => ({
  notificationGranted: host.granted,
  requestNotificationPermission: host.request,
  notify: host.notify,
}));

import { notificationPermission, notifyBreak, resetNotificationsForTests } from "./notifications";

describe("notification permission", () => {
  beforeEach(() => {
    resetNotificationsForTests();
    host.granted.mockReset();
    host.request.mockReset();
    host.notify.mockReset().mockResolvedValue(null);
  });

  it("keeps a grant for the page's life", async () => {
    host.granted.mockResolvedValue(true);
    expect(await notificationPermission()).toBe("granted");
    expect(await notificationPermission()).toBe("granted");
    expect(host.granted).toHaveBeenCalledTimes(1);
  });

  it("asks again after a denial, so a server that starts later is used", async () => {
    host.granted.mockResolvedValue(false);
    host.request.mockResolvedValue("denied");
    await notifyBreak("rest-break-remind", null);
    expect(host.notify).not.toHaveBeenCalled();

    host.granted.mockResolvedValue(true);
    await notifyBreak("rest-break-remind", null);
    expect(host.notify).toHaveBeenCalledTimes(1);
  });

  it("counts a failed question as a denial for this notification only", async () => {
    host.granted.mockRejectedValueOnce(new Error("no session bus")).mockResolvedValue(true);
    expect(await notificationPermission()).toBe("denied");
    expect(await notificationPermission()).toBe("granted");
  });

  it("asks once for notifications raised together", async () => {
    host.granted.mockResolvedValue(true);
    await Promise.all([notificationPermission(), notificationPermission()]);
    expect(host.granted).toHaveBeenCalledTimes(1);
  });
});
