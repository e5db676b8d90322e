import type { ConfigOp, OpBuilder } from "../api/configOps";
import type { AppConfig, OpOutcome } from "../api/types";

export interface OpQueueDeps {
  /** The newest settings at the moment an edit's turn comes. */
  latestConfig: () => AppConfig | null;
  send: (op: ConfigOp) => Promise<OpOutcome>;
  onOutcome: (outcome: OpOutcome) => void;
  onError: (error: unknown) => void;
}

/**
 * Settings edits, one at a time. An edit given as a builder is made from the
 * settings current when it runs (after the edits before it have answered), so
 * two quick edits of one section never send the same old copy twice.
 */
export function createOpQueue(deps: OpQueueDeps): (op: ConfigOp | OpBuilder) => Promise<OpOutcome | null> {
  let tail: Promise<unknown> = Promise.resolve();
  return (op) => {
    const run = async (): Promise<OpOutcome | null> => {
      try {
        let edit: ConfigOp;
        if (typeof op === "function") {
          const current = deps.latestConfig();
          if (!current) throw new Error("settings not loaded");
          edit = op(current);
        } else {
          edit = op;
        }
        const outcome = await deps.send(edit);
        deps.onOutcome(outcome);
        return outcome;
      } catch (e) {
        deps.onError(e);
        return null;
      }
    };
    const next = tail.then(run, run);
    tail = next;
    return next;
  };
}
