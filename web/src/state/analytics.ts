import { create } from "zustand";
import { getAnalyticsEnabled, trackEvent } from "../api/commands";
import { logger } from "../boot/logger";

// The page's copy of the native analytics opt-out flag, and the page's events.
// Events raised before the flag is known wait for it (a bounded few) and are then
// sent or dropped by the flag.

const MAX_WAITING = 16;

interface Waiting {
  name: string;
  props: Record<string, unknown> | null;
}

interface AnalyticsStore {
  enabled: boolean;
  loaded: boolean;
  load: () => Promise<void>;
  setEnabled: (enabled: boolean) => void;
}

let waiting: Waiting[] = [];

function send(name: string, props: Record<string, unknown> | null) {
  trackEvent(name, props).catch((e) => logger.warn("[Analytics] track_event failed:", e));
}

export const useAnalytics = create<AnalyticsStore>((set, get) => ({
  enabled: true,
  loaded: false,
  load: async () => {
    let enabled: boolean;
    try {
      enabled = await getAnalyticsEnabled();
    } catch {
      enabled = true;
    }
    set({ enabled, loaded: true });
    const held = waiting;
    waiting = [];
    if (get().enabled) for (const e of held) send(e.name, e.props);
  },
  setEnabled: (enabled) => set({ enabled }),
}));

/** Sends one page event while the flag is on. */
export function track(name: string, props: Record<string, unknown> | null = null): void {
  const { enabled, loaded } = useAnalytics.getState();
  if (!loaded) {
    if (waiting.length < MAX_WAITING) waiting.push({ name, props });
    return;
  }
  if (enabled) send(name, props);
}

/** Forgets held events (tests). */
export function resetAnalyticsForTests(): void {
  waiting = [];
  useAnalytics.setState({ enabled: true, loaded: false });
}
