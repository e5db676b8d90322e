/** Least time between two live intensity sends while the slider is dragged. */
export const LIVE_SEND_SPACING_MS = 80;

export interface LiveIntensity {
  /** A new position while dragging: sent when the spacing since the last send has passed. */
  move: (value: number) => void;
  /** The drag ended: the final position is always sent, then stored. */
  release: (value: number) => void;
}

/**
 * Throttles the live intensity of a slider drag without a timer: a move is
 * sent when at least the spacing has passed since the last send (the first
 * move of all at once), otherwise dropped; the release always sends and then
 * stores the value.
 */
export function createLiveIntensity(
  send: (value: number) => void,
  store: (value: number) => void,
  now: () => number = () => Date.now(),
  spacingMs = LIVE_SEND_SPACING_MS,
): LiveIntensity {
  let lastSend = 0;
  return {
    move(value) {
      const at = now();
      if (at - lastSend < spacingMs) return;
      lastSend = at;
      send(value);
    },
    release(value) {
      send(value);
      store(value);
    },
  };
}
