import { getAppIcons } from "../api/commands";

// Application icons for the rules page, asked from the native side in batches:
// every name wanted within 20 ms of the first goes into one "get_app_icons"
// request; a name that fails is asked once more after 300 ms and then shown
// with its first letter. Results stay for the page's whole life.

/** The cache entry of a name that has no icon. */
export const NO_ICON = Symbol("no icon");
export type IconEntry = string | typeof NO_ICON;

export const ICON_BATCH_DELAY_MS = 20;
export const ICON_MAX_ATTEMPTS = 2;
export const ICON_RETRY_DELAY_MS = 300;

export interface IconLoaderDeps {
  /** One request for many names; answers a map from name to data URL or null. */
  fetchIcons: (names: string[]) => Promise<Record<string, string | null | undefined>>;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (timer: unknown) => void;
}

export class IconLoader {
  private readonly cache = new Map<string, IconEntry>();
  private readonly subscribers = new Map<string, Set<() => void>>();
  private readonly pending = new Set<string>();
  private readonly failures = new Map<string, number>();
  private readonly retries = new Map<string, unknown>();
  private batchTimer: unknown = null;

  constructor(private readonly deps: IconLoaderDeps) {}

  /** The icon of a name, the no-icon mark, or undefined while not yet known. */
  get(name: string): IconEntry | undefined {
    return this.cache.get(name);
  }

  /** Follows a name; asks for it unless it is known or waiting for its retry. */
  subscribe(name: string, onChange: () => void): () => void {
    let set = this.subscribers.get(name);
    if (!set) this.subscribers.set(name, (set = new Set()));
    set.add(onChange);
    if (!this.cache.has(name) && !this.retries.has(name)) {
      this.pending.add(name);
      if (this.batchTimer === null) this.batchTimer = this.deps.setTimer(() => this.flush(), ICON_BATCH_DELAY_MS);
    }
    return () => {
      set.delete(onChange);
    };
  }

  /** Sends the pending names that are still unknown in one request. */
  private flush(): void {
    if (this.batchTimer !== null) {
      this.deps.clearTimer(this.batchTimer);
      this.batchTimer = null;
    }
    const names = [...this.pending].filter((n) => !this.cache.has(n));
    this.pending.clear();
    if (names.length === 0) return;
    this.deps.fetchIcons(names).then(
      (answer) => {
        for (const name of names) {
          const icon = answer[name];
          if (typeof icon === "string" && icon !== "") this.resolve(name, icon);
          else this.fail(name);
        }
      },
      () => {
        for (const name of names) this.fail(name);
      },
    );
  }

  private resolve(name: string, entry: IconEntry): void {
    this.cache.set(name, entry);
    this.failures.delete(name);
    for (const fn of [...(this.subscribers.get(name) ?? [])]) fn();
  }

  private fail(name: string): void {
    if (this.cache.has(name)) return;
    const count = (this.failures.get(name) ?? 0) + 1;
    if (count >= ICON_MAX_ATTEMPTS) {
      this.resolve(name, NO_ICON);
      return;
    }
    this.failures.set(name, count);
    if (this.retries.has(name)) return;
    const timer = this.deps.setTimer(
      () => {
        this.retries.delete(name);
        this.pending.add(name);
        this.flush();
      },
      ICON_RETRY_DELAY_MS * 2 ** (count - 1),
    );
    this.retries.set(name, timer);
  }
}

/** The page's one loader, shared by every icon. */
export const iconLoader = new IconLoader({
  fetchIcons: (names) => getAppIcons(names),
  setTimer: (fn, ms) => setTimeout(fn, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
});
