/** Least time between two live intensity sends while the slider is dragged. */
export const LIVE_SEND_SPACING_MS = 80;

export interface LiveIntensity {
  /** A new position while dragging: sent now, or once the spacing since the last send has passed. */
  move: (value: number) => void;
  /** The drag ended: the last position is sent once more, then stored. */
  release: (value: number) => void;
  /** Whether a drag is under way (its engine snapshots lag behind the slider). */
  dragging: () => boolean;
  /** Drops a waiting send (the slider goes away). */
  dispose: () => void;
}

export interface LiveIntensityClock {
  now: () => number;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (timer: unknown) => void;
}

const systemClock: LiveIntensityClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

/**
 * Throttles the live intensity of a slider drag: a move is sent at once when
 * at least the spacing has passed since the last send (the first move of all
 * at once); a move inside the spacing waits, and the last one waiting is sent
 * when the spacing has passed, so the engine always comes to the position
 * the slider shows. The release sends the last position once more and then
 * stores it: the position the user let go of, even when an engine snapshot
 * of an earlier live value arrived in between.
 */
export function createLiveIntensity(
  send: (value: number) => void,
  store: (value: number) => void,
  clock: LiveIntensityClock = systemClock,
  spacingMs = LIVE_SEND_SPACING_MS,
): LiveIntensity {
  let lastSend = 0;
  let latest: number | null = null;
  let timer: unknown = null;
  const cancel = () => {
    if (timer !== null) clock.clearTimeout(timer);
    timer = null;
  };
  const sendNow = (value: number) => {
    cancel();
    send(value);
    // Measured from the moment the send was handed on, however long that took.
    lastSend = clock.now();
  };
  // Sends the waiting position once the spacing has passed by `clock`: a
  // timer may end a millisecond early by the wall clock, and then waits on.
  const sendWhenSpaced = () => {
    timer = null;
    if (latest === null) return;
    const wait = lastSend + spacingMs - clock.now();
    if (wait > 0) timer = clock.setTimeout(sendWhenSpaced, wait);
    else sendNow(latest);
  };
  return {
    move(value) {
      latest = value;
      const wait = lastSend + spacingMs - clock.now();
      if (wait <= 0) return sendNow(value);
      if (timer !== null) return;
      timer = clock.setTimeout(sendWhenSpaced, wait);
    },
    release(value) {
      const final = latest ?? value;
      latest = null;
      sendNow(final);
      store(final);
    },
    dragging: () => latest !== null,
    dispose: cancel,
  };
}
